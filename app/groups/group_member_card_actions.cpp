// The member card's actions of GroupPCManagerController: blacklist, friend request, chat, card sharing and
// the complaint.
#include "app/groups/group_pc_manager_controller.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/config.h"
#include "app/core/console_log.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/send_message.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {

const char* const kComplaintReasons[] = {"complaint_reasons_1", "complaint_reasons_2", "complaint_reasons_3",
                                         "complaint_reasons_4", "complaint_reasons_5", "others"};

// The failure's own message, else "submit_failure".
QString blacklistFailureText(const std::exception& failure) {
    if (const auto* known = dynamic_cast<const BaseException*>(&failure); known && !known->message().isEmpty()) {
        return known->message();
    }
    return text("submit_failure");
}

} // namespace

void GroupPCManagerController::blackListSendPubMessage(const FriendList& user, const QString& word) {
    MessageMap notice = MessageMap::object();
    notice["mType"] = "extension";
    notice["text"] = word.toStdString();
    notice["uuid"] = messagingOwnUuid().toStdString();
    publish(user.chatChannelName.value_or(QString()), std::move(notice), word);
}

QCoro::Task<> GroupPCManagerController::addOrRemoveBlackList(std::optional<bool> value, FriendList* user,
                                                             std::function<void()> confirm) {
    if (!value || !user) {
        co_return;
    }
    isBlack.setValue(*value);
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
            // The server still blocks the user: so does the switch.
            isBlack.setValue(true);
            UserNotices::toastTextCenter(blacklistFailureText(failure));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    isBlack.setValue(false);
    UserNotices::toastTextCenter(text("submit_black_removed"));
    if (target.chatChannelName && !target.chatChannelName->isEmpty()) {
        blackListSendPubMessage(target, QStringLiteral("removeFromBlacklist"));
        user->isBlackState = false;
    }
}

QCoro::Task<> GroupPCManagerController::onSurePullBlack(FriendList* user, std::function<void()> refresh) {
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
            isBlack.setValue(false);
            UserNotices::toastTextCenter(blacklistFailureText(failure));
            if (refresh) {
                refresh();
            }
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    isBlack.setValue(true);
    UserNotices::toastTextCenter(text("submit_black_success"));
    if (target.chatChannelName && !target.chatChannelName->isEmpty()) {
        blackListSendPubMessage(target, QStringLiteral("addToBlacklist"));
        user->isBlackState = true;
        if (refresh) {
            refresh();
        }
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
    MessageMap card = MessageMap::object();
    card["mType"] = "card";
    card["channel"] = user.selfChannelName.value_or(QString()).toStdString();
    card["uuid"] = user.userUUid.value_or(QString()).toStdString();
    // The device type every API request carries, not the control messages' 3.
    card["device"] = 4;
    card["cardAvatar"] = user.avatar.value_or(QString()).toStdString();
    card["fName"] = user.nickName.value_or(QString()).toStdString();
    card["id"] = user.randomNo.value_or(QString()).toStdString();
    card["fUserId"] = user.userId ? MessageMap(*user.userId) : MessageMap();
    auto message = std::make_shared<ChatMessage>(newLocalTimeToken(), std::make_shared<MessageMap>(std::move(card)),
                                                 user.avatar.value_or(QString()), user.nickName.value_or(QString()),
                                                 static_cast<int>(SendType::sendSuccess));
    ShowPcTranspondViewEvent event;
    event.messages = {message};
    event.fUuid = open->fUuid;
    IMEventBus::instance().fire(std::move(event));
}

QCoro::Task<> GroupPCManagerController::addFriends(FriendList user, std::function<void(QString)> showMessage) {
    UserNotices::dismiss();
    if (QString::number(user.userId.value_or(0)) == userId) {
        UserNotices::toastTextCenter(text("add_channel_self"));
        co_return;
    }
    if (MessageManagementService::instance().contacts().friendCount >= AppConfig::maxFriends()) {
        if (showMessage) {
            showMessage(text("max_number_friends"));
        }
        co_return;
    }
    QPointer<GroupPCManagerController> self(this);
    auto call = callDataService<ApiResponse>(
        repository().applyAddFriends(userId, QString::number(user.userId.value_or(0)), greetingText.value(),
                                     remarkText.value()),
        {});
    const std::optional<ApiResponse> sent = co_await std::move(call);
    if (!self || !sent) {
        co_return;
    }
    self->clearPreEdit();
    UserNotices::toastTextCenter(text("add_friends_wait"));
    const QString channel = user.selfChannelName.value_or(QString());
    LogUtil::d(QStringLiteral("friendsInfo--------") + channel);
    MessageMap notice = MessageMap::object();
    notice["mType"] = "extension";
    notice["text"] = "applyFriend";
    notice["userChannel"] = UserData::instance().userChannel().toStdString();
    self->publish(channel, std::move(notice), QStringLiteral("applyFriend"));
}

void GroupPCManagerController::clearPreEdit() {
    remarkController.setValue(QString());
    greetingController.setValue(QString());
}

void GroupPCManagerController::resetGreeting() {
    greetingController.setValue(text("pre_request_add") + QStringLiteral(":") + nickName);
}

QStringList GroupPCManagerController::data() const {
    QStringList translated;
    for (const char* key : kComplaintReasons) {
        translated << framework::translate(QString::fromLatin1(key));
    }
    return translated;
}

QStringList GroupPCManagerController::reasons() const {
    QStringList keys;
    for (const char* key : kComplaintReasons) {
        keys << QString::fromLatin1(key);
    }
    return keys;
}

void GroupPCManagerController::onItemChecked(const QString& number, bool checked) {
    if (checked && !selected.contains(number)) {
        selected.append(number);
    } else if (!checked) {
        selected.removeAll(number);
    }
    canSubmitComplaint.setValue(!selected.isEmpty());
}

void GroupPCManagerController::clearComplaint() {
    selected.clear();
    complaintController.setValue(QString());
    complaintText.setValue(QString());
    canSubmitComplaint.setValue(false);
}

QCoro::Task<bool> GroupPCManagerController::submitComplaint() {
    if (!complaintContact || !complaintContact->userId) {
        UserNotices::toastTextCenter(text("no_matching_user"));
        co_return false;
    }
    const QString channel = groupModel ? groupModel->groupChannelName.value_or(QString()) : QString();
    records::Json numbers = records::Json::array();
    for (const QString& number : std::as_const(selected)) {
        numbers.push_back(number.toLongLong());
    }
    QPointer<GroupPCManagerController> self(this);
    // The runner's own failure path would close the dialog: a refused complaint keeps it open with its form.
    CallOptions<ApiResponse> options;
    options.showError = false;
    options.onError = [](const BaseException& failure) {
        UserNotices::toastTextCenter(failure.message().isEmpty() ? text("submit_failure") : failure.message());
    };
    auto call = callDataService<ApiResponse>(
        repository().accountComplaint(complaintController.value(), channel, channel.isEmpty() ? 1 : 2,
                                      QString::number(*complaintContact->userId), std::move(numbers)),
        {}, std::move(options));
    const std::optional<ApiResponse> sent = co_await std::move(call);
    co_return self && sent.has_value();
}

} // namespace app
