#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace app {

// What a route is opened with.
struct OpenArguments {
    QVariant arguments;
    QMap<QString, QString> parameters;
};

// Development runs open a route with a JSON text ("--open-argument <json>"); the route's own builder,
// registered beside its page, turns it into what the route takes. Without one, an object of texts becomes
// the route's parameters.
using OpenArgumentBuilder = std::function<OpenArguments(const QString& json)>;
bool registerOpenArgument(const QString& route, OpenArgumentBuilder builder);
[[nodiscard]] OpenArguments openArgumentsOf(const QString& route, const QString& json);

// The route named by "--open <route>" among the program's arguments, or empty.
[[nodiscard]] QString developmentOpenRoute(const QStringList& arguments);
// The JSON text given with "--open-argument <json>", or empty.
[[nodiscard]] QString developmentOpenArgument(const QStringList& arguments);

} // namespace app
