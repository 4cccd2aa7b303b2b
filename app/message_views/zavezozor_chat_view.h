#pragma once

#include "app/chat_screen/chat_drop_hint.h"
#include "framework/navigator.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace app {

class BrChatNewDialogMixin;
class ChatJumpButton;
class ChatJumpToUnread;
class ChatNewController;
class ChatTitle;
class ChatTopPinMessagesView;
class GroupPCManagerView;
class PCFriendInfoRightView;
class PcAtListWidget;
class ThrottleButton;
class ZavezozorChatBody;
class ZavezozorTopMessageWidget;

// The conversation page of the newer layout ("/chat-new", and "/chat-new-two" for a history search with the
// tag "_SearchChatPageTag"): the coloured header with the title and "more", the message list and input area,
// the pinned banner, the mention list, the jump buttons, the drop hint, the two day capsules, the friend or
// group panel and the pinned-messages list. It keeps no conversation state: everything comes from the
// conversation controller found by its tag, which it hands to what it makes.
class ZavezozorChatView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 80;
    static constexpr int kTitleMaxWidth = 500;
    static constexpr int kTapThrottleMs = 300;
    static constexpr QRgb kOnlineColor = 0xFF9D6FFF;
    static constexpr QRgb kOfflineColor = 0xFFFF8A00;

    explicit ZavezozorChatView(std::optional<QString> controllerTag = std::nullopt,
                               QWidget* parent = nullptr);
    ~ZavezozorChatView() override;

    [[nodiscard]] ChatNewController* controller() const;
    [[nodiscard]] const std::optional<QString>& controllerTag() const { return m_tag; }
    [[nodiscard]] QWidget* header() const { return m_header; }
    [[nodiscard]] QColor headerColor() const;
    [[nodiscard]] ThrottleButton* moreButton() const { return m_more; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] ZavezozorChatBody* body() const { return m_body; }
    [[nodiscard]] ZavezozorTopMessageWidget* banner() const { return m_banner; }
    [[nodiscard]] PcAtListWidget* atList() const { return m_atList; }
    [[nodiscard]] QWidget* dropHint() const { return m_dropHint; }
    [[nodiscard]] QLabel* dropText() const { return m_dropHint->text(); }
    [[nodiscard]] QWidget* dayBand() const { return m_dayBand; }
    [[nodiscard]] QLabel* dayCapsule() const { return m_dayCapsule; }
    [[nodiscard]] QLabel* smallCapsule() const { return m_smallCapsule; }
    [[nodiscard]] PCFriendInfoRightView* friendPanel() const { return m_friendPanel; }
    [[nodiscard]] GroupPCManagerView* groupPanel() const { return m_groupPanel; }
    [[nodiscard]] ChatTopPinMessagesView* pinList() const { return m_pinList; }
    [[nodiscard]] BrChatNewDialogMixin* dialogs() const { return m_dialogs; }

    // A tap on the content that no inner control took (one per 300 ms).
    void tapBlankArea();
    // Back: an open overlay closes first, then the page.
    void goBack();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshHeader();
    void place();
    [[nodiscard]] bool hasPins() const;

    std::optional<QString> m_tag;
    BrChatNewDialogMixin* m_dialogs = nullptr;
    QWidget* m_header = nullptr;
    ChatTitle* m_title = nullptr;
    ThrottleButton* m_more = nullptr;
    QWidget* m_content = nullptr;
    ZavezozorChatBody* m_body = nullptr;
    ZavezozorTopMessageWidget* m_banner = nullptr;
    PcAtListWidget* m_atList = nullptr;
    ChatJumpButton* m_jumpToNew = nullptr;
    ChatJumpButton* m_jumpToAt = nullptr;
    ChatJumpToUnread* m_jumpToUnread = nullptr;
    ChatDropHint* m_dropHint = nullptr;
    QWidget* m_dayBand = nullptr;
    QLabel* m_dayCapsule = nullptr;
    QLabel* m_smallCapsule = nullptr;
    PCFriendInfoRightView* m_friendPanel = nullptr;
    GroupPCManagerView* m_groupPanel = nullptr;
    ChatTopPinMessagesView* m_pinList = nullptr;
    bool m_pinListOpen = false;
    qint64 m_lastBlankTap = 0;
    QList<QMetaObject::Connection> m_watches;
};

// The bindings of the two routes: a new input controller and, made at the first look-up, the conversation
// controller of the route's conversation and parameters, both under the route's tag. An untagged
// conversation controller that is registered already (the desktop chat area's) is pointed at the route's
// conversation instead, so the page shows the route's conversation and the chat area the same one.
struct ChatNewBinding final : framework::Binding {
    void dependencies() override;
};
struct ChatHistoryBinding final : framework::Binding {
    void dependencies() override;
};

} // namespace app
