#pragma once

#include "framework/navigator.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

namespace framework {

// Pushes the named route and completes once that route has left the stack, whether it was popped, removed
// or replaced, or its navigator went away. A push the navigator ignores (the route is already on top) and
// a name it does not know complete at once; the latter is reported to the error sink.
QCoro::Task<> openAndWait(Navigator& navigator, QString name, QVariant arguments = {},
                          QMap<QString, QString> parameters = {});

// Navigators that live inside a page (a pane with its own stack of pages), found by the id their page
// gives them. Each answers only the routes of its own table. A navigator that is destroyed leaves the
// list by itself.
class NestedNavigators final {
public:
    static void add(int id, Navigator* navigator);
    static void remove(int id);
    [[nodiscard]] static Navigator* find(int id);
    // The top page of the navigator with that id gives way to the named route; false when there is no such
    // navigator or it knows no such route.
    static bool replaceTop(int id, const QString& name, const QVariant& arguments = {});
};

// What the user's back action closes before any page: the layer that shows snack bars installs it, and
// it answers whether it closed one.
void setSnackBarCloser(std::function<bool()> closeOpenSnackBar);

// The routing back of the app's controllers: an open snack bar is closed instead of a page, and a page is
// popped only when another lies below it. False when nothing was closed or popped.
bool routingBack(Navigator* navigator = Navigator::instance());

} // namespace framework
