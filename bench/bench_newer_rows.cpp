// The newer conversation page's rows in their row view over 2,000 listed messages of the kinds the rows draw
// (texts of varied length, links, mentions, forwards, edits, burns, notices and notice cards): making a row's
// layout, finding it again in the delegate's cache, and painting one viewport into an offscreen image. The
// cached look-up should cost a small fraction of making the layout, and a viewport should paint well within a
// 16 ms frame.
// Run by hand:
//   bench/bench_newer_rows
#include "app/message_views/newer_rows_view.h"
#include "app/messaging/message_body.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using app::MessageMap;

constexpr int kMessages = 2000;
constexpr qint64 kBase = 17'000'000'000'000'000LL;
constexpr qint64 kStep = 600'000'000LL;

MessageMap mapFor(int index) {
    const std::string words =
        "message " + std::to_string(index) + std::string(static_cast<std::size_t>(index % 7) * 9, 'w');
    switch (index % 9) {
    case 1:
        return MessageMap{{"mType", "text"},
                          {"text", words + " see www.example.com/page and https://a.example.com"}};
    case 2:
        return MessageMap{{"mType", "@"},
                          {"text", "hello ~` and example.com/x"},
                          {"userList", R"({"index":"1","userId":"10001","name":"Ada"})"}};
    case 3:
        return MessageMap{{"mType", "link"},
                          {"text", "https://docs.example.org/guide/" + std::to_string(index)}};
    case 4:
        return MessageMap{{"mType", "text"}, {"text", words}, {"isEdit", 2}, {"replyType", "u9~Zed"}};
    case 5:
        return MessageMap{{"mType", "text"}, {"text", "old"}, {"isEdit", 1}, {"descriptionText", words}};
    case 6:
        return MessageMap{{"mType", "notification"},
                          {"text", "joinMembers"},
                          {"nickName", "Zed"},
                          {"nikeNames", "Ann,Bob"}};
    case 7:
        return MessageMap{{"mType", "burning"}, {"replyType", "text"}, {"text", words}};
    default:
        return MessageMap{{"mType", "text"}, {"text", words}};
    }
}

struct Rows {
    Rows() {
        conversation = app::MessageBody::create(0, QStringLiteral("chbench0001"));
        for (int i = 0; i < kMessages; ++i) {
            app::ChatMessage::Options options;
            options.position = i % 3 == 0;
            const qint64 token = kBase + i * kStep;
            auto message =
                std::make_shared<app::ChatMessage>(token, std::make_shared<MessageMap>(mapFor(i)), QString(),
                                                   QStringLiteral("Sender"), 0, options);
            conversation->messages.add(token, message, app::Order::desc);
            messages.push_back(message);
        }
        view.resize(420, 800);
        view.setConversation(conversation);
        view.model()->sync();
        view.relayout();
        context = view.context();
    }
    app::MessageBodyPtr conversation;
    std::vector<app::ChatMessagePtr> messages;
    app::newer::RowsView view;
    app::newer::RowContext context;
};

Rows& rows() {
    static Rows shared;
    return shared;
}

void BM_MakeRowLayout(benchmark::State& state) {
    Rows& r = rows();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            app::newer::layoutRow(r.messages[i % r.messages.size()].get(), 420, r.context));
        ++i;
    }
}
BENCHMARK(BM_MakeRowLayout);

void BM_CachedRowLayout(benchmark::State& state) {
    Rows& r = rows();
    // The last 300 rows fit the cache; the look-up compares the signature only.
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& message = r.messages[r.messages.size() - 1 - i % 300];
        benchmark::DoNotOptimize(r.view.delegate()->layout(message.get(), 420, r.context));
        ++i;
    }
}
BENCHMARK(BM_CachedRowLayout);

void BM_PaintViewport(benchmark::State& state) {
    Rows& r = rows();
    QImage image(r.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        r.view.viewport()->render(&painter);
    }
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
