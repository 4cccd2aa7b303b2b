/*
 * Sets up a call window's controller with its surroundings replaced by recorders, for tests to
 * drive. SetUp points the process-wide hooks (scheduler, engine factory, notices, console sink,
 * main window handler) at members of the fixture and then registers a controller with a filled
 * state. What the controller does then lands in engines, mainCalls, toasts and console, which the
 * query helpers read back. Because those hooks hold pointers into the fixture, TearDown must undo
 * them before the fixture goes.
 */
#pragma once

#include "app/calls/pc_video_call_logic.h"
#include "app/calls/share/screen_sharing_logic.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/lifecycle_timer.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "platform/multi_window.h"
#include "platform/window_manager.h"
#include "rtc/loopback/loopback_rtc_engine.h"
#include "rtc/rtc_engine_factory.h"
#include "tests/calls/retained_engine.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace call_window_test {

// Serves both as the state's window id and as the registry tag, so logicAlive() looks up the same
// controller that SetUp registered.
inline constexpr qint64 kWindowId = 3;
inline constexpr qint64 kOwnId = 7;
inline constexpr qint64 kOwnRandomId = 50000007;
inline constexpr qint64 kAnnRandomId = 50000008;
inline const QString kOwnUuid = QStringLiteral("own-uuid");
inline const QString kChannel = QStringLiteral("chpeer0777");

// One method call the call window made to the main window.
struct MainCall {
    QString method;
    QVariantMap arguments;
    qint64 from = 0;
};

// The dialogs the call window waits on, answering what the test chose.
struct ScriptedDialogs final : app::CallWindowDialogs {
    QList<app::ChatUserModel> friends;
    // Stays empty until pickFriends runs, which lets a test tell "was not asked" from "was asked
    // with default arguments".
    std::optional<app::PcFriendListArguments> pickedWith;
    bool cancelSource = false;
    int sourcePicks = 0;
    bool stop = true;

    QCoro::Task<QList<app::ChatUserModel>> pickFriends(app::PcFriendListArguments arguments) override
    {
        pickedWith = arguments;
        co_return friends;
    }
    QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> chooseScreenSource(app::ScreenSharingLogic& logic) override
    {
        // Counted before the cancel check, so a cancelled choice counts as a pick too.
        ++sourcePicks;
        if (cancelSource) {
            co_return std::nullopt;
        }
        // Hands back the selection the logic already holds; this script does not choose a source
        // itself.
        co_return logic.selectedScreenCaptureSourceInfo.value();
    }
    QCoro::Task<bool> confirmStopShare() override { co_return stop; }
};

inline app::ChatUserModel participant(const QString& userId, const QString& name, const QString& uuid, bool joined,
                                      bool muted, std::optional<qint64> randomUid = std::nullopt,
                                      bool groupMember = false)
{
    app::ChatUserModel member;
    member.userId = userId;
    member.nickName = name;
    member.uuid = uuid;
    member.isJoin = joined;
    member.isMute = muted;
    member.randomUid = randomUid;
    member.isGroupMember = groupMember;
    return member;
}

