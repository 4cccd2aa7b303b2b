#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// One language as the server lists it; every field is optional.
struct LanguageList {
    std::optional<qint64> id;
    std::optional<qint64> versionCode;
    std::optional<QString> languageKey; // the key of its translation table ("vi_VN")
    std::optional<QString> languageLabel;
    std::optional<QString> languageCode; // "vi"
    std::optional<QString> countryCode;  // "VN"
    nlohmann::ordered_json dowdLoadUrl;  // carried unchanged
    std::optional<qint64> status;
    std::optional<QString> createTime;

    static LanguageList fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    bool operator==(const LanguageList&) const = default;
};

// The language-list reply: "language_list", absent when the reply has none.
struct Language {
    std::optional<QList<LanguageList>> languageList;
    static Language fromJson(const nlohmann::ordered_json& json);
    // The same keys; "language_list" only when the list is present.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

} // namespace app
