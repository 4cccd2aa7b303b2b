#include "app/contacts/service_conversation.h"

#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/contact_conversations.h"
#include "app/service/http/repository_impl.h"

namespace app {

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
    conversations.addNewSubscribe({channel});
    auto creating = conversations.createTable(channel);
    const bool created = co_await creating;
    if (!alive || !created) {
        co_return;
    }
    auto greeting = conversations.sendInitFollow(channel);
    co_await greeting;
}

} // namespace app
