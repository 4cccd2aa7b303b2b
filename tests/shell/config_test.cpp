#include "app/core/config.h"
#include "app/core/deployment_settings.h"
#include "engine/engine.h"
#include "framework/translations.h"
#include "platform/window_manager.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using app::AppConfig;
using app::Config;
using framework::Translations;
using testing_support::await;

namespace {

TEST(Config, TablesAndLimits)
{
    EXPECT_EQ(Config::supportFileExtends().size(), 21);
    for (const QString& ext : Config::supportImagesFileExtends() + Config::supportVideoFileExtends()) {
        if (ext != QLatin1String("bmp")) {
            EXPECT_TRUE(Config::supportFileExtends().contains(ext)) << ext.toStdString();
        }
    }
    EXPECT_EQ(Config::maxSendImageFileSize, 10 * 1024 * 1024);
    EXPECT_EQ(Config::maxSendFileSize, 300 * 1024 * 1024);
    EXPECT_EQ(Config::largeFileSize, 30 * 1024 * 1024);
    EXPECT_DOUBLE_EQ(Config::scale, 1.5518134715025906);
    EXPECT_EQ(Config::fileTypeIconMap().value("heic"), QStringLiteral("icon_file_type_jpeg"));
    EXPECT_EQ(Config::fileTypeIconMap().value("docx"), QStringLiteral("icon_file_type_word"));
    EXPECT_EQ(Config::currencyType().value("10"), QStringLiteral("CNY"));
    Config::setSelectedDomain(QStringLiteral("api.example.test"));
    EXPECT_EQ(Config::defaultUrl(), QStringLiteral("https://api.example.test/api/"));
}

TEST(AppConfig, TakesIntegersWithDefaultsAndRejectsABadRecordWhole)
{
    AppConfig::setConfig({{"max_friends", 3000}});
    EXPECT_EQ(AppConfig::maxFriends(), 3000);
    EXPECT_EQ(AppConfig::maxGroupMembers(), 500);
    EXPECT_EQ(AppConfig::msgPollingTime(), 5);

    EXPECT_THROW(AppConfig::setConfig({{"polling_time", "20"}, {"max_friends", 10}}), std::invalid_argument);
    EXPECT_EQ(AppConfig::maxFriends(), 3000) << "nothing stored from a bad record";
    EXPECT_THROW(AppConfig::setConfig({{"max_group_members", 2.5}}), std::invalid_argument);
    AppConfig::setConfig(nlohmann::json::object());
    EXPECT_EQ(AppConfig::maxFriends(), 5000);
}

class LanguageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Translations::instance().clear();
        Translations::instance().addTable(QStringLiteral("en_US"), {{"cancel", "Cancel"}, {"ok", "OK"}});
        Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    }
    void TearDown() override { Translations::instance().clear(); }

    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(LanguageFiles, BadFilesAreSkippedAndNothingOfThemIsMerged)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    for (const Case& c : {Case{"badJson", "{\"cancel\": "}, Case{"notObject", "[\"a\"]"},
                          Case{"notText", "{\"cancel\": 5}"}, Case{"badUtf8", "{\"cancel\": \"\xff\"}"}}) {
        EXPECT_FALSE(await(Config::loadLanguageFromFile(write(c.name, c.content), QStringLiteral("en_US"))))
            << c.name;
    }
    EXPECT_FALSE(await(Config::loadLanguageFromFile(dir.filePath("missing"), QStringLiteral("en_US"))));
    EXPECT_EQ(framework::translate("cancel"), QStringLiteral("Cancel"));
}

TEST_F(LanguageFiles, AFileReplacesTheTableOfItsFullName)
{
    EXPECT_TRUE(await(Config::loadLanguageFromFile(write("en_US", "{\"cancel\": \"Abort\"}"), "en_US")));
    EXPECT_EQ(framework::translate("cancel"), QStringLiteral("Abort"));
    EXPECT_EQ(framework::translate("ok"), QStringLiteral("ok")) << "the whole table is replaced";
    EXPECT_TRUE(await(Config::loadLanguageFromFile(write("vi_VN.json", "{\"ok\": \"Được\"}"), "vi_VN.json")));
    EXPECT_TRUE(Translations::instance().hasTable(QStringLiteral("vi_VN.json")));
}

TEST(ConfigInit, SetsUpTheMainWindowAndGoesOnWithoutALanguageFolder)
{
    QStandardPaths::setTestModeEnabled(true);
    app::DeploymentSettings settings = app::DeploymentSettings::builtIn();
    settings.apiHost = QStringLiteral("api.local.test");
    app::DeploymentSettings::setCurrent(settings);

    QWidget window;
    auto* content = new QLabel(QStringLiteral("app"), &window);
    engine::Engine host(engine::Project{}, nullptr);
    host.registrarForPlugin(QStringLiteral("WindowManagerPlugin"))
        .addPlugin(std::make_unique<platform::WindowManager>(content));

    QStringList versions;
    Config::setServices({nullptr, nullptr, nullptr,
                         [&](const QString& key, int version) { versions.append(key + "=" + QString::number(version)); }});
    await(Config::init());
    Config::setServices({});

    EXPECT_EQ(Config::selectedDomain(), QStringLiteral("api.local.test"));
    EXPECT_TRUE(Config::appLanguagePath().endsWith(QStringLiteral("app/lang")));
    EXPECT_EQ(versions, (QStringList{"en_US=101", "zh_CN=101", "zh_TW=101", "ru_RU=101"}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("IM"));
    EXPECT_EQ(window.size(), QSize(1066, 772));
    EXPECT_EQ(window.minimumSize(), QSize(830, 556));
}

TEST(DeploymentSettings, FileThenEnvironmentOverrideTheBuiltInValues)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("deployment.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"api_host": "api.file.test", "realtime_origin": "rt.file.test", "rtc_app_id": 7})");
    file.close();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("MURVEL_REALTIME_ORIGIN"), QStringLiteral("rt.env.test"));

    const auto settings = app::DeploymentSettings::load(file.fileName(), environment);
    EXPECT_EQ(settings.apiHost, QStringLiteral("api.file.test"));
    EXPECT_EQ(settings.realtimeOrigin, QStringLiteral("rt.env.test"));
    EXPECT_EQ(settings.rtcAppId, QString()) << "a value that is not a text is ignored";
    EXPECT_EQ(app::DeploymentSettings::load(dir.filePath("missing.json"), {}).apiHost,
              app::DeploymentSettings::builtIn().apiHost);
}

} // namespace
