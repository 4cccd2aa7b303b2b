#pragma once

#include "tests/start_road/start_road_fixture.h"

#include "app/account/account_upkeep_parts.h"
#include "app/account/sign_in_steps.h"
#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"
#include "tests/support/database_settle.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <string>

namespace upkeep_tests {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

// The requests of the fake API that more than one account page makes.
inline const QString kPhoneCodeRoute = QStringLiteral("usercenter/user/send_code");
inline const QString kEmailCodeRoute = QStringLiteral("usercenter/user/send_email_code");
inline const QString kUpdatePasswordRoute = QStringLiteral("usercenter/user/update_password");

// The real client against the fake API, the app's route table, the UI kit's dialogs and toasts in the
// window, the UI timers moved by hand, and the failures of un-awaited tasks collected.
class UpkeepFixture : public start_road_tests::StartRoadFixture {
protected:
    void SetUp() override
    {
        // The per-user files go to the test locations, not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        StartRoadFixture::SetUp();
        app::OverlayHost::install(window.get());
        app::installUiKitStrategies();
        auto usage = std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; });
        framework::Registry::instance().put<app::RemoteDataSource>(
            std::move(usage), QString::fromLatin1(app::RemoteDataSource::kTag), true);
        errors.clear();
        framework::setErrorSink([this](const QString& message) { errors << message; });
        logLines.clear();
        app::FileUtils::setStore({[this](const QString& text) { logLines << text; }, [] {}});
    }

    void TearDown() override
    {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
        testing_support::await(app::DataBaseTool::instance().closeDataBase());
        app::installSignInSteps({});
        app::installAccountUpkeepSteps({});
        app::FileUtils::setStore({});
        framework::setErrorSink({});
        StartRoadFixture::TearDown();
    }

    // Signs a user in as the stores see it: token, id and channel in the preferences.
    void signIn(const QString& userId = QStringLiteral("42"))
    {
        app::UserData& user = app::UserData::instance();
        user.setToken(QStringLiteral("tok-42"));
        user.setUserId(userId);
        user.setUserChannel(QStringLiteral("ch_user_42"));
    }

    // Every text the window shows now: labels, the toast on screen and the dialogs' texts.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                texts << label->text();
            }
        }
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            if (auto* toast = qobject_cast<app::TextToastView*>(host->visibleToast())) {
                texts << toast->text();
            }
            for (app::TextToastView* view : window->findChildren<app::TextToastView*>()) {
                texts << view->text();
            }
        }
        return texts;
    }

    bool showsText(const QString& text) const
    {
        return testing_support::waitUntil([&] { return shownTexts().contains(text); });
    }

    QList<fakes::ApiRequest> bodiesTo(const QString& path) const { return server.requestsTo(path); }

    static QByteArray compact(const Json& json) { return QByteArray::fromStdString(json.dump()); }

    template <typename Page> Page* openPage(const QString& route, const QVariant& arguments = {})
    {
        navigator->open(route, arguments);
        EXPECT_TRUE(waitForRoute(route));
        auto* page = navigator->view()->currentWidget()->findChild<Page*>();
        if (!page) {
            page = qobject_cast<Page*>(navigator->view()->currentWidget());
        }
        EXPECT_NE(page, nullptr);
        // The controller's onReady runs on the next turn.
        testing_support::spin();
        testing_support::spin();
        return page;
    }

    // Types into the field of the page's box, so that an observable the form watches changes and the form is
    // built anew; answers what went wrong, empty when the new box of that name holds the keyboard and the text.
    template <typename Page> std::string typeAcrossTheRebuild(Page* page, const QString& boxName, const QString& typed)
    {
        QWidget* box = page->part(boxName);
        auto* field = box ? box->template findChild<QLineEdit*>() : nullptr;
        if (!field) {
            return "no field in " + boxName.toStdString();
        }
        field->setFocus();
        const QString before = field->text();
        QTest::keyClicks(field, typed);
        if (!testing_support::waitUntil([&] { return page->part(boxName) && page->part(boxName) != box; })) {
            return "the form was not built again";
        }
        auto* newField = page->part(boxName)->template findChild<QLineEdit*>();
        if (!newField || page->focusWidget() != newField) {
            return "the keyboard left the box";
        }
        if (newField->text() != before + typed) {
            return "the box holds " + newField->text().toStdString();
        }
        return {};
    }

    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    QStringList errors;
    QStringList logLines;
};

} // namespace upkeep_tests
