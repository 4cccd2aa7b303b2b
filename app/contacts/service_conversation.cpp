/*
 * Looks service accounts up, follows or unfollows them and opens their conversations. Both opening
 * functions go through findServiceConversation, which turns a number into a record with its
 * conversation, and differ in where they show it: the main page's chat or a chat route of its own.
 * After a follow both can end in the same greeting step. The open channel and the conversations
 * are shared through ContactConversations, so findServiceConversation checks after its waits that
 * the caller is still alive before it goes on.
 */
#include "app/contacts/service_conversation.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/contact_conversations.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/time_labels.h"
#include "framework/navigator.h"

namespace app {

namespace {

// Once the route leaves the stack, the channel stops being the open chat (unless another one took its place).
void clearOpenChannelWhenClosed(framework::Navigator* navigator, framework::Registry::RouteId route, QString channel) {
    // The handler has to disconnect itself, but connect returns the handle only after the lambda
    // is built; the shared pointer lets the lambda read a value filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(navigator, &framework::Navigator::routeChanged, navigator,
                                   [navigator, route, channel, connection] {
                                       // The whole stack is searched, not just its top: a page
                                       // opened over the chat leaves the chat's route further
                                       // down, and the channel must then stay open.
                                       for (int index = 0; index < navigator->depth(); ++index) {
                                           if (navigator->routeAt(index)->id == route) {
                                               return;
                                           }
                                       }
                                       ContactConversations& conversations = ContactConversations::current();
                                       if (conversations.openChannel() == channel) {
                                           conversations.setOpenChannel(QString());
                                       }
                                       QObject::disconnect(*connection);
                                   });
}

// After a follow, the greeting goes once the channel is listened to and its table exists.
QCoro::Task<> sendServiceFollowGreeting(ContactConversations& conversations, QString channel,
                                        framework::LifeGuard alive) {
    conversations.addNewSubscribe({channel});
    auto creating = conversations.createTable(channel);
    const bool created = co_await creating;
    // The owner may have ended while the table was being created, and without a table no greeting
    // is sent.
    if (!alive || !created) {
        co_return;
    }
    auto greeting = conversations.sendInitFollow(channel);
    co_await greeting;
}

} // namespace

// Catches every failure after the request starts, so a caller that awaits this goes on either way;
// attentionServiceRandomNo still opens the chat when the details did not arrive.
QCoro::Task<> addServiceDetails(RepositoryImpl& repository, qint64 serviceId) {
    try {
        auto asking = repository.getServiceDetail(serviceId);
        const RepositoryImpl::Json data = co_await asking;
        ContactsNewController::addFollowedService(
            ServiceModel::fromJson(data.is_object() ? data : RepositoryImpl::Json::object()));
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("getServiceDetail: ") + exceptionText(std::current_exception()));
    }
}


// The new state is derived from the request and not read from the reply: followed = true sends "2"
// and gives 0, followed = false sends "1" and gives 1. Callers must test the optional itself,
// since 0 is a successful unfollow and only an empty result means failure.
QCoro::Task<std::optional<qint64>> followServiceAccount(RepositoryImpl& repository, qint64 serviceId, bool followed) {
    constexpr int kFollow = 1;
    constexpr int kUnfollow = 2;
    try {
        auto request = repository.followServiceMethod(serviceId, QString::number(followed ? kUnfollow : kFollow));
        (void)co_await request;
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("attentionServiceRandomNo: ") +
                                  exceptionText(std::current_exception()));
        co_return std::nullopt;
    }
    co_return followed ? 0 : 1;
}

QCoro::Task<std::optional<ServiceConversation>> findServiceConversation(RepositoryImpl& repository, QString userId,
                                                                        QString number, bool openChannelFirst,
                                                                        framework::LifeGuard alive) {
    ApiResponse reply;
    try {
        auto request = repository.searchFriendUserIM(userId, number);
        reply = co_await request;
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("goToChatPage: ") + exceptionText(std::current_exception()));
        co_return std::nullopt;
    }
    // Checked before the toast and the shared open channel, so a look-up that outlives its caller
    // shows and changes nothing.
    if (!alive) {
        co_return std::nullopt;
    }
    if (!reply.data.is_object()) {
        UserNotices::toastTextCenter(reply.msg.value_or(QString()));
        co_return std::nullopt;
    }
    LogUtil::d(QStringLiteral("resultData.data =") + QString::fromStdString(reply.data.dump()));
    ServiceConversation found{FriendList::fromJson(reply.data), nullptr};
    const QString channel = found.record.chatChannelName.value_or(QString());
    ContactConversations& conversations = ContactConversations::current();
    // Set ahead of the wait below, so the channel already counts as open while the conversation is
    // being fetched or made.
    if (openChannelFirst) {
        conversations.setOpenChannel(channel);
    }
    auto finding = conversations.getOrCreateMessageBody(channel);
    found.conversation = co_await finding;
    if (!alive || !found.conversation) {
        co_return std::nullopt;
    }
    ContactConversations::markServiceConversation(found.conversation, found.record.randomNo);
    co_return found;
}

QCoro::Task<> openServiceConversation(RepositoryImpl& repository, QString userId, QString number, bool afterFollow,
                                      bool openChannelFirst, framework::LifeGuard alive) {
    auto finding = findServiceConversation(repository, std::move(userId), std::move(number), openChannelFirst, alive);
    const std::optional<ServiceConversation> found = co_await finding;
    // An empty result covers a failed look-up, a missing conversation and an ended caller alike,
    // so alive needs no test of its own here.
    if (!found) {
        co_return;
    }
    const QString channel = found->record.chatChannelName.value_or(QString());
    ContactConversations& conversations = ContactConversations::current();
    pcMainContactController().gotoChat();
    conversations.updateChat(found->conversation, {{QStringLiteral("unReadTimeTokens"), QString()}});
    if (!afterFollow) {
        co_return;
    }
    co_await sendServiceFollowGreeting(conversations, channel, alive);
}

QCoro::Task<> openServiceChatPage(RepositoryImpl& repository, QString userId, QString number, bool afterFollow,
                                  framework::LifeGuard alive) {
    // Passes false for openChannelFirst: the channel becomes the open one only further down, once
    // a conversation was really found.
    auto finding = findServiceConversation(repository, std::move(userId), std::move(number), false, alive);
    const std::optional<ServiceConversation> found = co_await finding;
    if (!found) {
        co_return;
    }
    const QString channel = found->record.chatChannelName.value_or(QString());
    ContactConversations& conversations = ContactConversations::current();
    ContactConversations::setUpdateTime(found->conversation, nowTimeToken());
    conversations.setOpenChannel(channel);
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return;
    }
    const QMap<QString, QString> parameters{
        {QStringLiteral("unReadTimeTokens"), QString()},
        {QStringLiteral("uid"), ContactConversations::partnerUuid(found->conversation)},
        {QStringLiteral("fname"), ContactConversations::title(found->conversation)}};
    // The route id is read right after the opening, while the chat page is on top; the watcher
    // then follows that id and not the path, which another chat could share. Without a successful
    // opening there is no route to follow.
    if (navigator->tryOpen(QStringLiteral("/chat-new"), QVariant::fromValue(found->conversation), parameters) &&
        navigator->current()) {
        clearOpenChannelWhenClosed(navigator, navigator->current()->id, channel);
    }
    if (!afterFollow) {
        co_return;
    }
    co_await sendServiceFollowGreeting(conversations, channel, alive);
}

} // namespace app
