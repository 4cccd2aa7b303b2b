#include "app/messaging/message_controller.h"

#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_search_controller.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <exception>

namespace app {

MessageController::MessageController()
    : MessageController(Options{})
{
}

MessageController::MessageController(Options options)
    : m_options(std::move(options))
{
}

MessageController::MessageController(RepositoryImpl& repository, Options options)
    : BaseController(repository)
    , m_options(std::move(options))
{
}

MessageController::~MessageController() = default;

MessageManagementService& MessageController::store() const
{
    return m_options.store ? *m_options.store : MessageManagementService::instance();
}

// ---- Start and end ----

void MessageController::onInit()
{
    BaseController::onInit();
    // The start-up sync lives as long as the conversation list does.
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<MessageSync>()) {
        registry.put<MessageSync>(std::make_unique<MessageSync>());
    }
    // The search box over the list searches the same store.
    if (!registry.isRegistered<MessageSearchController>()) {
        MessageSearchController::Options search;
        search.store = m_options.store;
        registry.put<MessageSearchController>(std::make_unique<MessageSearchController>(search));
        m_registeredSearch = true;
    }
    FileUtils::writeToLogFile(QStringLiteral("_chatListSubscription开始监听"));
    m_screenLockSubscription =
        IMEventBus::instance().on<ChangeScreenLockEvent>([this](const ChangeScreenLockEvent&) { readScreenLock(); },
                                                         this);
    m_chatListSubscription = IMEventBus::instance().on<ChatListEvent>(
        [this](const ChatListEvent& event) { onChatListEvent(int(event.type), event.messageBody); }, this);
    uiTimers().start(
        kSortDelayMs, [this, alive = guard()] {
            if (alive) {
                store().updateChatListSort();
            }
        },
        this);
}

void MessageController::onReady()
{
    BaseController::onReady();
    readScreenLock();
}

void MessageController::onClose()
{
    BaseController::onClose();
    FileUtils::writeToLogFile(QStringLiteral("_chatListSubscription结束监听"));
    m_chatListSubscription.cancel();
    m_screenLockSubscription.cancel();
    if (m_registeredSearch) {
        m_registeredSearch = false;
        framework::Registry::instance().remove<MessageSearchController>({}, true);
    }
}

void MessageController::readScreenLock()
{
    const PreferencesStore& preferences = PreferencesStore::instance();
    isScreenLockSet.setValue(preferences.getInt(QString::fromLatin1(prefs::kScreenLockTime), 0) != 0);
}

// Subscribers switch on the kind's index: the order of the kinds is the contract.
void MessageController::onChatListEvent(int kind, const MessageBodyPtr& conversation)
{
    switch (kind) {
    case int(ChatListEventType::updateView):
        queueListUpdate();
        break;
    case int(ChatListEventType::toNextUnreadItem):
        toNextUnreadItem();
        break;
    case int(ChatListEventType::goChatView):
        if (conversation) {
            framework::startTask(goChat(conversation), QStringLiteral("goChat"));
        }
        break;
    default:
        break;
    }
}

void MessageController::queueListUpdate()
{
    if (m_listUpdateQueued) {
        return;
    }
    m_listUpdateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_listUpdateQueued = false;
            updateUnReadNumber();
            store().updateChatListSort();
            refreshCount += 1;
        },
        Qt::QueuedConnection);
}

// ---- Shown conversations and the unread total ----

const std::vector<MessageBodyPtr>& MessageController::getShowChatRoomList()
{
    shownConversations.clear();
    for (const MessageBodyPtr& conversation : store().messageBodyList) {
        if (conversation && (conversation->messages.isNotEmpty() || conversation->unReadNumber.value() > 0)) {
            shownConversations.push_back(conversation);
        }
    }
    return shownConversations;
}

