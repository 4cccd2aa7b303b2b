#pragma once

#include "tests/start_road/start_road_fixture.h"

#include "app/account/sign_in_steps.h"
#include "app/core/translation_service.h"
#include "framework/translations.h"
#include "app/service/database/database_tool.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"

#include <QLabel>

namespace registration_tests {

using Json = nlohmann::ordered_json;

// The real client against the fake API, the app's routes in a window with its overlay host, the UI kit's
// timers moved by hand, and sign-in steps that write what they are asked into steps.
class RegistrationFixture : public start_road_tests::StartRoadFixture {
protected:
    // The base goes first, because the window and the client it prepares are used below.
    void SetUp() override
    {
        StartRoadFixture::SetUp();
        // The pages' texts in English.
        app::TranslationService::installBuiltInTables();
        // Tests compare whole English messages, so they depend on this locale.
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::OverlayHost* host = app::OverlayHost::install(window.get());
        // The window is the connection's context, so the recording ends with it at the latest.
        QObject::connect(host, &app::OverlayHost::toastShown, window.get(), [this](QWidget* toast) {
            if (auto* view = qobject_cast<app::TextToastView*>(toast)) {
                toasts << view->text();
            }
            // findChildren leaves out the toast itself, so a text view is looked for both as the
            // toast and inside it.
            for (auto* view : toast->findChildren<app::TextToastView*>()) {
                toasts << view->text();
            }
        });
        auto usage = std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; });
        framework::Registry::instance().put<app::RemoteDataSource>(
            std::move(usage), QString::fromLatin1(app::RemoteDataSource::kTag), true);
        app::SignInSteps installed;
        installed.startRealtime = [this](bool isLogin) -> QCoro::Task<> {
            steps << (isLogin ? QStringLiteral("realtime login") : QStringLiteral("realtime"));
            co_return;
        };
        // Tests wait for this exact text; change it here and there together.
        installed.resetMessageStore = [this] { steps << QStringLiteral("signing-out flag cleared"); };
        installed.signOut = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("sign out");
            co_return;
        };
        app::installSignInSteps(std::move(installed));
    }

    void TearDown() override
    {
        testing_support::await(app::DataBaseTool::instance().closeDataBase());
        // The installed steps write into this fixture through this, so they are replaced before it
        // goes away.
        app::installSignInSteps({});
        StartRoadFixture::TearDown();
    }

    // Lets queued toasts show, moving the timers by hand.
    QStringList shownToasts()
    {
        // Each round lets the event loop run and then moves the timers by 2500, so toasts waiting
        // behind another get their turn. The result holds everything since the last clearing, not
        // just the new ones.
        for (int i = 0; i < 6; ++i) {
            testing_support::spin();
            timers.advance(2500);
        }
        return toasts;
    }

    // count is a minimum: further requests do not make it fail.
    bool waitForRequest(const QString& path, int count = 1)
    {
        return testing_support::waitUntil([&] { return server.requestsTo(path).size() >= count; });
    }

    // Json keeps insertion order, so the keys come back in the order they have in the body.
    static QStringList keysOf(const Json& body)
    {
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it) {
            keys << QString::fromStdString(it.key());
        }
        return keys;
    }

    static Json questionList()
    {
        Json list = Json::array();
        const char* texts[] = {"First pet?", "Birth city?", "Favourite book?"};
        for (int i = 0; i < 3; ++i) {
            // Gives the ids 11, 12 and 13, on which the tables of choices rely.
            list.push_back(Json{{"user_id", 11 + i}, {"question", texts[i]}, {"remark", ""}, {"status", 1},
                                {"ub_operator_id", 0}});
        }
        return Json{{"list", list}, {"pageSize", 20}, {"total", 3}};
    }

    app::ManualUiTimers timers;
    // Declared after timers, so it is destroyed first and never outlasts the object it points to.
    app::ScopedUiTimers scope{&timers};
    QStringList steps;
    QStringList toasts;
};

} // namespace registration_tests
