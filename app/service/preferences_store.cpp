/*
 * Holds the preferences as one JSON object in memory and rewrites the whole file after each
 * change. load() comes first: it fills the object, creates the box that seals protected values and
 * sets the flag that lookups and writes check. Typed getters find their value through stored() and
 * test its JSON type before converting, so a wrong type gives the fallback instead of an
 * exception. Setters go through put(), which, like remove() and clear(), ends in persist(). The
 * protected texts take a detour through the box in getString() and setString().
 */
#include "app/service/preferences_store.h"

#include "app/service/preference_keys.h"
#include "platform/private_files.h"
#include "platform/secret_box.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <set>
#include <string>

namespace app {

namespace {

std::string keyOf(const QString& key) { return key.toStdString(); }

// Built on the first call and shared afterwards. A key added here needs no migration: its clear
// value is sealed by the next getString() that finds it non-empty.
const std::set<QString>& protectedKeys()
{
    static const std::set<QString> keys = {QLatin1String(prefs::kToken), QLatin1String(prefs::kServiceToken),
                                           QLatin1String(prefs::kCmsToken), QLatin1String(prefs::kScreenLockCode)};
    return keys;
}

// Defaults other than the type's own, as the key register gives them.
std::optional<bool> registeredBool(const QString& key)
{
    // Consulted only by the getBool() overload without a fallback. With nothing stored,
    // getBool(kSendSound) gives true, while getBool(kSendSound, false) gives false.
    static const std::set<QString> trueByDefault = {
        QLatin1String(prefs::kSendSound), QLatin1String(prefs::kFloatingSound),
        QLatin1String(prefs::kTransmitMessageShowFrom), QLatin1String(prefs::kDisclaimer),
        QLatin1String(prefs::kIsShowFps)};
    if (trueByDefault.count(key)) {
        return true;
    }
    return std::nullopt;
}

// An empty answer means the register has nothing special for the key, and getInt() then uses 0.
std::optional<qint64> registeredInt(const QString& key)
{
    if (key == QLatin1String(prefs::kQrCodeSelectedBgIndex)) {
        return 1;
    }
    return std::nullopt;
}

constexpr char kKeyFileName[] = ".preferences.key";

} // namespace

PreferencesStore& PreferencesStore::instance()
{
    static PreferencesStore store;
    return store;
}

PreferencesStore::PreferencesStore() = default;
// Defined here because the header only forward-declares SecretBox, and destroying the unique_ptr
// needs the complete type.
PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.json");
}

bool PreferencesStore::load(const QString& filePath)
{
    m_filePath = filePath;
    // Starts from an empty object, so values of a previously loaded file cannot mix with those of
    // this one.
    m_values = nlohmann::ordered_json::object();
    const QFileInfo info(filePath);
    // Comes before the box is made, because the box's key file lies in the same folder.
    platform::makePrivateFolder(info.absolutePath());
    m_secretBox = std::make_unique<platform::SecretBox>(info.absolutePath() + QLatin1Char('/') +
                                                        QLatin1String(kKeyFileName));
    QFile file(filePath);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "preferences: cannot read" << filePath;
            // Staying unloaded makes the setters do nothing, so a file that exists but cannot be
            // opened is not replaced by an empty store.
            m_loaded = false;
            return false;
        }
        const QByteArray content = file.readAll();
        file.close();
        // The last argument turns a syntax error into a discarded value instead of an exception.
        // Valid JSON such as [1] is refused as well, since keys can be looked up only in an
        // object.
        auto parsed = nlohmann::ordered_json::parse(content.toStdString(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            // Keep the damaged file for inspection rather than overwrite it on the next write.
            const QString aside = filePath + QStringLiteral(".corrupt");
            // QFile::rename does not overwrite an existing target, so the earlier copy has to go
            // first. One damaged file is kept at most.
            QFile::remove(aside);
            QFile::rename(filePath, aside);
            qWarning().noquote() << "preferences: unreadable file moved to" << aside;
        } else {
            m_values = std::move(parsed);
        }
    }
    // Reached for a missing or damaged file too; the first write then creates a new one.
    m_loaded = true;
    return true;
}

void PreferencesStore::unload()
{
    m_loaded = false;
    m_values = nlohmann::ordered_json::object();
    m_secretBox.reset();
    m_filePath.clear();
}

bool PreferencesStore::isProtectedKey(const QString& key) { return protectedKeys().count(key) > 0; }

// The pointer leads into m_values and holds only until the next change, so callers read it at once
// and do not keep it.
const nlohmann::ordered_json* PreferencesStore::stored(const QString& key) const
{
    if (!m_loaded) {
        return nullptr;
    }
    const auto it = m_values.find(keyOf(key));
    return it == m_values.end() ? nullptr : &*it;
}

bool PreferencesStore::contains(const QString& key) const { return stored(key) != nullptr; }

