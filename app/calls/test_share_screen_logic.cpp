#include "app/calls/test_share_screen_logic.h"

#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/service/http/repository_impl.h"
#include "engine/uncaught_error.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "rtc/rtc_engine_factory.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>

namespace app {

namespace {

QString testShareConnectionText(const rtc::RtcConnection& connection)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["channelId"] = connection.channelId.toStdString();
    json["localUid"] = connection.localUid;
    return QString::fromStdString(json.dump());
}

// The reports of the page's engine: console lines, and the sharing flag and the user count for the page. The
// lines name connections and statistics only, never a token.
class TestShareScreenEvents final : public rtc::IRtcEventHandler {
public:
    explicit TestShareScreenEvents(TestShareScreenLogic& logic)
        : m_logic(&logic)
    {
    }

    void onJoinChannelSuccess(const rtc::RtcConnection& connection, int elapsed) override
    {
        LogUtil::e(QStringLiteral("[onJoinChannelSuccess] connection: ") + testShareConnectionText(connection) +
                   QStringLiteral(" elapsed: ") + QString::number(elapsed));
        if (m_logic) {
            m_logic->joinedChannel(connection);
        }
    }
    void onLeaveChannel(const rtc::RtcConnection& connection, const rtc::RtcStats& stats) override
    {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        json["duration"] = stats.duration;
        json["txBytes"] = stats.txBytes;
        json["rxBytes"] = stats.rxBytes;
        json["userCount"] = stats.userCount;
        LogUtil::e(QStringLiteral("[onLeaveChannel] connection: ") + testShareConnectionText(connection) +
                   QStringLiteral(" stats: ") + QString::fromStdString(json.dump()));
        if (m_logic) {
            m_logic->leftChannel(connection);
        }
    }
    void onError(int err, const QString& msg) override
    {
        LogUtil::e(QStringLiteral("[onError] err: ") + QString::number(err) + QStringLiteral(", msg: ") + msg);
    }
    void onRtcStats(const rtc::RtcConnection&, const rtc::RtcStats& stats) override
    {
        LogUtil::e(QStringLiteral("当前房间人数") + QString::number(stats.userCount));
        if (m_logic) {
            m_logic->statisticsReported(stats);
        }
    }
    void onLocalVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState state,
                                  rtc::LocalVideoStreamReason reason) override
    {
        LogUtil::e(QStringLiteral("[onLocalVideoStateChanged] source: %1 state: %2 reason: %3")
                       .arg(static_cast<int>(source))
                       .arg(static_cast<int>(state))
                       .arg(static_cast<int>(reason)));
        if (m_logic) {
            m_logic->localVideoStateChanged(source, state);
        }
    }
    void onUserJoined(const rtc::RtcConnection& connection, qint64 remoteUid, int elapsed) override
    {
        LogUtil::d(QStringLiteral("[onUserJoined] connection: ") + testShareConnectionText(connection) +
                   QStringLiteral(" remoteUid: ") + QString::number(remoteUid) + QStringLiteral(" elapsed: ") +
                   QString::number(elapsed));
    }

private:
    QPointer<TestShareScreenLogic> m_logic;
};

// Released on its own: the closing page does not wait for it.
QCoro::Task<> releaseTestShareEngine(std::unique_ptr<rtc::IRtcEngine> engine)
{
    (void)co_await engine->release(false);
}

} // namespace

TestShareScreenLogic::TestShareScreenLogic() = default;

// The engine goes before the handler it reports to.
TestShareScreenLogic::~TestShareScreenLogic() { engine.reset(); }

QString TestShareScreenLogic::tagFor(std::optional<qint64> windowId)
{
    return windowId ? QStringLiteral("test:") + QString::number(*windowId) : QString();
}

void TestShareScreenLogic::setRtcEngineEventHandler(std::unique_ptr<rtc::IRtcEventHandler> handler)
{
    if (m_rtcEngineEventHandler) {
        throw std::logic_error("the screen-share test page's engine handler is set already");
    }
    m_rtcEngineEventHandler = std::move(handler);
}

bool TestShareScreenLogic::succeeded(int result, const char* operation) const
{
    if (result >= 0) {
        return true;
    }
    engine::reportUncaughtError(QStringLiteral("screen-share test: %1 failed with %2")
                                    .arg(QString::fromLatin1(operation))
                                    .arg(result));
    return false;
}

// ---- Start and close ----

void TestShareScreenLogic::onInit() { framework::startTask(start(), QStringLiteral("screen-share test start")); }

