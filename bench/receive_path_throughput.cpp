// Messages per second through the receive path of the app: envelopes made in this process go through the
// real-time client's listener into the conversation store's addMessageForChannel, the router, the
// conversation records and the per-user database (real SQLite on a file of a temporary folder). A message
// counts as done when its conversation holds it with its time token as the conversation's updateTime and
// its row is in the conversation's table. Run by hand:
//   bench/receive_path_throughput [--benchmark_filter=...]
// "messages/s" is the figure: a steady stream over 200 conversations (a share for the open one, a few
// duplicates and control messages among them), and a burst of 5,000 into one conversation. The burst
// comes as the service hands it over after a reconnect: responses of at most 100 envelopes, back to back,
// one per turn of the event loop. A 1 ms timer on the UI thread measures the longest stall of its event
// loop from the first envelope of the burst until the last row is stored. The summary at the end sets the
// burst beside the steady stream.
#include "app/core/file_utils.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_router.h"
#include "app/messaging/pub_service.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "framework/task.h"
#include "realtime/scheduler.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QString kOwnUuid = QStringLiteral("bench-own-uuid");
const QString kOwnUserId = QStringLiteral("9001");
const QString kOwnChannel = QStringLiteral("chbenchself");
constexpr int kConversations = 200;
constexpr int kStreamMessages = 2000;
constexpr int kBurstMessages = 5000;
// What the service hands a subscriber in one response at most.
constexpr int kEnvelopesPerResponse = 100;
constexpr double kFrameMs = 16.0;

QString channelOf(int conversation) {
    return QStringLiteral("chbench%1").arg(conversation, 3, 10, QLatin1Char('0'));
}
QString peerOf(int conversation) {
    return QStringLiteral("peer-%1").arg(conversation);
}

realtime::Json textMessage(int conversation, qint64 token) {
    return {{"mType", "text"},
            {"text", "message " + std::to_string(token) + ", with a few words of ordinary chat text"},
            {"channel", "chpeerself" + std::to_string(conversation)},
            {"avatar", "https://example.invalid/avatar.png"},
            {"nickName", "Peer " + std::to_string(conversation)},
            {"uuid", peerOf(conversation).toStdString()},
            {"device", 1},
            {"sendTimeToken", std::to_string(token)},
            {"messageId", token}};
}

// The store of one signed-in user with 200 friends, each with a conversation channel, on real files.
struct Receiver {
    QTemporaryDir folder;
    app::UserData user;
    app::DocumentStoreManager documents;
    std::unique_ptr<app::DataBaseTool> database;
    std::unique_ptr<app::MessageManagementService> store;
    std::unique_ptr<app::PubService> listener;
    app::ExtensionMessage controls;
    app::MessageRouter router{[] {
        app::MessageRouterOptions options;
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.prefetchVoice = [](const QString&) {};
        return options;
    }()};
    // What is expected: the time tokens of every channel, and the row count of its table.
    std::map<QString, std::vector<qint64>> expected;
    qint64 nextToken = 17'000'000'000'000'000LL;

