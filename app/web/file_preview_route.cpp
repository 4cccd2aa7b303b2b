#include "app/ui_kit/file_preview.h"
#include "app/ui_kit/page_sources.h"
#include "app/web/file_preview_logic.h"
#include "app/web/route_arguments.h"
#include "framework/registry.h"

namespace app {

void FilePreviewBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<FilePreviewLogic>()) {
        registry.lazyPut<FilePreviewLogic>([] { return std::make_unique<FilePreviewLogic>(); });
    }
}

namespace {
// The document preview page, from the route's arguments "title" and "path"; its controller is looked up
// first. Without a "path" the page shows its title bar and the preview's failure.
const bool kFilePreviewRegistered =
    PageSources::registerPage(QStringLiteral("/file-preview"),
                           {[]() -> QWidget* {
                                framework::Registry::instance().find<FilePreviewLogic>();
                                return new FilePreviewPage(routeTextArgument(QStringLiteral("title")),
                                                           routeTextArgument(QStringLiteral("path")));
                            },
                            std::make_shared<FilePreviewBinding>()});
} // namespace

} // namespace app
