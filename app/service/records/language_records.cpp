/*
 * Reads the language-list reply into records and writes them back with the same keys.
 * Language::fromJson hands each array element to LanguageList::fromJson, and the two toJson
 * methods mirror that path. Input that is not an object gives an empty record instead of an error,
 * and absent values are left out on writing.
 */
#include "app/service/records/language_records.h"

#include "app/service/json_readers.h"

namespace app {

LanguageList LanguageList::fromJson(const nlohmann::ordered_json& json)
{
    LanguageList entry;
    if (!json.is_object()) {
        return entry;
    }
    entry.id = jsonIntegerAt(json, "id");
    entry.versionCode = jsonIntegerAt(json, "versionCode");
    entry.languageKey = jsonTextAt(json, "languageKey");
    entry.languageLabel = jsonTextAt(json, "languageLabel");
    entry.languageCode = jsonTextAt(json, "languageCode");
    entry.countryCode = jsonTextAt(json, "countryCode");
    // The value is copied as raw JSON, so a text, an object or an array all survive. A missing key
    // leaves the default null, the same as an explicit null, and toJson writes neither.
    if (const auto it = json.find("dowdLoadUrl"); it != json.end()) {
        entry.dowdLoadUrl = *it;
    }
    entry.status = jsonIntegerAt(json, "status");
    entry.createTime = jsonTextAt(json, "createTime");
    return entry;
}

nlohmann::ordered_json LanguageList::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // An absent value adds no key at all, not a null: a record read from {"id":5} is written as
    // {"id":5}.
    auto putInt = [&json](const char* key, const std::optional<qint64>& value) {
        if (value) {
            json[key] = *value;
        }
    };
    auto putText = [&json](const char* key, const std::optional<QString>& value) {
        if (value) {
            json[key] = value->toStdString();
        }
    };
    putInt("id", id);
    putInt("versionCode", versionCode);
    putText("languageKey", languageKey);
    putText("languageLabel", languageLabel);
    putText("languageCode", languageCode);
    putText("countryCode", countryCode);
    if (!dowdLoadUrl.is_null()) {
        json["dowdLoadUrl"] = dowdLoadUrl;
    }
    putInt("status", status);
    putText("createTime", createTime);
    return json;
}

Language Language::fromJson(const nlohmann::ordered_json& json)
{
    Language language;
    if (!json.is_object()) {
        return language;
    }
    const auto it = json.find("language_list");
    // A missing key, null or a non-array leaves the list absent, while [] gives a list that is
    // present but empty.
    if (it != json.end() && it->is_array()) {
        QList<LanguageList> list;
        for (const auto& entry : *it) {
            // An element that is not an object still adds an entry with no fields set, so
            // [{"id":1},7] gives two entries and is written back as [{"id":1},{}].
            list.append(LanguageList::fromJson(entry));
        }
        language.languageList = std::move(list);
    }
    return language;
}

nlohmann::ordered_json Language::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (languageList) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const LanguageList& entry : *languageList) {
            list.push_back(entry.toJson());
        }
        json["language_list"] = std::move(list);
    }
    return json;
}

} // namespace app
