/*
 * Keeps a stack of routes in step with the pages of a stacked widget. A route is built first,
 * running its binding and page factory, and joins the stack for good only when that succeeds.
 * Routes that leave go through dispose, which emits routeClosed with any value stored by
 * closeWithResult; openForResult waits for that signal. The destructor unwinds the stack without
 * it, so waiting openers are then released by the destroyed signal.
 */
#include "framework/navigator.h"

#include "framework/page_transition.h"
#include "framework/task.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace framework {

namespace {
// Not owned; a navigator that is destroyed while installed here clears it.
Navigator* g_instance = nullptr;

// Routes that name no duration take this one.
constexpr int kDefaultTransitionMs = 300;

bool animating(const QWidget* view) { return PageTransition::isEnabled() && view && view->isVisible(); }

QPixmap snapshot(QWidget* page) { return page ? page->grab() : QPixmap(); }

int durationOf(const RoutePage* page) { return page ? page->durationMs.value_or(kDefaultTransitionMs) : 0; }

QMap<QString, QString> queryPairs(const QString& query)
{
    QMap<QString, QString> pairs;
    const QUrlQuery parsed(query);
    // A repeated key keeps its last value: "a=1&a=2" gives a = 2.
    for (const auto& [key, value] : parsed.queryItems(QUrl::FullyDecoded)) {
        pairs.insert(key, value);
    }
    return pairs;
}
} // namespace

Transition RoutePage::effectiveTransition() const
{
    // The dialog flag replaces only an unset transition or Slide; an explicit None, Cupertino or
    // Default stays as it is.
    if (fullscreenDialog && (!transition || *transition == Transition::Slide)) {
        return Transition::FullscreenDialog;
    }
    return transition.value_or(Transition::Default);
}

QString withQuery(const QString& name, const QMap<QString, QString>& parameters)
{
    if (parameters.isEmpty()) {
        return name;
    }
    // Each text goes in fully escaped: QUrlQuery takes its input as already escaped, so a "%25" in a
    // value would come back as "%", and a "&", "=" or "#" would cut the pair.
    QUrlQuery query;
    const auto escaped = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        query.addQueryItem(escaped(it.key()), escaped(it.value()));
    }
    // With x = "1&2", "/a" becomes "/a?x=1%262" and "/a?k=1" becomes "/a?k=1&x=1%262". Pairs come
    // in key order, so equal parameters give equal names.
    return name + (name.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           query.toString(QUrl::FullyEncoded);
}

Navigator::Navigator(QList<RoutePage> routes, Registry& registry, QObject* parent)
    : QObject(parent)
    , m_routes(std::move(routes))
    , m_registry(registry)
    , m_view(new QStackedWidget)
{
    m_view->setObjectName(QStringLiteral("navigatorView"));
}

Navigator::~Navigator()
{
    if (g_instance == this) {
        g_instance = nullptr;
    }
    // Each route is off the stack before the registry deletes its controllers, from the top down.
    while (!m_stack.empty()) {
        auto route = std::move(m_stack.back());
        m_stack.pop_back();
        m_registry.routeRemoved(route->id);
    }
    // The view starts without a parent, so it is deleted here unless a host widget has adopted it.
    if (m_view && !m_view->parent()) {
        delete m_view.data();
    }
}

Navigator* Navigator::instance() { return g_instance; }

void Navigator::setInstance(Navigator* navigator) { g_instance = navigator; }

// The result points into m_routes, which is filled only by the constructor, so a route can hold it
// for the navigator's life.
const RoutePage* Navigator::findPage(const QString& name) const
{
    QString path = name.section(QLatin1Char('?'), 0, 0);
    // "/a/?x=1" is looked up as "/a/" first and as "/a" in the second pass, so an exact entry
    // wins. A lone "/" is not shortened.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& page : m_routes) {
            if (page.name == path) {
                return &page;
            }
        }
        // One trailing "/" is tolerated.
        if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        } else {
            break;
        }
    }
    return nullptr;
}

