#pragma once

#include "tests/account_upkeep/upkeep_fixture.h"

#include "app/messaging/message_management_service.h"
#include "app/service/document_store_manager.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/file_upload_api.h"
#include "app/service/preference_keys.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "framework/translations.h"

#include <QLabel>

namespace settings_tests {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;
namespace prefs = app::prefs;

inline const QString kUnreadRoute = QStringLiteral("payment/msg/message_noread_count");
inline const QString kVerifyRoute = QStringLiteral("payment/user/get_verification");
inline const QString kLogoutRoute = QStringLiteral("usercenter/user/logout");
inline const QString kCancelRoute = QStringLiteral("usercenter/user/cancel");
inline const QString kImageUploadRoute = QStringLiteral("imoss/upload/image");

// The settings home against the fake API: the real registry, client, overlays and a signed-in user, the UI
// timers moved by hand, the real-time reset counted, the local sign-out the messaging core's own.
class SettingsFixture : public upkeep_tests::UpkeepFixture {
protected:
    void SetUp() override
    {
        UpkeepFixture::SetUp();
        ++round;
        documents().setFolder(folder.filePath(QStringLiteral("databases-%1").arg(round)));
        documents().openDataBase();
        uploads = std::make_unique<app::ClientFileUploadApi>(*client);
        app::FileManagerOptions options;
        options.api = uploads.get();
        files = std::make_unique<app::FileManager>(options);
        resets = 0;
        signedOut = 0;
        app::MeController::Services services;
        services.resetRealtime = [this]() -> QCoro::Task<> {
            ++resets;
            co_return;
        };
        services.localSignOut = [this]() -> QCoro::Task<> {
            ++signedOut;
            auto leaving = app::MessageManagementService::instance().logout();
            co_await std::move(leaving);
        };
        services.fileManager = files.get();
        app::MeController::setDefaultServices(std::move(services));
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    }

    void TearDown() override
    {
        framework::Navigator::setInstance(navigator.get());
        app::MeController::setDefaultServices({});
        documents().close();
        app::MessageManagementService::instance().isLoggingOut = false;
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        UpkeepFixture::TearDown();
        files.reset();
        uploads.reset();
        plain.reset();
    }

    static app::DocumentStoreManager& documents() { return app::DocumentStoreManager::instance(); }

    // The settings home registered as the main page's binding registers it, and made ready.
    app::MeController& registerController()
    {
        auto& me = framework::Registry::instance().put<app::MeController>(std::make_unique<app::MeController>());
        testing_support::spin();
        testing_support::spin();
        return me;
    }

    // Whether the loading box with the key's text is on screen.
    bool loadingShown(const QString& key) const
    {
        for (app::LoadingBox* box : window->findChildren<app::LoadingBox*>()) {
            if (box->isVisible() && box->text() == framework::translate(key)) {
                return true;
            }
        }
        return false;
    }

    // A navigator of plain pages of these names in place of the app's, its first page open, so that what opens
    // and what goes back shows plainly; the app's comes back at the end.
    void usePlainNavigator(std::initializer_list<const char*> names)
    {
        QList<framework::RoutePage> pages;
        for (const char* name : names) {
            pages.append({QString::fromLatin1(name), [name] { return new QLabel(QString::fromLatin1(name)); }});
        }
        plain = std::make_unique<framework::Navigator>(pages);
        framework::Navigator::setInstance(plain.get());
        plain->open(QString::fromLatin1(*names.begin()));
    }

    // A navigator of the main page (a plain one) and the page of the route opened over it, as the settings
    // pages open it; answers the page once it is built.
    template <typename Page>
    Page* openOverMainPage(const QString& route, std::shared_ptr<framework::Binding> binding)
    {
        QList<framework::RoutePage> pages;
        pages.append({QStringLiteral("/pcmain"), [] { return new QLabel(QStringLiteral("/pcmain")); }});
        pages.append({route, [] { return new Page; }, std::move(binding)});
        plain = std::make_unique<framework::Navigator>(pages);
        framework::Navigator::setInstance(plain.get());
        plain->view()->setParent(window.get());
        plain->view()->resize(600, 700);
        plain->view()->show();
        plain->open(QStringLiteral("/pcmain"));
        plain->open(route);
        auto* page = plain->view()->findChild<Page*>();
        EXPECT_NE(page, nullptr);
        return page;
    }

    // Whether the toast with the text shows, now or once those queued before it have had their time.
    bool toastSeen(const QString& text)
    {
        for (int turn = 0; turn < 40; ++turn) {
            if (shownTexts().contains(text)) {
                return true;
            }
            timers.advance(500);
            testing_support::spin(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::unique_ptr<framework::Navigator> plain;
    std::unique_ptr<app::ClientFileUploadApi> uploads;
    std::unique_ptr<app::FileManager> files;
    int resets = 0;
    int signedOut = 0;
    int round = 0;
};

} // namespace settings_tests
