// One conversation of a million messages. Each measured task runs twice in the same run: through
// DataBaseTool (queued to the database thread, awaited on this one) and as bare SQLite statements doing
// the same work on the same file with the same pragmas (the C interface, each statement compiled once and
// reset and rebound, every column of a page read by its index into plain values). Each pair and its
// ratio is printed. Run by hand:
//   bench/bench_database [part of a task's name]   (MURVEL_BENCH_ROWS overrides the row count)
#include "app/service/database/database_tool.h"
#include "bench/bench_messages.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using app::DataBaseTool;
using app::PageDirection;
using app::Row;
using app::Rows;
using bench_messages::kBase;
using bench_messages::message;

const QString kTable = QStringLiteral("chgpbench0001");
const std::string kTableSql = "\"chgpbench0001\"";
constexpr qint64 kNow = 99999999999999999;
constexpr int kBatch = 1000;
constexpr int kFillBatch = 10000;

// ---- The bare side: SQLite's C interface on its own connection to the same file ----

void check(sqlite3* db, int code) {
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// Opened as the tool opens its connection: one thread only, without SQLite's lock around every call.
class Bare {
public:
    explicit Bare(const std::string& path) {
        check(db_, sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
        page_ = prepare("SELECT * FROM " + kTableSql +
                        " WHERE timeToken < ? AND (deleteStatue IS NULL OR deleteStatue NOT IN (1, 2)) AND "
                        "(mType IS NULL OR mType NOT IN ('extension', 'delete', 'edit')) "
                        "ORDER BY timeToken DESC LIMIT ?");
        begin_ = prepare("BEGIN");
        commit_ = prepare("COMMIT");
    }
    ~Bare() {
        for (auto& [shape, statement] : inserts_) {
            sqlite3_finalize(statement);
        }
        sqlite3_finalize(page_);
        sqlite3_finalize(begin_);
        sqlite3_finalize(commit_);
        sqlite3_close(db_);
    }

    // The row's values bound in its own order to the statement for its columns.
    void insert(const Row& row) {
        sqlite3_stmt* statement = insertFor(row);
        int index = 1;
        for (const auto& [key, value] : row.items()) {
            if (value.is_string()) {
                const auto& text = value.get_ref<const std::string&>();
                sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            } else if (value.is_boolean()) {
                sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
            } else {
                sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
            }
            ++index;
        }
        check(db_, sqlite3_step(statement));
        sqlite3_reset(statement);
    }
    void insertBatch(const Rows& rows) {
        step(begin_);
        for (const auto& row : rows) {
            insert(row);
        }
        step(commit_);
    }

    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
    std::vector<std::vector<Value>> page(qint64 anchor, int limit) {
        const std::string token = std::to_string(anchor);
        sqlite3_bind_text(page_, 1, token.data(), static_cast<int>(token.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(page_, 2, limit);
        std::vector<std::vector<Value>> rows;
        const int count = sqlite3_column_count(page_);
        while (sqlite3_step(page_) == SQLITE_ROW) {
            std::vector<Value> row;
            row.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                switch (sqlite3_column_type(page_, i)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(page_, i)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(page_, i));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                default: {
                    const auto* text = static_cast<const char*>(sqlite3_column_blob(page_, i));
                    row.emplace_back(std::string(text ? text : "",
                                                 static_cast<std::size_t>(sqlite3_column_bytes(page_, i))));
                    break;
                }
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(page_);
        return rows;
    }

private:
    void exec(const std::string& sql) {
        check(db_, sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr));
    }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        check(db_, sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
        return statement;
    }
    void step(sqlite3_stmt* statement) {
        check(db_, sqlite3_step(statement));
        sqlite3_reset(statement);
    }
    sqlite3_stmt* insertFor(const Row& row) {
        std::string shape;
        for (const auto& [key, value] : row.items()) {
            shape += key + ",";
        }
        auto& statement = inserts_[shape];
        if (!statement) {
            std::string names;
            std::string marks;
            for (const auto& [key, value] : row.items()) {
                names += (names.empty() ? "\"" : ",\"") + key + "\"";
                marks += marks.empty() ? "?" : ",?";
            }
            statement =
                prepare("INSERT OR IGNORE INTO " + kTableSql + " (" + names + ") VALUES (" + marks + ")");
        }
        return statement;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* page_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    std::map<std::string, sqlite3_stmt*> inserts_;
};

// ---- The conversation ----

struct Conversation {
    QTemporaryDir dir;
    std::unique_ptr<DataBaseTool> db;
    std::unique_ptr<Bare> bare;
    qint64 rows = 0;
    qint64 next = 0;
};

Conversation& conversation() {
    static Conversation* filled = [] {
        auto* c = new Conversation;
        c->db = std::make_unique<DataBaseTool>(c->dir.path(), [](const QString&) {});
        QCoro::waitFor(c->db->openDataBase(QStringLiteral("chbenchuser"), QStringLiteral("1")));
        c->rows = qEnvironmentVariableIntValue("MURVEL_BENCH_ROWS");
        if (c->rows <= 0) {
            c->rows = 1000000;
        }
        const auto start = std::chrono::steady_clock::now();
        for (qint64 first = 0; first < c->rows; first += kFillBatch) {
            Rows batch;
            for (qint64 i = first; i < std::min(c->rows, first + kFillBatch); ++i) {
                batch.push_back(message(i));
            }
            QCoro::waitFor(c->db->insertMessagesToDataBase(kTable, std::move(batch)));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("filled %lld messages in %.1f s (%.0f rows/s in batches of %d)\n",
                    static_cast<long long>(c->rows), seconds, static_cast<double>(c->rows) / seconds,
                    kFillBatch);
        c->bare = std::make_unique<Bare>(c->dir.filePath(QStringLiteral("chbenchuser.db")).toStdString());
        c->next = c->rows;
        return c;
    }();
    return *filled;
}

Rows batchOf(qint64& next) {
    Rows rows;
    rows.reserve(kBatch);
    for (int i = 0; i < kBatch; ++i) {
        rows.push_back(message(next++));
    }
    return rows;
}

// ---- Measuring ----

using Clock = std::chrono::steady_clock;

// The tool's steps run inside one coroutine, so that each is an await on this thread's event loop, as a
// caller's would be.
QCoro::Task<double> timeToolSteps(const std::function<QCoro::Task<>()>& step, int count) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto one = step();
        co_await one;
    }
    co_return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

double timeBareSteps(const std::function<void()>& step, int count) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        step();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Pair {
    const char* task;
    int stepsPerRound;
    std::function<QCoro::Task<>()> tool;
    std::function<void()> bare;
};

// Half the conversation back from its newest message (500,000 of a million).
qint64 deepAnchor(const Conversation& c) {
    return kBase + (c.next - c.rows / 2) * 10;
}

QCoro::Task<> toolArriving(Conversation& c) {
    auto insert = c.db->insertDataToDataBase(kTable, message(c.next++));
    if (co_await insert == 0) {
        throw std::runtime_error("a message was not stored");
    }
}

QCoro::Task<> toolPage(Conversation& c, qint64 anchor) {
    auto read = c.db->selectLoadMoreMessage(kTable, 20, anchor, PageDirection::down, false, true);
    if ((co_await read).size() != 20) {
        throw std::runtime_error("the page is not full");
    }
}

QCoro::Task<> toolBatch(Conversation& c) {
    auto insert = c.db->insertMessagesToDataBase(kTable, batchOf(c.next));
    const std::vector<qint64> ids = co_await insert;
    if (ids.back() == 0) {
        throw std::runtime_error("the batch was not stored");
    }
}

QCoro::Task<std::size_t> toolMentionSearch(Conversation& c) {
    const Rows friends{{{"userId", 501}, {"nickName", "Annie"}, {"friendRemark", "Boss"}}};
    auto search = c.db->selectTextMessage(kTable, QStringLiteral("@Boss see"), friends);
    co_return (co_await search).size();
}

void checkPage(std::size_t rows) {
    if (rows != 20) {
        throw std::runtime_error("the page is not full");
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The console lines of the database would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("murvel.database.debug=false"));
    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    constexpr int kRounds = 15;

    auto& c = conversation();
    const std::vector<Pair> pairs{
        {"a message stored as it arrives", 2000, [&c] { return toolArriving(c); },
         [&c] { c.bare->insert(message(c.next++)); }},
        {"the first page of 20", 2000, [&c] { return toolPage(c, kNow); },
         [&c] { checkPage(c.bare->page(kNow, 20).size()); }},
        {"a page 500,000 back", 2000, [&c] { return toolPage(c, deepAnchor(c)); },
         [&c] { checkPage(c.bare->page(deepAnchor(c), 20).size()); }},
        {"a batch of 1,000 in one transaction", 20, [&c] { return toolBatch(c); },
         [&c] { c.bare->insertBatch(batchOf(c.next)); }},
    };

    // The two sides take turns, round after round, so that both meet the same load of a shared machine;
    // the median round counts. Rounds are long: the first statements after the other connection wrote
    // find their page cache emptied, which must not weigh on the figures.
    std::printf("\n%-40s %14s %14s %8s\n", "task (median wall time per step)", "DataBaseTool", "bare SQLite",
                "ratio");
    for (const auto& pair : pairs) {
        if (!filter.isEmpty() && !QString::fromLatin1(pair.task).contains(filter)) {
            continue;
        }
        std::vector<double> tool;
        std::vector<double> bare;
        for (int round = 0; round < kRounds; ++round) {
            tool.push_back(QCoro::waitFor(timeToolSteps(pair.tool, pair.stepsPerRound)));
            bare.push_back(timeBareSteps(pair.bare, pair.stepsPerRound));
        }
        const double toolTime = median(tool);
        const double bareTime = median(bare);
        std::printf("%-40s %11.1f us %11.1f us %7.2fx\n", pair.task, toolTime, bareTime, toolTime / bareTime);
        std::fflush(stdout);
    }

    // No bare form: the mention matching is the tool's own. Timed for how long it keeps the database
    // thread busy; the UI thread is free meanwhile.
    if (filter.isEmpty() || QStringLiteral("mention search").contains(filter)) {
        std::vector<double> times;
        std::size_t found = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            found = QCoro::waitFor(toolMentionSearch(c));
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::printf("%-40s %11.1f ms   (tool only, %zu found)\n", "the mention search", median(times), found);
    }
    return 0;
}
