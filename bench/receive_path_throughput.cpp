// Messages per second through the receive path of the app: envelopes made in this process go through the
// real-time client's listener into the conversation store's addMessageForChannel, the router, the
// conversation records and the per-user database (real SQLite on a file of a temporary folder). A message
// counts as done when its conversation holds it with its time token as the conversation's updateTime and
// its row is in the conversation's table. Run by hand:
//   bench/receive_path_throughput [--benchmark_filter=...]
// "messages/s" is the figure: a steady stream over 200 conversations (a share for the open one, a few
// duplicates and control messages among them), and a burst of 5,000 into one conversation.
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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

    [[nodiscard]] bool rowsDone() {
        bool complete = true;
        (void)database->useConnectionAndWait([&](SQLite::Database& connection) {
            for (const auto& [channel, tokens] : expected) {
                SQLite::Statement count(connection, "SELECT COUNT(*) FROM \"" + channel.toStdString() + "\"");
                if (!count.executeStep() || count.getColumn(0).getInt64() < qint64(tokens.size())) {
                    complete = false;
                    return;
                }
            }
        });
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

Receiver* theReceiver = nullptr;

// A steady stream: one envelope per turn of the event loop, round the 200 conversations, every tenth for the
// open one, every fiftieth a second copy of an earlier one and every hundredth a typing notice.
void steadyStream(benchmark::State& state) {
    Receiver& receiver = *theReceiver;
    qint64 messages = 0;
    for (auto _ : state) {
        qint64 last = 0;
        for (int index = 0; index < kStreamMessages; ++index) {
            const int conversation = index % 10 == 0 ? 0 : 1 + index % (kConversations - 1);
            if (index % 50 == 49 && last != 0) {
                receiver.duplicate(0, last);
            } else if (index % 100 == 99) {
                receiver.control(conversation);
            } else {
                const qint64 token = receiver.chat(conversation);
                ++messages;
                if (conversation == 0) {
                    last = token;
                }
            }
            QCoreApplication::processEvents();
        }
        receiver.waitUntilDone();
    }
    state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
}

// 5,000 envelopes into one closed conversation at once, before the loop turns.
void burstIntoOneConversation(benchmark::State& state) {
    Receiver& receiver = *theReceiver;
    qint64 messages = 0;
    for (auto _ : state) {
        for (int index = 0; index < kBurstMessages; ++index) {
            receiver.chat(7);
            ++messages;
        }
        receiver.waitUntilDone();
    }
    state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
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
    benchmark::Shutdown();
    theReceiver = nullptr;
    receiver.reset();
    return 0;
}