void MessageController::updateUnReadNumber()
{
    // The total walks the conversations with something unread only, no preview built for the others.
    store().allUnReadNumber.setValue(store().unreadTotal());
    if (getShowChatRoomList().size() == 1) {
        refreshCount += 1;
    }
}

// ---- Opening a conversation ----

QCoro::Task<> MessageController::goChat(MessageBodyPtr conversation)
{
    if (!conversation) {
        co_return;
    }
    if (ChatPaneLink* pane = chatPane()) {
        pane->prepareSwitch();
    }
    try {
        FileUtils::writeToLogFile(QStringLiteral("goingToChat设置回") +
                                  (isGoingToChat ? QStringLiteral("true") : QStringLiteral("false")) +
                                  QStringLiteral("，昵称：") + conversation->nickName.value_or(QString()));
        if (isGoingToChat) {
            co_return;
        }
        isGoingToChat = true;
        if (conversation->sendChannel == store().currentChannelId) {
            isGoingToChat = false;
            co_return; // already open
        }
        const bool opened = pageJump(conversation);
        isGoingToChat = false;
        FileUtils::writeToLogFile(QStringLiteral("goingToChat设置回false"));
        // A conversation marked open without being shown would swallow its later messages' unread counts
        // and notifications: only one the pane shows becomes the open one.
        if (opened) {
            framework::startTask(refreshPcStatus(conversation), QStringLiteral("refreshPcStatus"));
            refreshRedPoint(conversation);
        }
    } catch (const std::exception& error) {
        isGoingToChat = false;
        FileUtils::writeToLogFile(QStringLiteral("设置回") + QString::fromUtf8(error.what()));
    }
}

void MessageController::reGoChat(const QString& channel)
{
    reopenedChannel.setValue(channel);
    reopenedChannel.refresh();
    for (const MessageBodyPtr& conversation : getShowChatRoomList()) {
        if (conversation->sendChannel == channel) {
            framework::startTask(goChat(conversation), QStringLiteral("reGoChat"));
            return;
        }
    }
}

bool MessageController::pageJump(const MessageBodyPtr& conversation)
{
    QMap<QString, QString> arguments;
    if (conversation->isGroup) {
        ContactStoreLink* contacts = messagingParts().contacts;
        const std::optional<GroupModel> group =
            contacts ? contacts->groupByChannel(conversation->sendChannel) : std::nullopt;
        if (!group) {
            return false;
        }
        arguments.insert(QStringLiteral("groupId"), QString::number(group->id.value_or(0)));
        arguments.insert(QStringLiteral("currentMemberType"), QString::number(group->currentMemberType.value_or(0)));
    } else {
        arguments.insert(QStringLiteral("uid"), conversation->uuid);
        arguments.insert(QStringLiteral("fname"), conversation->nickName.value_or(QString()));
    }
    ChatPaneLink* pane = chatPane();
    if (!pane) {
        return false;
    }
    pane->updateChat(conversation, arguments);
    return true;
}

QCoro::Task<> MessageController::refreshPcStatus(MessageBodyPtr conversation)
{
    if (conversation && conversation->isGroup && chatAreaHooks().dropGroupMemberList) {
        chatAreaHooks().dropGroupMemberList();
    }
    IMEventBus::instance().fire(PcExchangeRoomEvent{});
    co_return;
}

void MessageController::refreshRedPoint(const MessageBodyPtr& conversation)
{
    conversation->hasAtMe = false;
    store().currentChannelId = conversation->sendChannel;
    refreshCount += 1;
}

void MessageController::leaveRoom()
{
    if (store().currentChannelId.isEmpty()) {
        return;
    }
    selectedChannel.setValue(QString());
    store().currentChannelId.clear();
    if (ChatPaneLink* pane = chatPane()) {
        pane->cleanRoom();
    }
}

// ---- The next unread conversation ----

