#include "app/core/config.h"

#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "engine/engine.h"
#include "framework/translations.h"
#include "platform/window_manager.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <stdexcept>

namespace app {

namespace {
QString g_selectedDomain;
QString g_languagePath;

Config::Services& services()
{
    static Config::Services instance;
    return instance;
}
} // namespace

const QStringList& Config::supportImagesFileExtends()
{
    static const QStringList list{"jpg", "jpeg", "gif", "bmp", "png", "heic"};
    return list;
}

const QStringList& Config::supportVideoFileExtends()
{
    static const QStringList list{"mp4", "rmvb", "avi", "mov"};
    return list;
}

const QStringList& Config::supportSendFilesExtends()
{
    static const QStringList list{"mp3", "wav", "wma", "txt", "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx"};
    return list;
}

const QStringList& Config::supportFileExtends()
{
    static const QStringList list{"jpg", "jpeg", "gif", "bmp", "png", "heic", "mp4", "mp3", "wav", "wma", "rmvb",
                                  "avi", "txt", "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "mov"};
    return list;
}

const QMap<QString, QString>& Config::fileTypeIconMap()
{
    static const QMap<QString, QString> map{
        {"jpg", "icon_file_type_jpeg"},    {"jpeg", "icon_file_type_jpeg"}, {"gif", "icon_file_type_jpeg"},
        {"heic", "icon_file_type_jpeg"},   {"png", "icon_file_type_png"},   {"mp4", "icon_file_type_mp4"},
        {"mp3", "icon_file_type_mp3"},     {"txt", "icon_file_type_txt"},   {"pdf", "icon_file_type_pdf"},
        {"doc", "icon_file_type_word"},    {"docx", "icon_file_type_word"}, {"xls", "icon_file_type_excel"},
        {"xlsx", "icon_file_type_excel"},  {"ppt", "icon_file_type_ppt"},   {"pptx", "icon_file_type_ppt"},
        {"svg", "icon_file_type_svg"},     {"fal", "icon_file_type_fal"},   {"ps", "icon_file_type_ps"},
        {"unknown", "icon_file_type_unknown"},
    };
    return map;
}

const QMap<QString, QString>& Config::currencyType()
{
    static const QMap<QString, QString> map{{"1", "USD"}, {"2", "EUR"}, {"3", "JPR"}, {"4", "GBP"}, {"5", "RUB"},
                                            {"6", "VND"}, {"7", "THB"}, {"8", "TRY"}, {"9", "KRW"}, {"10", "CNY"}};
    return map;
}

QString Config::selectedDomain() { return g_selectedDomain; }

void Config::setSelectedDomain(const QString& host) { g_selectedDomain = host; }

QString Config::apiBase() { return g_selectedDomain + QStringLiteral("/api/"); }

QString Config::defaultUrl() { return QStringLiteral("https://") + apiBase(); }

QString Config::appLanguagePath() { return g_languagePath; }

void Config::setServices(Services next) { services() = std::move(next); }

void Config::setUpMainWindow()
{
    auto* engine = engine::Engine::current();
    auto* windows = engine ? engine->findPlugin<platform::WindowManager>() : nullptr;
    if (!windows) {
        return;
    }
    windows->waitUntilReadyToShow([windows] {
        windows->setTitleBarStyle(QStringLiteral("normal"), true);
        windows->setMinimumSize(QSize(830, 556));
        windows->setSize(QSize(1066, 772));
        windows->center();
        windows->show();
        windows->setResizable(true);
        windows->setTitle(QStringLiteral("IM"));
    });
}

QCoro::Task<> Config::init()
{
    setSelectedDomain(DeploymentSettings::current().apiHost);
    setUpMainWindow();

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) {
        throw std::runtime_error("the documents folder cannot be found");
    }
    g_languagePath = QDir(documents).filePath(QStringLiteral("app/lang"));

    if (services().initApiClient) {
        services().initApiClient(defaultUrl());
    }
    if (services().startSoundService) {
        co_await services().startSoundService();
    }
    if (services().openDocumentStores) {
        services().openDocumentStores();
    }
    co_await loadLocalDownloadedLanguage();
}

QCoro::Task<> Config::loadLocalDownloadedLanguage()
{
    if (services().storeLanguageVersion) {
        for (const char* key : {"en_US", "zh_CN", "zh_TW", "ru_RU"}) {
            services().storeLanguageVersion(QString::fromLatin1(key), 101);
        }
    }
    const QDir folder(g_languagePath);
    if (g_languagePath.isEmpty() || !folder.exists()) {
        co_return;
    }
    // Name order, after the built-in tables: the outcome does not depend on which read ends first.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!co_await loadLanguageFromFile(entry.absoluteFilePath(), entry.fileName())) {
            FileUtils::writeToLogFile(QStringLiteral("language file skipped: ") + entry.fileName());
        }
    }
}

QCoro::Task<bool> Config::loadLanguageFromFile(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        co_return false;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        co_return false;
    }
    const auto json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        co_return false;
    }
    framework::Translations::Table table;
    for (const auto& [entryKey, value] : json.items()) {
        if (!value.is_string()) {
            co_return false;
        }
        table.insert(QString::fromStdString(entryKey), QString::fromStdString(value.get<std::string>()));
    }
    framework::Translations::instance().addTable(key, std::move(table));
    co_return true;
}

void AppConfig::setConfig(const nlohmann::json& record)
{
    struct Limit {
        const char* key;
        int fallback;
        int* kept;
    };
    const Limit limits[] = {
        {"polling_time", 20, nullptr},      {"request_time", 15, nullptr},
        {"reconnect_count", 5, nullptr},    {"msg_polling_time", 5, &s_msgPollingTime},
        {"msg_open_on", 1, &s_msgOpenOn},   {"msg_request_time", 10, nullptr},
        {"max_friends", 5000, &s_maxFriends}, {"max_groups", 10000, nullptr},
        {"max_group_members", 500, &s_maxGroupMembers}, {"max_input_lines", 20, nullptr},
    };
    // Check every value before storing any, so a bad record leaves all limits as they were.
    int values[std::size(limits)];
    for (size_t i = 0; i < std::size(limits); ++i) {
        const auto it = record.is_object() ? record.find(limits[i].key) : record.end();
        if (it == record.end() || it->is_null()) {
            values[i] = limits[i].fallback;
        } else if (it->is_number_integer()) {
            values[i] = it->get<int>();
        } else {
            throw std::invalid_argument(std::string("client limit \"") + limits[i].key + "\" is not an integer");
        }
    }
    for (size_t i = 0; i < std::size(limits); ++i) {
        if (limits[i].kept) {
            *limits[i].kept = values[i];
        }
    }
}

} // namespace app
