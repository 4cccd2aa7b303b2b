// The area-code list with a filter and the account deletion page with its confirmation, on the app's
// navigator in a main-sized window.
#include "app/account/area_select_controller.h"
#include "app/account/area_select_view.h"
#include "app/account/country_table.h"
#include "app/account/sign_out_page.h"
#include "app/service/http/repository_impl.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

// A failed shot makes the result false but does not stop the later ones, because each capture call
// is evaluated before it is combined into ok.
bool captureAccountUpkeepViews(const QDir& out, const Capture& capture, app::ManualUiTimers& timers)
{
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    app::RepositoryImpl::registerInstance(registry);
    {
        // The list as the server's areas 55, 1, 351, 44 and 258 fill it, filtered by "5".
        QWidget panel;
        panel.resize(453, 440);
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        // The panel owns the controller, so both go at the end of the block.
        auto* areas = new app::AreaController;
        areas->setParent(&panel);
        areas->setCurrentArea(QStringLiteral("55"));
        QList<app::CountryCode> accepted;
        // The outer loop runs over the dial codes, so the list keeps the server's order and not
        // the table's. The break takes the first table entry for a code, which matters for a code
        // such as +1 that several countries share.
        for (const char* dial : {"+55", "+1", "+351", "+44", "+258"}) {
            for (const app::CountryCode& entry : app::countryTable()) {
                if (entry.dialCode == QLatin1String(dial)) {
                    accepted.append(entry);
                    break;
                }
            }
        }
        areas->acceptedList = accepted;
        areas->loaded.setValue(true);
        areas->shownList.assign(accepted);
        layout->addWidget(new app::AreaSelectView(*areas, [](const app::CountryCode&) {}, &panel));
        // The field's text and the filter are set one by one with the same string, so the picture
        // shows a list that agrees with its search box.
        areas->searchInput.setValue(QStringLiteral("5"));
        areas->applySearch(QStringLiteral("5"));
        ok &= capture(&panel, out.filePath(QStringLiteral("area_select_filtered.png")), 400);
    }
    {
        QWidget window;
        window.resize(1066, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        framework::Navigator navigator(app::AppPages::allRouters());
        // The navigator lives on this block's stack while the instance pointer is global, so the
        // pointer is reset to null below before the navigator is destroyed.
        framework::Navigator::setInstance(&navigator);
        layout->addWidget(navigator.view());
        app::OverlayHost::install(&window);
        window.show();
        navigator.open(QStringLiteral("/other_page"));
        navigator.open(QStringLiteral("/signOutPage"));
        // findChild looks only at descendants, so the cast covers the case where the route's
        // widget is itself the sign-out view.
        if (auto* page = navigator.current()->widget->findChild<app::ZavezozorSignOutView*>();
            page || (page = qobject_cast<app::ZavezozorSignOutView*>(navigator.current()->widget.data()))) {
            page->controller()->phoneText.setValue(QStringLiteral("7700900001"));
            page->controller()->codeText.setValue(QStringLiteral("246810"));
            // Called once both fields are filled, so the button's state is worked out from the
            // phone and the code together.
            page->controller()->changeSignOutButtonStatus();
            // The page's slide ends first.
            timers.advance(600);
            ok &= capture(&window, out.filePath(QStringLiteral("sign_out_page.png")), 1500);
            page->onDeleteTap();
            timers.advance(400);
            ok &= capture(&window, out.filePath(QStringLiteral("sign_out_confirmation.png")), 400);
            // The confirmation is dismissed and its timers are run on before the routes beneath it
            // are unwound.
            app::OverlayHost::current()->dismissAll();
            timers.advance(400);
        }
        // The predicate accepts no route, so none is named as a place to stop.
        navigator.backUntil([](const framework::Route&) { return false; });
        framework::Navigator::setInstance(nullptr);
    }
    // The registry is process-wide, so the repository registered at the top is dropped here and
    // does not stay behind for the next set of shots.
    registry.clear();
    return ok;
}
