/*
 * Turns the server's JSON and scanned text into the small records of the QR sign-in. A map that is
 * not an object gives an empty record, while a field of the wrong type throws, so callers have to
 * expect both.
 */
#include "app/account/scan_login_models.h"

#include "app/service/database/sql_names.h"

#include <QStringList>

#include <stdexcept>

namespace app {

namespace {

// An absent key and a JSON null both give no value, but "" is kept as a present, empty text.
std::optional<QString> loginTextAt(const nlohmann::ordered_json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw std::invalid_argument(std::string("not a text: ") + key);
    }
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

ScanLoginPCInformationModel ScanLoginPCInformationModel::fromJson(const nlohmann::ordered_json& map)
{
    ScanLoginPCInformationModel record;
    if (!map.is_object()) {
        return record;
    }
    record.channel = loginTextAt(map, "channel");
    record.uuid = loginTextAt(map, "uuid");
    return record;
}

// The separator is written even when a part is absent: a lone uuid "u1" gives ":u1", which parse()
// refuses.
QString ScanLoginPCInformationModel::qrText() const
{
    return channel.value_or(QString()) + QLatin1Char(':') + uuid.value_or(QString());
}

RollPolingLoginModel RollPolingLoginModel::fromJson(const nlohmann::ordered_json& map)
{
    RollPolingLoginModel record;
    if (!map.is_object()) {
        return record;
    }
    (void)loginTextAt(map, "channel");
    if (const auto device = map.find("device");
        device != map.end() && !device->is_null() && !device->is_string() && !device->is_number()) {
        throw std::invalid_argument("device is neither text nor a number");
    }
    if (const auto id = map.find("userId"); id != map.end() && !id->is_null()) {
        // Integers only: 7 is accepted, while 7.0 and "7" throw.
        if (!id->is_number_integer()) {
            throw std::invalid_argument("userId is not an integer");
        }
        record.userId = id->get<qint64>();
    }
    record.token = loginTextAt(map, "token");
    return record;
}

std::optional<DesktopLoginCode> DesktopLoginCode::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Exactly one colon is accepted: "a:b:c" splits into three parts and "a" into one, and "a:"
    // fails on its empty second part.
    if (parts.size() != 2 || !isSafeChannelName(parts.at(0)) || parts.at(1).isEmpty()) {
        return std::nullopt;
    }
    return DesktopLoginCode{parts.at(0), parts.at(1)};
}

} // namespace app
