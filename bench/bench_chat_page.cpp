// The conversation page's message list over a stored conversation of 1,000 and of 1,000,000 messages of
// mixed kinds: building a page (the read, the model rows and the row layouts of one viewport), painting it
// into an offscreen image, and one scroll step with the position pass and the load it starts. Each prints
// its time per page and per row; the memory is printed after paging back through 10,000 messages as the
// scroll does (the view at the oldest row listed, the position pass asking for the next page), and a page
// is painted there again. A page should build and paint well within a 16 ms frame, alike at both sizes, and
// the memory after paging back should stay within 20 MB of the memory after opening: the last lines set
// each figure beside its frame or its opening.
// Run by hand:
//   bench/bench_chat_page
#include "app/chat_screen/chat_message_list.h"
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
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using app::ChatMessagePtr;
using app::Direction;
using app::MessageBodyPtr;
using app::MessageMap;

using bench_memory::residentMiB;

// One minute apart, so the history spans many days and gets its day separators.
constexpr qint64 kStep = 600'000'000LL;
constexpr qint64 kBase = 17'000'000'000'000'000LL;

// The bench messages with the kinds of the page mixed in: texts of varied length, emoji, links, labelled
// links, forwarded and edited messages, pictures, videos, voice notes, files, cards and notifications.
app::Row mixedMessage(qint64 index, const char* channel) {
    app::Row row = bench_messages::message(index, channel);
    row["timeToken"] = std::to_string(kBase + index * kStep);
    row["continuousStatue"] = 3;
    switch (index % 11) {
    case 1:
        row["mType"] = "text";
        row["text"] = "😀🎉👍";
        break;
    case 2:
        row["mType"] = "text";
        row["text"] =
            "the report is at https://example.org/reports/" + std::to_string(index) + " and www.example.com";
        break;
    case 3:
        row["mType"] = "link";
        row["text"] = "example.org/item/" + std::to_string(index);
        break;
    case 4:
        row["mType"] = "text";
        row["isEdit"] = 2;
        row["replyType"] = "u-7~Someone Else";
        row["text"] = "forwarded: the meeting moved to the big room, bring the printed cards please";
        break;
    case 5:
        row["mType"] = "text";
        row["isEdit"] = 1;
        row["text"] = "first words";
        row["descriptionText"] = "the edited words of message " + std::to_string(index);
        break;
    case 6:
        row["mType"] = "text";
        row["text"] = std::string(index % 7 * 40 + 20, 'w') +
                      " a long paragraph that wraps over several lines of the bubble "
                      "so that rows differ in height through the list";
        break;
    case 7:
        row["mType"] = "text";
        row["text"] = "see #https://docs.example/a#the guide# for details";
        break;
    case 8:
        row["mType"] = "image";
        row["path"] = "https://cdn.example/p/" + std::to_string(index) + ".jpg";
        row["text"] =
            R"({"smallBigUrl":"https://cdn.example/m.jpg","fileUrlSize":{"width":1200,"height":800}})";
        break;
    case 9:
        row["mType"] = index % 2 ? "video" : "voice";
        row["path"] = "https://cdn.example/v/" + std::to_string(index) + ".mp4";
        row["text"] = R"({"originUrl":"https://cdn.example/v.mp4","vmUrlSize":{"width":720,"height":1280}})";
        row["timeLength"] = index % 90;
        break;
    case 10: {
        static const char* const kinds[] = {"file", "card", "notification"};
        row["mType"] = kinds[index % 3];
        row["fileName"] = "report-" + std::to_string(index) + ".pdf";
        row["size"] = index * 1024;
        row["fName"] = "Alan Turing";
        row["id"] = std::to_string(100000 + index);
        if (index % 3 == 2) {
            row["text"] = "joinMembers";
            row["nikeNames"] = "Grace,Ada";
        }
        break;
    }
    default:
        break;
    }
    return row;
}

// Stored rows become listed messages, as the history merge does for a local page.
struct RowsMerge final : app::HistoryMergeLink {
    QCoro::Task<> setLocalMessage(MessageMap result, MessageBodyPtr conversation) override {
        app::Rows rows;
        for (auto& row : result["list"]) {
            rows.push_back(row);
        }
        auto decoding = app::ChatMessage::fromDatabaseRows(std::move(rows));
        const std::vector<ChatMessagePtr> messages = co_await decoding;
        for (const ChatMessagePtr& message : messages) {
            co_await app::MessageModelExt::insertMessage(conversation, message, false, false);
        }
    }
};

struct World {
    QTemporaryDir dir;
    std::unique_ptr<app::DataBaseTool> db;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::RepositoryImpl> repository;
    RowsMerge merge;
    std::unique_ptr<app::ChatNewController> controller;
    std::unique_ptr<app::ChatMessageList> list;
    MessageBodyPtr conversation;
    QString table;
    qint64 rows = 0;
};

