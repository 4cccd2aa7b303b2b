// Runs under the fixed time zone Asia/Shanghai (UTC+8 all year), set for this binary by its CMakeLists.
#include "app/core/date_pattern.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/translations.h"
#include "tests/support/test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace app;

namespace {

QDateTime at(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

TEST(FormatHelpers, RunUnderTheFixedZone)
{
    EXPECT_EQ(at(2025, 3, 3, 8, 0).offsetFromUtc(), 8 * 3600);
}

TEST(FormatHelpers, OwnPatternsWriteTwelveAndTwentyFourHourClocks)
{
    struct Case {
        QDateTime time;
        const char16_t* pattern;
        const char* text;
    };
    const std::vector<Case> cases = {
        {at(2025, 3, 3, 15, 4, 5), u"yyyy-MM-dd-hh-mm-ss", "2025-03-03-03-04-05"},
        {at(2025, 3, 3, 0, 30, 0), u"yyyy-MM-dd-hh-mm-ss", "2025-03-03-12-30-00"},
        {at(2025, 3, 3, 12, 0, 9), u"hh:mm:ss", "12:00:09"},
        {at(2025, 3, 3, 15, 4, 5), u"yyyy/MM/dd/HH:mm", "2025/03/03/15:04"},
        {at(999, 1, 2, 0, 0, 0), u"yyyy HH", "0999 00"},
        // The hour 1 to 24 of the wallet notices: midnight is 24, noon 12.
        {at(2025, 3, 3, 0, 5, 0), u"yyyy-MM-dd – kk:mm", "2025-03-03 – 24:05"},
        {at(2025, 3, 3, 12, 0, 0), u"kk:mm", "12:00"},
        {at(2025, 3, 3, 23, 59, 0), u"kk:mm", "23:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDatePattern(c.time, QStringView(c.pattern)), QString::fromUtf8(c.text)) << c.text;
    }
    EXPECT_EQ(IMDateUtil::formatDate(at(2025, 3, 3, 15, 4, 5)), QStringLiteral("2025-03-03-03-04-05"));
}

TEST(FormatHelpers, MaintenanceTimesKeepTheAfternoon)
{
    // 1 700 000 000 s is 2023-11-15 06:13:20 in Shanghai; 15:00 must not read 03:00.
    EXPECT_EQ(convertTimestampToDate(1'700'000'000), QStringLiteral("2023/11/15/06:13"));
    EXPECT_EQ(convertTimestampToDate(at(2025, 3, 3, 15, 0).toSecsSinceEpoch()),
              QStringLiteral("2025/03/03/15:00"));
    EXPECT_EQ(convertTimestampToDate(at(2025, 3, 3, 0, 5).toSecsSinceEpoch()),
              QStringLiteral("2025/03/03/00:05"));
}

TEST(FormatHelpers, AmountsGroupThousandsAndShowFractionsOnlyWhenThere)
{
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0"},
        {5, "0.05"},
        {100, "1"},
        {1205, "12.05"},
        {99999, "999.99"},
        {100000, "1,000"},
        {120000, "1,200"},
        {123456, "1,234.56"},
        {123456700, "1,234,567"},
        {100000000000, "1,000,000,000"},
        {-5, "-0.05"},
        {-123456, "-1,234.56"},
    };
    for (const auto& [hundredths, text] : cases) {
        EXPECT_EQ(AmountUtils::getFormatStepCount(hundredths), QLatin1String(text)) << hundredths;
    }
}

TEST(FormatHelpers, NumbersRoundOnTheExactBinaryValue)
{
    struct Case {
        double value;
        int fixed;
        const char* text;
    };
    const std::vector<Case> cases = {
        {3.14159, 2, "3.14"},
        {3.10, 2, "3.1"},
        {5, 1, "5"},
        {1.50, 2, "1.5"},
        {2.00, 2, "2"},
        {100, 0, "100"},
        // An exact binary tie takes the larger candidate (ties-to-even would give 0.12).
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        // 1.005 is stored just below the half: it rounds down.
        {1.005, 2, "1"},
        {9.995, 2, "9.99"},
        {9.999, 2, "10"},
        {0.0001, 2, "0"},
        {-0.125, 2, "-0.13"},
        {-0.001, 2, "0"},
        {123456789.5, 0, "123456790"},
        {1234.5, 1, "1234.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.value, c.fixed), QLatin1String(c.text)) << c.value << " fixed " << c.fixed;
    }
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
    EXPECT_EQ(formatNumber(-std::numeric_limits<double>::infinity()), QStringLiteral("-Infinity"));
}

TEST(FormatHelpers, VideoTimesDropWholeHours)
{
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0:00"},    {5, "0:05"},     {59, "0:59"},   {60, "01:00"},  {65, "01:05"},
        {600, "10:00"}, {3599, "59:59"}, {3600, "0:00"}, {3605, "0:05"}, {7265, "01:05"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(VideoUtil::videoTime(seconds), QLatin1String(text)) << seconds;
    }
}

TEST(FormatHelpers, GroupNamesStopBeforeFortyCharacters)
{
    const QString a(15, QLatin1Char('a'));
    const QString b(15, QLatin1Char('b'));
    const QString c(15, QLatin1Char('c'));
    const QString long45(45, QLatin1Char('L'));
    struct Case {
        const char* name;
        QList<std::optional<QString>> names;
        QString text;
    };
    const std::vector<Case> cases = {
        {"empty", {}, QString()},
        {"one", {QStringLiteral("Ann")}, QStringLiteral("Ann")},
        {"three of 15: the third would pass 40", {a, b, c}, a + "," + b + ",..."},
        {"two of 15 fit", {a, b}, a + "," + b},
        {"absent names count as empty", {std::nullopt, QStringLiteral("Bo")}, QStringLiteral("Bo")},
        {"an empty name after a name", {QStringLiteral("Al"), std::nullopt}, QStringLiteral("Al,")},
        {"a single long name keeps itself", {long45}, long45 + ",..."},
        {"a long first name of several", {long45, a}, long45 + ",..."},
        // 36 + ",..." is 40: still allowed; the next candidate with ",..." would be 44.
        {"exactly forty with the mark",
         {QString(36, QLatin1Char('x')), QStringLiteral("y")},
         QString(36, QLatin1Char('x')) + ",y"},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(buildgroupNameParams(t.names), t.text) << t.name;
    }
}

// The message time labels at the day boundary, on hand-driven "now".
TEST(FormatHelpers, MessageStampTurnsToTheDateAtMidnight)
{
    const QDateTime now = at(2025, 3, 3, 10, 0);
    ManualUiTimers timers(now.toMSecsSinceEpoch());
    ScopedUiTimers use(&timers);
    EXPECT_EQ(getMessageTimeStamp(localToTimeToken(at(2025, 3, 3, 0, 0))), QStringLiteral("00:00"));
    EXPECT_EQ(getMessageTimeStamp(localToTimeToken(at(2025, 3, 2, 23, 59))), QStringLiteral("2/3/2025"));
    EXPECT_EQ(getMessageTimeStamp(localToTimeToken(at(2025, 3, 3, 8, 7))), QStringLiteral("08:07"));
    EXPECT_EQ(getMessageTimeStamp(localToTimeToken(at(2025, 3, 3, 23, 59))), QStringLiteral("23:59"));
}

TEST(FormatHelpers, RangeCheckIncludesBothBoundsAndToastsOutside)
{
    TranslationService::installBuiltInTables();
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    QWidget window;
    window.resize(800, 600);
    window.show();
    OverlayHost* host = OverlayHost::install(&window);
    EXPECT_TRUE(checkRange(10, 100, 100));
    EXPECT_TRUE(checkRange(10, 100, 10));
    EXPECT_EQ(host->visibleToast(), nullptr);
    EXPECT_FALSE(checkRange(10, 100, 9.99));
    ASSERT_TRUE(testing_support::waitUntil([&] { return host->visibleToast() != nullptr; }));
    auto* toast = qobject_cast<TextToastView*>(host->visibleToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("Amount out of range, please re-enter."));
    host->clearToasts();

    // Wallet amounts compare exactly on their hundredths, both ends included, with the same toast outside.
    struct Case {
        qint64 minimum;
        qint64 maximum;
        qint64 amount;
        bool inside;
    };
    const Case cases[] = {
        {15000, 5000000, 15000, true}, {15000, 5000000, 5000000, true}, {15000, 5000000, 14999, false},
        {15000, 5000000, 5000001, false}, {29, 29, 29, true}, // 0.29 is no exact double
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkRange(Money::fromHundredths(c.minimum), Money::fromHundredths(c.maximum),
                             Money::fromHundredths(c.amount)),
                  c.inside)
            << c.amount;
        if (!c.inside) {
            ASSERT_TRUE(testing_support::waitUntil([&] { return host->visibleToast() != nullptr; })) << c.amount;
            EXPECT_EQ(qobject_cast<TextToastView*>(host->visibleToast())->text(),
                      QStringLiteral("Amount out of range, please re-enter."));
            host->clearToasts();
        }
    }
    EXPECT_EQ(host->visibleToast(), nullptr);
}

} // namespace
