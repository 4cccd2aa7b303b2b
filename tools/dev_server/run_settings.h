#pragma once

#include "tests/fakes/fake_api_server.h"

#include <QString>

#include <optional>
#include <utility>

namespace devserver {

// Settings of one run of the development server that change what the client meets at start.
struct RunSettings {
    // A maintenance window in seconds since the epoch: "usercenter/user/maintenance/detail" then answers
    // maintenance_status 1 with it, so the start stores "server_status" 1.
    std::optional<std::pair<qint64, qint64>> maintenanceWindow;
    // A version newer than the client's: "manage/config/app/version" offers it, with the https address of
    // a small file this server serves as its installer.
    QString newerVersion;
    // The newer version must be installed ("is_must_update" "2").
    bool forcedUpdate = false;
};

// What the served installer holds, and where.
inline constexpr char kUpdateFilePath[] = "dev/update/murvel-update.bin";
[[nodiscard]] QByteArray updateFileContent();

// Installs the routes of the settings given; the seeded answers stay for those not given.
void installRunSettings(fakes::FakeApiServer& server, const RunSettings& settings);

} // namespace devserver
