#include "app/shell/call_signalling.h"

#include "app/calls/call_banner_controller.h"
#include "app/calls/call_operations.h"
#include "app/calls/call_room.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/messaging/message_controller.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/toasts.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace app {

namespace {

QString describe(const QList<ChatUserModel>& users)
{
    QStringList parts;
    for (const ChatUserModel& user : users) {
        parts.append(user.userId + QLatin1Char(':') + (user.isJoin ? QStringLiteral("joined") : QStringLiteral("away")));
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

CallSignalling::CallSignalling(Layout layout, QObject* parent)
    : QObject(parent)
    , m_layout(layout)
{
    m_subscription = IMEventBus::instance().on<SignalingEvent>([this](const SignalingEvent& event) { handle(event); },
                                                               this);
}

CallBannerController& CallSignalling::callBanner()
{
    framework::Registry& registry = framework::Registry::instance();
    if (auto* banner = registry.tryFind<CallBannerController>()) {
        return *banner;
    }
    return registry.put<CallBannerController>(std::make_unique<CallBannerController>());
}

void CallSignalling::handle(const SignalingEvent& event)
{
    const ChatMessageModel& model = event.model;
    switch (event.type) {
    case SignalingEventType::incomingCall:
        framework::startTask(incomingCall(model), QStringLiteral("incoming call"));
        break;
    case SignalingEventType::closeAllDialog: {
        const bool accepted = model.messageType == QLatin1String("acceptOther");
        if (accepted || model.messageType == QLatin1String("rejectOther")) {
            if (model.platform == QLatin1String("Desktop")) {
                // Answered or declined on another desktop: only this ring stops; the banner stays.
                callBanner().cancelTimer();
                return;
            }
            showToastTextCenter(framework::translate(accepted ? QStringLiteral("Already answered on another device")
                                                              : QStringLiteral("Already rejected on another device")));
        }
        callBanner().cancelTimer();
        onCloseRoom();
        break;
    }
    case SignalingEventType::addMember:
        framework::startTask(getRoomUserList(model), QStringLiteral("room members"));
        break;
    default:
        break;
    }
}

QCoro::Task<> CallSignalling::incomingCall(ChatMessageModel model)
{
    if (m_layout == Layout::newer) {
        QPointer<CallSignalling> self(this);
        const bool show = co_await checkRoomList(model);
        if (!self || !show) {
            co_return;
        }
    }
    co_await onReceiveInvite(model);
}

QCoro::Task<bool> CallSignalling::checkRoomList(ChatMessageModel model)
{
    bool show = true;
    std::exception_ptr failure;
    try {
        auto request = callOperations().getRoomUserListData(model);
        const QList<ChatUserModel> users = co_await std::move(request);
        const QString own = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId));
        const bool ownJoined = std::any_of(users.begin(), users.end(), [&own](const ChatUserModel& user) {
            return user.userId == own && user.isJoin;
        });
        if (ownJoined) {
            FileUtils::writeToLogFile(QStringLiteral("checkRoomList 房间里面已经有自己，说明在其他端已经接听：") +
                                      describe(users));
            show = false;
        }
        const bool anyJoined =
                std::any_of(users.begin(), users.end(), [](const ChatUserModel& user) { return user.isJoin; });
        if (!anyJoined) {
            FileUtils::writeToLogFile(QStringLiteral("checkRoomList 房间没没有已加入的人，不弹邀请弹窗：") +
                                      describe(users));
            show = false;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        FileUtils::writeToLogFile(QStringLiteral("checkRoomList error: ") + exceptionText(failure) +
                                  QStringLiteral(" 邀请人：") + model.nickName);
        showToastTextCenter(model.nickName + QStringLiteral("的语音邀请接通失败"));
    }
    co_return show;
}

QCoro::Task<> CallSignalling::onReceiveInvite(ChatMessageModel model)
{
    framework::Registry& registry = framework::Registry::instance();
    if (auto* room = registry.tryFind<VideoRoomLogic>()) {
        if (room->state.chatChannel == model.chatChannel) {
            co_return; // the call already on screen
        }
    }
    if (registry.isRegistered<VideoRoomLogic>() || VoiceCallNotificationScreen::isShowing()) {
        // Never two calls at once: the second is declined.
        const QString text = m_layout == Layout::newer
                                     ? framework::translate(QStringLiteral("declined from the voice call"))
                                     : framework::translate(QStringLiteral("Voice call invitation from")) +
                                               model.nickName +
                                               framework::translate(QStringLiteral("was declined"));
        showToastTextCenter(text);
        co_await callOperations().onRejectRequest(model);
        co_return;
    }

    QPointer<CallSignalling> self(this);
    CallBannerController& messages = callBanner();
    QPointer<CallBannerController> ringing(&messages);
    if (m_layout == Layout::newer) {
        framework::startTask(getRoomUserList(model), QStringLiteral("room members"));
    }
    SingleAudioPlayer::instance().startAudioPlay(SoundsUtil::inviteMessage, true);
    messages.ring.start([self] {
        if (self) {
            self->onCloseRoom();
        }
    });
    registry.put<VideoRoomLogic>(VideoRoomLogic::forInvitation(model.chatChannel), {}, true);
    if (model.isGroup.value_or(false)) {
        co_await getRoomUserList(model);
        if (!self || !ringing) {
            co_return;
        }
    }

    VoiceCallNotificationScreen::Request banner;
    banner.avatar = model.avatar;
    banner.nickName = model.nickName;
    banner.isGroup = model.isGroup.value_or(false);
    banner.roomUsers = &messages.roomUsers;
    banner.onAnswer = [ringing, model] {
        if (ringing) {
            ringing->cancelTimer();
        }
        SingleAudioPlayer::instance().stopAudioPlay();
        framework::startTask(callOperations().onSingleTapJoin(true, model), QStringLiteral("answer call"));
    };
    banner.onOpen = [model] {
        VoiceCallNotificationScreen::handleClose();
        framework::startTask(callOperations().onSingleTapJoin(false, model), QStringLiteral("open call"));
    };
    banner.onDecline = [model] {
        framework::startTask(callOperations().onUserRefuseRequest(model.chatChannel), QStringLiteral("decline call"));
    };
    VoiceCallNotificationScreen::show(std::move(banner));
}

void CallSignalling::onCloseRoom()
{
    framework::Registry& registry = framework::Registry::instance();
    if (registry.isRegistered<VideoRoomLogic>()) {
        if (FloatChatDialog::isShowing()) {
            FloatChatDialog::close();
        }
        registry.remove<VideoRoomLogic>({}, true);
        if (auto* navigator = framework::Navigator::instance();
            navigator && navigator->currentName() == QLatin1String("/video_room")) {
            navigator->back();
        }
    }
    VoiceCallNotificationScreen::handleClose();
}

QCoro::Task<> CallSignalling::getRoomUserList(ChatMessageModel model)
{
    if (auto* banner = framework::Registry::instance().tryFind<CallBannerController>()) {
        co_await banner->getRoomUserList(std::move(model));
    }
}

} // namespace app
