/*
 * Holds the contact on screen and carries out what its pages offer: befriending, chatting,
 * deleting, blocking and following. A record arrives from the route or the desktop pane, is
 * replaced by the stored and then the server's reply, and each replacement flips the refresh flag
 * so that views rebuild. Server operations are coroutines that take a life guard before they wait
 * and check it before touching a member again. Chat side effects go through the current
 * ContactConversations, and news for other pages goes over the event bus.
 */
#include "app/contacts/contacts_details_controller.h"
#include "app/core/translation_service.h"

#include "app/contacts/pc_main_contact_controller.h"
#include "app/contacts/service_conversation.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>
#include <QTimer>

namespace app {

namespace {

// The exact type is checked besides canConvert, because a variant of another type may merely be
// convertible to a FriendList. Anything else, an empty variant included, gives no record.
std::optional<FriendList> friendOf(const QVariant& arguments) {
    if (arguments.canConvert<FriendList>() && arguments.metaType() == QMetaType::fromType<FriendList>()) {
        return arguments.value<FriendList>();
    }
    return std::nullopt;
}

} // namespace

// Reads the route at the moment of construction, so the instance must be made while its route is
// current. Without a navigator the record and parameters stay empty.
ContactsDeatilsController::ContactsDeatilsController() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        friendInfo = friendOf(navigator->arguments());
        routeParameters = navigator->parameters();
    }
}

ContactsDeatilsController::ContactsDeatilsController(RepositoryImpl& repository,
                                                     std::optional<FriendList> arguments,
                                                     QMap<QString, QString> parameters)
    : BaseController(repository)
    , friendInfo(std::move(arguments))
    , routeParameters(std::move(parameters)) {}

void ContactsDeatilsController::onInit() {
    BaseController::onInit();
    const UserData& user = UserData::instance();
    userId = user.userId();
    nickName = user.nickName();
    // The parameter is taken by value, so the member is copied before it is moved back into
    // itself.
    takeRouteParameters(routeParameters);
    m_requestTextListener =
        requestTextController.listen(this, [this](const QString& typed) { requestText.setValue(typed); });
    // Built after nickName is set, since the default request ends with it: for the nickname Ann it
    // ends in ":Ann". The observable and the input field both receive it, and later typing reaches
    // requestText through the listener.
    const QString request = text("pre_request_add") + QStringLiteral(":") + nickName;
    requestText.setValue(request);
    requestTextController.setValue(request);
    m_changeRemarkSubscription = IMEventBus::instance().on<ChangeRemarkEvent>(
        [this](const ChangeRemarkEvent& event) {
            // The handler cannot wait, so the reading runs as a separate task, named for the task
            // runner.
            framework::startTask(updateDetail(event.friend_),
                                 QStringLiteral("ContactsDeatilsController.updateDetail"));
        },
        this);
}

void ContactsDeatilsController::onReady() {
    framework::startTask(fetchRecord(), QStringLiteral("ContactsDeatilsController.fetchRecord"));
}

void ContactsDeatilsController::onClose() {
    // The listener goes before the input it listens to is closed, and the event subscription is
    // cancelled so that no remark change starts work on a closing controller. The base class
    // closes last.
    disconnect(m_requestTextListener);
    requestTextController.close();
    m_changeRemarkSubscription.cancel();
    BaseController::onClose();
}

void ContactsDeatilsController::takeRouteParameters(QMap<QString, QString> parameters) {
    routeParameters = std::move(parameters);
    // Only the verify_agree value raises the flag; other values, or none, leave it as it was.
    // buildInitSendMessage lowers it once it has been used.
    if (routeParameters.value(QString::fromLatin1(kFromPage)) == QLatin1String(kVerifyAgree)) {
        agreedByVerify.setValue(true);
    }
}

void ContactsDeatilsController::openRoute(std::optional<FriendList> arguments,
                                          QMap<QString, QString> parameters) {
    friendInfo = std::move(arguments);
    takeRouteParameters(std::move(parameters));
    // Views rebuild with the route's own record at once, before the fetch brings a fuller one.
    refresh();
    framework::startTask(fetchRecord(), QStringLiteral("ContactsDeatilsController.fetchRecord"));
}

// The own id is kept as text; this gives it as a number, with 0 for text that is not entirely a
// number, such as an empty one.
qint64 ContactsDeatilsController::ownUserId() const {
    bool ok = false;
    const qint64 id = userId.toLongLong(&ok);
    return ok ? id : 0;
}

// ---- Predicates ----

