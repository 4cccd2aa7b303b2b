#include "app/web/route_arguments.h"

#include "framework/navigator.h"

#include <QVariantMap>

namespace app {

QString routeTextArgument(const QString& key) {
    auto* navigator = framework::Navigator::instance();
    if (!navigator) {
        return {};
    }
    const QVariantMap map = navigator->arguments().toMap();
    if (map.contains(key)) {
        return map.value(key).toString();
    }
    return navigator->parameters().value(key);
}

} // namespace app
