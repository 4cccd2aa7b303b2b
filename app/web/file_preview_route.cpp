#include "app/ui_kit/file_preview.h"
#include "app/ui_kit/page_sources.h"
#include "app/web/route_arguments.h"

namespace app {

namespace {
// The document preview page, from the route's arguments "title" and "path".
const bool kFilePreviewRegistered =
    PageSources::registerPage(QStringLiteral("/file-preview"),
                           {[]() -> QWidget* {
                                return new FilePreviewPage(routeTextArgument(QStringLiteral("title")),
                                                           routeTextArgument(QStringLiteral("path")));
                            },
                            nullptr});
} // namespace

} // namespace app
