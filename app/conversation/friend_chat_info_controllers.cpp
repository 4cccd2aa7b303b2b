#include "app/conversation/friend_chat_info_controllers.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/im_common_util.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service.h"
#include "app/service/user_data.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "app/ui_kit/panel_slide.h"
#include "framework/translations.h"

#include <QVariantAnimation>

namespace app {

namespace {

PushChannelsLink*& installedPushChannels() {
    static PushChannelsLink* link = nullptr;
    return link;
}

qint64 ownId() {
    bool ok = false;
    const qint64 value = messagingOwnUserId().toLongLong(&ok);
    return ok ? value : 0;
}

// The conversation of a friend's channel: the open one when it is that, else the store's.
MessageBodyPtr openOrStoredConversation(const QString& channel) {
    if (channel.isEmpty()) {
        return nullptr;
    }
    if (ChatNewController* open = framework::Registry::instance().tryFind<ChatNewController>()) {
        if (open->messageBody && open->messageBody->sendChannel == channel) {
            return open->messageBody;
        }
    }
    return MessageManagementService::instance().conversationOf(channel);
}

// The conversation list shows the record's avatar: the conversation of its channel takes it when it shows
// another, and the list is drawn again.
void checkAvatar(const FriendList& record) {
    const MessageBodyPtr conversation = openOrStoredConversation(record.chatChannelName.value_or(QString()));
    if (conversation && conversation->avatar == record.avatar) {
        return;
    }
    if (conversation) {
        conversation->avatar = record.avatar;
    }
    IMEventBus::instance().fire(ChatListEvent{});
}

struct VoiceChange {
    bool mute = false;
    int device = 3;
    bool logChannel = false;
};

// The mute switch of a friend, shared by the pane and the page: the server first, then the contact store,
// the conversation and its title, push notifications and the user's other clients. The record given is
// updated on success; false when nothing changed.
QCoro::Task<bool> changeFriendVoice(BaseController& controller, FriendList record, VoiceChange change,
                                    FriendVoiceRequest request, std::function<void(const FriendList&)> done) {
    if (!record.userId) {
        co_return false;
    }
    const framework::LifeGuard alive = controller.guard();
    RepositoryImpl::Json body;
    body["userId"] = ownId();
    body["friend_user_id"] = *record.userId;
    body["is_voice"] = change.mute ? 2 : 1;
    QCoro::Task<bool> sending = request ? request(std::move(body)) : controller.repository().updateFriendInfor(body);
    auto call = controller.callDataService<bool>(std::move(sending), {});
    const std::optional<bool> result = co_await std::move(call);
    if (!alive || !result) {
        co_return false;
    }
    if (!*result) {
        UserNotices::toastTextCenter(text("update_fail"));
        co_return false;
    }
    const qint64 voice = change.mute ? 2 : 1;
    const QString channel = record.chatChannelName.value_or(QString());
    if (ContactStoreLink* contacts = messagingParts().contacts; contacts && !channel.isEmpty()) {
        if (std::optional<FriendList> stored = contacts->findFriendByChannel(channel)) {
            stored->isVoice = voice;
            contacts->updateFriend(*stored);
        }
    }
    if (const MessageBodyPtr conversation = openOrStoredConversation(channel)) {
        conversation->groupVoice = !change.mute;
    }
    if (ChatNewController* open = framework::Registry::instance().tryFind<ChatNewController>()) {
        open->titleRefreshCounter.setValue(open->titleRefreshCounter.value() + 1);
    }
    IMEventBus::instance().fire(ChatListEvent{});
    record.isVoice = voice;
    done(record);
    if (change.logChannel) {
        FileUtils::writeToLogFile((change.mute ? QStringLiteral("notificationLog-addMuteChannel-friend--")
                                               : QStringLiteral("notificationLog-removeMuteChannel-friend--")) +
                                  channel);
    }
    if (change.mute) {
        framework::startTask(pushChannels().removePushChannels({channel}), QStringLiteral("removePushChannels"));
    } else {
        framework::startTask(pushChannels().addPushChannels({channel}), QStringLiteral("addPushChannels"));
    }
    if (SendPathLink* sender = messagingParts().sender) {
        MessageMap notice;
        notice["mType"] = "extension";
        notice["device"] = change.device;
        notice["text"] = "changeFriendVoice";
        notice["value"] = !change.mute;
        notice["friendUserId"] = *record.userId;
        framework::startTask(sender->sendControlMessage(UserData::instance().userChannel(), std::move(notice)),
                             QStringLiteral("changeFriendVoice"));
    }
    co_return true;
}

} // namespace

QCoro::Task<> PushChannelsLink::addPushChannels(QStringList channels) {
    if (PubService* pub = MessageManagementService::instance().pubService()) {
        try {
            auto adding = pub->addPushChannels(channels);
            co_await adding;
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("addPushChannels: ") + QString::fromUtf8(error.what()));
        }
    }
}

