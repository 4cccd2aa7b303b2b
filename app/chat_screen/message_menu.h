#pragma once

#include "app/conversation/chat_show_events.h"
#include "app/conversation/chat_top_pins.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/message_menus.h"

#include <QCoroTask>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace app {

class ChatNewController;
class FloatingPanelController;

// The kinds of message the menu tells apart, by "mType".
enum class ContentType { normal, reply, image, video, voice, burning, file };
[[nodiscard]] ContentType getChatType(const ChatMessage& message);

// What the menu of one message depends on besides its kind, read when the menu opens.
struct MenuFacts {
    bool own = false;
    // "isEdit" 2 (an edited message carries 1).
    bool forwarded = false;
    // The group role: 1 owner, 2 ordinary member, 3 administrator.
    std::optional<int> role;
    // The pin record of the message in the conversation's pins.
    std::optional<TopMessage> pin;
    QString selectedText;
    bool pinListOpen = false;
    bool fileOnDisk = false;
    QString ownUserId;
};
[[nodiscard]] MenuFacts menuFactsOf(const ChatMessage& message, const ChatNewController* controller);

// The action ids of the final menu, in order: the entries of the kind, then without reply while the pinned
// list is open, copy first and delete last.
[[nodiscard]] QStringList menuActionIds(const ChatMessage& message, const MenuFacts& facts);
[[nodiscard]] ChatMenu chatMenuOfAction(const QString& actionId);
// An ordinary member may unpin only what he pinned himself.
[[nodiscard]] bool unpinRefused(const MenuFacts& facts);

// What "copy" puts on the clipboard without a selection; false when the message holds nothing to copy.
bool copyMessageContent(const ChatMessage& message);
// The picture (or the video) of the message as a one-file list; the picture's bytes are fetched into the
// file folder when no local copy exists. False when nothing was copied.
QCoro::Task<bool> copyMessageImage(ChatMessagePtr message);

// The one message menu of the process, on the anchored floating layer.
class MessageMenu final {
public:
    static constexpr int kDropBelowPress = 6;

    // Set from the request until the layer reports that it is hidden.
    [[nodiscard]] static bool menuShowing();
    [[nodiscard]] static FloatingPanelController& floatController();
    // The menu of the event's message at its press; ignored while a menu is shown.
    static void showChatMenuDialogPc(const ShowChatMenuDialogEvent& request);
    // Closes the menu and runs the action.
    static void moreOperationPc(const QString& actionId, const ChatMessagePtr& message, const QString& selectedText,
                                const ShowChatMenuDialogEvent& callbacks);
};

// The menu's content: the grid of entries; a press on an entry runs its action id. It holds Ctrl+C while it
// lives: with a file on disk the key copies that file.
class PopMenuWidgetPc final : public QWidget {
    Q_OBJECT
public:
    PopMenuWidgetPc(ChatMessagePtr message, QStringList actionIds, MenuFacts facts, std::optional<QString> localPath,
                    ShowChatMenuDialogEvent callbacks, QWidget* parent = nullptr);
    ~PopMenuWidgetPc() override;

    [[nodiscard]] const QStringList& actionIds() const { return m_ids; }
    [[nodiscard]] PCChatMenuView* grid() const { return m_grid; }
    [[nodiscard]] const QString& copyHotKey() const { return m_copyHotKey; }
    // The entry at a position was pressed.
    void choose(int position);

private:
    ChatMessagePtr m_message;
    QStringList m_ids;
    MenuFacts m_facts;
    std::optional<QString> m_localPath;
    ShowChatMenuDialogEvent m_callbacks;
    PCChatMenuView* m_grid = nullptr;
    QString m_copyHotKey;
};

} // namespace app
