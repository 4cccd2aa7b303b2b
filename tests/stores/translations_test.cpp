#include "app/core/app_theme.h"
#include "app/core/translation_service.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <gtest/gtest.h>

using app::chooseStartLocale;

TEST(TranslationsTest, StartLocaleComesFromStoredThenLastThenDeviceValues)
{
    struct Case {
        const char* name;
        const char* language;
        const char* lastLanguage;
        const char* country;
        const char* lastCountry;
        const char* deviceLanguage;
        const char* deviceCountry;
        const char* expected;
    };
    const Case cases[] = {
        {"device only", "", "", "", "", "zh", "CN", "zh_CN"},
        {"stored language, no country", "ru", "", "", "", "en", "US", "ru_US"},
        {"last values after removal", "", "vi", "", "VN", "en", "US", "vi_VN"},
        {"stored wins over last", "en", "vi", "US", "VN", "de", "DE", "en_US"},
        {"device without a country", "", "", "", "", "de", "", "de_TW"},
    };
    for (const auto& c : cases) {
        const auto locale = chooseStartLocale(QString::fromLatin1(c.language), QString::fromLatin1(c.lastLanguage),
                                              QString::fromLatin1(c.country), QString::fromLatin1(c.lastCountry),
                                              QString::fromLatin1(c.deviceLanguage),
                                              QString::fromLatin1(c.deviceCountry));
        EXPECT_EQ(locale.name(), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(TranslationsTest, LookupFollowsTheLocaleRulesAndMissingKeysShowThemselves)
{
    framework::Translations translations;
    app::TranslationService::installBuiltInTables(translations);
    struct Case {
        const char* language;
        const char* country;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "US", "safe_verity_tip", "Please enter your current account password to verify your identity"},
        {"zh", "CN", "withdraw_amount", "提取金额"}, // no zh_CN table: the zh_ prefix finds zh_TW
        {"ru", "US", "nav_setting", "Настройки"},
        {"vi", "VN", "English", "Vietnamese"},
        {"de", "DE", "nav_setting", "nav_setting"},
        {"en", "US", "no_such_key_anywhere", "no_such_key_anywhere"},
    };
    for (const auto& c : cases) {
        translations.setLocale(QString::fromLatin1(c.language), QString::fromLatin1(c.country));
        EXPECT_EQ(translations.translate(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.language << "_" << c.country << " " << c.key;
    }
    translations.setLocale(QStringLiteral("en"), QStringLiteral("US"));
    EXPECT_EQ(translations.translate(QStringLiteral(
                  "You havent added common phrases yet After setting, you can start a chat or quick reply with one click")),
              QStringLiteral("You haven't added common phrases yet. After setting,\nyou can start a chat or quick reply "
                             "with one click"));
}

TEST(TranslationsTest, EveryBuiltInTableHoldsTheSameKeys)
{
    const auto tables = app::TranslationService::keys();
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(tables[0].first, QStringLiteral("en_US"));
    EXPECT_EQ(tables[3].first, QStringLiteral("vi_VN"));
    auto sorted = [](const framework::Translations::Table& table) {
        QStringList keys = table.keys();
        keys.sort();
        return keys;
    };
    for (const auto& [name, table] : tables) {
        EXPECT_EQ(sorted(table), sorted(tables[0].second)) << name.toStdString();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            EXPECT_FALSE(it.value().isEmpty()) << name.toStdString() << " " << it.key().toStdString();
        }
    }
}

TEST(TranslationsTest, EachKeyHasOneRow)
{
    EXPECT_TRUE(app::TranslationService::repeatedKeys().isEmpty())
        << app::TranslationService::repeatedKeys().join(QStringLiteral(", ")).toStdString();
    framework::Translations translations;
    app::TranslationService::installBuiltInTables(translations);
    translations.setLocale(QStringLiteral("en"), QStringLiteral("US"));
    EXPECT_EQ(translations.translate(QStringLiteral("file_local_path")), QStringLiteral("Saved to"));
    translations.setLocale(QStringLiteral("zh"), QStringLiteral("TW"));
    EXPECT_EQ(translations.translate(QStringLiteral("file_local_path")), QStringLiteral("已保存到"));
}

TEST(ThemeTest, OnlyLightSelectsTheLightTheme)
{
    EXPECT_EQ(app::themeForPreference(QStringLiteral("light")).name, QStringLiteral("light"));
    for (const char* value : {"dark", "", "Light", "blue"}) {
        EXPECT_EQ(app::themeForPreference(QString::fromLatin1(value)).name, QStringLiteral("dark")) << value;
    }
    EXPECT_FALSE(app::lightTheme().textSelectionColor.has_value());
    EXPECT_EQ(app::darkTheme().textSelectionColor, app::darkTheme().indicatorColor);
    EXPECT_NEAR(app::darkTheme().indicatorColor.alphaF(), 0.5, 0.01);

    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    const QPalette before = application->palette();
    app::applyTheme(*application, app::darkTheme());
    EXPECT_EQ(application->palette().color(QPalette::Highlight), app::darkTheme().indicatorColor);
    EXPECT_EQ(application->font().family(), QStringLiteral("MANROPE"));
    application->setPalette(before);
}
