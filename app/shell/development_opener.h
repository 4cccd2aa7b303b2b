#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The route named by "--open <route>" among the arguments, or empty.
[[nodiscard]] QString developmentOpenRoute(const QStringList& arguments);

// Development builds only: once the start page shows ("/scanlogin" or "/pcmain"), replaces it once with
// route, so a page can be reached before anything in the app leads to it. A route the route table does not
// know is refused on the console. Does nothing in production builds.
void openRouteOnStartPage(const QString& route);

} // namespace app
