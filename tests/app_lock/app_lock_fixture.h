/*
 * Prepares lock tests on top of the start-road fixture: a signed-in user, English texts, overlays
 * on the test window and a fresh lock manager. One hand-moved timer object feeds both the UI
 * timers and the manager's clock, so advancing it moves the two together. Lock-change events and
 * framework errors are gathered in members for the tests to check. Much of this is static state,
 * so TearDown has to undo it.
 */
#pragma once

#include "tests/start_road/start_road_fixture.h"

#include "app/account/screen_lock_manager.h"
#include "app/core/im_event_bus.h"
#include "app/core/translation_service.h"
#include "app/messaging/messaging_events.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QTest>

namespace app_lock_tests {

using fakes::ApiAnswer;
using fakes::ApiRequest;
using Json = nlohmann::ordered_json;

// Being inline, these strings can sit in a header that several test files include and still have
// one definition.
inline const QString kVerify = QStringLiteral("usercenter/user/verify/screen_passord");
inline const QString kCreate = QStringLiteral("usercenter/user/create/screen_passord");
inline const QString kUpdate = QStringLiteral("usercenter/user/update/screen_passord");
inline const QString kReset = QStringLiteral("usercenter/user/reset/screen_passord");
inline const QString kClose = QStringLiteral("usercenter/user/close/screen_passord");
inline const QString kTime = QStringLiteral("usercenter/user/update/screen_time");
inline const QString kLoginCheck = QStringLiteral("usercenter/user/check/login/password");

// The real pages and the lock manager against the fake API, the UI timers and the manager's clock moved
// by hand, the app's overlays and translations in English.
class AppLockFixture : public start_road_tests::StartRoadFixture {
protected:
    void SetUp() override
    {
        StartRoadFixture::SetUp();
        // Drops a manager left by an earlier test before the clock is set, so no old state meets
        // the new time.
        app::ScreenLockManager::resetInstance();
        app::ScreenLockManager::setRepository(nullptr);
        // The clock captures this fixture, as do the event handler and error sink below, so
        // TearDown has to remove them before the fixture is destroyed.
        app::ScreenLockManager::setClock([this] { return timers.nowMs(); });
        app::OverlayHost::install(window.get());
        app::installUiKitStrategies();
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::UserData::instance().setUserId(QStringLiteral("42"));
        app::UserData::instance().setToken(QStringLiteral("token-42"));
        events = 0;
        m_events = app::IMEventBus::instance().on<app::ChangeScreenLockEvent>(
            [this](const app::ChangeScreenLockEvent&) { ++events; });
        errors.clear();
        framework::setErrorSink([this](const QString& message) { errors << message; });
    }

    void TearDown() override
    {
        m_events.cancel();
        framework::setErrorSink({});
        // The overlays sit on the test window, so they are emptied before the base fixture is torn
        // down.
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
        StartRoadFixture::TearDown();
        // The manager goes before its clock, so it does not run on with the replacement.
        app::ScreenLockManager::resetInstance();
        app::ScreenLockManager::setClock({});
    }

    // Lets queued deliveries (status channel, event bus, replies) run.
    static void settle() { testing_support::spin(std::chrono::milliseconds(20)); }

    // Fired timers can queue further work, so the event loop is given a short real wait after the
    // simulated time has moved.
    void advance(int ms)
    {
        timers.advance(ms);
        settle();
    }

    // Presses the keypad keys of digits on the current page.
    void typeOnKeypad(const QString& digits)
    {
        // A failed ASSERT leaves this helper but not the calling test, and it compiles here
        // because the helper returns void.
        auto* keypad = navigator->current()->widget->findChild<app::PasswordInputKeyboard*>();
        ASSERT_NE(keypad, nullptr);
        for (const QChar digit : digits) {
            QWidget* key = keypad->keyFor(QString(digit));
            ASSERT_NE(key, nullptr);
            QTest::mouseClick(key, Qt::LeftButton);
        }
        settle();
    }

    // The text of the toast on screen, empty when none.
    static QString visibleToast()
    {
        app::OverlayHost* overlays = app::OverlayHost::current();
        QWidget* toast = overlays ? overlays->visibleToast() : nullptr;
        if (!toast) {
            return {};
        }
        QStringList texts;
        // findChildren does not include the widget it is called on, so a toast that is itself a
        // text view is checked on its own before the nested ones.
        if (auto* view = qobject_cast<app::TextToastView*>(toast)) {
            texts << view->text();
        }
        for (app::TextToastView* view : toast->findChildren<app::TextToastView*>()) {
            texts << view->text();
        }
        for (QLabel* label : toast->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char(' '));
    }

    // Separates three cases: a missing key gives "<absent>", a string comes without quotes, and
    // other values come as JSON text. So null reads "null", while the number 5 and the string "5"
    // both read 5.
    static QString bodyText(const ApiRequest& request, const char* key)
    {
        const Json body = request.json();
        const auto found = body.find(key);
        if (found == body.end()) {
            return QStringLiteral("<absent>");
        }
        return found->is_string() ? QString::fromStdString(found->get<std::string>())
                                  : QString::fromStdString(found->dump());
    }

    app::ManualUiTimers timers{1'700'000'000'000};
    // Declared after timers, so it is destroyed first and the pointer it was given stays valid for
    // its whole life.
    app::ScopedUiTimers scope{&timers};
    int events = 0;
    QStringList errors;

private:
    // Kept so that TearDown can cancel the handler, which counts into this fixture.
    app::IMEventSubscription m_events;
};

} // namespace app_lock_tests
