#include "app/core/console_log.h"
#include "app/core/emoji_text.h"
#include "app/core/lifecycle_timer.h"
#include "app/core/text_utils.h"
#include "tests/fakes/manual_scheduler.h"

#include <gtest/gtest.h>

#include <memory>

using app::LifecycleTimer;
using namespace std::chrono_literals;

TEST(LifecycleTimerTest, OneShotFiresOnceAndADisposedOneNever)
{
    fakes::ManualScheduler clock;
    int fired = 0;
    LifecycleTimer once(1s, [&](LifecycleTimer&) { ++fired; }, false, &clock);
    LifecycleTimer cancelled(1s, [&](LifecycleTimer&) { fired += 100; }, false, &clock);
    EXPECT_TRUE(once.isActive());
    cancelled.dispose();
    cancelled.dispose(); // harmless
    EXPECT_FALSE(cancelled.isActive());
    clock.advance(999ms);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(once.isActive());
    clock.advance(5s);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(once.isActive());
}

TEST(LifecycleTimerTest, RepeatingTicksEachPeriodUntilItsCallbackDisposesIt)
{
    fakes::ManualScheduler clock;
    int ticks = 0;
    auto timer = LifecycleTimer::periodic(20s, [&](LifecycleTimer& self) {
        if (++ticks == 3) {
            self.dispose();
        }
    }, &clock);
    clock.advance(19s);
    EXPECT_EQ(ticks, 0);
    clock.advance(1s);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(timer->isActive());
    clock.advance(100s);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer->isActive());
}

TEST(LifecycleTimerTest, CallbackMayDeleteItsOwnTimer)
{
    fakes::ManualScheduler clock;
    int ticks = 0;
    std::unique_ptr<LifecycleTimer> timer;
    timer = LifecycleTimer::periodic(1s, [&](LifecycleTimer&) {
        ++ticks;
        timer.reset();
    }, &clock);
    clock.advance(5s);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer, nullptr);
}

namespace {
struct CapturedConsole {
    CapturedConsole()
    {
        app::ConsoleLog::setSink([this](const QString& line, bool) { lines.append(line); });
    }
    ~CapturedConsole()
    {
        app::ConsoleLog::setSink({});
        app::ConsoleLog::setDevelopmentBuild(false);
    }
    QStringList lines;
};
} // namespace

TEST(ConsoleLogTest, LongErrorTextsArePrintedInFramedPieces)
{
    CapturedConsole console;
    app::IMLogUtil::e(QString(300, u'x'));
    ASSERT_EQ(console.lines.size(), 5);
    const QString prefix = QStringLiteral("MurvelIM e ");
    EXPECT_TRUE(console.lines[0].startsWith(prefix + QStringLiteral(" — ")));
    EXPECT_TRUE(console.lines[0].contains(QLatin1String(" st ")));
    EXPECT_EQ(console.lines[1], prefix + QStringLiteral("| ") + QString(128, u'x'));
    EXPECT_EQ(console.lines[2], prefix + QStringLiteral("| ") + QString(128, u'x'));
    EXPECT_EQ(console.lines[3], prefix + QStringLiteral("| ") + QString(44, u'x'));
    EXPECT_TRUE(console.lines[4].contains(QLatin1String(" ed ")));

    console.lines.clear();
    app::IMLogUtil::e(QString(128, u'y'));
    EXPECT_EQ(console.lines, QStringList{prefix + QStringLiteral(" ") + QString(128, u'y')});

    console.lines.clear();
    app::localLogWriter(QStringLiteral("route"), false);
    app::localLogWriter(QStringLiteral("bad"), true);
    EXPECT_EQ(console.lines, (QStringList{QStringLiteral("MurvelIM d | main log print：route"),
                                         prefix + QStringLiteral(" main log print：true bad")}));
}

