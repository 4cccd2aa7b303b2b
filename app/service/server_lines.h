#pragma once


#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// One line of the real-time service, as the API lists it (snake-case keys). Only name and customOrigin
// are used: the label shown and the origin used once the line is chosen.
struct Networklink {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> apiUrl;
    std::optional<QString> customOrigin;
    nlohmann::ordered_json openSsl;
    std::optional<qint64> status;
    std::optional<QString> createTime;
    std::optional<QString> updateTime;
    std::optional<QString> description;
    std::optional<qint64> sort;
    nlohmann::ordered_json opId;

    // A key of another type than its field's counts as absent.
    static Networklink fromJson(const nlohmann::ordered_json& map);
    // Camel-case keys; nothing reads this form back.
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const Networklink& other) const { return toJson() == other.toJson(); }
};

// The line list of a reply's data: absent when the data has no "networklink" list.
struct NetworkLinkModel {
    std::optional<QList<Networklink>> networklink;

    static NetworkLinkModel fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

} // namespace app
