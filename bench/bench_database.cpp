// One conversation of a million messages: insert rate in the receive path's batches, the first page of
// the 20 newest, a page half a million rows back, and the mention search. Run by hand:
//   bench/bench_database [--benchmark_filter=...]   (MURVEL_BENCH_ROWS overrides the row count)
#include "app/service/database/database_tool.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using app::DataBaseTool;
using app::PageDirection;
using app::Row;

const QString kTable = QStringLiteral("chgpbench0001");
constexpr qint64 kBase = 17000000000000000;
constexpr qint64 kNow = 99999999999999999;
// Messages received per batch: one history page of the catch-up, each message stored on its own.
constexpr int kReceiveBatch = 100;

template <typename T> T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Every 50th message mentions two members; every 10th is someone else's reply; the rest are texts.
Row message(qint64 index) {
    Row row = {{"timeToken", std::to_string(kBase + index * 10)},
               {"channel", kTable.toStdString()},
               {"nickName", "member"},
               {"uuid", "u-" + std::to_string(index % 200)},
               {"position", index % 3 == 0 ? 1 : 0},
               {"isRead", true},
               {"isSendType", 1},
               {"messageId", 900000000000LL + index}};
    if (index % 50 == 0) {
        row["mType"] = "@";
        row["text"] = "see ~`and ~`about the plan " + std::to_string(index);
        row["userList"] = R"({"index":0,"userId":501,"name":"Ann"}~{"index":1,"userId":502,"name":"Carl"})";
    } else if (index % 10 == 0) {
        row["mType"] = "reply";
        row["replyType"] = "text";
        row["text"] = "agreed on item " + std::to_string(index);
    } else {
        row["mType"] = "text";
        row["text"] = "message number " + std::to_string(index) + " of the long conversation";
    }
    return row;
}

struct Conversation {
    QTemporaryDir dir;
    std::unique_ptr<DataBaseTool> db;
    qint64 rows = 0;
    qint64 next = 0;
};

Conversation& conversation() {
    static Conversation* filled = [] {
        auto* c = new Conversation;
        c->db = std::make_unique<DataBaseTool>(c->dir.path(), [](const QString&) {});
        run(c->db->openDataBase(QStringLiteral("chbenchuser"), QStringLiteral("1")));
        c->rows = qEnvironmentVariableIntValue("MURVEL_BENCH_ROWS");
        if (c->rows <= 0) {
            c->rows = 1000000;
        }
        const auto start = std::chrono::steady_clock::now();
        // Filled through the same insert as the receive path; one transaction only to spare a million syncs.
        SQLite::Transaction transaction(*c->db->connection());
        for (qint64 i = 0; i < c->rows; ++i) {
            run(c->db->insertDataToDataBase(kTable, message(i)));
        }
        transaction.commit();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("filled %lld messages in %.1f s (%.0f rows/s inside one transaction)\n",
                    static_cast<long long>(c->rows), seconds, static_cast<double>(c->rows) / seconds);

        SQLite::Statement plan(*c->db->connection(),
                               "EXPLAIN QUERY PLAN SELECT * FROM \"chgpbench0001\" WHERE "
                               "timeToken < ? AND (deleteStatue IS NULL OR deleteStatue NOT "
                               "IN (1, 2)) ORDER BY timeToken DESC LIMIT ?");
        while (plan.executeStep()) {
            std::printf("page query plan: %s\n", plan.getColumn(3).getString().c_str());
        }
        c->next = c->rows;
        return c;
    }();
    return *filled;
}

void insertInReceiveBatches(benchmark::State& state) {
    auto& c = conversation();
    for (auto _ : state) {
        // Each message is its own statement and commit, as when it arrives.
        for (int i = 0; i < kReceiveBatch; ++i) {
            benchmark::DoNotOptimize(run(c.db->insertDataToDataBase(kTable, message(c.next++))));
        }
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kReceiveBatch),
                                                  benchmark::Counter::kIsRate);
}

void firstPageOfTwenty(benchmark::State& state) {
    auto& c = conversation();
    for (auto _ : state) {
        auto page = run(c.db->selectLoadMoreMessage(kTable, 20, kNow, PageDirection::down, false, true));
        benchmark::DoNotOptimize(page);
        if (page.size() != 20) {
            state.SkipWithError("first page is not full");
        }
    }
}

void pageHalfAMillionBack(benchmark::State& state) {
    auto& c = conversation();
    const qint64 anchor = kBase + (c.rows / 2) * 10;
    for (auto _ : state) {
        auto page = run(c.db->selectLoadMoreMessage(kTable, 20, anchor, PageDirection::down, false, true));
        benchmark::DoNotOptimize(page);
        if (page.size() != 20) {
            state.SkipWithError("deep page is not full");
        }
    }
}

void mentionSearch(benchmark::State& state) {
    auto& c = conversation();
    const app::Rows friends{{{"userId", 501}, {"nickName", "Annie"}, {"friendRemark", "Boss"}}};
    std::size_t found = 0;
    for (auto _ : state) {
        auto rows = run(c.db->selectTextMessage(kTable, QStringLiteral("@Boss see"), friends));
        found = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(firstPageOfTwenty)->Unit(benchmark::kMicrosecond);
BENCHMARK(pageHalfAMillionBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(mentionSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(insertInReceiveBatches)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The console lines of the database would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("murvel.database.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    conversation();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