QCoro::Task<> PushChannelsLink::removePushChannels(QStringList channels) {
    if (PubService* pub = MessageManagementService::instance().pubService()) {
        auto removing = pub->removePushChannels(channels);
        (void)co_await removing;
    }
}

PushChannelsLink& pushChannels() {
    static PushChannelsLink standard;
    return installedPushChannels() ? *installedPushChannels() : standard;
}

void installPushChannels(PushChannelsLink* link) {
    installedPushChannels() = link;
}

// ---- The desktop pane ----

PCFriendInfoRightController::PCFriendInfoRightController(QString uuid)
    : friendUuid(std::move(uuid)) {}

PCFriendInfoRightController::PCFriendInfoRightController(RepositoryImpl& repository, QString uuid)
    : BaseController(repository)
    , friendUuid(std::move(uuid)) {}

PCFriendInfoRightController::~PCFriendInfoRightController() {
    delete aniCtrl.data();
}

void PCFriendInfoRightController::onInit() {
    BaseController::onInit();
    userId = messagingOwnUserId();
    aniCtrl = PanelSlide::make(this, &m_offset);
}

void PCFriendInfoRightController::onReady() {
    framework::startTask(loadFriend(), QStringLiteral("PCFriendInfoRightController.loadFriend"));
}

void PCFriendInfoRightController::onClose() {
    if (aniCtrl) {
        aniCtrl->stop();
        aniCtrl->deleteLater();
    }
    BaseController::onClose();
}

double PCFriendInfoRightController::offset() const {
    return m_offset;
}

void PCFriendInfoRightController::slide(bool in) {
    PanelSlide::play(aniCtrl, m_offset, in);
}

void PCFriendInfoRightController::setRecord(const FriendList& record) {
    friendInfo = record;
    remarkText.setValue(record.friendRemark.value_or(QString()));
    refreshFlag.setValue(!refreshFlag.value());
}