TEST(ConsoleLogTest, DevelopmentLoggerIsSilentInProductionAndNeverPrintsSecrets)
{
    CapturedConsole console;
    app::ConsoleLog::setDevelopmentBuild(false);
    app::LogUtil::d(QStringLiteral("quiet"));
    app::LogUtil::e(QStringLiteral("quiet"));
    EXPECT_TRUE(console.lines.isEmpty());

    app::ConsoleLog::setDevelopmentBuild(true);
    app::LogUtil::d(QStringLiteral("token=abc123 page=2"));
    // A secret that would straddle two 128-character pieces.
    app::IMLogUtil::e(QString(120, u'a') + QStringLiteral(" password=hunter2hunter2"));
    for (const QString& line : console.lines) {
        EXPECT_FALSE(line.contains(QLatin1String("abc123"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("hunter2"))) << line.toStdString();
    }
    EXPECT_TRUE(console.lines.first().contains(QLatin1String("page=2")));
}

// The emoji size is for emoji alone: an emoji among words or a typographic mark keeps the text size.
TEST(TextUtilsTest, OnlyEmojiTextsDrawAtTheEmojiSize)
{
    const std::pair<QString, bool> cases[] = {
        {QString::fromUcs4(U"\U0001F600\U0001F389"), true},
        {QString::fromUcs4(U" \U0001F44D\U0001F3FD "), true},
        {QString::fromUcs4(U"\U0001F469\u200D\U0001F4BB"), true},
        {QString::fromUcs4(U"\u2764\uFE0F"), true},
        {QStringLiteral("★"), true},
        {QString::fromUcs4(U"\U0001F600 ok"), false},
        {QStringLiteral("Sending now…"), false},
        {QStringLiteral("I’m here"), false},
        {QStringLiteral("…"), false},
        {QStringLiteral("© 2024"), false},
        {QStringLiteral("   "), false},
        {QString(), false},
    };
    for (const auto& [text, emojiOnly] : cases) {
        EXPECT_EQ(app::isEmojiOnly(text), emojiOnly) << text.toStdString();
    }
}

TEST(TextUtilsTest, EmojiAndUrlTests)
{
    struct Case {
        QString text;
        bool emoji;
        bool url;
        bool simpleUrl;
    };
    const Case cases[] = {
        {QStringLiteral("plain latin text"), false, false, false},
        {QStringLiteral("smile ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" here"), true, false, false},
        {QStringLiteral("star ★"), true, false, false},
        {QStringLiteral("© 2024"), true, false, false},
        {QStringLiteral("see https://example.com/a?b=1 now"), false, true, true},
        {QStringLiteral("ftp://files.example.org"), false, true, true},
        {QStringLiteral("example.com/path"), false, false, true},
        {QStringLiteral("http://localhost"), false, false, false},
        {QStringLiteral("中文"), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::isEmojis(c.text), c.emoji) << c.text.toStdString();
        EXPECT_EQ(app::isUrl(c.text), c.url) << c.text.toStdString();
        EXPECT_EQ(app::isSimpleUrl(c.text), c.simpleUrl) << c.text.toStdString();
    }
}

TEST(TextUtilsTest, GetDoubleReadsNumbersAndTexts)
{
    const QVariantMap map{{QStringLiteral("text"), QStringLiteral("1.5")},
                          {QStringLiteral("int"), 2},
                          {QStringLiteral("real"), 2.25},
                          {QStringLiteral("bad"), QStringLiteral("abc")},
                          {QStringLiteral("list"), QVariantList{}}};
    EXPECT_EQ(app::getDouble(map, QStringLiteral("text")), 1.5);
    EXPECT_EQ(app::getDouble(map, QStringLiteral("int")), 2.0);
    EXPECT_EQ(app::getDouble(map, QStringLiteral("real")), 2.25);
    EXPECT_EQ(app::getDouble(map, QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(app::getDouble(map, QStringLiteral("list")), std::nullopt);
    EXPECT_THROW((void)app::getDouble(map, QStringLiteral("bad")), app::FormatException);

    const auto json = nlohmann::ordered_json::parse(R"({"x": "1.5", "y": 2, "z": "abc", "n": null})");
    EXPECT_EQ(app::getDouble(json, "x"), 1.5);
    EXPECT_EQ(app::getDouble(json, "y"), 2.0);
    EXPECT_EQ(app::getDouble(json, "n"), std::nullopt);
    EXPECT_EQ(app::getDouble(nlohmann::ordered_json::object(), "x"), std::nullopt);
    EXPECT_THROW((void)app::getDouble(json, "z"), app::FormatException);
}