bool ContactsDeatilsController::isSelf() const {
    // A missing record or id counts as 0 and is compared as the text "0", so it does not match an
    // ordinary own id.
    const qint64 shown = friendInfo ? friendInfo->userId.value_or(0) : 0;
    return userId == QString::number(shown);
}

bool ContactsDeatilsController::showAddFriend() const {
    // Only an isFriend of exactly 0 offers the request; a missing record does not.
    return !isSelf() && friendInfo && friendInfo->isFriend == 0;
}

bool ContactsDeatilsController::showSendMessageButton() const {
    // True for every state but 0, and also without a record, a case in which sendChannel tries to
    // go back instead of opening a chat.
    return !(friendInfo && friendInfo->isFriend == 0);
}

bool ContactsDeatilsController::showDeleteFriendButton() const {
    return !isSelf() && friendInfo && friendInfo->isFriend == 1;
}

// The order of the checks decides: the service flag wins even when a contact record is still held,
// and the own record is self whatever its isFriend says. Of the remaining records, 0 is notFriend,
// 1 is friend_, and another value such as 2 is other.
ContactDetailState contactDetailState(const ContactsDeatilsController& controller) {
    if (controller.isService.value()) {
        return ContactDetailState::service;
    }
    if (!controller.friendInfo) {
        return ContactDetailState::noRecord;
    }
    if (controller.isSelf()) {
        return ContactDetailState::self;
    }
    switch (controller.friendInfo->isFriend) {
    case 0:
        return ContactDetailState::notFriend;
    case 1:
        return ContactDetailState::friend_;
    default:
        return ContactDetailState::other;
    }
}

// ---- Reading the record ----

QCoro::Task<> ContactsDeatilsController::fetchRecord() {
    // The request needs the record's uuid, so nothing is fetched without a record.
    if (!friendInfo) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    // Receives the stored reply, so the page can show something before the server answers. The
    // guard is captured by value and tested first, because this may be gone by the time the
    // callback runs. A reply whose "data" is not an object is ignored.
    const RepositoryImpl::CacheCallback cached = [this, alive](const RepositoryImpl::Json& reply) {
        if (!alive || !reply.is_object() || !reply.contains("data") || !reply["data"].is_object()) {
            return;
        }
        friendInfo = FriendList::fromJson(reply["data"]);
        isBlacklisted.setValue(friendInfo->isBlackState);
        refresh();
    };
    CallOptions<std::optional<FriendList>> options;
    options.showLoad = false;
    auto request = repository().getFriedInfo(userId, friendInfo->userUUid.value_or(QString()), cached);
    auto call = callDataService<std::optional<FriendList>>(std::move(request), {}, std::move(options));
    const std::optional<std::optional<FriendList>> fetched = co_await std::move(call);
    // There are two layers of optional: the outer one is empty when the call gave no result, the
    // inner one when the result holds no record. In both cases the shown record stays.
    if (!alive || !fetched || !*fetched) {
        co_return;
    }
    friendInfo = **fetched;
    // Only a friend's record is passed on to the conversations; a stranger's stays on this page.
    if (friendInfo->isFriend == 1) {
        ContactConversations::current().updateFriend(*friendInfo);
    }
    isBlacklisted.setValue(friendInfo->isBlackState);
    refresh();
    // Fired last, so a listener that reads this controller finds the new record and blocked flag
    // in place.
    ContactsEvent changed;
    changed.type = ContactsEventType::updateFrientData;
    IMEventBus::instance().fire(std::move(changed));
}

QCoro::Task<> ContactsDeatilsController::updateDetail(std::optional<FriendList> changed) {
    // The shown contact's uuid comes first; the one from the event serves only when the shown
    // record has none. Without either there is nothing to ask for.
    std::optional<QString> uuid = friendInfo ? friendInfo->userUUid : std::nullopt;
    if (!uuid && changed) {
        uuid = changed->userUUid;
    }
    if (!uuid) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto request = repository().getFriedInfo(userId, *uuid);
    auto call = callDataService<std::optional<FriendList>>(std::move(request), {});
    const std::optional<std::optional<FriendList>> fetched = co_await std::move(call);
    if (!alive || !fetched) {
        co_return;
    }
    friendInfo = *fetched;
    refresh();
}

// ---- Friends ----