QCoro::Task<> PCFriendInfoRightController::loadFriend() {
    if (friendUuid.isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const RepositoryImpl::CacheCallback cached = [this, alive](const RepositoryImpl::Json& reply) {
        if (alive && reply.contains("data") && reply["data"].is_object()) {
            setRecord(FriendList::fromJson(reply["data"]));
        }
    };
    CallOptions<std::optional<FriendList>> options;
    options.showLoad = false;
    auto request = repository().getFriedInfo(userId, friendUuid, cached);
    auto call = callDataService<std::optional<FriendList>>(std::move(request), {}, std::move(options));
    const std::optional<std::optional<FriendList>> fetched = co_await std::move(call);
    if (!alive || !fetched || !*fetched) {
        co_return;
    }
    setRecord(**fetched);
    checkAvatar(**fetched);
}

QCoro::Task<> PCFriendInfoRightController::modifyName() {
    if (!friendInfo) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const QString remark = remarkText.value();
    auto saving = IMCommonUtil::instance().pcChangeRemark(*friendInfo, remark);
    const bool saved = co_await saving;
    if (alive && saved && friendInfo) {
        friendInfo->friendRemark = remark;
    }
}

QCoro::Task<> PCFriendInfoRightController::modifyFriendVoice(bool mute) {
    if (!friendInfo) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto changing = changeFriendVoice(*this, *friendInfo, {mute, 3, false}, voiceRequest,
                                      [this, alive](const FriendList& changed) {
                                          if (alive) {
                                              friendInfo = changed;
                                              refreshFlag.setValue(!refreshFlag.value());
                                          }
                                      });
    co_await changing;
}

// ---- The settings page ----

FriendChatInfoController::FriendChatInfoController() = default;

FriendChatInfoController::FriendChatInfoController(RepositoryImpl& repository, QString friendUuid)
    : BaseController(repository)
    , fUuid(std::move(friendUuid))
    , m_uuidGiven(true) {}

void FriendChatInfoController::onInit() {
    BaseController::onInit();
    selfUserId = messagingOwnUserId();
    if (!m_uuidGiven) {
        const framework::Navigator* navigator = framework::Navigator::instance();
        fUuid = navigator ? navigator->arguments().toString() : QString();
    }
}

void FriendChatInfoController::onReady() {
    framework::startTask(getFriend(), QStringLiteral("FriendChatInfoController.getFriend"));
}

QString FriendChatInfoController::timeLimitedTextFor(qint64 seconds) {
    // The settings page offers only the three long periods; any other reads as off here, though a notice
    // still names the short test period.
    const QString label = seconds == 180 ? QString() : timeLimitedPeriodLabel(seconds);
    return label.isEmpty() ? framework::translate(QStringLiteral("closed")) : label;
}

QCoro::Task<> FriendChatInfoController::getFriend() {
    if (fUuid.isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const RepositoryImpl::CacheCallback cached = [this, alive](const RepositoryImpl::Json& reply) {
        if (alive && reply.contains("data") && reply["data"].is_object()) {
            friendInfo.setValue(FriendList::fromJson(reply["data"]));
            refreshCount.setValue(refreshCount.value() + 1);
        }
    };
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = repository().getFriedInfo2(cached, selfUserId, fUuid);
    // A reply with another status arrives as a failure: its message is shown and the record stays.
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply || !reply->data.is_object()) {
        co_return;
    }
    FriendList record = FriendList::fromJson(reply->data);
    if (!record.timedMsgLong) {
        record.timedMsgLong = 0;
    }
    friendInfo.setValue(record);
    refreshCount.setValue(refreshCount.value() + 1);
    changeTimeLimitedStr(*record.timedMsgLong);
    friendInfo.refresh();
    refreshCount.setValue(refreshCount.value() + 1);
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        contacts->updateFriend(record);
    }
    IMEventBus::instance().fire(ContactsEvent{});
    checkAvatar(record);
}

QVariantMap friendTimeLimitedArguments(const FriendList& contact) {
    return {{QStringLiteral("fUuid"), contact.userUUid.value_or(QString())},
            {QStringLiteral("time"), contact.timedMsgLong.value_or(0)},
            {QStringLiteral("isGroup"), 2}};
}

void FriendChatInfoController::changeTimeLimitedMessage() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(QStringLiteral("/time_limited"), friendTimeLimitedArguments(friendInfo.value()));
    }
}

QCoro::Task<> FriendChatInfoController::modifyFriendVoice(bool mute) {
    const framework::LifeGuard alive = guard();
    auto changing = changeFriendVoice(*this, friendInfo.value(), {mute, 1, true}, voiceRequest,
                                      [this, alive](const FriendList& changed) {
                                          if (alive) {
                                              friendInfo.setValue(changed);
                                              refreshCount.setValue(refreshCount.value() + 1);
                                          }
                                      });
    co_await changing;
}

void FriendChatInfoController::searchHistoryMessage() {
    framework::Navigator* navigator = framework::Navigator::instance();
    ChatNewController* open = framework::Registry::instance().tryFind<ChatNewController>();
    if (navigator && open && open->messageBody) {
        navigator->tryOpen(QStringLiteral("/search-histroy-message"), QVariant::fromValue(open->messageBody));
    }
}

} // namespace app
