/*
 * Covers observable values, translated text and the reporting of failed tasks. Observables are
 * changed step by step while listeners count or record what they are told. The translation tests
 * share a singleton, which their fixture fills with three tables and empties again, and each
 * lookup goes through the locale set last. The task test needs the event loop, because its failure
 * comes only after a timer fires.
 */
#include "framework/rx.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "tests/support/test_support.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using framework::Translations;

namespace {

// Assigning 1 again tells nobody, assigning 2 does, and a refresh repeats the unchanged 2. After
// closing, 3 is stored without notice, which leaves 2, 2 as the record.
TEST(Rx, NotifiesOnlyOnChangeUntilClosed)
{
    framework::Rx<int> value(1);
    QObject owner;
    QList<int> seen;
    value.listen(&owner, [&](const int& v) { seen.append(v); });
    value = 1;
    value = 2;
    value.refresh();
    value.close();
    value = 3;
    EXPECT_EQ(seen, (QList<int>{2, 2}));
    EXPECT_EQ(value.value(), 3) << "a closed observable still holds its value";
}

TEST(Rx, WatcherEndsWithItsOwner)
{
    framework::Rx<QString> text;
    int calls = 0;
    {
        // The inner scope destroys the owner, which must end the watch; the later assignment of
        // "b" then leaves the count at 1.
        QObject owner;
        framework::ever(text, &owner, [&](const QString&) { ++calls; });
        text = QStringLiteral("a");
    }
    text = QStringLiteral("b");
    EXPECT_EQ(calls, 1);
}

TEST(Rx, ListAndMapTellOncePerChange)
{
    framework::RxList<int> list;
    framework::RxMap<QString, int> map;
    QObject owner;
    int listCalls = 0;
    int mapCalls = 0;
    list.listen(&owner, [&](const QList<int>&) { ++listCalls; });
    map.listen(&owner, [&](const QMap<QString, int>&) { ++mapCalls; });
    list.append(1);
    // Replacing the whole content counts as one change, however many elements it brings. With the
    // append and the removal that makes three calls, ending in 4, 5.
    list.assign({3, 4, 5});
    list.removeAt(0);
    map.insert(QStringLiteral("k"), 1);
    map.remove(QStringLiteral("k"));
    EXPECT_EQ(list.value(), (QList<int>{4, 5}));
    EXPECT_EQ(listCalls, 3);
    EXPECT_EQ(mapCalls, 2);
}

class TranslationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& t = Translations::instance();
        t.clear();
        t.addTable(QStringLiteral("en_US"), {{"hello", "Hello"}, {"count", "%s of %s"}, {"named", "Hi @name, @name"}});
        t.addTable(QStringLiteral("zh_TW"), {{"hello", "你好"}});
        t.addTable(QStringLiteral("ru_RU"), {{"hello", "Привет"}});
    }
    void TearDown() override { Translations::instance().clear(); }
};

TEST_F(TranslationsTest, LookupByLocaleThenLanguagePrefixElseTheKey)
{
    struct Case {
        const char* language;
        const char* country;
        const char* key;
        // Kept as a QString because some texts lie outside Latin-1, unlike the other fields, which
        // are converted from it.
        QString expected;
    };
    const Case cases[] = {
        {"en", "US", "hello", QStringLiteral("Hello")},
        {"zh", "CN", "hello", QStringLiteral("你好")},    // no zh_CN table: the zh_ table serves
        {"ru", "US", "hello", QStringLiteral("Привет")}, // a stored language without its country
        {"de", "DE", "hello", QStringLiteral("hello")},  // no table for the language at all
        {"en", "US", "missing", QStringLiteral("missing")},
        {"", "", "hello", QStringLiteral("hello")},
    };
    for (const Case& c : cases) {
        Translations::instance().setLocale(QString::fromLatin1(c.language), QString::fromLatin1(c.country));
        EXPECT_EQ(framework::translate(QString::fromLatin1(c.key)), c.expected) << c.language << "_" << c.country;
    }
}

TEST_F(TranslationsTest, TableAddedLastWinsThePrefixAndReplacesItsNamesake)
{
    auto& t = Translations::instance();
    t.setLocale(QStringLiteral("en"), QStringLiteral("GB"));
    EXPECT_EQ(framework::translate("hello"), QStringLiteral("Hello"));
    // The locale stays at en_GB, which has no table, so a table added later must take effect
    // without setting the locale again.
    t.addTable(QStringLiteral("en_AU"), {{"hello", "G'day"}});
    EXPECT_EQ(framework::translate("hello"), QStringLiteral("G'day"));
    // Replaces the whole en_US table instead of merging into it, so "count" falls back to its key.
    t.addTable(QStringLiteral("en_US"), {{"hello", "Howdy"}});
    t.setLocale(QStringLiteral("en"), QStringLiteral("US"));
    EXPECT_EQ(framework::translate("hello"), QStringLiteral("Howdy"));
    EXPECT_EQ(framework::translate("count"), QStringLiteral("count")) << "the old en_US table is gone";
}

TEST_F(TranslationsTest, ArgumentsAndParametersAreSubstituted)
{
    Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    // Inserted text is not scanned again. Replacing the first "%s" over and over would put the 2
    // into the inserted "%s" and give "2 of %s".
    EXPECT_EQ(framework::translateArgs("count", {"%s", "2"}), QStringLiteral("%s of 2"));
    EXPECT_EQ(framework::translateParams("named", {{"name", "Ann"}}), QStringLiteral("Hi Ann, Ann"));
}

TEST(StartTask, FailureOfAnUnawaitedTaskReachesTheErrorSink)
{
    QStringList reported;
    framework::setErrorSink([&](const QString& message) { reported.append(message); });
    auto failing = []() -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        // Suspending here makes the exception arise later, from the event loop, when no caller is
        // left to catch it.
        co_await timer;
        throw std::runtime_error("boom");
    };
    framework::startTask(failing(), QStringLiteral("refresh"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !reported.isEmpty(); }));
    // Cleared before the assertion, which can leave the test early, because the sink refers to the
    // local list.
    framework::setErrorSink(nullptr);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first(), QStringLiteral("refresh: boom"));
}

} // namespace