// Held until main lets them go, while the application still runs (they own widgets).
std::map<qint64, std::unique_ptr<World>>& worlds() {
    static std::map<qint64, std::unique_ptr<World>> held;
    return held;
}

World& world(qint64 rows) {
    std::unique_ptr<World>& held = worlds()[rows];
    if (held) {
        app::MessagingParts parts;
        parts.database = held->db.get();
        parts.history = &held->merge;
        parts.ownUuid = [] { return QStringLiteral("u-0"); };
        app::installMessagingParts(std::move(parts));
        return *held;
    }
    held = std::make_unique<World>();
    World& w = *held;
    w.rows = rows;
    w.table = QStringLiteral("chgppage%1").arg(rows);
    const std::string table = w.table.toStdString();
    w.db = std::make_unique<app::DataBaseTool>(w.dir.path(), [](const QString&) {});
    QCoro::waitFor(w.db->openDataBase(QStringLiteral("chbenchuser"), QStringLiteral("1")));
    QCoro::waitFor(w.db->checkTable(w.table));
    for (qint64 first = 0; first < rows; first += 10000) {
        app::Rows batch;
        for (qint64 i = first; i < std::min(rows, first + 10000); ++i) {
            batch.push_back(mixedMessage(i, table.c_str()));
        }
        QCoro::waitFor(w.db->insertMessagesToDataBase(w.table, std::move(batch)));
    }
    app::MessagingParts parts;
    parts.database = w.db.get();
    parts.history = &w.merge;
    parts.ownUuid = [] { return QStringLiteral("u-0"); };
    app::installMessagingParts(std::move(parts));
    w.client = std::make_unique<app::ApiClientProvider>();
    w.repository = std::make_unique<app::RepositoryImpl>(*w.client);
    w.list = std::make_unique<app::ChatMessageList>();
    // The list's part of the main window at its default size (1066 by 772): beside the conversation list,
    // under the header, above the input.
    w.list->resize(1066 - 330, 772 - 89 - 150);
    w.list->setAttribute(Qt::WA_DontShowOnScreen);
    w.list->show();
    std::printf("filled %lld messages; resident %.1f MiB\n", static_cast<long long>(rows), residentMiB());
    return w;
}

// The figures of each size, set side by side at the end.
struct Figures {
    double buildMs = 0;
    double paintMs = 0;
    double openMiB = 0;
    double pagedMiB = 0;
    double pagedPaintMs = 0;
    qint64 pagedBack = 0;
    int listed = 0;
};

std::map<qint64, Figures>& figures() {
    static std::map<qint64, Figures> held;
    return held;
}

qint64 oldestListed(const World& w) {
    const ChatMessagePtr oldest = app::MessageModelExt::lastMessageWhereOrNull(
        *w.conversation, [](const ChatMessagePtr& m) { return !m->isTimeMessage && !m->isUnReadLine; });
    return oldest ? oldest->timetoken : 0;
}

