#pragma once

#include "app/ui_kit/slide_offset.h"
#include "app/messaging/message_body.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace app {

class MessageController;
class ThrottleButton;

// What a row of the newer conversation list shows, read from the live conversation.
struct ChatListRowFacts {
    bool isGroup = false;
    QString avatar;
    QString name;
    QString time;
    // "[" + "Draft" + "] " while there is a draft (shown in red before it), else empty.
    QString draftLabel;
    // The draft, else the preview of the newest message.
    QString text;
    bool muted = false;
    bool mentioned = false;
    // The pin mark: pinned and not mentioned (the "@" takes its place).
    bool pinMark = false;
    // Empty for 0, "..." above 99; the badge shows while unread is above 0.
    int unread = 0;
    QString badge;
};
[[nodiscard]] ChatListRowFacts chatListRowFacts(MessageBody& conversation);

// The one row of the whole app whose action panel the user opened by dragging. Setting another row (or
// none) slides the open one shut; the list page, its taps and scrolls, and the main page's tab switch set
// none.
class ChatListItemController final {
public:
    static ChatListItemController& instance();

    [[nodiscard]] SlideOffset* scrollView() const { return m_scrollView; }
    void setScrollView(SlideOffset* slide);

private:
    QPointer<SlideOffset> m_scrollView;
};

// The row most recently scrolled open, however it opened, and the one sliding shut meanwhile: a closing row
// is not recorded as open again by its own offset changes.
namespace ChatListItemState {
[[nodiscard]] SlideOffset* currentEditScrollView();
[[nodiscard]] SlideOffset* slidingShut();
void setCurrentEditScrollView(SlideOffset* slide);
} // namespace ChatListItemState

// One row of the newer conversation list: avatar, name, time, draft or preview with the mute, "@" and pin
// marks and the unread badge; dragged to the left it slides aside to show the 160-wide panel of delete
// (red) and pin or unpin (green). A tap opens the conversation, a right press shows the desktop menu.
class ChatListItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 68;
    static constexpr int kAvatarSide = 36;
    static constexpr int kNameWidth = 165;
    // A press that moves less than this is a tap.
    static constexpr int kDragStart = 4;

    // The conversation's messages deleted on both sides; the controller's deleteAllMessage unless a test sets
    // another.
    using DeleteAll = std::function<QCoro::Task<>(MessageBodyPtr conversation)>;

    ChatListItem(MessageBodyPtr conversation, MessageController& controller, QWidget* parent = nullptr);
    ~ChatListItem() override;

    [[nodiscard]] const MessageBodyPtr& conversation() const { return m_conversation; }
    [[nodiscard]] SlideOffset* slide() const { return m_slide; }
    [[nodiscard]] ChatListRowFacts facts() const { return m_facts; }
    [[nodiscard]] QWidget* panel() const { return m_panel; }
    [[nodiscard]] ThrottleButton* deleteButton() const { return m_delete; }
    [[nodiscard]] ThrottleButton* pinButton() const { return m_pin; }
    // The pin half's text and icon name, as the panel shows them now.
    [[nodiscard]] QString pinText() const;
    [[nodiscard]] QString pinIcon() const;
    void setDeleteAll(DeleteAll deleteAll) { m_deleteAll = std::move(deleteAll); }

    // Reads the conversation again.
    void rebuild();
    // A tap: slide shut, open the conversation, slide shut again.
    void tap();
    // The panel's halves.
    void showDeleteChat();
    void togglePin();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onOffsetChanged(qreal offset);
    void settle();
    void rebuildPanel();
    void place();
    QCoro::Task<> deleteAll();

    MessageBodyPtr m_conversation;
    QPointer<MessageController> m_controller;
    DeleteAll m_deleteAll;
    SlideOffset* m_slide = nullptr;
    ChatListRowFacts m_facts;

    QWidget* m_track = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_avatarBox = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_mute = nullptr;
    QLabel* m_mention = nullptr;
    QLabel* m_pinMark = nullptr;
    QLabel* m_badge = nullptr;
    ThrottleButton* m_delete = nullptr;
    ThrottleButton* m_pin = nullptr;
    QLabel* m_pinIcon = nullptr;
    QLabel* m_pinLabel = nullptr;

    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPoint;
    int m_lastX = 0;
};

} // namespace app