bool Navigator::routeNamed(const Route& route, const QString& name)
{
    // Compares the name in the page entry, so a route opened as "/a?x=1" is named "/a" here.
    return route.page && route.page->name == name;
}

QStringList Navigator::stackNames() const
{
    QStringList names;
    for (const auto& route : m_stack) {
        names.append(route->name);
    }
    return names;
}

std::unique_ptr<Route> Navigator::build(const QString& name, const QVariant& arguments)
{
    const RoutePage* page = findPage(name);
    if (!page) {
        // Thrown before the stack or the registry has been touched.
        throw RouteError(QStringLiteral("no route named \"%1\"").arg(name));
    }
    return build(page, nullptr, name, arguments);
}

std::unique_ptr<Route> Navigator::build(const RoutePage* page, std::shared_ptr<const RoutePage> ownPage,
                                        const QString& name, const QVariant& arguments)
{
    auto route = std::make_unique<Route>();
    // One count for every navigator: the registry links controllers to route ids, so a nested navigator's
    // route must never share its id with a route of the main one.
    static Registry::RouteId nextRouteId = 1;
    // Ids start at 1, which lets closeWithResult use 0 for "no route".
    route->id = nextRouteId++;
    route->page = page;
    route->ownPage = std::move(ownPage);
    route->name = name;
    route->arguments = arguments;
    const qsizetype question = name.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        route->parameters = queryPairs(name.mid(question + 1));
    }

    // The route exists before its binding runs: what the binding registers is linked to it.
    const Registry::RouteId previous = m_registry.currentRoute();
    m_registry.setCurrentRoute(route->id);
    m_stack.push_back(std::move(route)); // visible to the page factory as the current route
    try {
        if (page->binding) {
            page->binding->dependencies();
        }
        QWidget* widget = page->page ? page->page() : new QWidget;
        // The local pointer has been moved from, so the route is reached through the stack.
        // Bindings and factories must leave the stack as they found it, because its last entry is
        // taken to be this route.
        m_stack.back()->widget = widget;
    } catch (...) {
        // Undoes the half-built route: off the stack, linked controllers deleted, the former
        // current route restored. The exception then goes on to the caller.
        auto failed = std::move(m_stack.back());
        m_stack.pop_back();
        m_registry.routeRemoved(failed->id);
        m_registry.setCurrentRoute(previous);
        throw;
    }
    // Taken off again so that the caller decides where it goes; the registry's current route
    // remains the new one.
    auto built = std::move(m_stack.back());
    m_stack.pop_back();
    return built;
}

void Navigator::push(std::unique_ptr<Route> route)
{
    // Stays valid while the vector grows, since the stack holds pointers to routes, not the routes
    // themselves.
    const Route* previous = current();
    // The first page of the stack simply appears.
    const bool animate = previous && animating(m_view);
    // Must be taken before showTop switches pages.
    const QPixmap under = animate ? snapshot(m_view->currentWidget()) : QPixmap();
    m_view->addWidget(route->widget);
    m_stack.push_back(std::move(route));
    showTop();
    if (animate) {
        const RoutePage* page = m_stack.back()->page;
        PageTransition::play(m_view, under, snapshot(m_stack.back()->widget), page->effectiveTransition(),
                             durationOf(page), false);
    }
    for (auto* observer : m_observers) {
        observer->didPush(*m_stack.back(), previous);
    }
}

// The route must already be off the stack, with the new top shown, so that removing its widget
// does not change the visible page.
void Navigator::dispose(std::unique_ptr<Route> route)
{
    // Asked before take() removes the entry: a page may close with an invalid QVariant, which a
    // missing entry would look like too.
    const bool hasResult = m_results.contains(route->id);
    const QVariant result = m_results.take(route->id);
    // Listeners run before the route's controllers are deleted.
    emit routeClosed(route->id, result, hasResult);
    m_registry.routeRemoved(route->id);
    if (route->widget) {
        m_view->removeWidget(route->widget);
        // removeWidget does not delete the page. Deletion is deferred because the call may come
        // from one of the page's own event handlers.
        route->widget->deleteLater();
    }
}