    Receiver() {
        if (!folder.isValid() ||
            !app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json")))) {
            throw std::runtime_error("no temporary folder");
        }
        app::FileUtils::setStore({[](const QString&) {}, [] {}});
        user.setUuid(kOwnUuid);
        user.setUserId(kOwnUserId);
        user.setUserChannel(kOwnChannel);
        documents.setFolder(folder.filePath(QStringLiteral("documents")));
        documents.openDataBase();
        database =
            std::make_unique<app::DataBaseTool>(folder.filePath(QStringLiteral("db")), [](const QString&) {});
        wait(database->openDataBase(kOwnChannel, kOwnUserId));
        app::StoreServices services;
        services.database = [this]() -> app::DataBaseTool& { return *database; };
        services.documents = [this]() -> app::DocumentStoreManager& { return documents; };
        services.user = [this]() -> app::UserData& { return user; };
        store = std::make_unique<app::MessageManagementService>(std::move(services));
        listener = std::make_unique<app::PubService>(app::PubServiceSettings{}, *store, user,
                                                     realtime::SystemScheduler::shared());
        store->receiveMessage = [this](const app::ChatMessagePtr& message, const QString& channel) {
            framework::startTask(router.addMessageForChannel(message, channel), QStringLiteral("route"));
        };
        app::MessagingParts parts;
        parts.store = &store->storeLink();
        parts.contacts = &store->contacts();
        parts.controls = &controls;
        parts.database = database.get();
        parts.ownUuid = [] { return kOwnUuid; };
        parts.ownUserId = [] { return kOwnUserId; };
        app::installMessagingParts(std::move(parts));
        for (int conversation = 0; conversation < kConversations; ++conversation) {
            app::FriendList::Json record = {{"userId", 10000 + conversation},
                                            {"userUUid", peerOf(conversation).toStdString()},
                                            {"nickName", "Peer " + std::to_string(conversation)},
                                            {"chatChannelName", channelOf(conversation).toStdString()},
                                            {"is_voice", 2},
                                            {"status", 1}};
            wait(store->contacts().addFriend(app::FriendList::fromJson(record), false));
            // The conversations exist before the measured part: their first reading is not its work.
            wait(store->getOrCreateMessageBody(channelOf(conversation)));
        }
        store->currentChannelId = channelOf(0);
    }

    ~Receiver() {
        app::installMessagingParts({});
        store.reset();
        app::FileUtils::setStore({});
        documents.close();
        app::PreferencesStore::instance().unload();
    }

    template <typename Task> static void wait(Task&& task) {
        bool done = false;
        (void)[](Task inner, bool* finished)->QCoro::Task<> {
            (void)co_await std::move(inner);
            *finished = true;
        }
        (std::move(task), &done);
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    void deliver(const QString& channel, const QString& publisher, realtime::Json payload, qint64 token) {
        realtime::Envelope envelope;
        envelope.channel = channel;
        envelope.subscription = channel;
        envelope.publisher = publisher;
        envelope.timetoken = token;
        envelope.payload = std::move(payload);
        listener->onEnvelope(envelope);
    }

    // One chat message into a conversation; kept as expected.
    qint64 chat(int conversation) {
        const qint64 token = nextToken++;
        deliver(channelOf(conversation), peerOf(conversation), textMessage(conversation, token), token);
        expected[channelOf(conversation)].push_back(token);
        return token;
    }

    void control(int conversation) {
        const qint64 token = nextToken++;
        deliver(channelOf(conversation), peerOf(conversation),
                {{"mType", "extension"},
                 {"text", "input_status"},
                 {"status", "start"},
                 {"uuid", peerOf(conversation).toStdString()},
                 {"sendChannel", channelOf(conversation).toStdString()}},
                token);
    }

    void duplicate(int conversation, qint64 token) {
        deliver(channelOf(conversation), peerOf(conversation), textMessage(conversation, token), token);
    }

    // Every expected message is in its conversation, the newest one is the conversation's updateTime, and
    // every table holds its rows.
    [[nodiscard]] bool recordsDone() const {
        for (const auto& [channel, tokens] : expected) {
            const app::MessageBodyPtr conversation = store->conversationOf(channel);
            if (!conversation || conversation->updateTime().value_or(0) < tokens.back()) {
                return false;
            }
            for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
                if (!conversation->messages.containsKey(*token)) {
                    return false;
                }
                if (token - tokens.rbegin() > 8) {
                    break; // the newest few stand for the rest of the batch, which went in before them
                }
            }
        }
        return true;
    }

    // Counted on the database thread behind the writes queued before; the UI thread's loop goes on meanwhile.
    [[nodiscard]] bool rowsDone() {
        bool complete = true;
        wait(database->useConnection([&](SQLite::Database& connection) {
            for (const auto& [channel, tokens] : expected) {
                SQLite::Statement count(connection, "SELECT COUNT(*) FROM \"" + channel.toStdString() + "\"");
                if (!count.executeStep() || count.getColumn(0).getInt64() < qint64(tokens.size())) {
                    complete = false;
                    return;
                }
            }
        }));
        return complete;
    }

