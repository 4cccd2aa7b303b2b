/*
 * Checks how ScreenLockManager counts wrong codes, blocks entry, keeps both across a restart and
 * decides whether the app must lock after being hidden. Time comes from a manual clock; the count,
 * the end of a block and the hide instant are looked up in the preferences under keys that end in
 * the user id, such as errorCount_42. listen() gathers statuses in a list and takeStatuses()
 * settles before fetching them, because they arrive after the call that caused them.
 * resetInstance() stands for a program restart, so a manager reference taken before it must not be
 * used afterwards.
 */
#include "tests/app_lock/app_lock_fixture.h"

#include "app/core/redaction.h"

#include <QFile>

namespace app_lock_tests {
namespace {

using app::LockScreenStatus;
using app::ScreenLockManager;
using std::chrono::seconds;

class LockManagerTest : public AppLockFixture {
protected:
    // Statuses the manager sent since the last call.
    QList<LockScreenStatus> takeStatuses()
    {
        settle();
        QList<LockScreenStatus> taken = statuses;
        statuses.clear();
        return taken;
    }

    // Subscribes to the manager that exists now, so it has to be called again after
    // resetInstance().
    void listen()
    {
        ScreenLockManager::instance().notifications().listen(&context, [this](const LockScreenStatus& status) {
            statuses << status;
        });
    }

    // Enters 0000 with counting switched on, as the lock screen does. The tests that call this
    // store 1234 first, so the answer is found locally and the server is not asked.
    bool wrongCode()
    {
        return testing_support::await(ScreenLockManager::instance().validate(QStringLiteral("0000"), true));
    }

    QObject context;
    QList<LockScreenStatus> statuses;
};

// Goes 24 hours ahead and takes the start of that day: 15:20 on 11 March becomes 15:20 on 12 March
// and then 00:00 on 12 March. Working on dates also carries it over the end of a month.
qint64 nextLocalMidnightMs(qint64 nowMs)
{
    return QDateTime::fromMSecsSinceEpoch(nowMs + 24LL * 3600 * 1000).date().startOfDay().toMSecsSinceEpoch();
}

// Enters twelve wrong codes in a row from two starting times, letting each block run out before
// the next code.
TEST_F(LockManagerTest, WrongCodesBackOffStepByStepAndFromTheTenthUntilTheNextMidnight)
{
    struct Step {
        int count;
        std::optional<qint64> blockSeconds; // none: silent, nothing blocked
        bool untilMidnight;
    };
    // From the tenth code on, 86400 s is the length announced, while the stored end is the next
    // midnight, which may be much nearer.
    const Step steps[] = {
        {1, std::nullopt, false}, {2, std::nullopt, false}, {3, 10, false},   {4, 15, false},
        {5, 30, false},           {6, 60, false},           {7, 120, false},  {8, 300, false},
        {9, 600, false},          {10, 86400, true},        {11, 86400, true}, {12, 86400, true},
    };
    struct Start {
        const char* name;
        QDateTime at;
    };
    // The blocks of steps 3 to 9 add up to 1135 s, so the tenth code comes at 15:38:55 or at
    // 23:28:55. From the second start that block lasts only 31 min 5 s and ends on 1 February. The
    // eleventh code then falls exactly on midnight and blocks until the midnight after.
    const Start starts[] = {
        {"an ordinary afternoon", QDateTime(QDate(2026, 3, 11), QTime(15, 20))},
        {"the last day of a month, late", QDateTime(QDate(2026, 1, 31), QTime(23, 10))},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        app::ManualUiTimers local(start.at.toMSecsSinceEpoch());
        app::ScopedUiTimers localScope(&local);
        // The manager must read the same clock that fires its timers, or the stored end and the
        // timer would disagree.
        ScreenLockManager::setClock([&local] { return local.nowMs(); });
        // The count lives in the manager and under errorCount_42, so both are dropped, or the
        // second start would begin at twelve. The account and its code are set again after the
        // clear.
        ScreenLockManager::resetInstance();
        app::PreferencesStore::instance().clear();
        app::UserData::instance().setUserId(QStringLiteral("42"));
        app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
        listen();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.count);
            EXPECT_FALSE(wrongCode());
            const QList<LockScreenStatus> sent = takeStatuses();
            EXPECT_EQ(ScreenLockManager::instance().errorCount(), step.count);
            EXPECT_EQ(app::PreferencesStore::instance().getInt(QStringLiteral("errorCount_42")), step.count);
            const qint64 until = app::PreferencesStore::instance().getInt(QStringLiteral("lockUntil_42"));
            if (!step.blockSeconds) {
                EXPECT_TRUE(sent.isEmpty());
                EXPECT_EQ(until, 0);
                continue;
            }
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0], (LockScreenStatus{true, true, seconds(*step.blockSeconds)}));
            const qint64 expected = step.untilMidnight ? nextLocalMidnightMs(local.nowMs())
                                                       : local.nowMs() + *step.blockSeconds * 1000;
            EXPECT_EQ(until, expected);
            if (step.untilMidnight) {
                const QDateTime end = QDateTime::fromMSecsSinceEpoch(until);
                EXPECT_EQ(end.time(), QTime(0, 0));
                EXPECT_EQ(end.date(), QDateTime::fromMSecsSinceEpoch(local.nowMs()).date().addDays(1));
            }
            // The block ends on its own: entry opens again, the count stays.
            local.advance(static_cast<int>(until - local.nowMs()));
            // The clock now stands exactly at the stored end, so a release here shows that the
            // timer and the stored instant agree. As the count is kept, the next wrong code goes
            // one step further.
            const QList<LockScreenStatus> released = takeStatuses();
            ASSERT_EQ(released.size(), 1);
            EXPECT_EQ(released[0], (LockScreenStatus{true, false, std::nullopt}));
            EXPECT_EQ(app::PreferencesStore::instance().getInt(QStringLiteral("lockUntil_42")), 0);
            EXPECT_EQ(ScreenLockManager::instance().errorCount(), step.count);
        }
        // The clock function refers to local, which ends with this loop pass. The manager that
        // used it goes first, then the fixture's clock is put back.
        ScreenLockManager::resetInstance();
        ScreenLockManager::setClock([this] { return timers.nowMs(); });
    }
}