QCoro::Task<> ContactsDeatilsController::addFriends(FriendList contact) {
    // The contact is a by-value parameter, so the coroutine keeps its own copy while it waits. The
    // three checks run before any request: no id ends silently, while the own id and a blocked
    // contact each give a notice.
    if (!contact.userId) {
        co_return;
    }
    if (ownUserId() == *contact.userId) {
        UserNotices::toastTextCenter(text("add_channel_self"));
        co_return;
    }
    if (contact.isBlackState) {
        UserNotices::toastTextCenter(text("can_not_add_black_list_friend"));
        co_return;
    }
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    // Sends the text as it stands in the request field at this moment, either the default from
    // onInit or what the user typed.
    auto request = repository().applyAddFriends(userId, QString::number(*contact.userId), requestText.value(),
                                                QString());
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> sent = co_await std::move(call);
    if (!alive || !sent) {
        co_return;
    }
    UserNotices::toastTextCenter(text("add_friends_wait"));
    pcMainContactController().hideAddFriendPage();
    // Reached only after the server accepted the request. The message to the contact's channel
    // runs as its own task, so the panel closes without waiting for it.
    framework::startTask(
        ContactConversations::current().sendApplyFriend(contact.selfChannelName.value_or(QString())),
        QStringLiteral("applyFriend"));
}

QCoro::Task<> ContactsDeatilsController::sendChannel() {
    if (!friendInfo) {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->maybeBack();
        }
        co_return;
    }
    const framework::LifeGuard alive = guard();
    // A copy, because friendInfo can be replaced while the conversation is being looked up; the
    // remark, the parameters and the channel then all belong to the same contact.
    const FriendList shown = *friendInfo;
    const QString channel = shown.chatChannelName.value_or(QString());
    ContactConversations& conversations = ContactConversations::current();
    auto finding = conversations.getOrCreateMessageBody(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!alive || !conversation) {
        co_return;
    }
    // The conversation is prepared, with its remark name and open channel, before the chat is
    // shown and updated.
    buildInitSendMessage(shown, conversation, channel);
    const QMap<QString, QString> parameters{{QStringLiteral("uid"), shown.userUUid.value_or(QString())},
                                            {QStringLiteral("fname"), shown.nickName.value_or(QString())}};
    pcMainContactController().gotoChat();
    conversations.updateChat(conversation, parameters);
}

void ContactsDeatilsController::buildInitSendMessage(const FriendList& contact,
                                                     const MessageBodyPtr& conversation,
                                                     const QString& channel) {
    ContactConversations& conversations = ContactConversations::current();
    ContactConversations::setRemarkName(conversation, contact.friendRemark);
    if (contact.userId) {
        // The stored friend is a copy, so the corrected flag takes effect only through
        // updateFriend. That call is made only when the blocked states differ, which spares a
        // needless update on ordinary openings.
        if (std::optional<FriendList> stored = conversations.findFriendByUserId(*contact.userId)) {
            if (stored->isBlackState != contact.isBlackState) {
                stored->isBlackState = contact.isBlackState;
                conversations.updateFriend(*stored);
            }
        }
    }
    conversations.setOpenChannel(channel);
    // The friend just accepted: the first opening of his still empty conversation refreshes the lists once.
    if (agreedByVerify.value() && !initialChatRefreshed.value() &&
        ContactConversations::messagesLength(conversation) == 0) {
        IMEventBus::instance().fire(ChatListEvent{});
        // Both flags change together: the first marks the acceptance as used, and the second stops
        // another refresh even if a later route raises agreedByVerify again.
        agreedByVerify.setValue(false);
        initialChatRefreshed.setValue(true);
    }
}

QCoro::Task<> ContactsDeatilsController::deleteFriend() {
    const framework::LifeGuard alive = guard();
    // Copied before the wait, so the id sent to the server and the channels told afterwards belong
    // to one contact even if another is shown in the meantime.
    const std::optional<FriendList> shown = friendInfo;
    const qint64 friendUserId = shown ? shown->userId.value_or(0) : 0;
    auto request = repository().deleteChannel(userId, friendUserId);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> removed = co_await std::move(call);
    if (!alive || !removed) {
        co_return;
    }
    // The panel is hidden and the conversation side informed only once the server has confirmed
    // the deletion; a failed call leaves both untouched.
    pcMainContactController().showContactDetail.setValue(false);
    ContactConversations::current().sendDeleteMessageBody(
        shown ? shown->chatChannelName.value_or(QString()) : QString(), friendUserId, ownUserId(),
        shown ? shown->selfChannelName.value_or(QString()) : QString());
    UserNotices::toastTextCenter(text("delete_friend_complete"));
}

