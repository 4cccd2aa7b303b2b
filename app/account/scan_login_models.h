#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace app {

// A temporary desktop login: its channel and uuid.
struct ScanLoginPCInformationModel {
    std::optional<QString> channel;
    std::optional<QString> uuid;

    [[nodiscard]] static ScanLoginPCInformationModel fromJson(const nlohmann::ordered_json& map);
    // What the QR code shows: channel, ":", uuid (an absent part is empty).
    [[nodiscard]] QString qrText() const;
};

// One answer of the poll. "channel" must be text or absent and "device" text, a number or absent; the
// record holds neither. fromJson throws std::invalid_argument otherwise.
struct RollPolingLoginModel {
    std::optional<qint64> userId;
    std::optional<QString> token;

    [[nodiscard]] static RollPolingLoginModel fromJson(const nlohmann::ordered_json& map);
};

// A desktop-login code as the scan page accepts it: a temporary channel that passes the channel-name
// check, ":", and a non-empty second part. Anything else is none.
struct DesktopLoginCode {
    QString channel;
    QString uuid;

    [[nodiscard]] static std::optional<DesktopLoginCode> parse(const QString& text);
};

} // namespace app
