/*
 * Turns the start settings of a run into canned answers on the fake API server. A maintenance
 * window fills one route; a newer version fills two that belong together, the version answer and
 * the file its download address leads to.
 */
#include "tools/dev_server/run_settings.h"

#include <nlohmann/json.hpp>

namespace devserver {

QByteArray updateFileContent()
{
    QByteArray content;
    // The letters repeat every 26 bytes, so byte 26 is 'a' again and the last, 4095, is 'n'.
    for (int i = 0; i < 4096; ++i) {
        content.append(static_cast<char>('a' + i % 26));
    }
    return content;
}

void installRunSettings(fakes::FakeApiServer& server, const RunSettings& settings)
{
    using Json = nlohmann::ordered_json;
    using fakes::ApiAnswer;
    if (settings.maintenanceWindow) {
        server.on(QStringLiteral("usercenter/user/maintenance/detail"),
                  ApiAnswer::success(Json{{"maintenance_status", 1},
                                          {"start_time", settings.maintenanceWindow->first},
                                          {"end_time", settings.maintenanceWindow->second}}));
    }
    // Without a newer version forcedUpdate has no effect, since it is read only here.
    if (!settings.newerVersion.isEmpty()) {
        const QString address = server.baseUrl() + QString::fromLatin1(kUpdateFilePath);
        server.on(QStringLiteral("manage/config/app/version"),
                  ApiAnswer::success(
                      Json{{"app_version", Json{{"app_version", settings.newerVersion.toStdString()},
                                                {"download_url", address.toStdString()},
                                                {"is_must_update", settings.forcedUpdate ? "2" : "1"}}}}));
        server.on(QString::fromLatin1(kUpdateFilePath),
                  ApiAnswer::http(200, updateFileContent(), "application/octet-stream"));
    }
}

} // namespace devserver
