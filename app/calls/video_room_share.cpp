#include "app/calls/call_pickers.h"
#include "app/calls/call_room.h"
#include "app/calls/share/screen_sharing_logic.h"
#include "app/core/console_log.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <exception>

namespace app {

namespace {

QString shareText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

// Thumbnails and icons of the capture sources, and the capture of the room's share.
constexpr QSize kSourcePreviewSize{1061, 663};

rtc::ScreenCaptureParameters roomCaptureParameters()
{
    rtc::ScreenCaptureParameters parameters;
    parameters.dimensions = QSize(2560, 1440);
    parameters.frameRate = 60;
    parameters.bitrate = 0;
    parameters.captureMouseCursor = true;
    return parameters;
}

} // namespace

void VideoRoomLogic::getIsCapturedOnPC()
{
    if (!state.isInCall.value()) {
        UserNotices::toastTextCenter(shareText("Not on call, please try again later"));
        return;
    }
    if (state.isSharingScreen.value()) {
        framework::startTask(requestCloseShareScreen(), QStringLiteral("screen share end"));
    } else {
        framework::startTask(requestShareScreen(), QStringLiteral("screen share request"));
    }
}

QCoro::Task<> VideoRoomLogic::requestShareScreen()
{
    const framework::LifeGuard alive = guard();
    std::exception_ptr failure;
    AgoraShareScreenModel answer;
    qint64 own = 0;
    try {
        auto request = repository().applyShareScreen(state.engineChannel);
        const ApiResponse reply = co_await std::move(request);
        answer = AgoraShareScreenModel::fromJson(reply.data);
        own = userId();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (failure) {
        co_await shareRequestFailed(failure);
        co_return;
    }
    if (answer.bol == true && answer.userId == own) {
        m_shareGranted = true;
        startShareScreen();
    } else if (answer.bol == false && answer.userId == 0) {
        UserNotices::toastTextCenter(shareText("The room does not exist"));
    } else if (answer.bol == false && answer.userId && *answer.userId != own) {
        UserNotices::toastTextCenter(shareText("The maximum number of screen shares has been reached"));
        if (state.engine) {
            (void)co_await state.engine->stopScreenCapture();
        }
    }
}

void VideoRoomLogic::startShareScreen() { framework::startTask(getScreenList(), QStringLiteral("screen share sources")); }

QCoro::Task<> VideoRoomLogic::getScreenList()
{
    const framework::LifeGuard alive = guard();
    QList<rtc::ScreenCaptureSourceInfo> sources;
    if (state.engine) {
        auto listing = state.engine->getScreenCaptureSources(kSourcePreviewSize, kSourcePreviewSize, true);
        sources = co_await std::move(listing);
        if (!alive) {
            co_return;
        }
    }
    if (sources.isEmpty()) {
        UserNotices::toastTextCenter(shareText("no_screen_share"));
        co_await freeShareSlot();
        co_return;
    }
    ScreenSharingLogic& logic = framework::Registry::instance().put(std::make_unique<ScreenSharingLogic>());
    logic.sources.assign(sources);
    logic.selectedScreenCaptureSourceInfo.setValue(sources.first());
    framework::startTask(selectScreenShare(), QStringLiteral("screen share picker"));
}

QCoro::Task<> VideoRoomLogic::selectScreenShare()
{
    const framework::LifeGuard alive = guard();
    framework::Registry& registry = framework::Registry::instance();
    ScreenSharingLogic& logic = registry.isRegistered<ScreenSharingLogic>()
                                        ? registry.find<ScreenSharingLogic>()
                                        : registry.put(std::make_unique<ScreenSharingLogic>());
    auto choosing = callPickers().chooseScreenSource(logic);
    const std::optional<rtc::ScreenCaptureSourceInfo> source = co_await std::move(choosing);
    if (!alive) {
        co_return;
    }
    if (!source) {
        // The server counts the share from its grant: it hears that the share ended.
        framework::startTask(requestCloseShareScreen(), QStringLiteral("screen share end"));
        co_return;
    }
    state.isSharingScreen.setValue(!state.isSharingScreen.value());
    co_await startScreenShare(*source);
}

QCoro::Task<> VideoRoomLogic::startScreenShare(rtc::ScreenCaptureSourceInfo source)
{
    if (!state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* engine = state.engine.get();
    const rtc::Rectangle wholeSource;
    const rtc::ScreenCaptureParameters parameters = roomCaptureParameters();
    int captured = 0;
    if (source.type == rtc::ScreenCaptureSourceType::screen) {
        captured = co_await engine->startScreenCaptureByDisplayId(source.sourceId, wholeSource, parameters);
    } else if (source.type == rtc::ScreenCaptureSourceType::window) {
        captured = co_await engine->startScreenCaptureByWindowId(source.sourceId, wholeSource, parameters);
    }
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    if (captured < 0) {
        ConsoleLog::write(QStringLiteral("screen capture failed: ") + QString::number(captured), true);
        co_await freeShareSlot();
        co_return;
    }
    co_await joinChannelEx();
}

QCoro::Task<> VideoRoomLogic::joinChannelEx()
{
    if (!state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = false;
    options.publishScreenTrack = true;
    options.publishSecondaryScreenTrack = true;
    options.autoSubscribeAudio = false;
    options.autoSubscribeVideo = false;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    const rtc::RtcConnection connection = shareConnection();
    const int joined = co_await state.engine->joinChannelEx(state.shareToken, connection, options);
    if (!alive) {
        co_return;
    }
    if (joined < 0) {
        ConsoleLog::write(QStringLiteral("screen share join failed: ") + QString::number(joined), true);
        co_await freeShareSlot();
    }
}

QCoro::Task<> VideoRoomLogic::requestCloseShareScreen()
{
    const framework::LifeGuard alive = guard();
    m_shareGranted = false;
    std::exception_ptr failure;
    bool confirmed = false;
    try {
        auto request = repository().stopShareScreen(state.engineChannel);
        const ApiResponse reply = co_await std::move(request);
        const AgoraShareScreenModel answer = AgoraShareScreenModel::fromJson(reply.data);
        confirmed = answer.bol == true && answer.userId == userId();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (failure) {
        co_await shareRequestFailed(failure);
        co_return;
    }
    if (confirmed) {
        co_await stopShareScreen();
    }
}

QCoro::Task<> VideoRoomLogic::stopShareScreen()
{
    state.isSharingScreen.setValue(false);
    if (state.engine) {
        (void)co_await state.engine->stopScreenCapture();
    }
}

// An AppException is told as a toast; other failures only reach the console.
QCoro::Task<> VideoRoomLogic::shareRequestFailed(std::exception_ptr failure)
{
    const framework::LifeGuard alive = guard();
    if (state.engine) {
        (void)co_await state.engine->stopScreenCapture();
        if (!alive) {
            co_return;
        }
    }
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        UserNotices::toastTextCenter(error.message());
    } catch (...) {
        ConsoleLog::write(exceptionText(failure), true);
    }
}

QCoro::Task<> VideoRoomLogic::freeShareSlot()
{
    state.isSharingScreen.setValue(false);
    if (!m_shareGranted) {
        co_return;
    }
    m_shareGranted = false;
    const framework::LifeGuard alive = guard();
    std::exception_ptr failure;
    try {
        auto request = repository().stopShareScreen(state.engineChannel);
        (void)co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    if (failure) {
        ConsoleLog::write(QStringLiteral("screen share release failed: ") + exceptionText(failure), true);
    }
    if (state.engine) {
        (void)co_await state.engine->stopScreenCapture();
        if (!alive) {
            co_return;
        }
    }
    state.isSharingScreen.setValue(false);
}

ScreenShareModel VideoRoomLogic::getShareUserInfo(qint64 uid) const
{
    for (const ChatUserModel& member : state.userList.value()) {
        if (member.randomUid == uid) {
            return ScreenShareModel{uid, member.nickName, member.userId};
        }
    }
    return ScreenShareModel{uid, QString(), std::nullopt};
}

void VideoRoomLogic::updateScreenShareUserNicknames()
{
    ConsoleLog::write(QStringLiteral("当前房间人数:") + QString::number(state.userList.size()));
    const QList<ChatUserModel>& members = state.userList.value();
    state.screenShares.update([&](QList<ScreenShareModel>& shares) {
        for (ScreenShareModel& share : shares) {
            for (const ChatUserModel& member : members) {
                if (member.randomUid == share.uid) {
                    share.nickName = member.nickName;
                    break;
                }
            }
        }
    });
}

} // namespace app