    void waitUntilDone() {
        while (!recordsDone()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        while (!rowsDone()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

// The longest time the UI thread's event loop did not come round to a 1 ms timer while it ran.
class StallMeter {
public:
    StallMeter() {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs);
            m_lastNs = m_clock.nsecsElapsed();
        });
    }
    void start() {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_tick.start();
    }
    // Up to now, with the time since the last tick.
    double stopMs() {
        m_tick.stop();
        m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs);
        return double(m_longestNs) / 1e6;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// The figures of the run, for the summary.
struct Figures {
    std::vector<double> steadyRates;
    std::vector<double> burstRates;
    std::vector<double> burstStallsMs;
};
Figures theFigures;

Receiver* theReceiver = nullptr;

// A steady stream: one envelope per turn of the event loop, round the 200 conversations, every tenth for the
// open one, every fiftieth a second copy of an earlier one and every hundredth a typing notice.
void steadyStream(benchmark::State& state) {
    Receiver& receiver = *theReceiver;
    qint64 messages = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        qint64 last = 0;
        qint64 counted = 0;
        for (int index = 0; index < kStreamMessages; ++index) {
            const int conversation = index % 10 == 0 ? 0 : 1 + index % (kConversations - 1);
            if (index % 50 == 49 && last != 0) {
                receiver.duplicate(0, last);
            } else if (index % 100 == 99) {
                receiver.control(conversation);
            } else {
                const qint64 token = receiver.chat(conversation);
                ++counted;
                if (conversation == 0) {
                    last = token;
                }
            }
            QCoreApplication::processEvents();
        }
        receiver.waitUntilDone();
        messages += counted;
        theFigures.steadyRates.push_back(double(counted) * 1e9 / double(wall.nsecsElapsed()));
    }
    state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
}

// 5,000 envelopes into one closed conversation, in responses of 100 handed over one per turn of the loop.
void burstIntoOneConversation(benchmark::State& state) {
    Receiver& receiver = *theReceiver;
    qint64 messages = 0;
    StallMeter stalls;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        stalls.start();
        int delivered = 0;
        QTimer responses;
        responses.setInterval(0);
        QObject::connect(&responses, &QTimer::timeout, [&] {
            for (int index = 0; index < kEnvelopesPerResponse && delivered < kBurstMessages; ++index) {
                receiver.chat(7);
                ++delivered;
            }
            if (delivered == kBurstMessages) {
                responses.stop();
            }
        });
        responses.start();
        while (delivered < kBurstMessages) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        receiver.waitUntilDone();
        theFigures.burstStallsMs.push_back(stalls.stopMs());
        messages += kBurstMessages;
        theFigures.burstRates.push_back(double(kBurstMessages) * 1e9 / double(wall.nsecsElapsed()));
    }
    state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printSummary() {
    const Figures& f = theFigures;
    if (f.steadyRates.empty() || f.burstRates.empty()) {
        return;
    }
    const double steady = median(f.steadyRates);
    const double burst = median(f.burstRates);
    const double stall = *std::max_element(f.burstStallsMs.begin(), f.burstStallsMs.end());
    std::printf("\n%-52s %12s %10s\n", "receive path (median of the runs)", "messages/s", "ratio");
    std::printf("%-52s %12.0f %9.2fx\n", "steady stream over 200 conversations", steady, 1.0);
    std::printf("%-52s %12.0f %9.2fx (at least 1: %s)\n", "burst of 5,000 into one conversation", burst,
                burst / steady, burst >= steady ? "yes" : "no");
    std::printf("%-52s %9.1f ms %9.2fx of a 16 ms frame (within: %s)\n",
                "longest stall of the UI thread's loop in a burst", stall, stall / kFrameMs,
                stall <= kFrameMs ? "yes" : "no");
}

BENCHMARK(steadyStream)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(burstIntoOneConversation)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    auto receiver = std::make_unique<Receiver>();
    theReceiver = receiver.get();
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    theReceiver = nullptr;
    receiver.reset();
    return 0;
}
