// Messages per second through the whole receive road: publish over HTTPS to the fake service on
// 127.0.0.1, its long-poll answer, the client's decryption and the ChatMessage made from each envelope.
// Run by hand:
//   bench/realtime_throughput [--benchmark_filter=...]
// "messages/s" is the figure; the window is how many publishes are in flight at once.
#include "app/service/records/chat_message.h"
#include "realtime/client.h"
#include "realtime/cryptor.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

const QString kChannel = QStringLiteral("chbench");
constexpr int kMessagesPerIteration = 200;

// A text message as the send path writes it.
realtime::Json textMessage(int index)
{
    const qint64 token = 17'000'000'000'000'000LL + index;
    return {{"mType", "text"},
            {"text", "message number " + std::to_string(index) + ", with a few words of ordinary chat text"},
            {"uuid", "sender-uuid"},
            {"nickName", "Sender"},
            {"avatar", "https://example.invalid/avatar.png"},
            {"device", 3},
            {"sendTimeToken", std::to_string(token)},
            {"messageId", token}};
}

// One publisher of a share of the messages, one after the other.
QCoro::Task<> publishShare(realtime::Client* client, realtime::Keyset keyset, int first, int count,
                           std::shared_ptr<int> failures)
{
    for (int index = first; index < first + count; ++index) {
        auto sending = client->publish(kChannel, textMessage(index), keyset);
        const realtime::PublishResult result = co_await sending;
        if (!result.isSuccess()) {
            ++*failures;
        }
    }
}

// The fake service, a subscriber and a publisher, set up once for all runs.
struct Road {
    fakes::RandomKeys keys = fakes::RandomKeys::make();
    fakes::FakeRealtimeServer server{keys.subscribeKey, keys.publishKey};
    std::unique_ptr<realtime::Client> receiver;
    std::unique_ptr<realtime::Client> sender;
    std::shared_ptr<realtime::Subscription> subscription;
    realtime::Keyset senderKeyset;
    int decoded = 0;
    int target = 0;
    QEventLoop* waiting = nullptr;

    Road()
    {
        realtime::ClientConfiguration configuration;
        configuration.origin = server.origin();
        configuration.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        receiver = std::make_unique<realtime::Client>(
            configuration, realtime::Keyset(keys.subscribeKey, keys.publishKey, QStringLiteral("receiver")));
        sender = std::make_unique<realtime::Client>(
            configuration, realtime::Keyset(keys.subscribeKey, keys.publishKey, QStringLiteral("sender")));
        senderKeyset = *sender->defaultKeyset().withCipherKey(keys.cipherKeyBase64);
        subscription = receiver->subscribe({kChannel}, false,
                                           *receiver->defaultKeyset().withCipherKey(keys.cipherKeyBase64));
        QObject::connect(subscription.get(), &realtime::Subscription::envelopeReceived, subscription.get(),
                         [this](const realtime::Envelope& envelope) {
                             auto message = app::ChatMessage::fromEnvelope(envelope, QStringLiteral("receiver"));
                             benchmark::DoNotOptimize(message);
                             if (++decoded >= target && waiting) {
                                 waiting->quit();
                             }
                         });
        subscription->start();
        spinUntil([this] { return server.heldSubscribes() > 0; });
    }

    static void spinUntil(const std::function<bool()>& condition)
    {
        while (!condition()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    // Publishes count messages with window of them in flight; answers the publishes that failed.
    int run(int count, int window)
    {
        decoded = 0;
        target = count;
        // Shared with the publishers: the last answers may come after the last message was decoded.
        auto failures = std::make_shared<int>(0);
        const int share = count / window;
        for (int worker = 0; worker < window; ++worker) {
            (void)publishShare(sender.get(), senderKeyset, worker * share, share, failures);
        }
        QEventLoop loop;
        waiting = &loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(60000);
        if (decoded < target) {
            loop.exec();
        }
        waiting = nullptr;
        return *failures + (target - decoded);
    }
};

// Made in main after the application object and destroyed before it.
Road* theRoad = nullptr;

void publishToChatMessage(benchmark::State& state)
{
    const int window = int(state.range(0));
    Road& shared = *theRoad;
    int lost = 0;
    for (auto _ : state) {
        lost += shared.run(kMessagesPerIteration, window);
    }
    if (lost > 0) {
        state.SkipWithError("messages were lost on the way");
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
    state.counters["messages/s"] =
        benchmark::Counter(double(state.iterations() * kMessagesPerIteration), benchmark::Counter::kIsRate);
}

// The client's share of a received message alone: decryption, JSON decoding and the record.
void decryptToChatMessage(benchmark::State& state)
{
    const fakes::RandomKeys keys = fakes::RandomKeys::make();
    const realtime::Keyset keyset =
        *realtime::Keyset(keys.subscribeKey, keys.publishKey, QStringLiteral("r")).withCipherKey(keys.cipherKeyBase64);
    const QString wire = keyset.cryptor()->encryptText(QString::fromStdString(textMessage(1).dump()));
    realtime::Envelope envelope;
    envelope.channel = kChannel;
    envelope.publisher = QStringLiteral("sender-uuid");
    envelope.timetoken = 17'000'000'000'000'001LL;
    for (auto _ : state) {
        auto plain = keyset.cryptor()->decryptText(wire);
        envelope.payload = realtime::Json::parse(plain->toStdString());
        auto message = app::ChatMessage::fromEnvelope(envelope, QStringLiteral("r"));
        benchmark::DoNotOptimize(message);
    }
    state.counters["messages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(publishToChatMessage)->Arg(1)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decryptToChatMessage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    auto road = std::make_unique<Road>();
    theRoad = road.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theRoad = nullptr;
    road.reset();
    return 0;
}
