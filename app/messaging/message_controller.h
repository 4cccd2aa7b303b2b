#pragma once

#include "app/core/im_event_bus.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_sync.h"
#include "app/ui_kit/base_controller.h"
#include "framework/registry.h"
#include "framework/rx.h"

#include <QAbstractScrollArea>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace app {

class MessageManagementService;

// The conversation list's controller: which conversations the list shows and the unread total, opening the
// conversation the user picks (one at a time), scrolling to the next conversation with unread messages,
// deleting a conversation's messages on both sides. The incoming-call banner is the calls'
// (CallBannerController).
class MessageController final : public BaseController {
    Q_OBJECT
public:
    // The height and the top and bottom system insets of the main window's screen, in logical pixels.
    struct ScreenMetrics {
        qreal height = 0;
        qreal top = 0;
        qreal bottom = 0;
    };
    struct Options {
        // The conversation store; the app's one when unset.
        MessageManagementService* store = nullptr;
        // The main window's screen; the primary screen's available area when unset.
        std::function<ScreenMetrics()> screenMetrics;
    };

    static constexpr int kRowHeight = 72;
    static constexpr int kScrollMs = 300;
    static constexpr int kRefreshDelayMs = 167;
    static constexpr int kSortDelayMs = 2000;

    MessageController();
    explicit MessageController(Options options);
    MessageController(RepositoryImpl& repository, Options options);
    ~MessageController() override;

    // Raised by one for each request to scroll to the next conversation with unread messages.
    framework::Rx<int> nextUnreadRequests{0};
    // The channel last asked to be shown again.
    framework::Rx<QString> reopenedChannel;
    // The list views rebuild when it changes; each +1 is a refresh request, and a burst of requests within
    // the delay reaches them once.
    DebouncedRxInt refreshCount{std::chrono::milliseconds(kRefreshDelayMs)};

    framework::Rx<bool> isScreenLockSet{false};
    std::vector<MessageBodyPtr> shownConversations;
    // The row the list highlights; the list views set it on a click.
    framework::Rx<QString> selectedChannel{QString()};
    // Where the list was last asked to scroll to, in logical pixels.
    framework::Rx<qreal> scrollOffset{0.0};
    int nextUnreadCursor = 0;
    bool isGoingToChat = false;

    // The list's scroll area, animated by scrollTo; the list view attaches it.
    void setListScrollArea(QAbstractScrollArea* area) { m_scrollArea = area; }

    [[nodiscard]] const std::vector<MessageBodyPtr>& getShowChatRoomList();
    // The conversation store the list reads.
    [[nodiscard]] MessageManagementService& conversationStore() const { return store(); }
    void updateUnReadNumber();

    QCoro::Task<> goChat(MessageBodyPtr conversation);
    // Opens the shown conversation of the channel again (started, not awaited).
    void reGoChat(const QString& channel);
    // True when the conversation was handed to the chat pane.
    bool pageJump(const MessageBodyPtr& conversation);
    QCoro::Task<> refreshPcStatus(MessageBodyPtr conversation);
    void refreshRedPoint(const MessageBodyPtr& conversation);
    void leaveRoom();

    void toNextUnreadItem();
    void scrollTo(qreal offset);

    QCoro::Task<> deleteAllMessage(MessageBodyPtr conversation);

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    MessageManagementService& store() const;
    void readScreenLock();
    void onChatListEvent(int kind, const MessageBodyPtr& conversation);
    // The total, the order and the refresh request of the list, once for all the updates delivered in a
    // turn of the loop: a load fires one per conversation.
    void queueListUpdate();
    [[nodiscard]] ScreenMetrics screenMetrics() const;

    Options m_options;
    // The list's search controller was registered by this controller, which removes it when it closes.
    bool m_registeredSearch = false;
    bool m_listUpdateQueued = false;
    IMEventSubscription m_chatListSubscription;
    IMEventSubscription m_screenLockSubscription;
    QPointer<QAbstractScrollArea> m_scrollArea;
};

// The conversation list's refresh counter as the open conversation's views follow it. The controller is
// looked up at each call, since the main page may make it again after it was released.
class MessageControllerRefresh final : public ConversationRefreshLink {
public:
    QMetaObject::Connection onRefresh(const QObject* context, std::function<void()> changed) override;
};

} // namespace app
