#include "app/groups/group_pc_manager_controller.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/send_message.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {

// The blacklist change told to the user's conversation.
void tellConversation(const FriendList& user, const char* word) {
    const QString channel = user.chatChannelName.value_or(QString());
    SendPathLink* sender = messagingParts().sender;
    if (channel.isEmpty() || !sender) {
        return;
    }
    MessageMap notice;
    notice["mType"] = "extension";
    notice["text"] = word;
    notice["uuid"] = messagingOwnUuid().toStdString();
    framework::startTask(sender->sendControlMessage(channel, std::move(notice)), QString::fromLatin1(word));
}

// The failure's own message, else "submit_failure".
QString failureText(const std::exception& failure) {
    if (const auto* known = dynamic_cast<const BaseException*>(&failure); known && !known->message().isEmpty()) {
        return known->message();
    }
    return text("submit_failure");
}

} // namespace

GroupPCManagerController::GroupPCManagerController()
    : selfNickName(UserData::instance().nickName()) {}

GroupPCManagerController::GroupPCManagerController(RepositoryImpl& repository)
    : BaseController(repository)
    , selfNickName(UserData::instance().nickName()) {}

QCoro::Task<> GroupPCManagerController::addOrRemoveBlackList(std::optional<bool> value, FriendList* user,
                                                             std::function<void()> confirm) {
    if (!value || !user) {
        co_return;
    }
    isPullBlack.setValue(*value);
    if (*value) {
        if (confirm) {
            confirm();
        }
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const FriendList target = *user;
    try {
        auto removing = repository().removeUserFromBlackList(QString::number(target.userId.value_or(0)));
        co_await removing;
    } catch (const std::exception& failure) {
        if (alive) {
            UserNotices::toastTextCenter(failureText(failure));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    isPullBlack.setValue(false);
    UserNotices::toastTextCenter(text("submit_black_removed"));
    tellConversation(target, "removeFromBlacklist");
    user->isBlackState = false;
}

QCoro::Task<> GroupPCManagerController::onSurePullBlack(FriendList* user, std::function<void()> done) {
    if (!user) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const FriendList target = *user;
    try {
        auto adding = repository().addUserToBlackList(QString::number(target.userId.value_or(0)));
        co_await adding;
    } catch (const std::exception& failure) {
        if (alive) {
            isPullBlack.setValue(false);
            UserNotices::toastTextCenter(failureText(failure));
            if (done) {
                done();
            }
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    isPullBlack.setValue(true);
    UserNotices::toastTextCenter(text("submit_black_success"));
    tellConversation(target, "addToBlacklist");
    user->isBlackState = true;
    if (done) {
        done();
    }
}

QCoro::Task<> GroupPCManagerController::buildMessage(FriendList user) {
    const QString channel = user.chatChannelName.value_or(QString());
    ConversationStoreLink* store = messagingParts().store;
    if (channel.isEmpty() || !store) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto finding = store->getOrCreateMessageBody(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!alive || !conversation) {
        co_return;
    }
    if (user.friendRemark && !user.friendRemark->isEmpty()) {
        conversation->remarkName = user.friendRemark;
    }
    if (ChatPaneLink* pane = chatPane()) {
        pane->selectConversations();
        pane->updateChat(conversation, {{QStringLiteral("uid"), user.userUUid.value_or(QString())},
                                        {QStringLiteral("fname"), user.nickName.value_or(QString())}});
    }
}

void GroupPCManagerController::shareFriendInfoCard(const FriendList& user) {
    ChatNewController* open = framework::Registry::instance().tryFind<ChatNewController>();
    if (!open) {
        return;
    }
    MessageMap card{{"mType", "card"},
                    {"cardAvatar", user.avatar.value_or(QString()).toStdString()},
                    {"fName", user.nickName.value_or(QString()).toStdString()},
                    {"id", user.randomNo.value_or(QString()).toStdString()},
                    {"fUserId", user.userId.value_or(0)}};
    auto message = std::make_shared<ChatMessage>(newLocalTimeToken(), std::make_shared<MessageMap>(std::move(card)),
                                                 QString(), QString(), static_cast<int>(SendType::sendSuccess));
    ShowPcTranspondViewEvent event;
    event.messages = {message};
    event.fUuid = open->fUuid;
    IMEventBus::instance().fire(std::move(event));
}

} // namespace app