double paintOnce(World& w) {
    QImage image(w.list->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    w.list->render(&painter);
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

void report(benchmark::State& state, World& w, double ms, int rowsLaidOut) {
    state.counters["page_ms"] = ms;
    state.counters["row_us"] = rowsLaidOut > 0 ? ms * 1000.0 / rowsLaidOut : 0;
    state.counters["rows_in_view"] = rowsLaidOut;
    state.counters["listed"] = app::MessageModelExt::messagesLength(*w.conversation);
    state.counters["rss_MiB"] = residentMiB();
}

// The read of the newest page, its model rows and the layouts of one viewport.
void BM_BuildPage(benchmark::State& state) {
    World& w = world(state.range(0));
    double ms = 0;
    int laidOut = 0;
    for (auto _ : state) {
        w.conversation = app::MessageBody::create(0, w.table);
        w.conversation->isGroup = true;
        w.list->delegate()->clear();
        QElapsedTimer timer;
        timer.start();
        w.controller = std::make_unique<app::ChatNewController>(*w.repository, std::nullopt);
        w.controller->openConversation(w.conversation);
        QCoro::waitFor(
            w.controller->getNewMessage(w.conversation, Direction::down, kBase + w.rows * kStep + 10));
        w.list->setConversation(w.conversation);
        w.controller->attachList(w.list->scrollLink(), w.list->positionsLink());
        laidOut = static_cast<int>(w.list->visiblePositions().size());
        ms = timer.nsecsElapsed() / 1e6;
    }
    figures()[w.rows].buildMs = ms;
    figures()[w.rows].openMiB = residentMiB();
    report(state, w, ms, laidOut);
}

// The page painted into an offscreen image (layouts cached, as on every frame after the first).
void BM_PaintPage(benchmark::State& state) {
    World& w = world(state.range(0));
    QImage image(w.list->size(), QImage::Format_ARGB32_Premultiplied);
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        w.list->render(&painter);
        painter.end();
        ms = timer.nsecsElapsed() / 1e6;
    }
    figures()[w.rows].paintMs = ms;
    report(state, w, ms, static_cast<int>(w.list->visiblePositions().size()));
}

// One wheel step towards older messages: the scroll, the position pass, the page load it starts and the
// new rows' layouts, then the repaint.
void BM_ScrollStep(benchmark::State& state) {
    World& w = world(state.range(0));
    QImage image(w.list->size(), QImage::Format_ARGB32_Premultiplied);
    double ms = 0;
    for (auto _ : state) {
        w.controller->canSetRead = true;
        w.controller->lastLoadTime = 0;
        if (w.controller->lastMaxVisibleIndex == 0) {
            w.controller->positionPass();
        }
        QElapsedTimer timer;
        timer.start();
        // To the oldest loaded rows, so that the pass asks for the next page.
        w.list->jumpTo(app::MessageModelExt::messagesLength(*w.conversation) - 1);
        w.controller->positionPass();
        QCoreApplication::processEvents();
        w.list->model()->sync();
        QPainter painter(&image);
        w.list->render(&painter);
        painter.end();
        ms = timer.nsecsElapsed() / 1e6;
    }
    report(state, w, ms, static_cast<int>(w.list->visiblePositions().size()));
}

// Paging back through 10,000 messages as the scroll does, then the memory and a page painted there.
void BM_PageBackTenThousand(benchmark::State& state) {
    World& w = world(state.range(0));
    const qint64 newest = kBase + (w.rows - 1) * kStep;
    const qint64 goal = newest - std::min<qint64>(10000, w.rows - 1) * kStep;
    for (auto _ : state) {
        while (oldestListed(w) > goal) {
            const qint64 before = oldestListed(w);
            w.controller->canSetRead = true;
            w.controller->lastLoadTime = 0;
            // A step short of the oldest row listed, then to it: moving towards older rows, the pass asks for
            // the page beyond them.
            const int length = app::MessageModelExt::messagesLength(*w.conversation);
            w.list->jumpTo(std::max(0, length - 20));
            w.controller->positionPass();
            w.list->jumpTo(length - 1);
            w.controller->positionPass();
            for (int round = 0; round < 50 && oldestListed(w) == before; ++round) {
                QCoro::waitFor(w.db->useConnection([](SQLite::Database&) {}));
                QCoreApplication::processEvents();
            }
            w.list->model()->sync();
            if (oldestListed(w) == before) {
                break;
            }
        }
    }
    Figures& f = figures()[w.rows];
    f.pagedBack = (newest - oldestListed(w)) / kStep;
    f.listed = app::MessageModelExt::messagesLength(*w.conversation);
    f.pagedMiB = residentMiB();
    f.pagedPaintMs = paintOnce(w);
    state.counters["paged_back"] = static_cast<double>(f.pagedBack);
    state.counters["cached_layouts"] = w.list->delegate()->cachedLayouts();
    report(state, w, 0, static_cast<int>(w.list->visiblePositions().size()));
}

BENCHMARK(BM_BuildPage)->Arg(1000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPage)->Arg(1000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Arg(1000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageBackTenThousand)->Arg(1000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    constexpr double kFrameMs = 16.0;
    for (const auto& [rows, f] : figures()) {
        std::printf("\n%lld messages stored\n", static_cast<long long>(rows));
        std::printf("  %-40s %8.1f ms  %5.2f of a 16 ms frame\n", "a page built", f.buildMs, f.buildMs / kFrameMs);
        std::printf("  %-40s %8.1f ms  %5.2f of a 16 ms frame\n", "a page painted", f.paintMs, f.paintMs / kFrameMs);
        std::printf("  %-40s %8.1f ms  %5.2f of a 16 ms frame\n", "a page painted after paging back",
                    f.pagedPaintMs, f.pagedPaintMs / kFrameMs);
        std::printf("  %-40s %8lld\n", "messages paged back", static_cast<long long>(f.pagedBack));
        std::printf("  %-40s %8d\n", "entries listed after paging back", f.listed);
        // The smaller conversation was opened before the larger one was stored: only the larger one's
        // memory after opening and after paging back are measured one after the other.
        if (f.pagedBack >= 10000) {
            std::printf("  %-40s %8.1f MiB\n", "resident after opening", f.openMiB);
            std::printf("  %-40s %8.1f MiB %+6.1f MiB, %.2fx (within 20 MB: %s)\n",
                        "resident after paging back", f.pagedMiB, f.pagedMiB - f.openMiB,
                        f.openMiB > 0 ? f.pagedMiB / f.openMiB : 0.0,
                        f.pagedMiB - f.openMiB <= 20.0 * 1000 * 1000 / (1024 * 1024) ? "yes" : "no");
        }
    }
    std::fflush(stdout);
    worlds().clear();
    return 0;
}
