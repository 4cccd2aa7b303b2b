#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The route named by "--open <route>" among the arguments, or empty.
[[nodiscard]] QString developmentOpenRoute(const QStringList& arguments);

// The JSON text given with "--open-argument <json>", or empty.
[[nodiscard]] QString developmentOpenArgument(const QStringList& arguments);

// Development builds only: once the start page shows ("/scanlogin" or "/pcmain"), replaces it once with
// route, so a page can be reached before anything in the app leads to it. With a JSON argument the route's
// builder turns it into the route's arguments or parameters, and the page opens over the start page, where
// its back leads. A route the route table does not know is refused on the console. Does nothing in
// production builds. "web:<path>" opens the web-service page at path ("web:/") in a web-view window.
void openRouteOnStartPage(const QString& route, const QString& argument = {});

} // namespace app
