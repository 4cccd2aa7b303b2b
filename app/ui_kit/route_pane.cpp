#include "app/ui_kit/route_pane.h"

#include "framework/controller.h"
#include "framework/navigator.h"

#include <QTimer>

namespace app {

namespace {

const framework::Route* routeOfPage(const QWidget* page) {
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || !page) {
        return nullptr;
    }
    for (int index = navigator->depth() - 1; index >= 0; --index) {
        const framework::Route* route = navigator->routeAt(index);
        if (route && route->widget == page) {
            return route;
        }
    }
    return nullptr;
}

} // namespace

RoutePane::RoutePane(QWidget* page)
    : QObject(page)
    , m_page(page) {}

bool RoutePane::isRoute() const { return routeOfPage(m_page) != nullptr; }

void RoutePane::leave(const std::function<void()>& panes) {
    if (panes) {
        panes();
    }
    closeRoute();
}

void RoutePane::closeWith(framework::Controller* controller) {
    disconnect(m_follow);
    if (!controller) {
        return;
    }
    // The controller may go while the navigator disposes of this very route: close on the next turn, when
    // the stack says whether the route is still there.
    m_follow = connect(controller, &framework::Controller::closed, this,
                       [this] { QTimer::singleShot(0, this, [this] { closeRoute(); }); });
}

void RoutePane::closeRoute() {
    if (const framework::Route* route = routeOfPage(m_page)) {
        framework::Navigator::instance()->remove(route->id);
    }
}

} // namespace app
