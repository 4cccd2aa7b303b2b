// The database's own thread: the UI thread stays free, statements keep the order they were asked in,
// results come back to the asking thread, and sign-out waits for what is queued.
#include "database_fixture.h"

#include "app/service/http/response_cache.h"
#include "framework/task.h"

#include <sqlite3.h>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace database_test {
namespace {

using app::PageDirection;

// The sign-out test counts rows with this name written out in its SQL, so the two have to change
// together.
const QString kQueueTable = QStringLiteral("chqueue0001");

// isKeep is left out and is therefore NULL, which lets a test tell whether a read ran before or
// after modifyKeepStatue.
Row queuedMessage(int offset, const std::string& text = "queued") {
    return Row{{"timeToken", std::to_string(kBaseToken + offset)},
               {"mType", "text"},
               {"text", text},
               {"position", 0}};
}

// Holds the database thread in a job of its own until released, so that what is asked meanwhile queues up.
class Gate {
public:
    explicit Gate(DataBaseTool& db)
        : held_(db.useConnection([this](SQLite::Database&) {
            entered_ = true;
            while (!released_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })) {
        // Returns only once the job is running. Without this wait, statements asked right after
        // the constructor might find the database thread not held yet.
        EXPECT_TRUE(testing_support::waitUntil([this] { return entered_.load(); }));
    }
    // Leaving a scope early, for instance through a failed ASSERT, still lets the thread go. The
    // job uses members of this object, so it has to end before they do.
    ~Gate() { release(); }
    // May be called more than once: the first call awaits the job and empties held_, so a later
    // one, such as the destructor's, finds nothing left to await.
    void release() {
        released_ = true;
        if (held_) {
            EXPECT_TRUE(await(std::move(*held_)));
            held_.reset();
        }
    }

private:
    // Both flags must stay declared above held_. Members are initialised in this order, and the
    // job started by held_ may read and set the flags from the other thread at once.
    std::atomic<bool> entered_{false};
    std::atomic<bool> released_{false};
    std::optional<QCoro::Task<bool>> held_;
};

class QueueTest : public DatabaseFixture {
protected:
    void SetUp() override { open(); }
};

TEST_F(QueueTest, UiThreadKeepsTurningWhileALongStatementRuns) {
    QThread* const uiThread = QThread::currentThread();
    // Atomic because the UI thread's timer raises it while the SQL function reads it on the
    // database thread.
    std::atomic<int> turns{0};
    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++turns; });
    timer.start();

    // A statement that counts for as long as the UI thread has not turned its event loop 25 times; it ends
    // at a bound far beyond that if the UI thread stood still.
    constexpr int kBound = 200000000;
    std::atomic<bool> ranOnUiThread{true};
    int counted = 0;
    auto slow = db.useConnection([&](SQLite::Database& connection) {
        ranOnUiThread = QThread::currentThread() == uiThread;
        // The function is registered without SQLITE_DETERMINISTIC, so SQLite has to call it anew
        // for each row. Treated as a constant, it would keep its first value and the count would
        // run to the bound.
        sqlite3_create_function(
            connection.getHandle(), "ui_turns", 0, SQLITE_UTF8, &turns,
            [](sqlite3_context* context, int, sqlite3_value**) {
                sqlite3_result_int(context,
                                   static_cast<std::atomic<int>*>(sqlite3_user_data(context))->load());
            },
            nullptr, nullptr);
        // The recursion adds a row as long as fewer than 25 turns are seen, which at 2 ms a turn
        // takes about 50 ms. A count equal to kBound means that the turns never came.
        counted =
            connection
                .execAndGet("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                            std::to_string(kBound) + " AND ui_turns() < 25) SELECT count(*) FROM n")
                .getInt();
    });
    // An ordinary read waits behind it, and the UI thread still turns while both are pending.
    auto page = db.selectLoadMoreMessage(kQueueTable, 20, kNowToken, PageDirection::down);

    EXPECT_TRUE(await(std::move(slow)));
    EXPECT_TRUE(await(std::move(page)).empty());
    EXPECT_FALSE(ranOnUiThread.load());
    EXPECT_LT(counted, kBound) << "the statement ended only at its bound: the UI thread's timer stood still";
    EXPECT_GE(turns.load(), 25);
}

