// A preferences file as a user's disk may hold it (written by this version, an older one, or damaged),
// read back by the store: every key read as every type, and the file written again. Nothing the store
// read may be lost or changed by its own writing.
#include "tests/fuzz/fuzz_support.h"

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"

#include <QDir>
#include <QFile>

#include <map>

namespace {

struct Reading {
    QString text;
    qint64 integer = 0;
    bool flag = false;
    QStringList list;
    // Compares all four members, so a key counts as changed even if only its reading as another
    // type differs.
    bool operator==(const Reading&) const = default;
};

Reading readingOf(app::PreferencesStore& store, const QString& key) {
    // The key is read as every type, not just its own, so the store's answer to a mismatched type
    // is held to stay the same too.
    return {store.getString(key), store.getInt(key), store.getBool(key), store.getStringList(key)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    static const QString folder = fuzz_support::scratchFolder() + QStringLiteral("/preferences");
    static const QString path = folder + QStringLiteral("/preferences.json");
    QDir().mkpath(folder);
    {
        // The file is closed at the end of this block, which puts buffered bytes on disk before
        // the store loads the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
            fuzz_support::fail(QStringLiteral("cannot write the preferences file"));
        }
    }
    // Read even when the file lacks them, so the answers for a missing key are compared as well.
    QStringList keys{QLatin1String(app::prefs::kToken), QLatin1String(app::prefs::kScreenLockCode),
                     QLatin1String(app::prefs::kSendSound), QLatin1String(app::prefs::kQrCodeSelectedBgIndex)};
    const auto parsed = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    // A discarded parse is no object either; then only the four fixed keys are read.
    if (parsed.is_object()) {
        for (const auto& item : parsed.items()) {
            keys.append(QString::fromStdString(item.key()));
        }
    }

    std::map<QString, Reading> before;
    {
        app::PreferencesStore store;
        // A file that the store refuses leaves nothing to compare.
        if (!store.load(path)) {
            return 0;
        }
        for (const QString& key : keys) {
            before[key] = readingOf(store, key);
        }
        // Comes after the readings, which have to show the file as it was found. The change gives
        // the store something to write, and the store is gone before the path is loaded again.
        store.setString(QStringLiteral("fuzzProbe"), QStringLiteral("kept"));
    }
    app::PreferencesStore again;
    if (!again.load(path)) {
        fuzz_support::fail(QStringLiteral("the store cannot read the file it wrote"));
    }
    if (again.getString(QStringLiteral("fuzzProbe")) != QLatin1String("kept")) {
        fuzz_support::fail(QStringLiteral("a value written is not read back"));
    }
    // The input may hold "fuzzProbe" itself. That key was overwritten on purpose, so it is left
    // out of the comparison.
    for (const auto& [key, reading] : before) {
        if (key != QLatin1String("fuzzProbe") && !(readingOf(again, key) == reading)) {
            fuzz_support::fail(QStringLiteral("the value of \"%1\" changed when the file was written again").arg(key));
        }
    }
    return 0;
}