QString PreferencesStore::getString(const QString& key) { return getString(key, QString()); }

// The fallback covers an absent value or one that is not text. A sealed value that does not open
// gives the empty text, not the fallback.
QString PreferencesStore::getString(const QString& key, const QString& fallback)
{
    const auto* value = stored(key);
    if (!value || !value->is_string()) {
        return fallback;
    }
    // Copied out, because setString() below replaces the stored value that the pointer refers to.
    const QString text = QString::fromStdString(value->get<std::string>());
    if (!isProtectedKey(key)) {
        return text;
    }
    if (platform::SecretBox::isProtected(text)) {
        // Altered or sealed under another key: the secret is gone, and nothing of it is shown.
        return m_secretBox->unprotect(text).value_or(QString());
    }
    // Left in clear by an older version: seal it now.
    if (!text.isEmpty()) {
        setString(key, text);
    }
    return text;
}

qint64 PreferencesStore::getInt(const QString& key) const { return getInt(key, registeredInt(key).value_or(0)); }

qint64 PreferencesStore::getInt(const QString& key, qint64 fallback) const
{
    const auto* value = stored(key);
    // A number written with a fraction, such as 3.0, or a text such as "3" is not an integer in
    // JSON terms and gives the fallback.
    if (!value || !value->is_number_integer()) {
        return fallback;
    }
    return value->get<qint64>();
}

bool PreferencesStore::getBool(const QString& key) const { return getBool(key, registeredBool(key).value_or(false)); }

bool PreferencesStore::getBool(const QString& key, bool fallback) const
{
    const auto* value = stored(key);
    if (!value || !value->is_boolean()) {
        return fallback;
    }
    return value->get<bool>();
}

QStringList PreferencesStore::getStringList(const QString& key) const
{
    QStringList list;
    const auto* value = stored(key);
    if (!value || !value->is_array()) {
        return list;
    }
    for (const auto& element : *value) {
        // Other elements are skipped one by one: ["a", 1, "b"] reads as a and b.
        if (element.is_string()) {
            list.append(QString::fromStdString(element.get<std::string>()));
        }
    }
    return list;
}

void PreferencesStore::put(const QString& key, nlohmann::ordered_json value)
{
    if (!m_loaded) {
        return;
    }
    m_values[keyOf(key)] = std::move(value);
    persist();
}

void PreferencesStore::setString(const QString& key, const QString& value)
{
    // Tested here and not left to put(), because the box used below exists only after load().
    if (!m_loaded) {
        return;
    }
    if (isProtectedKey(key) && !value.isEmpty()) {
        const QString sealed = m_secretBox->protect(value);
        if (sealed.isEmpty()) {
            // Never fall back to the clear text; the caller's value is not kept.
            qWarning().noquote() << "preferences: cannot protect the value of" << key;
            // Without this the earlier value would stay and be read back as if it were current.
            remove(key);
            return;
        }
        put(key, sealed.toStdString());
        return;
    }
    put(key, value.toStdString());
}

void PreferencesStore::setInt(const QString& key, qint64 value) { put(key, value); }

void PreferencesStore::setBool(const QString& key, bool value) { put(key, value); }

void PreferencesStore::setStringList(const QString& key, const QStringList& value)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& item : value) {
        list.push_back(item.toStdString());
    }
    put(key, std::move(list));
}

void PreferencesStore::remove(const QString& key) { remove(QStringList{key}); }

void PreferencesStore::remove(const QStringList& keys)
{
    if (!m_loaded) {
        return;
    }
    bool changed = false;
    for (const QString& key : keys) {
        // The erase stands first so that it runs for every key; with the operands swapped, the
        // first hit would short-circuit the rest.
        changed = m_values.erase(keyOf(key)) > 0 || changed;
    }
    if (changed) {
        persist();
    }
}

void PreferencesStore::clear()
{
    if (!m_loaded) {
        return;
    }
    m_values = nlohmann::ordered_json::object();
    persist();
}

void PreferencesStore::saveOrDeleteStringValue(const QString& key, const std::optional<QString>& value)
{
    // An empty text is still a value: it is stored, and contains() then answers true.
    if (value) {
        setString(key, *value);
    } else {
        remove(key);
    }
}

bool PreferencesStore::persist()
{
    // The text goes to a temporary file that takes the real name only in commit(); returning
    // earlier leaves the old file as it was.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "preferences: cannot write" << m_filePath;
        return false;
    }
    // Personal data: readable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = m_values.dump(1);
    file.write(text.data(), qint64(text.size()));
    // commit() also fails when an earlier write did, so the result of write() needs no test of its
    // own.
    if (!file.commit()) {
        qWarning().noquote() << "preferences: cannot replace" << m_filePath;
        return false;
    }
    return true;
}

} // namespace app
