#include "app/conversation/conversation_open_arguments.h"
#include "app/history/logic/history_lists.h"
#include "app/history/logic/search_calender_controller.h"
#include "app/history/logic/search_history_home_controller.h"
#include "app/history/newer/zavezozor_media_history_views.h"
#include "app/history/newer/zavezozor_search_calendar_view.h"
#include "app/history/newer/zavezozor_search_views.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"

namespace app {

namespace {

// The newer layout's history pages, each over the binding that registers its controller for the
// conversation of the route; a development run opens any of them with '{"channel": "..."}'.
const bool kNewerHistoryRoutesRegistered = [] {
    PageSources::registerPage(
        QStringLiteral("/search-histroy-message"),
        {[] { return new ZavezozorSearchHistoryHomeView(); }, std::make_shared<SearchHistoryHomeBinding>()});
    PageSources::registerPage(
        QStringLiteral("/search-calender"),
        {[] { return new ZavezozorSearchCalendarView(); }, std::make_shared<SearchCalenderBinding>()});
    PageSources::registerPage(
        QStringLiteral("/search-file"),
        {[] { return new ZavezozorFileListHistoryView(); }, std::make_shared<FileListHistoryBinding>()});
    PageSources::registerPage(QStringLiteral("/search-picture"),
                              {[] { return new ZavezozorPictureListHistoryView(); },
                               std::make_shared<PictureListHistoryBinding>()});
    PageSources::registerPage(
        QStringLiteral("/search-video"),
        {[] { return new ZavezozorVideoListHistoryView(); }, std::make_shared<VideoListHistoryBinding>()});
    PageSources::registerPage(
        QStringLiteral("/image-video-history"),
        {[] { return new ZavezozorImageVideoHistoryView(); }, std::make_shared<ImageVideoHistoryBinding>()});
    for (const char* route : {"/search-histroy-message", "/search-calender", "/search-file",
                              "/search-picture", "/search-video", "/image-video-history"}) {
        registerOpenArgument(QString::fromLatin1(route), conversationArguments);
    }
    return true;
}();

} // namespace

} // namespace app