void ContactsDeatilsController::changeRemark() {
    // Opens the page on the next turn of the event loop, after the current handler has returned.
    // With this as context, Qt drops the call if the controller is destroyed first. The record is
    // read then, not at the click.
    QTimer::singleShot(0, this, [this] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->tryOpen(QStringLiteral("/change-remark"),
                               friendInfo ? QVariant::fromValue(*friendInfo) : QVariant());
        }
    });
}

void ContactsDeatilsController::gotoAccountComplaintPage(std::optional<FriendList> contact) {
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    // A route that names no chat type is reported as "1", and a missing group channel is passed on
    // as empty text. Both parameters are therefore present whenever the complaint page is opened
    // from here.
    const QString chatType = routeParameters.value(QString::fromLatin1(kChatType), QStringLiteral("1"));
    const QString groupChannel = routeParameters.value(QString::fromLatin1(kGroupChatChannel));
    navigator->tryOpen(
        QStringLiteral("/user-account-complaint"), contact ? QVariant::fromValue(*contact) : QVariant(),
        {{QString::fromLatin1(kChatType), chatType}, {QString::fromLatin1(kGroupChatChannel), groupChannel}});
}

// ---- Blacklist ----

QCoro::Task<> ContactsDeatilsController::addOrRemoveBlackList(std::optional<bool> value, BlockConfirmation confirm) {
    if (!value) {
        co_return;
    }
    // The switch follows the user at once, before any answer; the error handlers turn it back.
    isBlacklisted.setValue(*value);
    LogUtil::d(QStringLiteral("---------isAddToBlackList-----") + (*value ? QStringLiteral("true") : QStringLiteral("false")));
    if (*value) {
        if (confirm) {
            // The confirmation can outlive this controller, so the action holds it weakly and does
            // nothing once it is gone. Blocking itself starts only when that action is run.
            QPointer<ContactsDeatilsController> self(this);
            confirm([self] {
                if (self) {
                    framework::startTask(self->blockContact(), QStringLiteral("ContactsDeatilsController.blockContact"));
                }
            });
        }
        co_return;
    }
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.onError = [this, alive](const BaseException&) {
        // The server still blocks the contact: so does the switch.
        if (alive) {
            isBlacklisted.setValue(true);
        }
    };
    const qint64 contactId = friendInfo ? friendInfo->userId.value_or(0) : 0;
    auto request = repository().removeUserFromBlackList(QString::number(contactId));
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> removed = co_await std::move(call);
    if (!alive || !removed) {
        co_return;
    }
    // Set again after the server's answer, since a record fetched in the meantime may have changed
    // the flag.
    isBlacklisted.setValue(false);
    UserNotices::toastTextCenter(text("submit_black_removed"));
    if (friendInfo && friendInfo->chatChannelName) {
        LogUtil::d(QStringLiteral("----blacklist---addNewSubscribe-") + *friendInfo->chatChannelName);
        blackListSendPubMessage(friendInfo, QStringLiteral("removeFromBlacklist"));
        // The held record follows the switch, so that a chat opened from it next passes the new
        // blocked state to the stored friend.
        friendInfo->isBlackState = false;
    }
}

QCoro::Task<> ContactsDeatilsController::blockContact() {
    const framework::LifeGuard alive = guard();
    // An id of 0 means that no overlay was shown, because there was no host.
    OverlayHost::Id loading = 0;
    if (OverlayHost* host = OverlayHost::current()) {
        loading = host->showDialog(new LoadingBox(QString()), false);
    }
    // Captures only the id and looks the host up anew, so it works after the controller has gone
    // and does not rely on a host that may have been replaced.
    const auto closeLoading = [loading] {
        if (OverlayHost* host = OverlayHost::current(); host && loading != 0) {
            host->dismissId(loading);
        }
    };
    CallOptions<ApiResponse> options;
    options.onError = [this, alive, closeLoading](const BaseException&) {
        closeLoading();
        if (alive) {
            isBlacklisted.setValue(false);
        }
    };
    const qint64 contactId = friendInfo ? friendInfo->userId.value_or(0) : 0;
    auto request = repository().addUserToBlackList(QString::number(contactId));
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> added = co_await std::move(call);
    if (!added) {
        // The overlay belongs to the host and would not disappear with the controller. While the
        // controller lives, onError closes it on a failure; once it is gone, it is closed here.
        if (!alive) {
            closeLoading();
        }
        co_return;
    }
    // Closed before the guard is checked, for the same reason: a successful block must not leave
    // the overlay standing when the controller has gone.
    closeLoading();
    if (!alive) {
        co_return;
    }
    isBlacklisted.setValue(true);
    UserNotices::toastTextCenter(text("submit_black_success"));
    if (friendInfo && friendInfo->chatChannelName) {
        blackListSendPubMessage(friendInfo, QStringLiteral("addToBlacklist"));
        LogUtil::d(QStringLiteral("----blacklist--removeSubscribe--") + *friendInfo->chatChannelName);
        friendInfo->isBlackState = true;
    }
}

