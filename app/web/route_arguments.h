#pragma once

#include <QString>

namespace app {

// A text argument of the route being opened: from its argument map, else from its query.
[[nodiscard]] QString routeTextArgument(const QString& key);

} // namespace app
