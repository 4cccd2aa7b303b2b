#include "app/contacts/service_conversation.h"

#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/contact_conversations.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/contact_records.h"

namespace app {

QCoro::Task<> openServiceConversation(RepositoryImpl& repository, QString userId, QString number, bool afterFollow,
                                      bool openChannelFirst, framework::LifeGuard alive) {
    ApiResponse reply;
    try {
        auto request = repository.searchFriendUserIM(userId, number);
        reply = co_await request;
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("goToChatPage: ") + exceptionText(std::current_exception()));
        co_return;
    }
    if (!alive) {
        co_return;
    }
    if (!reply.data.is_object()) {
        UserNotices::toastTextCenter(reply.msg.value_or(QString()));
        co_return;
    }
    const FriendList record = FriendList::fromJson(reply.data);
    const QString channel = record.chatChannelName.value_or(QString());
    ContactConversations& conversations = ContactConversations::current();
    if (openChannelFirst) {
        conversations.setOpenChannel(channel);
    }
    auto finding = conversations.getOrCreateMessageBody(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!alive || !conversation) {
        co_return;
    }
    ContactConversations::markServiceConversation(conversation, record.randomNo);
    pcMainContactController().gotoChat();
    conversations.updateChat(conversation, {{QStringLiteral("unReadTimeTokens"), QString()}});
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