void ContactsDeatilsController::blackListSendPubMessage(const std::optional<FriendList>& contact,
                                                        const QString& command) {
    if (!contact) {
        return;
    }
    // The message goes to the contact's selfChannelName. Any command other than "addToBlacklist"
    // is sent as an unblock, so a misspelt one would not be noticed.
    framework::startTask(ContactConversations::current().sendBlackList(contact->selfChannelName.value_or(QString()),
                                                                       command == QLatin1String("addToBlacklist")),
                         QStringLiteral("blackListSendPubMessage"));
    FileUtils::writeToLogFile(QStringLiteral("给要被拉黑的好友发送") + command +
                              QStringLiteral("消息 要被拉黑的好友channel为") +
                              contact->chatChannelName.value_or(QString()));
}

// ---- Service accounts ----

void ContactsDeatilsController::serviceSendChannel(
    const std::function<void(const QString& title)>& askToFollow) {
    // A missing state becomes -1, which is not 0: an unknown or followed account goes straight to
    // the chat, and only an explicit 0 asks first.
    if (!serviceInfo || serviceInfo->isFriend.value_or(-1) != 0) {
        framework::startTask(goToChatPage(false), QStringLiteral("ContactsDeatilsController.goToChatPage"));
        return;
    }
    if (askToFollow) {
        // In English, with the number 12345, the title reads "Follow the service account(12345)".
        askToFollow(text("attention_service_id") + QStringLiteral("(") +
                    serviceInfo->randomNo.value_or(QString()) + QStringLiteral(")"));
    }
}

QCoro::Task<> ContactsDeatilsController::attentionServiceRandomNo() {
    if (!serviceInfo) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    // The present state goes along with the id, and the answer is the state after the change, or
    // nothing if there is none to apply.
    auto following = followServiceAccount(repository(), serviceInfo->id.value_or(0), serviceInfo->isFriend == 1);
    const std::optional<qint64> state = co_await following;
    // The guard is tested before serviceInfo, which is a member. The account is checked again
    // because the desktop pane may have cleared it during the wait.
    if (!state || !alive || !serviceInfo) {
        co_return;
    }
    serviceInfo->isFriend = *state;
    refresh();
    // The chat opens only when the new state is followed; after an unfollow the views are merely
    // rebuilt.
    if (serviceInfo->isFriend == 1) {
        auto opening = goToChatPage(true);
        co_await opening;
    }
}

// Not a coroutine itself: it reads the number, the user id and the guard at the call and returns
// the task made from them. Without a service account the number is empty.
QCoro::Task<> ContactsDeatilsController::goToChatPage(bool afterFollow) {
    const QString number = serviceInfo ? serviceInfo->randomNo.value_or(QString()) : QString();
    return openServiceConversation(repository(), userId, number, afterFollow, false, guard());
}

// ---- Registration ----

void ContactsDeatilsBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // Registered but not merely prepared means that the instance already exists, so a factory
    // would not deliver the new route to it; openRoute does. Without a navigator it receives no
    // record and no parameters.
    if (registry.isRegistered<ContactsDeatilsController>() &&
        !registry.isPrepared<ContactsDeatilsController>()) {
        framework::Navigator* navigator = framework::Navigator::instance();
        registry.find<ContactsDeatilsController>().openRoute(
            navigator ? friendOf(navigator->arguments()) : std::nullopt,
            navigator ? navigator->parameters() : QMap<QString, QString>());
        return;
    }
    // The controller is made at its first lookup, and its default constructor then reads the
    // current route.
    registry.lazyPut<ContactsDeatilsController>([] { return std::make_unique<ContactsDeatilsController>(); });
}

ContactsDeatilsController& contactsDeatilsController() {
    framework::Registry& registry = framework::Registry::instance();
    if (auto* found = registry.tryFind<ContactsDeatilsController>()) {
        return *found;
    }
    // The registry takes ownership and the caller gets a reference, so views that ask later share
    // this instance and its record.
    return registry.put(std::make_unique<ContactsDeatilsController>());
}

} // namespace app