TEST_F(QueueTest, AReadAskedRightAfterAWriteSeesIt) {
    struct Case {
        const char* what;
        int pairs;
        bool queuedBehindAHeldThread;
    };
    const std::vector<Case> cases{{"one at a time", 20, false}, {"many queued at once", 400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same tokens, so the second needs an empty table for its inserts to
        // answer with an id. It has to happen before the gate closes, since awaiting it afterwards
        // would never end.
        await(db.deleteTable(kQueueTable));
        std::optional<Gate> gate;
        if (c.queuedBehindAHeldThread) {
            gate.emplace(db);
        }
        // Nothing is awaited until everything is asked: each read must still see the writes asked before it.
        std::vector<QCoro::Task<qint64>> inserts;
        std::vector<QCoro::Task<Rows>> afterInsert;
        std::vector<QCoro::Task<Rows>> afterChange;
        // Each round asks for four statements: insert, read, change, read. For i = 3 the first
        // read must give "text 3" with isKeep NULL and the second "kept 3". With 400 rounds, 1600
        // statements wait behind the gate.
        for (int i = 0; i < c.pairs; ++i) {
            inserts.push_back(
                db.insertDataToDataBase(kQueueTable, queuedMessage(i, "text " + std::to_string(i))));
            afterInsert.push_back(
                db.selectMessageWithTimeToken(kQueueTable, QString::number(kBaseToken + i)));
            (void)db.modifyKeepStatue(kQueueTable, kBaseToken + i, QStringLiteral("kept %1").arg(i));
            afterChange.push_back(
                db.selectMessageWithTimeToken(kQueueTable, QString::number(kBaseToken + i)));
        }
        if (gate) {
            // Has to come before the first await below, because nothing queued can finish while
            // the thread is held.
            gate->release();
        }
        for (int i = 0; i < c.pairs; ++i) {
            EXPECT_GT(await(std::move(inserts[i])), 0);
            const Rows inserted = await(std::move(afterInsert[i]));
            ASSERT_EQ(inserted.size(), 1u) << i;
            EXPECT_EQ(inserted[0].at("text"), "text " + std::to_string(i));
            EXPECT_TRUE(inserted[0].at("isKeep").is_null()) << "a read saw a change asked after it";
            const Rows changed = await(std::move(afterChange[i]));
            ASSERT_EQ(changed.size(), 1u) << i;
            EXPECT_EQ(changed[0].at("isKeep"), "kept " + std::to_string(i));
        }
    }
}

TEST_F(QueueTest, ResultsComeBackOnTheAskingThread) {
    ASSERT_GT(await(db.insertDataToDataBase(kQueueTable, queuedMessage(1))), 0);

    // The fields are atomic because the coroutine may write them on another thread while the test
    // polls. done is set last, so whoever sees it true also sees the other two values.
    struct Result {
        std::atomic<QThread*> resumedOn{nullptr};
        std::atomic<std::size_t> rows{0};
        std::atomic<bool> done{false};
    };
    const auto ask = [](DataBaseTool& database, Result& result) -> QCoro::Task<> {
        const Rows page =
            co_await database.selectLoadMoreMessage(kQueueTable, 20, kNowToken, PageDirection::down);
        result.rows = page.size();
        result.resumedOn = QThread::currentThread();
        result.done = true;
    };

    Result onUi;
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // db and the Result must outlive it, which the wait on done ensures.
    ask(db, onUi);
    ASSERT_TRUE(testing_support::waitUntil([&] { return onUi.done.load(); }));
    EXPECT_EQ(onUi.resumedOn.load(), QThread::currentThread());
    EXPECT_EQ(onUi.rows.load(), 1u);

    QThread worker;
    worker.start();
    // A queued call runs on the thread its receiver lives in, so this object, once moved, is what
    // makes ask run on the worker.
    QObject inWorker;
    inWorker.moveToThread(&worker);
    Result onWorker;
    QMetaObject::invokeMethod(
        &inWorker, [&] { ask(db, onWorker); }, Qt::QueuedConnection);
    ASSERT_TRUE(testing_support::waitUntil([&] { return onWorker.done.load(); }));
    EXPECT_EQ(onWorker.resumedOn.load(), &worker);
    EXPECT_EQ(onWorker.rows.load(), 1u);
    // The thread has to be stopped before the locals end, because Qt aborts the program when a
    // running QThread is destroyed.
    worker.quit();
    worker.wait();
}

TEST_F(QueueTest, SignOutClosesOnceTheQueuedStatementsHaveRun) {
    // Built in place because its atomic members mean that a Gate can be neither copied nor moved.
    std::optional<Gate> gate(std::in_place, db);
    for (int i = 0; i < 200; ++i) {
        (void)db.insertDataToDataBase(kQueueTable, queuedMessage(i));
    }
    auto closing = db.closeDataBase();
    EXPECT_TRUE(db.isDataBaseOpen()) << "the close waits its turn";
    gate.reset();
    await(std::move(closing));
    EXPECT_FALSE(db.isDataBaseOpen());

    // A separate connection counts the rows in the file itself: all 200 inserts, none of them
    // awaited, were carried out before the close.
    auto file = rawFile(filePath());
    EXPECT_EQ(file.execAndGet("SELECT count(*) FROM \"chqueue0001\"").getInt(), 200);
}

// A caller still waiting when its tool ends goes no further: what it would go on with ends with the tool.
TEST(QueueEnd, ACallerStillWaitingWhenTheToolEndsIsNotResumed) {
    QTemporaryDir dir;
    auto tool = std::make_unique<DataBaseTool>(dir.path(), [](const QString&) {});
    await(tool->openDataBase(QStringLiteral("chqueueend"), QStringLiteral("1001")));
    std::atomic<bool> released{false};
    auto held = tool->useConnection([&](SQLite::Database&) {
        while (!released) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Shared with the coroutine, so the flag stays valid however long its frame lives on.
    auto goesOn = std::make_shared<bool>(false);
    // The tool and the flag are passed as parameters, which are copied into the coroutine's frame.
    // Captures would belong to the temporary lambda, which is gone by the time the coroutine could
    // resume.
    framework::startTask([](DataBaseTool* db, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        auto page = db->selectLoadMoreMessage(kQueueTable, 20, kNowToken, PageDirection::down);
        (void)co_await page;
        *flag = true;
    }(tool.get(), goesOn));
    testing_support::spin();
    released = true;
    (void)held;
    // Follows the release with no turn of the event loop between, so a page that is ready by now
    // has had no chance to reach the waiting coroutine.
    tool.reset();
    // Gives a wrongly delivered result time to arrive; without these turns of the loop the check
    // below would pass in any case.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(*goesOn);
}

TEST_F(QueueTest, RequestCacheRunsItsStatementsThroughTheQueue) {
    app::CacheRequestDataBaseManager cache(app::CacheRequestDataBaseManager::ConnectionRunner(
                                               [this](const std::function<void(SQLite::Database&)>& work) {
                                                   return db.useConnectionAndWait(work);
                                               }),
                                           [] { return QStringLiteral("1001"); });
    cache.openReuqestCache();
    ASSERT_TRUE(cache.isOpenDataBase());

    // Queued behind a message insert that is not awaited: the cache's statements wait their turn.
    (void)db.insertDataToDataBase(kQueueTable, queuedMessage(1));
    EXPECT_GT(cache.insertRequestCache(QStringLiteral("key"), QStringLiteral("first")), 0);
    // The update answers with the number of rows it changed, here the single row of this key.
    EXPECT_EQ(cache.updateRequestCache(QStringLiteral("key"), QStringLiteral("second")), 1);
    EXPECT_EQ(cache.queryRequestCache(QStringLiteral("key")), QStringList{QStringLiteral("second")});
    EXPECT_EQ(await(db.selectMessageWithTimeToken(kQueueTable, QString::number(kBaseToken + 1))).size(), 1u);

    await(db.closeDataBase());
    EXPECT_FALSE(cache.isOpenDataBase());
    EXPECT_TRUE(cache.queryRequestCache(QStringLiteral("key")).isEmpty());
    EXPECT_EQ(cache.insertRequestCache(QStringLiteral("other"), QStringLiteral("x")), 0);

    open();
    // The cache was not opened a second time. It works again as soon as the tool has its database
    // back, and the row written before the close is still there.
    EXPECT_EQ(cache.queryRequestCache(QStringLiteral("key")), QStringList{QStringLiteral("second")});
}

} // namespace
} // namespace database_test