// validate() counts only when its second argument is true; by default it checks the code and
// leaves the count alone.
TEST_F(LockManagerTest, ARightCodeResetsTheCountAndTheVerificationPageNeverCounts)
{
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    ScreenLockManager& manager = ScreenLockManager::instance();
    EXPECT_FALSE(wrongCode());
    EXPECT_FALSE(wrongCode());
    EXPECT_EQ(manager.errorCount(), 2);
    EXPECT_FALSE(testing_support::await(manager.validate(QStringLiteral("9999"))));
    EXPECT_EQ(manager.errorCount(), 2) << "checked without counting";
    EXPECT_TRUE(testing_support::await(manager.validate(QStringLiteral("1234"), true)));
    // The count is cleared in memory and in the preferences, so a restart cannot bring the old one
    // back.
    EXPECT_EQ(manager.errorCount(), 0);
    EXPECT_EQ(app::PreferencesStore::instance().getInt(QStringLiteral("errorCount_42")), 0);
}

TEST_F(LockManagerTest, ARestartDuringABlockReArmsTheTimerAndShowsTheFullStep)
{
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    // No time passes between these calls, so the fourth falls inside the third's 10 s block.
    // validate() still counts it, and its 15 s replace the 10 s.
    for (int i = 0; i < 4; ++i) {
        wrongCode(); // the fourth blocks for 15 s
    }
    // With 6 s of the 15 gone, the new manager's timer has to run for the remaining 9 s, which it
    // can only know from the stored end. The status still names the whole step.
    timers.advance(6'000);
    ScreenLockManager::resetInstance(); // the program starts again
    ScreenLockManager& manager = ScreenLockManager::instance();
    EXPECT_TRUE(manager.lockTimerRunning());
    EXPECT_EQ(manager.getCurrentLockScreenStatus(), (LockScreenStatus{true, true, seconds(15)}));
    listen();
    // 6,000 and 8,999 ms make 14,999, one short of the block's end; the next millisecond releases
    // it.
    timers.advance(8'999);
    EXPECT_TRUE(takeStatuses().isEmpty());
    timers.advance(1);
    const QList<LockScreenStatus> released = takeStatuses();
    ASSERT_EQ(released.size(), 1);
    EXPECT_FALSE(released[0].isLockedInput);
    EXPECT_EQ(manager.getCurrentLockScreenStatus(), (LockScreenStatus{false, false, std::nullopt}));
}

// A listener that comes late gets no replay of the last status.
TEST_F(LockManagerTest, StatusesReachOnlyListenersPresentAndArriveAfterTheCall)
{
    app::UserData::instance().setScreenLockCode(QStringLiteral("1234"));
    ScreenLockManager& manager = ScreenLockManager::instance();
    wrongCode();
    wrongCode();
    wrongCode(); // blocked, nobody listens: lost
    listen();
    EXPECT_TRUE(takeStatuses().isEmpty());
    // Ends the 10 s block; its release is the first status this listener sees.
    timers.advance(10'000);
    EXPECT_EQ(takeStatuses().size(), 1);
    wrongCode();
    // Reads the list directly, because takeStatuses() would settle first and let the status in.
    EXPECT_TRUE(statuses.isEmpty()) << "delivered on a later turn, not inside validate";
    EXPECT_EQ(takeStatuses().size(), 1);
    // A disposed channel ends its listeners; the running timer stays.
    manager.dispose();
    EXPECT_TRUE(manager.lockTimerRunning());
    // The fourth code's 15 s run out here, but the release no longer reaches the ended listener.
    timers.advance(15'000);
    EXPECT_TRUE(takeStatuses().isEmpty());
}

// In the two cases with a local code the server is set to answer the opposite, so the result shows
// which side decided.
TEST_F(LockManagerTest, ValidateAsksTheServerOnlyWithoutALocalCode)
{
    struct Case {
        const char* name;
        QString localCode;
        ApiAnswer answer;
        bool right;
        int requests;
        QString storedAfter;
        bool toast;
    };
    // A code the server confirms is stored locally, while a refusal or a failure stores nothing. A
    // failed request also counts as a wrong entry, and its message appears in a toast.
    const Case cases[] = {
        {"a differing local code sends nothing", QStringLiteral("1234"), ApiAnswer::success(Json{{"sn_bool", true}}),
         false, 0, QStringLiteral("1234"), false},
        {"a matching local code sends nothing", QStringLiteral("4321"), ApiAnswer::success(Json{{"sn_bool", false}}),
         true, 0, QStringLiteral("4321"), false},
        {"no local code, the server agrees", QString(), ApiAnswer::success(Json{{"sn_bool", true}}), true, 1,
         QStringLiteral("4321"), false},
        {"no local code, the server refuses", QString(), ApiAnswer::success(Json{{"sn_bool", false}}), false, 1,
         QString(), false},
        {"no local code, the server fails", QString(), ApiAnswer::failure(10086, QStringLiteral("lock service down")),
         false, 1, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
        // Both the stored count and the manager holding it are dropped, so a case ends at 0 or 1
        // whatever came before.
        app::PreferencesStore::instance().remove(QStringLiteral("errorCount_42"));
        ScreenLockManager::resetInstance();
        app::UserData::instance().setScreenLockCode(c.localCode);
        server.on(kVerify, c.answer);
        const bool right =
            testing_support::await(ScreenLockManager::instance().validate(QStringLiteral("4321"), true));
        EXPECT_EQ(right, c.right);
        const QList<ApiRequest> sent = server.requestsTo(kVerify);
        ASSERT_EQ(sent.size(), c.requests);
        if (!sent.isEmpty()) {
            EXPECT_EQ(bodyText(sent[0], "screen_pass_word"), QStringLiteral("4321"));
        }
        EXPECT_EQ(app::UserData::instance().screenLockCode(), c.storedAfter);
        EXPECT_EQ(ScreenLockManager::instance().errorCount(), c.right ? 0 : 1) << "the lock screen counts it";
        settle();
        if (c.toast) {
            EXPECT_TRUE(visibleToast().contains(QStringLiteral("lock service down"))) << visibleToast().toStdString();
        }
    }
}

// The code enters the store through validate() once the server confirms it. The file itself is
// then read: the key's name can be found in it, the digits cannot.
TEST_F(LockManagerTest, TheStoredCodeIsSealedInThePreferencesFile)
{
    server.on(kVerify, ApiAnswer::success(Json{{"sn_bool", true}}));
    EXPECT_TRUE(testing_support::await(ScreenLockManager::instance().validate(QStringLiteral("8642"))));
    EXPECT_EQ(app::UserData::instance().screenLockCode(), QStringLiteral("8642"));
    QFile file(folder.filePath(QStringLiteral("prefs.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("screen_lock_code"));
    EXPECT_FALSE(content.contains("8642"));
}

// The time away is cut to whole seconds and must exceed the delay: 60,900 ms count as 60, which is
// not more than 60, while 61,000 ms count as 61. Delays of -1 and 0 are not due even after 600 s.
TEST_F(LockManagerTest, TheAutoLockIsDueOnlyAfterMoreWholeSecondsThanTheDelay)
{
    struct Case {
        const char* name;
        qint64 delay;
        int awayMs;
        bool due;
    };
    const Case cases[] = {
        {"61 s against 60", 60, 61'000, true},
        {"60.9 s against 60", 60, 60'900, false},
        {"60 s against 60", 60, 60'000, false},
        {"never locks", -1, 600'000, false},
        {"no lock code", 0, 600'000, false},
        {"five minutes", 300, 301'000, true},
    };
    ScreenLockManager& manager = ScreenLockManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::UserData::instance().setScreenLockTime(c.delay);
        // Stores the hide instant under autoLock_42. The check reads and removes it, so a second
        // check has nothing to measure from and answers false.
        manager.startAutoLockScreenTimeKeeping();
        EXPECT_TRUE(app::PreferencesStore::instance().contains(QStringLiteral("autoLock_42")));
        timers.advance(c.awayMs);
        EXPECT_EQ(manager.endTimeKeepingAndCheckAutoLock(), c.due);
        EXPECT_FALSE(app::PreferencesStore::instance().contains(QStringLiteral("autoLock_42")))
            << "the hide instant is gone in every branch";
        EXPECT_FALSE(manager.endTimeKeepingAndCheckAutoLock()) << "read once";
    }
    // Six hides in a row still list the account once.
    EXPECT_EQ(app::UserData::instance().screenLockSaveUserIds(), QStringList{QStringLiteral("42")});
}

TEST_F(LockManagerTest, ASecondHideKeepsTheFirstInstant)
{
    ScreenLockManager& manager = ScreenLockManager::instance();
    app::UserData::instance().setScreenLockTime(60);
    manager.startAutoLockScreenTimeKeeping();
    timers.advance(40'000);
    // If this call restarted the measurement, only 21 s would have passed at the check and the
    // lock would not be due.
    manager.startAutoLockScreenTimeKeeping();
    timers.advance(21'000);
    EXPECT_TRUE(manager.endTimeKeepingAndCheckAutoLock()) << "61 s since the first hide";
    EXPECT_EQ(app::UserData::instance().screenLockSaveUserIds(), QStringList{QStringLiteral("42")});
}

// A code that is just the beginning of the other, as 000 is of 0000, does not match, and a
// difference in the first digit counts like one in the last.
TEST(LockCodes, SameCodeComparesWholeCodes)
{
    struct Case {
        const char* left;
        const char* right;
        bool same;
    };
    const Case cases[] = {{"1234", "1234", true}, {"1234", "1235", false}, {"1234", "123", false},
                          {"", "", true},         {"0000", "000", false},  {"9876", "1876", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenLockManager::sameCode(QString::fromLatin1(c.left), QString::fromLatin1(c.right)), c.same)
            << c.left << " / " << c.right;
    }
}

} // namespace
} // namespace app_lock_tests


namespace app_lock_tests {
namespace {

// A new request field or stored key that carries a lock code or the login password belongs in this
// list. The delay and the yes-or-no answer are not masked and stay readable in logs.
TEST(LockSecrets, EveryKeyThatCarriesALockCodeOrTheLoginPasswordIsMaskedInLogs)
{
    for (const char* key : {"screen_pass_word", "new_screen_pass_word", "login_pass_word", "login_password",
                            "firstPassword", "loginPassword", "screen_lock_code"}) {
        EXPECT_TRUE(app::isSecretKey(QString::fromLatin1(key))) << key;
    }
    EXPECT_FALSE(app::isSecretKey(QStringLiteral("screen_time")));
    EXPECT_FALSE(app::isSecretKey(QStringLiteral("sn_bool")));
}

} // namespace
} // namespace app_lock_tests