// A call window's controller in a window of its own, on the loopback engine and a virtual clock, with a fake
// main window that records every method call and answers from a script.
class CallWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A table test sets up again for each case: nothing of the case before stays.
        engines.clear();
        captures.clear();
        joins.clear();
        mainCalls.clear();
        answers.clear();
        toasts.clear();
        console.clear();
        // Assigned in place, so the address handed to setDialogs below does not change between
        // cases.
        dialogs = ScriptedDialogs();
        framework::Registry::instance().clear();
        engine::Project project;
        project.assetsPath = QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets"));
        assets = std::make_unique<engine::Engine>(project, nullptr);
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::DeploymentSettings settings = app::DeploymentSettings::builtIn();
        settings.rtcAppId = QStringLiteral("0123456789abcdef0123456789abcdef");
        app::DeploymentSettings::setCurrent(settings);
        // The app and the loopback hub share this one clock, so a single advance() moves the
        // timers of both.
        app::setAppScheduler(&clock);
        rtc::LoopbackHub::instance().reset();
        rtc::LoopbackHub::instance().setScheduler(&clock);
        // Runs again for each engine asked for. The vector keeps a shared reference, so a test can
        // still read an engine's calls after the controller has dropped its wrapper. The wrapper
        // also gets the addresses of captures and joins, which is why those are cleared and not
        // replaced.
        rtc::setRtcEngineFactory([this]() -> std::unique_ptr<rtc::IRtcEngine> {
            auto engine = std::make_shared<rtc::LoopbackRtcEngine>(rtc::LoopbackHub::instance());
            engines.push_back(engine);
            return std::make_unique<calls_test::RetainedEngine>(engine, &captures, &joins);
        });
        app::UserNotices::install({[this](const QString& text) { toasts << text; }, [] {}, [] {}});
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });

        platform::MultiWindow::instance().reset();
        platform::MultiWindow::instance().setMethodHandler(
            platform::MultiWindow::kMainWindowId,
            [this](QString method, QVariant arguments, qint64 from) -> QCoro::Task<QVariant> {
                // Recorded before the answer is looked up, so calls without a scripted answer show
                // up too. An argument that is not a map is stored as an empty map.
                mainCalls.push_back({method, arguments.toMap(), from});
                const auto answer = answers.find(method);
                co_return answer == answers.end() ? QVariant() : answer->second;
            });
        // These four succeed by default, while other methods get an invalid QVariant. The lookup
        // happens at call time, so a test may change an entry whenever it likes before the call.
        for (const char* method : {"accept", "startShareScreen", "closeMute", "openMute"}) {
            answers[QString::fromLatin1(method)] = true;
        }

        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        manager = std::make_unique<platform::WindowManager>(window.get());
        auto made = std::make_unique<app::PcVideoCallLogic>(manager.get());
        // The registry takes ownership and the fixture keeps a bare pointer, which dangles once
        // the registry is cleared. The controller in turn holds the bare manager pointer, and the
        // manager the bare window pointer.
        logic = &framework::Registry::instance().put(std::move(made), app::PcVideoCallLogic::tagFor(kWindowId));
        logic->setDialogs(&dialogs);
        app::PcVideoCallState& state = logic->state;
        state.windowId = kWindowId;
        // Past the strip, whose window stays where it is put.
        state.status.setValue(app::ChatStatus::waiting);
        state.userId = QString::number(kOwnId);
        state.uuid = kOwnUuid;
        state.userRandomId = kOwnRandomId;
        state.channelName = kChannel;
        state.token = QStringLiteral("rtc-token");
        state.shareToken = QStringLiteral("share-token");
        // The own entry repeats the id, uuid and random id set in the state above, so the
        // controller can find itself in the list. It starts muted and Ann unmuted.
        state.memberList.assign({participant(QString::number(kOwnId), QStringLiteral("Me"), kOwnUuid, true, true,
                                           kOwnRandomId),
                               participant(QStringLiteral("8"), QStringLiteral("Ann"), QStringLiteral("ann-uuid"),
                                           true, false, kAnnRandomId)});
    }

    // Takes things down in the reverse of their dependence: the controller first, then the manager
    // it points to, then the window under that.
    void TearDown() override
    {
        settle();
        framework::Registry::instance().clear();
        // Work queued by the controller's removal runs here, while the main window handler and the
        // sinks are still in place.
        settle();
        platform::MultiWindow::instance().reset();
        manager.reset();
        window.reset();
        // The sink, the notices and the factory all captured this fixture, so they are replaced
        // before it is destroyed.
        app::ConsoleLog::setSink({});
        app::UserNotices::install({});
        rtc::setRtcEngineFactory({});
        rtc::LoopbackHub::instance().reset();
        app::setAppScheduler(nullptr);
        app::DeploymentSettings::setCurrent(app::DeploymentSettings::builtIn());
        assets.reset();
    }

    // Gives the controller its engine, initialised and not joined.
    void withEngine() { testing_support::await(logic->initEngine()); }
    // Null until the factory has run. If several engines were made, this remains the first one.
    [[nodiscard]] rtc::LoopbackRtcEngine* engine() const { return engines.empty() ? nullptr : engines.front().get(); }
    // The engine's calls from the first one of that name on.
    [[nodiscard]] QStringList engineCallsFrom(const QString& first) const
    {
        const QStringList names = engine() ? engine()->callNames() : QStringList();
        // Cuts at the first match: with calls a, b, c, b and the name b, the result is b, c, b. An
        // unknown name or no engine gives an empty list.
        const qsizetype at = names.indexOf(first);
        return at < 0 ? QStringList() : names.mid(at);
    }

    [[nodiscard]] QStringList methods() const
    {
        QStringList names;
        for (const MainCall& call : mainCalls) {
            names << call.method;
        }
        return names;
    }
    // Points into mainCalls, so the next recorded call may invalidate it. Null when the method was
    // not called.
    [[nodiscard]] const MainCall* lastCall(const QString& method) const
    {
        for (auto it = mainCalls.rbegin(); it != mainCalls.rend(); ++it) {
            if (it->method == method) {
                return &*it;
            }
        }
        return nullptr;
    }
    // Asks the registry, because the logic pointer does not turn null when the controller is
    // removed.
    [[nodiscard]] bool logicAlive() const
    {
        return framework::Registry::instance().isRegistered<app::PcVideoCallLogic>(
            app::PcVideoCallLogic::tagFor(kWindowId));
    }

    static QString text(const char* key) { return framework::translate(QString::fromUtf8(key)); }
    // Spends real time in the event loop and leaves the virtual clock where it is; use advance()
    // to make timers due.
    static void settle() { testing_support::spin(std::chrono::milliseconds(40)); }
    // Settles after the jump so that work queued by the timers that fired is done before the test
    // checks anything.
    void advance(int ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        settle();
    }

    std::unique_ptr<engine::Engine> assets;
    fakes::ManualScheduler clock;
    std::vector<std::shared_ptr<rtc::LoopbackRtcEngine>> engines;
    std::vector<calls_test::RetainedEngine::Capture> captures;
    std::vector<calls_test::RetainedEngine::Join> joins;
    std::vector<MainCall> mainCalls;
    std::map<QString, QVariant> answers;
    QStringList toasts;
    QStringList console;
    ScriptedDialogs dialogs;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<platform::WindowManager> manager;
    app::PcVideoCallLogic* logic = nullptr;
};

} // namespace call_window_test
