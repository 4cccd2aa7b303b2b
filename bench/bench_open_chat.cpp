// Opening a conversation of a million messages and scrolling back through it: the conversation record's
// first rows, the first page of the open conversation (local, continuous, merged), 100 further pages back
// as the scroll asks for them, and the jump to a message 10,000 rows older. Each step prints its time and
// the process's resident memory after it, which should follow what is loaded, not the table's size. The
// last lines set the jump beside the opening: its time as a multiple of the opening's (within 3), and the
// messages listed after it (a few hundred at most).
// Run by hand:
//   bench/bench_open_chat   (MURVEL_BENCH_ROWS overrides the row count)
#include "app/conversation/chat_new_controller.h"
#include "app/messaging/message_model_ext.h"
#include "app/service/database/database_tool.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "bench/bench_messages.h"
#include "bench/resident_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using app::ChatMessagePtr;
using app::Direction;
using app::MessageBodyPtr;
using app::MessageMap;

const QString kTable = QStringLiteral("chgpbench0002");

using bench_memory::residentMiB;

// The history merge as the conversation controller needs it here: stored rows become listed messages.
struct RowsMerge final : app::HistoryMergeLink {
    QCoro::Task<> setLocalMessage(MessageMap result, MessageBodyPtr conversation) override {
        app::Rows rows;
        for (auto& row : result["list"]) {
            rows.push_back(row);
        }
        auto decoding = ChatMessage::fromDatabaseRows(std::move(rows));
        const std::vector<ChatMessagePtr> messages = co_await decoding;
        for (const ChatMessagePtr& message : messages) {
            co_await app::MessageModelExt::insertMessage(conversation, message, false, false);
        }
    }
    using ChatMessage = app::ChatMessage;
};

struct World {
    QTemporaryDir dir;
    std::unique_ptr<app::DataBaseTool> db;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::RepositoryImpl> repository;
    RowsMerge merge;
    std::unique_ptr<app::ChatNewController> controller;
    MessageBodyPtr conversation;
    qint64 rows = 0;
};

World& world() {
    static World* made = [] {
        auto* w = new World;
        w->db = std::make_unique<app::DataBaseTool>(w->dir.path(), [](const QString&) {});
        QCoro::waitFor(w->db->openDataBase(QStringLiteral("chbenchuser"), QStringLiteral("1")));
        w->rows = qEnvironmentVariableIntValue("MURVEL_BENCH_ROWS");
        if (w->rows <= 0) {
            w->rows = 1000000;
        }
        QCoro::waitFor(w->db->checkTable(kTable));
        for (qint64 first = 0; first < w->rows; first += 10000) {
            app::Rows batch;
            for (qint64 i = first; i < std::min(w->rows, first + 10000); ++i) {
                app::Row row = bench_messages::message(i, "chgpbench0002");
                row["continuousStatue"] = 3; // every row came from a server page
                batch.push_back(std::move(row));
            }
            QCoro::waitFor(w->db->insertMessagesToDataBase(kTable, std::move(batch)));
        }
        // Page reads must find their rows through the key, never by walking the table.
        QCoro::waitFor(w->db->useConnection([](SQLite::Database& connection) {
            SQLite::Statement plan(connection,
                                   "EXPLAIN QUERY PLAN SELECT * FROM \"chgpbench0002\" WHERE timeToken < ? "
                                   "ORDER BY timeToken DESC LIMIT 20");
            plan.bind(1, "17000000000000100");
            while (plan.executeStep()) {
                std::printf("page query plan: %s\n", plan.getColumn(3).getText());
            }
        }));
        app::MessagingParts parts;
        parts.database = w->db.get();
        parts.history = &w->merge;
        parts.ownUuid = [] { return QStringLiteral("u-0"); };
        app::installMessagingParts(std::move(parts));
        w->client = std::make_unique<app::ApiClientProvider>();
        w->repository = std::make_unique<app::RepositoryImpl>(*w->client);
        w->conversation = app::MessageBody::create(0, kTable);
        w->conversation->isGroup = true;
        std::printf("filled %lld messages; resident %.1f MiB\n", static_cast<long long>(w->rows),
                    residentMiB());
        return w;
    }();
    return *made;
}

