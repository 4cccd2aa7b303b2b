#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>

namespace app {

// The app's static configuration and the configuration step of the start-up.
class Config {
public:
    static const QStringList& supportImagesFileExtends();
    static const QStringList& supportVideoFileExtends();
    static const QStringList& supportSendFilesExtends();
    static const QStringList& supportFileExtends();
    static const QMap<QString, QString>& fileTypeIconMap();
    static const QMap<QString, QString>& currencyType();

    static constexpr qint64 maxSendFileSize = 314572800;      // 300 MiB
    static constexpr qint64 maxSendVideoFileSize = 314572800; // 300 MiB
    static constexpr qint64 maxSendImageFileSize = 10485760;  // 10 MiB
    static constexpr qint64 largeFileSize = 31457280;         // 30 MiB
    static constexpr double scale = 599.0 / 386.0;
    static constexpr bool inProduction = true;

    // The API host the client talks to, and the base of every operation's address.
    static QString selectedDomain();
    static void setSelectedDomain(const QString& host);
    static QString apiBase();    // host + "/api/"
    static QString defaultUrl(); // "https://" + host + "/api/"

    // The folder of downloaded translation files; set by init.
    static QString appLanguagePath();

    // What the configuration step starts; the parts that are not part of the shell are handed in, so a
    // missing one is simply skipped.
    struct Services {
        std::function<void(const QString& baseUrl)> initApiClient;
        std::function<QCoro::Task<>()> startSoundService;
        std::function<void()> openDocumentStores;
        std::function<void(const QString& key, int version)> storeLanguageVersion;
    };
    static void setServices(Services services);

    // Host, main window, language folder, HTTP client, sound, document stores, translation files.
    // Throws when the documents folder cannot be found.
    static QCoro::Task<> init();

    // Merges every file of the language folder, in name order, over the tables installed before.
    static QCoro::Task<> loadLocalDownloadedLanguage();
    // One file into the translations under key; false (and nothing merged) for any bad file.
    static QCoro::Task<bool> loadLanguageFromFile(const QString& path, const QString& key);

    // The main window's settings once it can be shown: minimum 830x556, 1066x772, centred, title "IM".
    static void setUpMainWindow();
};

// Client limits sent by the server with the real-time monitor record.
class AppConfig {
public:
    // Takes the limits from the record, with defaults for absent keys. Every value must be an integer:
    // otherwise the call throws and no value changes.
    static void setConfig(const nlohmann::json& record);

    static int msgPollingTime() { return s_msgPollingTime; }
    static int msgOpenOn() { return s_msgOpenOn; }
    static int maxFriends() { return s_maxFriends; }
    static int maxGroupMembers() { return s_maxGroupMembers; }

private:
    static inline int s_msgPollingTime = 5;
    static inline int s_msgOpenOn = 1;
    static inline int s_maxFriends = 5000;
    static inline int s_maxGroupMembers = 500;
};

} // namespace app