QCoro::Task<> TestShareScreenLogic::start()
{
    const framework::LifeGuard alive = guard();
    const DeploymentSettings& settings = DeploymentSettings::current();
    state.channelId = settings.shareTestChannel;
    state.uid = kMainUid;
    state.shareUid = kShareUid;
    state.token = settings.shareTestToken;
    if (state.channelId.isEmpty()) {
        // Nothing to try on: no engine is made.
        LogUtil::e(QStringLiteral("screen-share test: no test channel is set (\"screen_share_test_channel\")"));
        co_return;
    }
    if (state.token.isEmpty()) {
        co_await takeTokenFromServer();
        if (!alive) {
            co_return;
        }
    }
    co_await _initEngine();
    if (!alive || !engine) {
        co_return;
    }
    framework::startTask(initScreenCaptureSourceInfo(), QStringLiteral("screen-share test sources"));
}

// The share token of the channel with the share uid the answer names; a failure leaves the token empty, and
// the join is refused later.
QCoro::Task<> TestShareScreenLogic::takeTokenFromServer()
{
    auto* repository = framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(RepositoryImpl::kTag));
    if (!repository) {
        engine::reportUncaughtError(QStringLiteral("screen-share test: no token operation to ask"));
        co_return;
    }
    const framework::LifeGuard alive = guard();
    try {
        auto request = repository->getAgoraToken(state.channelId);
        const AgoraToken answer = co_await std::move(request);
        if (!alive) {
            co_return;
        }
        state.token = answer.shareToken.value_or(QString());
        if (answer.userRandomId && *answer.userRandomId != 0) {
            state.shareUid = *answer.userRandomId;
        }
    } catch (const std::exception& error) {
        if (alive) {
            engine::reportUncaughtError(QStringLiteral("screen-share test: the token request failed: ") +
                                        QString::fromUtf8(error.what()));
        }
    }
}

void TestShareScreenLogic::onClose()
{
    if (!engine) {
        return;
    }
    if (m_rtcEngineEventHandler) {
        engine->unregisterEventHandler(m_rtcEngineEventHandler.get());
    }
    framework::startTask(releaseTestShareEngine(std::move(engine)), QStringLiteral("screen-share test release"));
}

// ---- The engine ----

