#include "app/core/deployment_settings.h"
#include "app/history/logic/down_file_controller.h"
#include "app/history/logic/down_file_view.h"
#include "app/history/logic/history_lists.h"
#include "app/history/logic/search_history_home_controller.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "framework/registry.h"

#include <QJsonDocument>

namespace app {

namespace {

QWidget* downFilePage() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
    return new DownFileView(arguments, framework::Registry::instance().tryFind<DownFileController>());
}

// The history's routes: the download page, and the bindings of the search home and the lists, whose pages
// (the desktop panel's and the newer layout's) come later; until then their routes show the placeholder.
const bool kHistoryRoutesRegistered = [] {
    PageSources::registerPage(QStringLiteral("/down-file"), {downFilePage, std::make_shared<DownFileBinding>()});
    PageSources::registerPage(QStringLiteral("/search-histroy-message"),
                              {nullptr, std::make_shared<SearchHistoryHomeBinding>()});
    PageSources::registerPage(QStringLiteral("/search-file"), {nullptr, std::make_shared<FileListHistoryBinding>()});
    PageSources::registerPage(QStringLiteral("/search-picture"),
                              {nullptr, std::make_shared<PictureListHistoryBinding>()});
    PageSources::registerPage(QStringLiteral("/search-video"), {nullptr, std::make_shared<VideoListHistoryBinding>()});
    PageSources::registerPage(QStringLiteral("/image-video-history"),
                              {nullptr, std::make_shared<ImageVideoHistoryBinding>()});
    // A development run opens the download page with its argument map as a JSON object; a "filePath" that
    // starts with "/" names a file of the API host (the development server's "/dev/files/...").
    registerOpenArgument(QStringLiteral("/down-file"), [](const QString& json) {
        QVariantMap arguments = QJsonDocument::fromJson(json.toUtf8()).toVariant().toMap();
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
