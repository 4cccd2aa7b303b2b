/*
 * Turns the development command line into what a route is opened with. Pages register builders by
 * route; openArgumentsOf() prefers such a builder and otherwise reads the JSON itself.
 */
#include "app/ui_kit/open_arguments.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace app {

namespace {
QHash<QString, OpenArgumentBuilder>& builders() {
    // Created on first use, so registration works even from another file's static initialisers,
    // whatever their order.
    static QHash<QString, OpenArgumentBuilder> map;
    return map;
}

QString valueAfter(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size()) {
        return {};
    }
    return arguments.at(at + 1);
}
} // namespace

bool registerOpenArgument(const QString& route, OpenArgumentBuilder builder) {
    // A second registration for the same route replaces the first.
    builders().insert(route, std::move(builder));
    return true;
}

OpenArguments openArgumentsOf(const QString& route, const QString& json) {
    // An unknown route yields an empty function, which tests false.
    if (const OpenArgumentBuilder builder = builders().value(route)) {
        return builder(json);
    }
    OpenArguments opened;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // so the result stays empty.
    const auto object = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (!object.is_object()) {
        return opened;
    }
    for (const auto& [key, value] : object.items()) {
        // Other value types are skipped: {"id":"7","n":7} yields only id.
        if (value.is_string()) {
            opened.parameters.insert(QString::fromStdString(key),
                                     QString::fromStdString(value.get<std::string>()));
        }
    }
    return opened;
}

QString developmentOpenRoute(const QStringList& arguments) { return valueAfter(arguments, QStringLiteral("--open")); }

QString developmentOpenArgument(const QStringList& arguments) {
    return valueAfter(arguments, QStringLiteral("--open-argument"));
}

} // namespace app
