#include "app/core/deployment_settings.h"
#include "app/core/json_variant.h"
#include "app/history/logic/down_file_controller.h"
#include "app/history/logic/down_file_view.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "framework/registry.h"

namespace app {

namespace {

QWidget* downFilePage() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
    return new DownFileView(arguments, framework::Registry::instance().tryFind<DownFileController>());
}

// The download page's route; the newer layout's history pages register theirs beside them.
const bool kHistoryRoutesRegistered = [] {
    PageSources::registerPage(QStringLiteral("/down-file"), {downFilePage, std::make_shared<DownFileBinding>()});
    // A development run opens the download page with its argument map as a JSON object; a "filePath" that
    // starts with "/" names a file of the API host (the development server's "/dev/files/...").
    registerOpenArgument(QStringLiteral("/down-file"), [](const QString& json) {
        QVariantMap arguments = variantOfJsonText(json).toMap();
        const QString path = arguments.value(QStringLiteral("filePath")).toString();
        if (path.startsWith(QLatin1Char('/'))) {
            arguments.insert(QStringLiteral("filePath"),
                             QStringLiteral("https://") + DeploymentSettings::current().apiHost + path);
        }
        OpenArguments opened;
        opened.arguments = arguments;
        return opened;
    });
    return true;
}();

} // namespace

} // namespace app