QCoro::Task<> TestShareScreenLogic::_initEngine()
{
    if (engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    if (!m_rtcEngineEventHandler) {
        setRtcEngineEventHandler(std::make_unique<TestShareScreenEvents>(*this));
    }
    engine = rtc::createRtcEngine();
    rtc::IRtcEngine* made = engine.get();
    if (!made) {
        (void)succeeded(rtc::code(rtc::ErrorCode::notSupported), "createRtcEngine");
        co_return;
    }
    rtc::RtcEngineContext context;
    context.appId = DeploymentSettings::current().rtcAppId;
    context.channelProfile = rtc::ChannelProfileType::liveBroadcasting;
    const int initialized = co_await made->initialize(context);
    if (!alive || engine.get() != made || !succeeded(initialized, "initialize")) {
        co_return;
    }
    if (!succeeded(made->setLogLevel(rtc::LogLevel::error), "setLogLevel") ||
        !succeeded(made->registerEventHandler(m_rtcEngineEventHandler.get()), "registerEventHandler")) {
        co_return;
    }
    const int role = co_await made->setClientRole(rtc::ClientRoleType::broadcaster);
    if (!alive || engine.get() != made || !succeeded(role, "setClientRole")) {
        co_return;
    }
    state.isReady.setValue(true);
}

QCoro::Task<> TestShareScreenLogic::initScreenCaptureSourceInfo()
{
    if (!engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto listing = engine->getScreenCaptureSources(kSourceSize, kSourceSize, true);
    const QList<rtc::ScreenCaptureSourceInfo> sources = co_await std::move(listing);
    if (!alive) {
        co_return;
    }
    screenCaptureSources.assign(sources);
    selectedScreenCaptureSourceInfo.setValue(sources.isEmpty() ? std::nullopt
                                                               : std::optional<rtc::ScreenCaptureSourceInfo>(sources.first()));
}

// ---- Sharing ----

rtc::ScreenCaptureParameters TestShareScreenLogic::displayCaptureParameters()
{
    // The dimensions and the bitrate stay the engine's own.
    rtc::ScreenCaptureParameters parameters;
    parameters.frameRate = 30;
    parameters.captureMouseCursor = true;
    return parameters;
}

rtc::ScreenCaptureParameters TestShareScreenLogic::windowCaptureParameters()
{
    rtc::ScreenCaptureParameters parameters;
    parameters.dimensions = QSize(1920, 1080);
    parameters.frameRate = 30;
    parameters.captureMouseCursor = true;
    return parameters;
}

rtc::ChannelMediaOptions TestShareScreenLogic::joinOptions()
{
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = false;
    options.publishScreenCaptureVideo = true;
    options.publishScreenCaptureAudio = true;
    options.publishScreenTrack = true;
    options.publishSecondaryScreenTrack = true;
    options.autoSubscribeAudio = false;
    options.autoSubscribeVideo = false;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

rtc::ChannelMediaOptions TestShareScreenLogic::shareUpdateOptions()
{
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = false;
    options.publishScreenCaptureVideo = false;
    options.publishScreenCaptureAudio = true;
    options.publishScreenTrack = true;
    options.publishSecondaryScreenTrack = true;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

rtc::ChannelMediaOptions TestShareScreenLogic::mainRestoreOptions()
{
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = true;
    options.publishMicrophoneTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

QCoro::Task<> TestShareScreenLogic::startScreenShare()
{
    if (state.isSharing.value() || !engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* current = engine.get();
    const std::optional<rtc::ScreenCaptureSourceInfo> source = selectedScreenCaptureSourceInfo.value();
    if (source && source->type == rtc::ScreenCaptureSourceType::screen) {
        const int captured =
            co_await current->startScreenCaptureByDisplayId(source->sourceId, kDisplayRegion, displayCaptureParameters());
        if (!alive || engine.get() != current || !succeeded(captured, "startScreenCaptureByDisplayId")) {
            co_return;
        }
    } else if (source && source->type == rtc::ScreenCaptureSourceType::window) {
        const int captured =
            co_await current->startScreenCaptureByWindowId(source->sourceId, kWindowRegion, windowCaptureParameters());
        if (!alive || engine.get() != current || !succeeded(captured, "startScreenCaptureByWindowId")) {
            co_return;
        }
    }
    // Started in this order and not awaited: the engine applies the update after the join.
    framework::startTask(_joinChannel(), QStringLiteral("screen-share test join"));
    framework::startTask(updateScreenShareChannelMediaOptions(), QStringLiteral("screen-share test options"));
}

QCoro::Task<> TestShareScreenLogic::_joinChannel()
{
    if (!engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const int joined = co_await engine->joinChannelEx(state.token, shareConnection(), joinOptions());
    if (alive) {
        (void)succeeded(joined, "joinChannelEx");
    }
}

QCoro::Task<> TestShareScreenLogic::updateScreenShareChannelMediaOptions()
{
    if (!engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const int updated = co_await engine->updateChannelMediaOptionsEx(shareUpdateOptions(), shareConnection());
    if (alive) {
        (void)succeeded(updated, "updateChannelMediaOptionsEx");
    }
}

QCoro::Task<> TestShareScreenLogic::stopScreenShare()
{
    if (!state.isSharing.value() || !engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* current = engine.get();
    const int stopped = co_await current->stopScreenCapture();
    if (!alive || engine.get() != current || !succeeded(stopped, "stopScreenCapture")) {
        co_return;
    }
    const int left = co_await current->leaveChannelEx(shareConnection());
    if (!alive || engine.get() != current || !succeeded(left, "leaveChannelEx")) {
        co_return;
    }
    state.isSharing.setValue(false);
    // The page never joins the main connection itself: an update there would only fail.
    if (!state.joinedUids.contains(state.uid)) {
        co_return;
    }
    const int restored = co_await current->updateChannelMediaOptionsEx(mainRestoreOptions(), mainConnection());
    if (alive) {
        (void)succeeded(restored, "updateChannelMediaOptionsEx");
    }
}

// ---- Reports ----

void TestShareScreenLogic::joinedChannel(const rtc::RtcConnection& connection)
{
    if (connection.channelId != state.channelId) {
        return;
    }
    state.joinedUids.insert(connection.localUid);
    if (connection.localUid == state.shareUid) {
        state.isJoined.setValue(true);
    }
}

void TestShareScreenLogic::leftChannel(const rtc::RtcConnection& connection)
{
    if (connection.channelId != state.channelId) {
        return;
    }
    state.joinedUids.remove(connection.localUid);
    if (connection.localUid == state.shareUid) {
        state.isJoined.setValue(false);
    }
}

void TestShareScreenLogic::localVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState videoState)
{
    if (source != rtc::VideoSourceType::screenPrimary) {
        return;
    }
    state.isSharing.setValue(rtc::isCapturingOrEncoding(videoState));
}

void TestShareScreenLogic::statisticsReported(const rtc::RtcStats& stats) { state.memberCount.setValue(stats.userCount); }

void TestShareScreenBinding::dependencies()
{
    framework::Registry::instance().lazyPut<TestShareScreenLogic>(
        [] { return std::make_unique<TestShareScreenLogic>(); });
}

} // namespace app
