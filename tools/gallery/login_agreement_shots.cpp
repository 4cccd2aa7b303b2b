// The password login's agreement dialog as the page itself opens it: an account and a password typed, the
// agreement box left clear and "Sign in" pressed. The page's requests are answered by the development
// server's routes over loopback.
#include "app/account/login_page.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "tools/dev_server/dev_world.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

// Builds the chain from the bottom up: a local server, a client aimed at it, a repository on that
// client, and then the window with the page. Teardown runs the other way: the window block ends,
// the registry is cleared, and the client and the server go last.
bool captureLoginAgreement(const QDir& out,
                           const std::function<bool(QWidget*, const QString&, int)>& capture) {
    bool ok = true;
    fakes::FakeApiServer server;
    const devserver::DevWorld world =
        devserver::DevWorld::fromFile(QString::fromLatin1(MURVEL_DEV_SEED_FILE));
    world.install(server);
    app::ApiClientOptions options;
    // The address and the TLS settings come from the running server, so the options can be filled
    // only after it has been constructed.
    options.baseUrl = server.baseUrl();
    options.sslConfiguration = server.clientConfiguration();
    options.retries = 0;
    // Passed as a function, so the token is read from the user data when it is asked for and not
    // fixed at this point.
    options.token = [] { return app::UserData::instance().token(); };
    app::ApiClientProvider client(options);
    framework::Registry& registry = framework::Registry::instance();
    // Registered under the repository's own tag, before the page that sends the requests is
    // opened.
    registry.put<app::RepositoryImpl>(
        std::make_unique<app::RepositoryImpl>(client,
                                              [] {
                                                  return app::HttpSession{
                                                      [] { return app::UserData::instance().token(); },
                                                      [] { return app::UserData::instance().userId(); }};
                                              }),
        QString::fromLatin1(app::Repository::kTag), true);
    {
        QWidget window;
        window.resize(1066, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        framework::Navigator navigator(app::AppPages::allRouters());
        framework::Navigator::setInstance(&navigator);
        layout->addWidget(navigator.view());
        app::OverlayHost::install(&window);
        window.show();
        navigator.open(QStringLiteral("/zavezozor-login"));
        if (auto* page = qobject_cast<app::ZavezozorLoginPage*>(navigator.current()->widget.data())) {
            // The page fills its fields from the stored sign-in once it has shown: type after that.
            QElapsedTimer shown;
            shown.start();
            // The window is already shown, so visibility alone could hold at once; the 500 ms keep
            // events running long enough for the stored values to land before the typing.
            settleEventsUntil([&] { return page->isVisible() && shown.elapsed() > 500; });
            QTest::keyClicks(page->accountBox()->formField()->field(), QStringLiteral("ada"));
            QTest::keyClicks(page->passwordBox()->textField()->field(), QStringLiteral("dev-password-ada"));
            QTest::mouseClick(page->loginButton(), Qt::LeftButton);
            // Waits for an overlay to appear instead of for a fixed time, since the page may open
            // the dialog only after further events have run.
            settleEventsUntil([] { return app::OverlayHost::current()->overlayCount() > 0; });
            ok &= capture(&window, out.filePath(QStringLiteral("agreement_dialog.png")), 400);
            app::OverlayHost::current()->dismissAll();
        } else {
            // A page of another type means the dialog cannot be reached, so the scene counts as
            // failed even though nothing was captured.
            ok = false;
        }
        // Cleared while the navigator still exists, because the global pointer refers to this
        // block's local object.
        framework::Navigator::setInstance(nullptr);
    }
    registry.clear();
    return ok;
}
