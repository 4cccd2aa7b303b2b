#pragma once

#include "app/core/im_event_bus.h"
#include "app/messaging/message_body.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace app {

class ChatDropHint;

class ChatJumpButton;
class ChatJumpToUnread;
class ChatMessageList;
class ChatNewController;
class ChatPCInputView;
class PcAtListWidget;
class PcUsefulExpressionsListWidget;
class PCFriendInfoRightView;
class GroupPCManagerView;
class ChatTitle;
class ChatTopPinMessagesView;
class ThrottleButton;
class TopMessageWidget;

// The conversation page of the desktop layout: header, the message column (connection bar, pinned bar,
// the message list, the reply, edit and forward bars, the input area or the multi-select bar), and over
// it the mention list, the jump buttons, the drop hint, the floating day label, the side pane, the phrase
// panel and the group call banner, each shown under its condition. Every region watches the registered
// ChatNewController (looked up by type and tag whenever the page binds, never held); regions whose views
// come later keep their place and condition and show nothing yet.
class ChatNewView final : public QWidget {
    Q_OBJECT
public:
    explicit ChatNewView(std::optional<QString> controllerTag = std::nullopt, QWidget* parent = nullptr);
    ~ChatNewView() override;

    // Shows the controller's open conversation again and watches its fields.
    void bind();
    [[nodiscard]] ChatNewController* controller() const;
    [[nodiscard]] ChatMessageList* list() const { return m_list; }
    [[nodiscard]] ChatPCInputView* inputView() const;
    [[nodiscard]] GroupPCManagerView* groupPanel() const { return m_groupPanel; }

    // Joining the group's voice room from the call banner; set by the calls when they start.
    static void setJoinVoiceRoom(std::function<void(MessageBodyPtr conversation)> join);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void refreshBars(ChatNewController* owner);
    void placeOverlays();
    void tapOnEmptySpace();

    std::optional<QString> m_tag;
    ChatTitle* m_title = nullptr;
    ThrottleButton* m_settings = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_netBar = nullptr;
    TopMessageWidget* m_pinnedBar = nullptr;
    ChatMessageList* m_list = nullptr;
    QWidget* m_replyBar = nullptr;
    QWidget* m_editBar = nullptr;
    QWidget* m_transmitBar = nullptr;
    QStackedWidget* m_inputArea = nullptr;
    QWidget* m_multiSelectBar = nullptr;
    QWidget* m_inputBar = nullptr;
    QPointer<ChatPCInputView> m_input;
    MessageBodyPtr m_inputFor;
    ChatDropHint* m_dropHint = nullptr;
    QLabel* m_dayLabel = nullptr;
    QWidget* m_callBanner = nullptr;
    QLabel* m_callText = nullptr;
    QWidget* m_callAvatars = nullptr;
    QLabel* m_activity = nullptr;
    ChatTopPinMessagesView* m_pinList = nullptr;
    ChatJumpButton* m_jumpToNew = nullptr;
    ChatJumpButton* m_jumpToAt = nullptr;
    ChatJumpToUnread* m_jumpToUnread = nullptr;
    // Whose reply or edit the bars show, so that they are made again only when it changes.
    ChatMessagePtr m_replyShown;
    ChatMessagePtr m_editShown;
    bool m_pinListOpen = false;
    PcAtListWidget* m_atList = nullptr;
    PcUsefulExpressionsListWidget* m_phrasePanel = nullptr;
    // The side pane of a one-to-one conversation.
    PCFriendInfoRightView* m_friendPane = nullptr;
    // The side panel of a group conversation.
    GroupPCManagerView* m_groupPanel = nullptr;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace app
