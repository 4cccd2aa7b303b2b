#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace platform {
class SecretBox;
}

namespace app {

// The key-value preferences store: texts, integers, booleans and lists of texts under fixed keys
// (app/service/preference_keys.h), one JSON file per OS user. Every write replaces the file atomically,
// so a crash mid-write leaves the previous content.
//
// Reading a key that holds nothing (or a value of another type) gives the key's registered default, else
// the type's default. Before load() reads give those defaults and writes do nothing.
//
// The login tokens and the app-lock code are protected values: they are sealed before they reach the
// file and opened on reading. A clear value left by an older version reads as it is and is written back
// sealed; one that cannot be opened reads as the empty text.
class PreferencesStore final {
public:
    static PreferencesStore& instance();
    PreferencesStore();
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The file in the per-user app data folder.
    static QString defaultFilePath();
    // Loads the file (a missing one is an empty store); the key for protected values lives beside it.
    // A file that cannot be parsed is moved aside to "<file>.corrupt" and the store starts empty.
    bool load(const QString& filePath = defaultFilePath());
    // Forgets the loaded content without touching the file (tests, switching folders).
    void unload();
    bool isLoaded() const { return m_loaded; }
    QString filePath() const { return m_filePath; }

    static bool isProtectedKey(const QString& key);

    bool contains(const QString& key) const;
    QString getString(const QString& key);
    QString getString(const QString& key, const QString& fallback);
    qint64 getInt(const QString& key) const;
    qint64 getInt(const QString& key, qint64 fallback) const;
    bool getBool(const QString& key) const;
    bool getBool(const QString& key, bool fallback) const;
    QStringList getStringList(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);
    // Several keys at once, written in one go.
    void remove(const QStringList& keys);
    // Empties the whole store.
    void clear();

    // A missing value removes the key, any other value is stored.
    void saveOrDeleteStringValue(const QString& key, const std::optional<QString>& value);

private:
    const nlohmann::ordered_json* stored(const QString& key) const;
    void put(const QString& key, nlohmann::ordered_json value);
    bool persist();

    bool m_loaded = false;
    QString m_filePath;
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
    std::unique_ptr<platform::SecretBox> m_secretBox;
};

} // namespace app
