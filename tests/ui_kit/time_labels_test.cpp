/*
 * Checks how time tokens, counts of 100 ns, become the short texts shown beside messages, and pins
 * a few shared sizes, colours and asset paths. Most label tests build tokens from local calendar
 * fields, pass them through the formatters and compare the text. The test for "today" also needs a
 * current time, so it installs a hand-set clock that the formatters read.
 */
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_timers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace app;

namespace {

// The fields are read in the machine's local time zone and the labels are local text too, so the
// expected strings do not depend on where the tests run.
TimeToken tokenAt(int year, int month, int day, int hour, int minute)
{
    return localToTimeToken(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

TEST(TimeLabels, HoursAndMinutes)
{
    struct Case {
        TimeToken token;
        const char* text;
    };
    const std::vector<Case> cases = {
        {tokenAt(2024, 7, 3, 9, 5), "9:05"},
        {tokenAt(2024, 7, 3, 0, 0), "0:00"},
        {tokenAt(2024, 7, 3, 14, 30), "14:30"},
        {tokenAt(2024, 7, 3, 23, 59), "23:59"},
        // 400 ns before 9:05 rounds to the whole microsecond, which is 9:05.
        {tokenAt(2024, 7, 3, 9, 5) - 4, "9:05"},
        // 600 ns before rounds to the microsecond before, still in 9:04.
        {tokenAt(2024, 7, 3, 9, 5) - 6, "9:04"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getMessageTimeHM(c.token), QLatin1String(c.text)) << c.text;
    }
}

TEST(TimeLabels, DaysWithoutLeadingZeros)
{
    struct Case {
        TimeToken token;
        const char* text;
    };
    const std::vector<Case> cases = {
        {tokenAt(2025, 1, 1, 12, 0), "1/1/2025"},
        {tokenAt(2024, 7, 3, 0, 0), "3/7/2024"},
        {tokenAt(2024, 12, 31, 23, 59), "31/12/2024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getMessageTimeDay(c.token), QLatin1String(c.text));
        EXPECT_EQ(getMessageTimeCheckDay(c.token), QLatin1String(c.text));
    }
    // With no token the text is empty; comparing with QString() does not tell a null string from
    // an empty one.
    EXPECT_EQ(getMessageTimeCheckDay(), QString());
}

TEST(TimeLabels, TokensAboveTwoToTheFiftyThirdStayExact)
{
    // A real token (17 digits) is above 2^53; a trip through a double would move it.
    const TimeToken token = 17'200'000'001'234'567LL;
    // One millisecond is 10,000 units: 17,200,000,001,234,567 / 10,000 = 1,720,000,000,123.4567,
    // and the part below a millisecond drops out.
    EXPECT_EQ(timeTokenToLocal(token).toMSecsSinceEpoch(), 1'720'000'000'123LL);
}

TEST(TimeLabels, TodayAgainstTheUiClock)
{
    const QDateTime noon(QDate(2024, 7, 3), QTime(12, 0));
    ManualUiTimers timers(noon.toMSecsSinceEpoch());
    // Declared after timers, so it is destroyed first and the previous clock is back before the
    // manual one goes away.
    ScopedUiTimers scope(&timers);
    EXPECT_EQ(getMessageTimeViewDay(), QStringLiteral("today"));
    EXPECT_EQ(getMessageTimeViewDay(tokenAt(2024, 7, 3, 0, 1)), QStringLiteral("today"));
    EXPECT_EQ(getMessageTimeViewDay(tokenAt(2024, 7, 2, 23, 59)), QStringLiteral("2/7/2024"));
    EXPECT_EQ(getMessageTimeStamp(tokenAt(2024, 7, 3, 8, 7)), QStringLiteral("08:07"));
    // Same day and month but another year: the year counts, so the stamp shows the date instead of
    // the time.
    EXPECT_EQ(getMessageTimeStamp(tokenAt(2023, 7, 3, 8, 7)), QStringLiteral("3/7/2023"));
    EXPECT_EQ(getMessageTimeHM(), QStringLiteral("12:00"));
}

TEST(SizeScale, DesignSizesBecomeDesktopSizes)
{
    // Design sizes are divided by 1.4975, so 100 becomes 66.778.
    EXPECT_DOUBLE_EQ(SizeFit::px(1.4975), 1.0);
    EXPECT_NEAR(SizeFit::px(100), 66.78, 0.005);
    EXPECT_DOUBLE_EQ(adaptWidth(45, 390), 45.0);
    // The size grows with the width relative to 390: 45 * 780 / 390 = 90.
    EXPECT_DOUBLE_EQ(adaptWidth(45, 780), 90.0);
}

TEST(SmallConstants, ValuesPeersAndAssetsRelyOn)
{
    EXPECT_EQ(getPlatFormMessage(), 3);
    EXPECT_EQ(SoundsUtil::sendMessage, QStringLiteral("sounds/send_message.mp3"));
    EXPECT_EQ(SoundsUtil::receiveMessage, QStringLiteral("sounds/receive_message.mp3"));
    EXPECT_EQ(MTextStyle::primaryTitleStyle().pixelSize(), 12);
    // rgb() reports an opaque colour whatever the alpha is, so the alpha needs its own check
    // below.
    EXPECT_EQ(ColorUtils::secondTextColor().rgb(), QColor(0x35, 0x35, 0x35).rgb());
    EXPECT_NEAR(ColorUtils::secondTextColor().alphaF(), 0.7, 0.005);
}

} // namespace
