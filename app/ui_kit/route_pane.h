#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace framework {
class Controller;
}

namespace app {

// The one rule for a page that is both a route of its own and a pane of a desktop frame (the chat area's
// right pane, the desktop wallet's pane stack), since its controls act on the frame's panes even when it
// was opened as a route. Leaving the page (its back arrow, "done", a finished flow) first does to the
// panes what the page does, then, when the page is the page of a route, closes that route; the removal of
// the page's controller from the registry closes its route too. Shown as a pane, the page only changes the
// panes. The page makes one RoutePane (a child of the page) and routes every way out through it.
class RoutePane final : public QObject {
    Q_OBJECT
public:
    // page: the page's own widget, the one the route table builds or the frame puts into its stack.
    explicit RoutePane(QWidget* page);

    // Whether the page is the page of a route on the app navigator's stack.
    [[nodiscard]] bool isRoute() const;
    // Runs panes (the change of the frame's panes; may be empty), then closes the page's route when the
    // page is one.
    void leave(const std::function<void()>& panes = {});
    // Closes the page's route, on the next turn of the event loop, once controller closes (it is removed
    // from the registry); a later call follows another controller instead. Nothing for a pane.
    void closeWith(framework::Controller* controller);

private:
    void closeRoute();

    QPointer<QWidget> m_page;
    QMetaObject::Connection m_follow;
};

} // namespace app