void Navigator::showTop()
{
    if (const Route* top = current(); top && top->widget) {
        m_view->setCurrentWidget(top->widget);
    }
    // Emitted for an emptied stack as well.
    emit routeChanged();
}

void Navigator::open(const QString& name, const QVariant& arguments, const QMap<QString, QString>& parameters)
{
    // With "/a" on top, opening "/a" with x = 1 does nothing; with "/a?x=1" on top, the same call
    // pushes a second route.
    if (current() && current()->name == name) {
        return;
    }
    push(build(withQuery(name, parameters), arguments));
}

void Navigator::openPage(RoutePage page, const QVariant& arguments)
{
    auto owned = std::make_shared<const RoutePage>(std::move(page));
    // Read before the shared pointer is moved into the call. The route then shares ownership,
    // which keeps the entry alive as long as the route.
    const RoutePage* raw = owned.get();
    push(build(raw, std::move(owned), raw->name, arguments));
}

void Navigator::replace(const QString& name, const QVariant& arguments)
{
    if (current() && current()->name == name) {
        return;
    }
    // Built before the old route is touched, so a failure leaves the old page in place.
    auto route = build(name, arguments);
    std::unique_ptr<Route> old;
    if (!m_stack.empty()) {
        old = std::move(m_stack.back());
        m_stack.pop_back();
    }
    m_view->addWidget(route->widget);
    m_stack.push_back(std::move(route));
    showTop();
    for (auto* observer : m_observers) {
        // The old route is still alive here; it is null when the stack was empty.
        observer->didReplace(*m_stack.back(), old.get());
    }
    if (old) {
        dispose(std::move(old));
    }
}

void Navigator::popAndOpen(const QString& name, const QVariant& arguments)
{
    // Built before going back, so an unknown name throws with the old page still open. The new
    // binding therefore runs while the old route's controllers still exist.
    auto route = build(name, arguments);
    back();
    push(std::move(route));
}

void Navigator::clearAndOpen(const QString& name, const QVariant& arguments)
{
    openAndRemoveUntil(name, [](const Route&) { return false; }, arguments);
}

// With A, B, C on the stack, opening D and keeping B removes C and leaves A, B, D. The new top is
// never offered to the predicate.
void Navigator::openAndRemoveUntil(const QString& name, const Predicate& keep, const QVariant& arguments)
{
    push(build(name, arguments));
    // Remove below the new top, from just under it downwards, until a route is to be kept.
    while (m_stack.size() > 1) {
        auto below = m_stack.end() - 2;
        if (keep(**below)) {
            break;
        }
        auto removed = std::move(*below);
        m_stack.erase(below);
        // After the erase this is the route that lay beneath the removed one, or null if only the
        // new top is left.
        const Route* under = m_stack.size() > 1 ? (m_stack.end() - 2)->get() : nullptr;
        for (auto* observer : m_observers) {
            observer->didRemove(*removed, under);
        }
        dispose(std::move(removed));
    }
}

void Navigator::back()
{
    if (m_stack.empty()) {
        return;
    }
    auto popped = std::move(m_stack.back());
    m_stack.pop_back();
    // The top is already the route beneath; when the last route leaves there is nothing to animate
    // to.
    const bool animate = animating(m_view) && current();
    const QPixmap leaving = animate ? snapshot(popped->widget) : QPixmap();
    showTop();
    if (animate) {
        // The leaving page's transition and duration apply, not those of the page it uncovers.
        PageTransition::play(m_view, snapshot(current()->widget), leaving, popped->page->effectiveTransition(),
                             durationOf(popped->page), true);
    }
    for (auto* observer : m_observers) {
        observer->didPop(*popped, current());
    }
    dispose(std::move(popped));
}

void Navigator::backUntil(const Predicate& stop)
{
    // The bottom route stays even if the predicate never holds, unlike back(), which can empty the
    // stack.
    while (m_stack.size() > 1 && !stop(*m_stack.back())) {
        back();
    }
}

