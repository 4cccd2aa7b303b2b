#pragma once

#include "app/ui_kit/open_arguments.h"

#include <QString>
#include <QStringList>

namespace app {

// Development builds only: once the start page shows ("/scanlogin" or "/pcmain"), replaces it once with
// route, so a page can be reached before anything in the app leads to it. With a JSON argument the route's
// builder turns it into the route's arguments or parameters, and the page opens over the start page, where
// its back leads. A route the route table does not know is refused on the console. Does nothing in
// production builds. "web:<path>" opens the web-service page at path ("web:/") in a web-view window.
void openRouteOnStartPage(const QString& route, const QString& argument = {});

} // namespace app
