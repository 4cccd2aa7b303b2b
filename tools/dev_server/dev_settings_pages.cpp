#include "tools/dev_server/dev_world.h"

#include <cstdio>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

Json languageEntry(int id, const char* key, const char* label, const char* code, const char* country)
{
    Json entry{{"id", id}, {"versionCode", 1}, {"languageKey", key}, {"languageLabel", label}};
    if (code) {
        entry["languageCode"] = code;
    }
    if (country) {
        entry["countryCode"] = country;
    }
    entry["status"] = 1;
    return entry;
}
} // namespace

void DevWorld::installLanguageLineRoutes(fakes::FakeApiServer& server) const
{
    // The built-in tables' four languages, Korean (no table: its row ignores a tap) and English without its
    // codes (applied as en_US). Chinese carries the label the newer layout shows as "Chinese".
    server.on(QStringLiteral("manage/config/app/language"), [](const ApiRequest&) {
        Json list = Json::array();
        list.push_back(languageEntry(1, "en_US", "English", "en", "US"));
        list.push_back(languageEntry(2, "zh_TW", "Traditional Chinese", "zh", "TW"));
        list.push_back(languageEntry(3, "ru_RU", "Русский", "ru", "RU"));
        list.push_back(languageEntry(4, "vi_VN", "Tiếng Việt", "vi", "VN"));
        list.push_back(languageEntry(5, "ko_KR", "한국어", "ko", "KR"));
        list.push_back(languageEntry(6, "en_US", "English (International)", nullptr, nullptr));
        return ApiAnswer::success(Json{{"language_list", list}});
    });
    // Three lines, all to the local real-time server, so that a switch reconnects to it.
    const std::shared_ptr<QString> realtimeOrigin = m_realtimeOrigin;
    const QString apiOrigin = server.origin();
    onSignedIn(server, QStringLiteral("manage/config/networklink"), [realtimeOrigin, apiOrigin](const Account&,
                                                                                                const ApiRequest&) {
        const std::string origin = (realtimeOrigin->isEmpty() ? apiOrigin : *realtimeOrigin).toStdString();
        Json lines = Json::array();
        int id = 1;
        for (const char* name : {"Local line A", "Local line B", "Local line C"}) {
            lines.push_back(Json{{"id", id}, {"name", name}, {"custom_origin", origin}, {"open_ssl", 1},
                                 {"status", 1}, {"sort", id}});
            ++id;
        }
        return ApiAnswer::success(Json{{"networklink", lines}});
    });
    // Feedback reports: kept, and their description and size written to the log, so a run shows what went.
    const std::shared_ptr<std::vector<Json>> reports = m_feedbackReports;
    onSignedIn(server, QStringLiteral("manage/chatfile/app/report"), [reports](const Account& caller,
                                                                              const ApiRequest& request) {
        const Json body = request.json();
        reports->push_back(body);
        const std::string description = body.is_object() ? body.value("description", std::string()) : std::string();
        const std::string content = body.is_object() ? body.value("content", std::string()) : std::string();
        std::fprintf(stderr, "murvel_dev_server: feedback from %lld: \"%s\", %zu characters of log\n",
                     static_cast<long long>(caller.userId), description.c_str(), content.size());
        return ApiAnswer::success();
    });
}

} // namespace devserver