void Navigator::backThrough(const QString& name)
{
    while (m_stack.size() > 1) {
        // Read before back() destroys the route. Going back through B turns A, B, C into A; so
        // does a name that is not found.
        const bool last = routeNamed(*m_stack.back(), name);
        back();
        if (last) {
            return;
        }
    }
}

bool Navigator::maybeBack()
{
    const Route* top = current();
    if (!top) {
        return false;
    }
    // Only this path honours the refusal; back() and closeWithResult do not look at it.
    if (top->page && top->page->refusesBack) {
        return false;
    }
    back();
    return true;
}

bool Navigator::tryOpen(const QString& name, const QVariant& arguments, const QMap<QString, QString>& parameters)
{
    try {
        const int before = depth();
        open(name, arguments, parameters);
        // An unchanged depth means open() skipped the push. With "/a" on top, "/a" alone still
        // gives true, but "/a" with x = 1 gives false, since the top is not "/a?x=1".
        return depth() != before || (current() && current()->name == withQuery(name, parameters));
    } catch (const std::exception& failure) {
        // Only the route's name: its arguments may carry passwords.
        reportError(QStringLiteral("route %1 not opened: %2").arg(name, QString::fromUtf8(failure.what())));
    } catch (...) {
        reportError(QStringLiteral("route %1 not opened").arg(name));
    }
    return false;
}

void Navigator::remove(Registry::RouteId id)
{
    for (auto it = m_stack.begin(); it != m_stack.end(); ++it) {
        if ((*it)->id != id) {
            continue;
        }
        // Worked out before the erase, which invalidates the iterator.
        const bool wasTop = (it + 1 == m_stack.end());
        auto removed = std::move(*it);
        m_stack.erase(it);
        if (wasTop) {
            showTop();
        }
        for (auto* observer : m_observers) {
            observer->didRemove(*removed, current());
        }
        dispose(std::move(removed));
        return;
    }
}

void Navigator::closeWithResult(const QVariant& result, std::optional<Registry::RouteId> route)
{
    const Route* top = current();
    const Registry::RouteId id = route ? *route : (top ? top->id : 0);
    const bool onStack = std::any_of(m_stack.begin(), m_stack.end(), [id](const auto& entry) { return entry->id == id; });
    // An absent route is ignored here, so no result is stored that dispose would never collect.
    if (!onStack) {
        return;
    }
    // Stored before the route leaves, because dispose picks it up on the way out.
    m_results.insert(id, result);
    if (top && top->id == id) {
        back();
    } else {
        remove(id);
    }
}

// Arguments are taken by value so that the coroutine keeps its own copies while suspended.
QCoro::Task<std::optional<QVariant>> Navigator::openForResult(QString name, QVariant arguments,
                                                              QMap<QString, QString> parameters)
{
    if (!tryOpen(name, arguments, parameters) || !current()) {
        co_return std::nullopt;
    }
    // If the route was already on top, nothing was pushed and that existing route is awaited.
    const Registry::RouteId id = current()->id;
    auto answer = std::make_shared<QPromise<std::optional<QVariant>>>();
    answer->start();
    const QMetaObject::Connection closed = connect(
        this, &Navigator::routeClosed, this, [answer, id](Registry::RouteId route, const QVariant& result, bool hasResult) {
            // The signal fires for every disposed route, so others are filtered out by id.
            if (route != id || answer->future().isFinished()) {
                return;
            }
            answer->addResult(hasResult ? std::optional<QVariant>(result) : std::nullopt);
            answer->finish();
        });
    // A navigator deleted while the page is open cancels it.
    const QMetaObject::Connection gone = connect(this, &QObject::destroyed, [answer] {
        if (!answer->future().isFinished()) {
            answer->addResult(std::nullopt);
            answer->finish();
        }
    });
    QFuture<std::optional<QVariant>> future = answer->future();
    co_await future;
    // The navigator may be gone by now, so only locals are used from here on.
    QObject::disconnect(closed);
    QObject::disconnect(gone);
    co_return future.result();
}

void Navigator::removeObserver(NavigatorObserver* observer)
{
    // Observers are not owned; one that was added twice is dropped entirely.
    std::erase(m_observers, observer);
}

} // namespace framework
