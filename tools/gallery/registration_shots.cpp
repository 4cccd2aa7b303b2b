// The registration, the desktop password recovery and the profile set-up on the app's own navigator,
// their requests answered by the development server's routes over loopback.
#include "app/account/forget_password_pages.h"
#include "app/account/init_register.h"
#include "app/account/question_menu.h"
#include "app/account/register_pages.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "tools/dev_server/dev_world.h"
#include "tools/gallery/gallery_scenes.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

} // namespace

// Puts a client and repository in front of the loopback server, then walks one navigator through
// three flows, returning to the same base page between them. Timers move only when this code
// advances them, so a countdown can be stopped at a chosen second.
bool captureRegistration(const QDir& out, const Capture& capture, app::ManualUiTimers& timers)
{
    bool ok = true;
    // Declared first and so destroyed last. The client and the repository that talk to it are gone
    // by then.
    fakes::FakeApiServer server;
    const devserver::DevWorld world = devserver::DevWorld::fromFile(QString::fromLatin1(MURVEL_DEV_SEED_FILE));
    world.install(server);
    app::ApiClientOptions options;
    // The address and the TLS settings come from the same server, as the client has to accept the
    // certificate it presents.
    options.baseUrl = server.baseUrl();
    options.sslConfiguration = server.clientConfiguration();
    // Without retries, a request that fails shows at once instead of holding up the scene.
    options.retries = 0;
    // A function, not a copied string, so a token that changes during the flows is used by later
    // requests. The session below reads the token and user id in the same way.
    options.token = [] { return app::UserData::instance().token(); };
    app::ApiClientProvider client(options);
    framework::Registry& registry = framework::Registry::instance();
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
        // The pages reach the navigator through this global pointer. It is reset at the end of the
        // block, before the navigator itself is destroyed.
        framework::Navigator::setInstance(&navigator);
        layout->addWidget(navigator.view());
        app::OverlayHost::install(&window);
        window.show();
        // The bottom of the stack, to which each backUntil below returns, so that no flow starts
        // on top of the one before.
        navigator.open(QStringLiteral("/other_page"));

        navigator.open(QStringLiteral("/register"));
        // If another page is current, the cast gives null and the flow is skipped without counting
        // as a failure.
        if (auto* page = qobject_cast<app::RegisterView*>(navigator.current()->widget.data())) {
            app::RegisterController& controller = *page->controller();
            // The questions come from the server, and the code below takes the second one, so at
            // least two must have arrived.
            settleEventsUntil([&] { return controller.questions().size() > 1; });
            controller.accountInput.setValue(QStringLiteral("newcomer"));
            controller.passwordInput.setValue(QStringLiteral("abc123"));
            controller.repeatInput.setValue(QStringLiteral("abc123"));
            controller.method.setValue(2);
            controller.selectQuestion(controller.questions().at(1), 2, nullptr);
            // Opened after a question was selected, so the menu is shown with a choice already
            // made.
            page->questionSlot(1)->openMenu();
            ok &= capture(&window, out.filePath(QStringLiteral("register_question_menu.png")), 400);
            page->questionSlot(1)->menuController()->hideMenu();
            // No event loop runs here: the closed panel's deferred deletion is done by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        navigator.backUntil([](const framework::Route& route) { return route.name == QLatin1String("/other_page"); });

        navigator.open(QStringLiteral("/forgot_password"));
        if (auto* page = qobject_cast<app::ForgetPasswordView*>(navigator.current()->widget.data())) {
            app::ForgetPasswordController& controller = *page->controller();
            // Lets timers of up to 200 ms that the page started on opening fire before the fields
            // are filled.
            timers.advance(200);
            controller.accountInput.setValue(QStringLiteral("ada"));
            controller.emailInput.setValue(QStringLiteral("ada@example.test"));
            controller.sendTap();
            // The request is answered over the loopback connection, so real events have to be
            // handled. A count of 59 is the sign that the answer came and the countdown began.
            settleEventsUntil([&] { return controller.countDown.count.value() == 59; });
            // Seventeen steps of one second bring the count from 59 to 42. Single steps let every
            // tick be handled in turn.
            for (int second = 0; second < 17; ++second) {
                timers.advance(1000);
            }
            // The message that sending may bring up would cover part of the page, so it is removed
            // before the shot.
            app::OverlayHost::current()->clearToasts();
            ok &= capture(&window, out.filePath(QStringLiteral("forgot_password_counting.png")), 300);
            // The method is set on the recovery page's controller before the question page opens
            // on top of it. The next backUntil drops both pages.
            controller.method.setValue(2);
            navigator.open(QStringLiteral("/ResetPasswordQuestion"));
            ok &= capture(&window, out.filePath(QStringLiteral("reset_password_question.png")), 300);
        }
        navigator.backUntil([](const framework::Route& route) { return route.name == QLatin1String("/other_page"); });

        navigator.open(QStringLiteral("/init_register"));
        if (auto* page = qobject_cast<app::InitInfoRegister*>(navigator.current()->widget.data())) {
            page->controller()->nicknameInput.setValue(QStringLiteral("Newcomer"));
            ok &= capture(&window, out.filePath(QStringLiteral("init_register.png")), 300);
            page->showAvatarDialog();
            ok &= capture(&window, out.filePath(QStringLiteral("init_register_avatar_dialog.png")), 300);
            // The dialog was captured over the same page, and is closed here while the window
            // still exists.
            app::OverlayHost::current()->dismissAll();
        }
        framework::Navigator::setInstance(nullptr);
    }
    // Called after the window is gone but while the client and server still exist, so the
    // repository never outlives what it uses. It also removes the controllers that the pages
    // registered.
    registry.clear();
    return ok;
}
