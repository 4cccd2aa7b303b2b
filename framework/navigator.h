#pragma once

#include "framework/registry.h"

#include <QCoroTask>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace framework {

class RouteError : public std::runtime_error {
public:
    explicit RouteError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Registers a page's controllers before the page is built; runs once per pushed route.
class Binding {
public:
    virtual ~Binding() = default;
    virtual void dependencies() = 0;
};

// A binding written as a function.
class BindingFn : public Binding {
public:
    explicit BindingFn(std::function<void()> dependencies)
        : m_dependencies(std::move(dependencies))
    {
    }
    void dependencies() override { m_dependencies(); }

private:
    std::function<void()> m_dependencies;
};

enum class Transition { Slide, FullscreenDialog, None, Cupertino, Default };

// One entry of a route table.
struct RoutePage {
    QString name;
    std::function<QWidget*()> page;
    std::shared_ptr<Binding> binding;
    std::optional<Transition> transition;
    std::optional<int> durationMs;
    bool easeInSine = false;
    bool dragBack = false;
    bool fullscreenDialog = false;
    // The user's back action (maybeBack) does not leave this page.
    bool refusesBack = false;

    // The transition that is actually run: a full-screen dialog rises from the bottom whatever else is named.
    Transition effectiveTransition() const;
};

// A route on the stack.
struct Route {
    Registry::RouteId id = 0;
    const RoutePage* page = nullptr;
    std::shared_ptr<const RoutePage> ownPage; // a page pushed without an entry in the route table
    QString name;     // the full name it was opened with, query included
    QVariant arguments;
    QMap<QString, QString> parameters;
    QPointer<QWidget> widget;
};

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const Route& /*route*/, const Route* /*previous*/) {}
    virtual void didPop(const Route& /*route*/, const Route* /*previous*/) {}
    virtual void didRemove(const Route& /*route*/, const Route* /*previous*/) {}
    virtual void didReplace(const Route& /*route*/, const Route* /*old*/) {}
};

// Named routes over a page stack. Pushing a route tells the registry it is the route created last, runs its
// binding, then builds its page; a route that leaves the stack has its linked controllers deleted.
class Navigator : public QObject {
    Q_OBJECT
public:
    using Predicate = std::function<bool(const Route&)>;

    explicit Navigator(QList<RoutePage> routes, Registry& registry = Registry::instance(), QObject* parent = nullptr);
    ~Navigator() override;

    // The navigator the app's pages use.
    static Navigator* instance();
    static void setInstance(Navigator* navigator);

    // The widget that shows the top page.
    QStackedWidget* view() const { return m_view; }

    // Pushes the route unless name equals the full name of the top route (checked before parameters are
    // appended as a query). Throws RouteError for a name that matches no route.
    void open(const QString& name, const QVariant& arguments = {}, const QMap<QString, QString>& parameters = {});
    // Pushes a page that has no entry in the route table (one built for a single use, such as the web view
    // of a link). Its name, which may be empty, is only what observers and stack queries see.
    void openPage(RoutePage page, const QVariant& arguments = {});
    // The named route takes the top route's place, unless it is the top route's name.
    void replace(const QString& name, const QVariant& arguments = {});
    void popAndOpen(const QString& name, const QVariant& arguments = {});
    void clearAndOpen(const QString& name, const QVariant& arguments = {});
    void openAndRemoveUntil(const QString& name, const Predicate& keep, const QVariant& arguments = {});
    void back();
    void backUntil(const Predicate& stop);
    // Pops routes from the top until one named name has been popped too, or until one route is left.
    void backThrough(const QString& name);
    // The user's back action: pops the top route unless its page refuses back; false when nothing popped.
    bool maybeBack();
    // Opens like open(), but a route whose binding or page cannot be built leaves the stack as it was and is
    // reported to the error sink (framework::reportError) instead of thrown; false then.
    bool tryOpen(const QString& name, const QVariant& arguments = {}, const QMap<QString, QString>& parameters = {});
    // Removes one route wherever it is on the stack.
    void remove(Registry::RouteId route);

    // A page that closes with a value: the route (the top one unless given) leaves the stack, and whoever
    // awaits it gets the value. A route that leaves in any other way closes without one (cancelled).
    void closeWithResult(const QVariant& result, std::optional<Registry::RouteId> route = std::nullopt);
    // Opens like tryOpen and completes when that route has left the stack: with the value it closed with,
    // or none when it closed without one or could not be opened.
    QCoro::Task<std::optional<QVariant>> openForResult(QString name, QVariant arguments = {},
                                                       QMap<QString, QString> parameters = {});

    const Route* current() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    QString currentName() const { return current() ? current()->name : QString(); }
    QVariant arguments() const { return current() ? current()->arguments : QVariant(); }
    QMap<QString, QString> parameters() const { return current() ? current()->parameters : QMap<QString, QString>(); }
    QStringList stackNames() const;
    int depth() const { return static_cast<int>(m_stack.size()); }
    // The route at index from the bottom of the stack, or null.
    const Route* routeAt(int index) const
    {
        return index >= 0 && index < depth() ? m_stack[static_cast<std::size_t>(index)].get() : nullptr;
    }
    const RoutePage* findPage(const QString& name) const;

    void addObserver(NavigatorObserver* observer) { m_observers.push_back(observer); }
    void removeObserver(NavigatorObserver* observer);

    static bool routeNamed(const Route& route, const QString& name);

signals:
    void routeChanged();
    // A route left the stack; hasResult tells a value handed to closeWithResult from a plain close.
    void routeClosed(framework::Registry::RouteId route, const QVariant& result, bool hasResult);

private:
    std::unique_ptr<Route> build(const QString& name, const QVariant& arguments);
    std::unique_ptr<Route> build(const RoutePage* page, std::shared_ptr<const RoutePage> ownPage,
                                 const QString& name, const QVariant& arguments);
    void push(std::unique_ptr<Route> route);
    void dispose(std::unique_ptr<Route> route);
    void showTop();

    QList<RoutePage> m_routes;
    Registry& m_registry;
    QPointer<QStackedWidget> m_view;
    std::vector<std::unique_ptr<Route>> m_stack;
    std::vector<NavigatorObserver*> m_observers;
    QMap<Registry::RouteId, QVariant> m_results;
};

// The name with the parameters appended as a query ("/a?x=1&y=2").
QString withQuery(const QString& name, const QMap<QString, QString>& parameters);

} // namespace framework