void MessageController::toNextUnreadItem()
{
    nextUnreadRequests.setValue(nextUnreadRequests.value() + 1);
    if (store().allUnReadNumber.value() == 0 || nextUnreadCursor == -1) {
        scrollTo(0);
        nextUnreadCursor = 0;
        return;
    }
    const std::vector<MessageBodyPtr>& shown = getShowChatRoomList();
    const ScreenMetrics screen = screenMetrics();
    const qreal bound =
        std::max<qreal>(0, kRowHeight * qreal(shown.size()) + 40 - (screen.height - screen.bottom - screen.top - 44 - 54));
    int count = -1;
    std::optional<int> found;
    for (int row = 0; row < int(shown.size()); ++row) {
        if (shown[size_t(row)]->unReadNumber.value() > 0) {
            ++count;
            if (count == nextUnreadCursor) {
                found = row;
                break;
            }
        }
    }
    const int position = found.value_or(0);
    if (!found && count < nextUnreadCursor) {
        nextUnreadCursor = 0;
    }
    if (position * kRowHeight > bound) {
        scrollTo(bound);
        nextUnreadCursor = -1;
        return;
    }
    scrollTo(position * kRowHeight);
    // A conversation found in the first row moves the cursor on like any other; only a walk that found
    // nothing sends the next request back to the top.
    nextUnreadCursor = found ? nextUnreadCursor + 1 : -1;
}

void MessageController::scrollTo(qreal offset)
{
    scrollOffset.setValue(offset);
    scrollOffset.refresh();
    QAbstractScrollArea* area = m_scrollArea;
    if (!area) {
        return;
    }
    auto* animation = new QPropertyAnimation(area->verticalScrollBar(), "value", area);
    animation->setDuration(kScrollMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(int(offset));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

MessageController::ScreenMetrics MessageController::screenMetrics() const
{
    if (m_options.screenMetrics) {
        return m_options.screenMetrics();
    }
    ScreenMetrics metrics;
    const QScreen* screen = m_scrollArea ? m_scrollArea->window()->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        // The available area is already without the panels: its insets count as 0.
        metrics.height = screen->availableGeometry().height();
    }
    return metrics;
}

// ---- Deleting all messages of a conversation ----

QCoro::Task<> MessageController::deleteAllMessage(MessageBodyPtr conversation)
{
    if (!conversation) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    SendPathLink* sender = messagingParts().sender;
    ChatMessagePtr sent;
    if (sender) {
        auto sending = sender->sendDeleteAllMessage(conversation->sendChannel);
        sent = co_await sending;
    }
    if (!alive) {
        co_return;
    }
    if (!sent) {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("fail")));
        co_return;
    }
    UserNotices::toastTextCenter(framework::translate(QStringLiteral("message_delete")));
    conversation->setReadChat(*sent);
    const MessageMap& map = *sent->map;
    std::exception_ptr failure;
    try {
        const QString messageId =
            QString::number(message_values::decimalOf(message_values::valueAt(map, "messageId")).value_or(0));
        auto request = repository().deleteMessageId(
            1, conversation->sendChannel, message_values::textAt(map, "uuid").value_or(QString()), 2, messageId,
            message_values::decimalOf(message_values::valueAt(map, "device")), QString::number(sent->timetoken));
        (void)co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        FileUtils::writeToLogFile(QStringLiteral("deleteAllMessage 失败== ") +
                                  QString::fromStdString(sent->toJson().dump()));
    }
    if (!alive) {
        co_return;
    }
    if (ReceivedChangesLink* changes = messagingParts().changes) {
        changes->caseDeleteAllMessage(conversation->sendChannel, sent);
    }
    refreshCount += 1;
}

QMetaObject::Connection MessageControllerRefresh::onRefresh(const QObject* context, std::function<void()> changed)
{
    MessageController* controller = framework::Registry::instance().tryFind<MessageController>();
    if (!controller || !changed) {
        return {};
    }
    return controller->refreshCount.observable().listen(context, [changed = std::move(changed)](const int&) {
        changed();
    });
}

} // namespace app
