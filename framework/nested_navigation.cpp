/*
 * Waits for one pushed route to leave its stack, keeps a process-wide table of navigators by id,
 * and decides what a back action closes. The table and the snack bar closer are function-local
 * statics, empty until something is registered. Back asks the closer first and touches the
 * navigator only when that closed nothing.
 */
#include "framework/nested_navigation.h"

#include "framework/route_departure.h"

#include <QCoroSignal>
#include <QPointer>

#include <map>
#include <memory>

namespace framework {

namespace {

std::map<int, QPointer<Navigator>>& nestedNavigatorTable()
{
    static std::map<int, QPointer<Navigator>> navigators;
    return navigators;
}

std::function<bool()>& snackBarCloser()
{
    static std::function<bool()> closer;
    return closer;
}

} // namespace

QCoro::Task<> openAndWait(Navigator& navigator, QString name, QVariant arguments, QMap<QString, QString> parameters)
{
    const int before = navigator.depth();
    // The id is copied out before the push, because the push may change the stack that top points
    // into.
    const Route* top = navigator.current();
    const Registry::RouteId previousTop = top ? top->id : 0;
    if (!navigator.tryOpen(name, arguments, parameters)) {
        co_return;
    }
    const Route* pushed = navigator.current();
    if (!pushed || pushed->id == previousTop || navigator.depth() < before) {
        co_return;
    }
    // Owned here: the signal resumes this on a later turn, when a navigator that went is gone with its
    // children.
    const auto departure = std::make_unique<RouteDeparture>(navigator, pushed->id);
    co_await qCoro(departure.get(), &RouteDeparture::left);
}

void NestedNavigators::add(int id, Navigator* navigator)
{
    nestedNavigatorTable()[id] = navigator;
}

void NestedNavigators::remove(int id) { nestedNavigatorTable().erase(id); }

Navigator* NestedNavigators::find(int id)
{
    // A destroyed navigator's entry holds a null QPointer, so it answers nullptr just as an
    // unknown id does.
    const auto found = nestedNavigatorTable().find(id);
    return found == nestedNavigatorTable().end() ? nullptr : found->second.data();
}

bool NestedNavigators::replaceTop(int id, const QString& name, const QVariant& arguments)
{
    Navigator* navigator = find(id);
    // The name is checked first, so an unknown one leaves the top page in place.
    if (!navigator || !navigator->findPage(name)) {
        return false;
    }
    navigator->replace(name, arguments);
    return true;
}

void setSnackBarCloser(std::function<bool()> closeOpenSnackBar) { snackBarCloser() = std::move(closeOpenSnackBar); }

bool routingBack(Navigator* navigator)
{
    if (snackBarCloser() && snackBarCloser()()) {
        return true;
    }
    // At depth 1 the last page stays and the answer is false; at depth 2 one page is popped.
    if (!navigator || navigator->depth() < 2) {
        return false;
    }
    navigator->back();
    return true;
}

} // namespace framework