qint64 oldestLoaded(const World& w) {
    const ChatMessagePtr oldest = app::MessageModelExt::lastMessageWhereOrNull(
        *w.conversation, [](const ChatMessagePtr& m) { return !m->isTimeMessage; });
    return oldest ? oldest->timetoken : bench_messages::kBase + w.rows * 10;
}

// The figures set side by side at the end.
struct Figures {
    double openMs = 0;
    double openMiB = 0;
    double jumpMs = 0;
    double jumpMiB = 0;
    int listedAfterJump = 0;
    bool found = false;
};

Figures& figures() {
    static Figures held;
    return held;
}

void report(benchmark::State& state, const World& w) {
    state.counters["rss_MiB"] = residentMiB();
    state.counters["listed"] = static_cast<double>(app::MessageModelExt::messagesLength(*w.conversation));
}

void BM_ConversationRecord(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const app::Rows rows = QCoro::waitFor(w.db->selectLoadMoreMessage(
            kTable, 20, bench_messages::kBase + w.rows * 10 + 10, app::PageDirection::down, false, true));
        const std::vector<ChatMessagePtr> messages = QCoro::waitFor(app::ChatMessage::fromDatabaseRows(rows));
        for (const ChatMessagePtr& message : messages) {
            QCoro::waitFor(app::MessageModelExt::insertMessage(w.conversation, message, false, false));
        }
    }
    report(state, w);
}

void BM_OpenConversation(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        w.controller = std::make_unique<app::ChatNewController>(*w.repository, std::nullopt);
        w.controller->openConversation(w.conversation);
        const qint64 newest =
            app::MessageModelExt::firstMessageWhereOrNull(*w.conversation, [](const ChatMessagePtr& m) {
                return !m->isTimeMessage;
            })->timetoken;
        QCoro::waitFor(w.controller->getNewMessage(w.conversation, Direction::down, newest + 10));
        figures().openMs = timer.nsecsElapsed() / 1e6;
    }
    figures().openMiB = residentMiB();
    report(state, w);
}

void BM_HundredPagesBack(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        for (int page = 0; page < 100; ++page) {
            QCoro::waitFor(w.controller->getNewMessage(w.conversation, Direction::down, oldestLoaded(w)));
        }
    }
    report(state, w);
}

void BM_JumpTenThousandBack(benchmark::State& state) {
    World& w = world();
    bool found = false;
    for (auto _ : state) {
        const qint64 target = oldestLoaded(w) - 10000 * 10;
        QElapsedTimer timer;
        timer.start();
        found = QCoro::waitFor(w.controller->loadMessagesTo(target)).value_or(false);
        figures().jumpMs = timer.nsecsElapsed() / 1e6;
    }
    figures().found = found;
    figures().jumpMiB = residentMiB();
    figures().listedAfterJump = app::MessageModelExt::messagesLength(*w.conversation);
    state.counters["found"] = found ? 1 : 0;
    report(state, w);
}

BENCHMARK(BM_ConversationRecord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenConversation)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredPagesBack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpTenThousandBack)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = figures();
    if (f.openMs > 0 && f.jumpMs > 0) {
        std::printf("\n%-34s %9s %9s %7s\n", "", "ms", "ratio", "MiB");
        std::printf("%-34s %9.1f %9s %7.1f\n", "open the conversation", f.openMs, "1.00", f.openMiB);
        std::printf("%-34s %9.1f %8.2fx %7.1f   (within 3x: %s)\n", "jump to a message 10,000 back", f.jumpMs,
                    f.jumpMs / f.openMs, f.jumpMiB, f.jumpMs <= 3 * f.openMs ? "yes" : "no");
        std::printf("%-34s %9d   (found: %s)\n", "messages listed after the jump", f.listedAfterJump,
                    f.found ? "yes" : "no");
    }
    return 0;
}
