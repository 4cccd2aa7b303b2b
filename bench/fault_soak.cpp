// Fault soak of the send and receive paths: two clients of the app code, each a process of its own (this
// program started again with --client), talk in one conversation through the fake real-time service and the
// fake API of tests/fakes, which run here. Each sends its messages in bursts of random size with random pauses
// while the fakes meet requests with the faults the send path handles, chosen at random from a seed:
//   a publish answered after the client's time limit, a publish answered with an error, a publish whose
//   connection is cut, a 5xx from the API for the server copy, and the subscriptions cut off (the next
//   subscribe fails too) and restored.
// A message meets at most one publish fault: a second one in a row is a failure the user is shown, not one
// the path handles. At the end it prints, for each direction, sent, delivered, duplicated, lost, failed, stuck
// in a sending state, the server copies and the longest time from the send to the arrival. Run by hand:
//   build/bench/fault_soak [--seed N] [--messages N] [--scale N] [--keep]
// --messages: per client (default 1000). --scale: the clients' waits (time limits, back-offs) run that many
// times faster than the wall clock (default 4). --keep: the clients' folders (database, app log) stay.
// The exit status is 0 only when every message arrived once and none is left failed or sending.
#include "app/core/file_utils.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_router.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/send_message.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/service/version_check.h"
#include "framework/task.h"
#include "realtime/keyset.h"
#include "realtime/scheduler.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

const QString kPairChannel = QStringLiteral("chsoakpair");

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString uuidOf(const QString& name) { return QStringLiteral("soak-uuid-") + name; }
QString ownChannelOf(const QString& name) { return QStringLiteral("chsoakself") + name; }
QString userIdOf(const QString& name) { return name == QLatin1String("A") ? QStringLiteral("8101") : QStringLiteral("8102"); }

// "<name> <number> <send time in ms>": who sent it, which of his it is and when the send began.
QString soakText(const QString& name, int number, qint64 startedMs) {
    return QStringLiteral("%1 %2 %3").arg(name).arg(number, 4, 10, QLatin1Char('0')).arg(startedMs);
}
struct TextParts {
    QString name;
    int number = -1;
    qint64 startedMs = 0;
};
std::optional<TextParts> partsOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    bool numberOk = false;
    bool timeOk = false;
    TextParts read{parts.at(0), parts.at(1).toInt(&numberOk), parts.at(2).toLongLong(&timeOk)};
    return numberOk && timeOk ? std::optional(read) : std::nullopt;
}
// The message key: sender and number.
QString keyOf(const QString& text) { return text.section(QLatin1Char(' '), 0, 1); }

// The clients' waits run faster than the wall clock; the clock itself stays the wall clock, so that time
// tokens agree with the service's.
class ScaledScheduler final : public realtime::Scheduler {
public:
    explicit ScaledScheduler(int scale) : m_scale(std::max(1, scale)) {}
    std::unique_ptr<realtime::TimerHandle> start(std::chrono::milliseconds delay, bool repeating,
                                                 std::function<void()> callback) override {
        const auto scaled = std::chrono::milliseconds(delay.count() / m_scale);
        return realtime::SystemScheduler::shared().start(scaled, repeating, std::move(callback));
    }
    qint64 nowMs() const override { return realtime::SystemScheduler::shared().nowMs(); }
    qint64 nowUs() const override { return realtime::SystemScheduler::shared().nowUs(); }

private:
    int m_scale;
};

template <typename Task> void waitFor(Task&& task) {
    bool done = false;
    framework::startTask(
        [](Task inner, bool* finished) -> QCoro::Task<> {
            (void)co_await std::move(inner);
            *finished = true;
        }(std::move(task), &done),
        QStringLiteral("soak step"));
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
}

void spinFor(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// ---- One client ----

struct ClientSettings {
    QString name;
    QString peer;
    QString realtimeOrigin;
    QString apiBase;
    QString certificateFile;
    QString subscribeKey;
    QString publishKey;
    QString cipherKey;
    QString folder;
    int messages = 1000;
    int scale = 4;
    quint32 seed = 1;
};

class SoakClient {
public:
    explicit SoakClient(ClientSettings settings) : m_settings(std::move(settings)), m_scheduler(m_settings.scale) {}

    ~SoakClient() {
        app::installMessagingParts({});
        app::setNetworkToolRepository(nullptr);
        m_sender.reset();
        m_pub.reset();
        m_store.reset();
        app::FileUtils::setStore({});
        m_documents.close();
        app::PreferencesStore::instance().unload();
    }

    int run() {
        if (!setUp()) {
            return 1;
        }
        // The coordinator says "go" on standard input once both clients listen.
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        bool go = false;
        QObject::connect(&input, &QSocketNotifier::activated, [&go] {
            char byte = 0;
            go = ::read(STDIN_FILENO, &byte, 1) <= 0 || byte == 'g' || go;
        });
        while (!go) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        }
        sendAll();
        waitUntilQuiet();
        report();
        return 0;
    }

private:
    bool setUp() {
        QDir().mkpath(m_settings.folder);
        if (!app::PreferencesStore::instance().load(m_settings.folder + QStringLiteral("/prefs.json"))) {
            std::fputs("fault_soak client: no preferences\n", stderr);
            return false;
        }
        m_log = std::make_unique<QFile>(m_settings.folder + QStringLiteral("/app.log"));
        (void)m_log->open(QIODevice::WriteOnly | QIODevice::Text);
        app::FileUtils::setStore({[this](const QString& text) { m_log->write(text.toUtf8() + '\n'); }, [] {}});
        app::UserData& user = app::UserData::instance();
        user.setUuid(uuidOf(m_settings.name));
        user.setUserId(userIdOf(m_settings.name));
        user.setUserChannel(ownChannelOf(m_settings.name));
        m_documents.setFolder(m_settings.folder + QStringLiteral("/documents"));
        m_documents.openDataBase();
        m_database = std::make_unique<app::DataBaseTool>(m_settings.folder + QStringLiteral("/db"),
                                                         [this](const QString& text) { m_log->write(text.toUtf8() + '\n'); });
        waitFor(m_database->openDataBase(ownChannelOf(m_settings.name), userIdOf(m_settings.name)));

        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.setCaCertificates(QSslCertificate::fromPath(m_settings.certificateFile));
        trust.setPeerVerifyMode(QSslSocket::VerifyPeer);
        app::ApiClientOptions api;
        api.baseUrl = m_settings.apiBase;
        api.sslConfiguration = trust;
        api.token = [] { return QStringLiteral("soak-token"); };
        api.country = [] { return QStringLiteral("US"); };
        api.log.appLog = [this](const QString& text) { m_log->write(text.toUtf8() + '\n'); };
        api.log.debug = [](const QString&) {};
        api.log.error = [this](const QString& text) { m_log->write(text.toUtf8() + '\n'); };
        m_api = std::make_unique<app::ApiClientProvider>(api);
        const QString userId = userIdOf(m_settings.name);
        m_repository = std::make_unique<app::RepositoryImpl>(
            *m_api,
            [userId] {
                return app::HttpSession{[] { return QStringLiteral("soak-token"); }, [userId] { return userId; }};
            },
            [this](const QString& text) { m_log->write(text.toUtf8() + '\n'); });
        app::setNetworkToolRepository(m_repository.get());

        app::StoreServices services;
        services.repository = [this]() -> const app::RepositoryImpl& { return *m_repository; };
        services.database = [this]() -> app::DataBaseTool& { return *m_database; };
        services.documents = [this]() -> app::DocumentStoreManager& { return m_documents; };
        services.user = []() -> app::UserData& { return app::UserData::instance(); };
        m_store = std::make_unique<app::MessageManagementService>(std::move(services));

        app::PubServiceSettings pubSettings;
        pubSettings.subscribeKey = m_settings.subscribeKey;
        pubSettings.publishKey = m_settings.publishKey;
        pubSettings.cipherKeyBase64 = m_settings.cipherKey;
        pubSettings.defaultOrigin = m_settings.realtimeOrigin;
        pubSettings.sslConfiguration = trust;
        m_pub = std::make_unique<app::PubService>(pubSettings, *m_store, user, m_scheduler);
        m_store->receiveMessage = [this](const app::ChatMessagePtr& message, const QString& channel) {
            noteArrival(message);
            framework::startTask(m_router.addMessageForChannel(message, channel), QStringLiteral("route"));
        };
        m_sender = std::make_unique<app::SendMessage>(*m_pub, m_repository.get());

        app::MessagingParts parts;
        parts.store = &m_store->storeLink();
        parts.contacts = &m_store->contacts();
        parts.controls = &m_controls;
        parts.sender = m_sender.get();
        parts.database = m_database.get();
        parts.ownUuid = [] { return app::UserData::instance().uuid(); };
        parts.ownUserId = [] { return app::UserData::instance().userId(); };
        app::installMessagingParts(std::move(parts));

        const app::FriendList::Json record = {{"userId", userIdOf(m_settings.peer).toLongLong()},
                                              {"userUUid", uuidOf(m_settings.peer).toStdString()},
                                              {"nickName", "Soak " + m_settings.peer.toStdString()},
                                              {"chatChannelName", kPairChannel.toStdString()},
                                              {"is_voice", 2},
                                              {"status", 1}};
        waitFor(m_store->contacts().addFriend(app::FriendList::fromJson(record), false));
        waitFor(m_store->getOrCreateMessageBody(kPairChannel));
        m_conversation = m_store->conversationOf(kPairChannel);
        if (!m_conversation) {
            std::fputs("fault_soak client: no conversation\n", stderr);
            return false;
        }
        waitFor(m_pub->init());
        m_pub->addNewSubscribe({kPairChannel});
        return true;
    }

    void noteArrival(const app::ChatMessagePtr& message) {
        const QString text = QString::fromStdString(message->map->value("text", std::string()));
        const auto parts = partsOf(text);
        if (!parts || parts->name != m_settings.peer) {
            return;
        }
        const QString key = keyOf(text);
        if (m_arrivals.emplace(key, nowMs() - parts->startedMs).second) {
            m_lastChangeMs = nowMs();
        } else {
            ++m_arrivedAgain;
        }
    }

    // A text as the input sends it: listed in planSend, then published and stored by the send path.
    QCoro::Task<> sendOne(int number) {
        const qint64 started = nowMs();
        const QString text = soakText(m_settings.name, number, started);
        app::MessageMap map{{"mType", "text"},
                            {"text", text.toStdString()},
                            {"uuid", uuidOf(m_settings.name).toStdString()},
                            {"nickName", "Soak " + m_settings.name.toStdString()},
                            {"channel", ownChannelOf(m_settings.name).toStdString()},
                            {"device", app::SendMessage::kDevice}};
        app::ChatMessage::Options options;
        options.position = true;
        options.isRead = true;
        auto message = std::make_shared<app::ChatMessage>(app::newLocalTimeToken(),
                                                          std::make_shared<app::MessageMap>(std::move(map)),
                                                          QString(), QString(),
                                                          static_cast<int>(app::SendType::planSend), options);
        m_sent.push_back(message);
        auto listing = app::MessageModelExt::insertMessage(m_conversation, message, false, false);
        co_await listing;
        auto publishing = m_sender->sendChatMessageAndNotification(kPairChannel, QStringLiteral("Soak"), text, message);
        (void)co_await publishing;
        m_lastChangeMs = nowMs();
    }

    void sendAll() {
        std::mt19937 random(m_settings.seed);
        int number = 0;
        while (number < m_settings.messages) {
            const int burst = std::min(m_settings.messages - number, int(random() % 40) + 1);
            for (int index = 0; index < burst; ++index) {
                framework::startTask(sendOne(++number), QStringLiteral("soak send"));
            }
            spinFor(std::chrono::milliseconds(100 + random() % 900));
        }
    }

    [[nodiscard]] int unfinished() const {
        return int(std::count_if(m_sent.begin(), m_sent.end(), [](const app::ChatMessagePtr& message) {
            const app::SendType state = message->sendType();
            return state == app::SendType::sending || state == app::SendType::planSend;
        }));
    }

    // Until every message of its own has its outcome and every one of the peer arrived, or nothing changed
    // for a minute.
    void waitUntilQuiet() {
        m_lastChangeMs = nowMs();
        while ((unfinished() > 0 || int(m_arrivals.size()) < m_settings.messages) &&
               nowMs() - m_lastChangeMs < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        }
        // The rows of the last arrivals are written behind them.
        spinFor(std::chrono::milliseconds(1000));
        for (int round = 0; round < 8; ++round) {
            waitFor(m_database->useConnection([](SQLite::Database&) {}));
        }
    }

    void report() {
        int success = 0;
        int failed = 0;
        for (const app::ChatMessagePtr& message : m_sent) {
            success += message->sendType() == app::SendType::sendSuccess ? 1 : 0;
            failed += message->sendType() == app::SendType::sendFailed ? 1 : 0;
        }
        // The rows of the conversation by message key: each must be there once.
        std::map<QString, int> ownRows;
        std::map<QString, int> peerRows;
        waitFor(m_database->useConnection([&](SQLite::Database& connection) {
            SQLite::Statement rows(connection, "SELECT text FROM \"" + kPairChannel.toStdString() + "\"");
            while (rows.executeStep()) {
                const QString text = QString::fromStdString(rows.getColumn(0).getString());
                const auto parts = partsOf(text);
                if (!parts) {
                    continue;
                }
                (parts->name == m_settings.name ? ownRows : peerRows)[keyOf(text)] += 1;
            }
        }));
        int ownDoubled = 0;
        for (const auto& [key, count] : ownRows) {
            ownDoubled += count - 1;
        }
        int peerDoubled = 0;
        for (const auto& [key, count] : peerRows) {
            peerDoubled += count - 1;
        }
        qint64 longest = 0;
        for (const auto& [key, took] : m_arrivals) {
            longest = std::max(longest, took);
        }
        Json out{{"name", m_settings.name.toStdString()},
                 {"sent", m_sent.size()},
                 {"success", success},
                 {"failed", failed},
                 {"stuck", unfinished()},
                 {"ownRows", ownRows.size()},
                 {"ownRowsDoubled", ownDoubled},
                 {"received", m_arrivals.size()},
                 {"receivedRows", peerRows.size()},
                 {"receivedRowsDoubled", peerDoubled},
                 {"arrivedAgain", m_arrivedAgain},
                 {"longestMs", longest}};
        std::printf("%s\n", out.dump().c_str());
        std::fflush(stdout);
    }

    ClientSettings m_settings;
    ScaledScheduler m_scheduler;
    std::unique_ptr<QFile> m_log;
    app::DocumentStoreManager m_documents;
    std::unique_ptr<app::DataBaseTool> m_database;
    std::unique_ptr<app::ApiClientProvider> m_api;
    std::unique_ptr<app::RepositoryImpl> m_repository;
    std::unique_ptr<app::MessageManagementService> m_store;
    std::unique_ptr<app::PubService> m_pub;
    std::unique_ptr<app::SendMessage> m_sender;
    app::ExtensionMessage m_controls;
    app::MessageRouter m_router{[] {
        app::MessageRouterOptions options;
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.prefetchVoice = [](const QString&) {};
        return options;
    }()};
    app::MessageBodyPtr m_conversation;
    std::vector<app::ChatMessagePtr> m_sent;
    std::map<QString, qint64> m_arrivals; // key: time from the send to the first arrival
    int m_arrivedAgain = 0;
    qint64 m_lastChangeMs = 0;
};

// ---- The coordinator: the fakes, their faults and the table ----

struct FaultCounts {
    int late = 0;
    int error = 0;
    int dropped = 0;
    int api5xx = 0;
    int cuts = 0;
};

class Coordinator {
public:
    Coordinator(quint32 seed, int messages, int scale, bool keep)
        : m_seed(seed), m_messages(messages), m_scale(scale), m_keep(keep), m_random(seed),
          m_keys(fakes::RandomKeys::make()), m_realtime(m_keys.subscribeKey, m_keys.publishKey),
          m_cipher(realtime::Keyset(m_keys.subscribeKey, m_keys.publishKey, QStringLiteral("soak"))
                       .withCipherKey(m_keys.cipherKeyBase64)) {}

    int run() {
        if (!m_folder.isValid()) {
            return 1;
        }
        m_folder.setAutoRemove(!m_keep);
        const QString certificate = m_folder.filePath(QStringLiteral("certificate.pem"));
        QFile pem(certificate);
        if (!pem.open(QIODevice::WriteOnly) || pem.write(fakes::TlsIdentity::forThisRun().certificate.toPem()) <= 0) {
            return 1;
        }
        pem.close();
        installFaults();
        std::printf("fault soak: seed %u, %d messages each way, waits %dx faster\n", m_seed, m_messages, m_scale);
        std::fflush(stdout);

        const QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        std::map<QString, std::unique_ptr<QProcess>> clients;
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::SeparateChannels);
            process->setStandardErrorFile(m_folder.filePath(name + QStringLiteral(".err")));
            QStringList arguments{QStringLiteral("--client"), name,
                                  QStringLiteral("--peer"), name == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"),
                                  QStringLiteral("--realtime"), m_realtime.origin(),
                                  QStringLiteral("--api"), m_api.baseUrl(),
                                  QStringLiteral("--certificate"), certificate,
                                  QStringLiteral("--keys"), m_keys.subscribeKey + QLatin1Char(',') + m_keys.publishKey +
                                                                QLatin1Char(',') + m_keys.cipherKeyBase64,
                                  QStringLiteral("--folder"), m_folder.filePath(name),
                                  QStringLiteral("--messages"), QString::number(m_messages),
                                  QStringLiteral("--scale"), QString::number(m_scale),
                                  QStringLiteral("--seed"), QString::number(m_seed + (name == QLatin1String("A") ? 1 : 2))};
            process->start(QCoreApplication::applicationFilePath(), arguments);
            clients[name] = std::move(process);
        }
        // Both listen on the conversation: then they start.
        while (!listening(uuidOf(QStringLiteral("A"))) || !listening(uuidOf(QStringLiteral("B")))) {
            for (auto& [name, process] : clients) {
                if (process->state() == QProcess::NotRunning) {
                    std::fprintf(stderr, "client %s ended before the start (see %s)\n", qPrintable(name),
                                 qPrintable(m_folder.filePath(name + QStringLiteral(".err"))));
                    return 1;
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        }
        m_faulting = true;
        scheduleCut();
        for (auto& [name, process] : clients) {
            process->write("g");
        }
        std::map<QString, Json> reports;
        while (reports.size() < clients.size()) {
            for (auto& [name, process] : clients) {
                if (!reports.contains(name) && process->state() == QProcess::NotRunning) {
                    const QByteArray out = process->readAllStandardOutput().trimmed();
                    Json parsed = Json::parse(out.constData(), out.constData() + out.size(), nullptr, false);
                    if (parsed.is_discarded()) {
                        parsed = Json{{"name", name.toStdString()}, {"crashed", true}};
                    }
                    reports[name] = parsed;
                    // The other one's sends are over too once this one heard them all; no more faults then.
                    m_faulting = false;
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        }
        return printTable(reports, clock.elapsed());
    }

private:
    [[nodiscard]] bool listening(const QString& uuid) const {
        const auto calls = m_realtime.subscribeCalls();
        return std::any_of(calls.begin(), calls.end(), [&](const fakes::FakeRealtimeServer::SubscribeCall& call) {
            return call.userId == uuid && call.timetoken > 0 && call.channels.contains(kPairChannel);
        });
    }

    // The soak text of an encrypted payload, empty when it is none.
    [[nodiscard]] QString textOf(const QByteArray& payload) const {
        const Json outer = Json::parse(payload.constData(), payload.constData() + payload.size(), nullptr, false);
        if (!outer.is_string() || !m_cipher || !m_cipher->cryptor()) {
            return {};
        }
        const auto plain = m_cipher->cryptor()->decryptText(QString::fromStdString(outer.get<std::string>()));
        if (!plain) {
            return {};
        }
        const Json inner = Json::parse(plain->toStdString(), nullptr, false);
        return inner.is_object() ? QString::fromStdString(inner.value("text", std::string())) : QString();
    }

    bool chance(double probability) { return std::uniform_real_distribution<double>(0, 1)(m_random) < probability; }

    void installFaults() {
        using Fault = fakes::FakeRealtimeServer::Fault;
        using Endpoint = fakes::FakeRealtimeServer::Endpoint;
        // The client gives up on a first publish after 10 s of its clock; this one answers half as late again.
        m_realtime.setHeldAnswerDelay(std::chrono::milliseconds(15000 / m_scale));
        m_realtime.setLongPollHold(std::chrono::seconds(20));
        m_realtime.setFaultChooser([this](Endpoint endpoint, const fakes::HttpRequest& request) -> std::optional<Fault> {
            if (!m_faulting || endpoint != Endpoint::publish || request.segments.value(4) != kPairChannel) {
                return std::nullopt;
            }
            const QByteArray payload =
                request.method == "POST" ? request.body : request.segments.value(6).toUtf8();
            const QString key = keyOf(textOf(payload));
            if (key.isEmpty() || m_publishFaulted.contains(key) || !chance(0.05)) {
                return std::nullopt;
            }
            m_publishFaulted.insert(key);
            switch (m_random() % 3) {
            case 0:
                ++m_counts.late;
                return Fault::holdStored;
            case 1:
                ++m_counts.error;
                return Fault::errorAnswer;
            default:
                ++m_counts.dropped;
                return Fault::dropConnection;
            }
        });
        m_api.setFallback([](const fakes::ApiRequest&) { return fakes::ApiAnswer::success(); });
        m_api.on(QStringLiteral("manage/chatfile/save/message"), [this](const fakes::ApiRequest& request) {
            const Json body = request.json();
            const std::string sealed = body.is_object() ? body.value("text", std::string()) : std::string();
            const QString text = textOf(QByteArray::fromStdString(Json(sealed).dump()));
            const QString key = keyOf(text);
            if (m_faulting && !key.isEmpty() && !m_copyFaulted.contains(key) && chance(0.03)) {
                m_copyFaulted.insert(key);
                ++m_counts.api5xx;
                return fakes::ApiAnswer::http(503, "Service Unavailable");
            }
            if (!key.isEmpty()) {
                m_copies[key] += 1;
            }
            return fakes::ApiAnswer::success();
        });
    }

    // Now and then every long-poll is cut off and the next subscribe fails as well.
    void scheduleCut() {
        const int wait = 2000 + int(m_random() % 6000);
        QTimer::singleShot(wait, &m_realtime, [this] {
            if (!m_faulting) {
                return;
            }
            ++m_counts.cuts;
            m_realtime.failNext(fakes::FakeRealtimeServer::Endpoint::subscribe, int(m_random() % 2) + 1,
                                m_random() % 2 ? fakes::FakeRealtimeServer::Fault::serverError
                                               : fakes::FakeRealtimeServer::Fault::dropConnection);
            m_realtime.cutSubscriptions();
            scheduleCut();
        });
    }

    int printTable(const std::map<QString, Json>& reports, qint64 elapsedMs) {
        // What the service's log holds of each sender: a key twice is a message published twice.
        std::map<QString, std::map<QString, int>> published;
        for (const auto& entry : m_realtime.published(kPairChannel)) {
            const QString key = keyOf(textOf(QByteArray::fromStdString(entry.payload.dump())));
            if (!key.isEmpty()) {
                published[key.section(QLatin1Char(' '), 0, 0)][key] += 1;
            }
        }
        std::map<QString, int> copies;
        for (const auto& [key, count] : m_copies) {
            copies[key.section(QLatin1Char(' '), 0, 0)] += 1;
        }
        // Copies answered with a 5xx and never saved: the client does not send a copy again.
        std::map<QString, int> refused;
        for (const QString& key : m_copyFaulted) {
            refused[key.section(QLatin1Char(' '), 0, 0)] += m_copies.contains(key) ? 0 : 1;
        }
        std::printf("faults: %d publishes answered late, %d answered with an error, %d cut off, %d 5xx server "
                    "copies, %d subscription cuts\n",
                    m_counts.late, m_counts.error, m_counts.dropped, m_counts.api5xx, m_counts.cuts);
        std::printf("%-9s %6s %10s %11s %5s %7s %6s %13s %8s %16s\n", "direction", "sent", "delivered", "duplicated",
                    "lost", "failed", "stuck", "server copies", "refused", "longest (ms)");
        bool clean = true;
        for (const auto& [from, to] : {std::pair{QStringLiteral("A"), QStringLiteral("B")},
                                       std::pair{QStringLiteral("B"), QStringLiteral("A")}}) {
            const Json& sender = reports.at(from);
            const Json& receiver = reports.at(to);
            if (sender.value("crashed", false) || receiver.value("crashed", false)) {
                std::printf("%s to %s: a client ended without its report (see %s)\n", qPrintable(from), qPrintable(to),
                            qPrintable(m_folder.filePath(QStringLiteral("*.err"))));
                clean = false;
                continue;
            }
            int publishedTwice = 0;
            for (const auto& [key, count] : published[from]) {
                publishedTwice += count - 1;
            }
            const int sent = sender.value("sent", 0);
            const int delivered = std::min(receiver.value("received", 0), receiver.value("receivedRows", 0));
            // A message published twice is stored twice by a receiver that keeps it by its time token: counted once.
            const int duplicated = std::max(publishedTwice, receiver.value("receivedRowsDoubled", 0)) +
                                   sender.value("ownRowsDoubled", 0);
            const int lost = sent - delivered + (sent - std::min(sent, sender.value("ownRows", 0)));
            const int failed = sender.value("failed", 0);
            const int stuck = sender.value("stuck", 0);
            std::printf("%-9s %6d %10d %11d %5d %7d %6d %13d %8d %16lld\n",
                        qPrintable(from + QStringLiteral(" to ") + to), sent, delivered, duplicated, lost, failed,
                        stuck, copies[from], refused[from], static_cast<long long>(receiver.value("longestMs", qint64(0))));
            if (duplicated > 0 || lost > 0 || receiver.value("arrivedAgain", 0) > 0) {
                std::printf("          of which: published twice %d, stored twice by %s %d, stored twice by %s %d, "
                            "handed over twice %d; %s heard %d and stored %d, %s has %d rows of its own\n",
                            publishedTwice, qPrintable(to), receiver.value("receivedRowsDoubled", 0), qPrintable(from),
                            sender.value("ownRowsDoubled", 0), receiver.value("arrivedAgain", 0), qPrintable(to),
                            receiver.value("received", 0), receiver.value("receivedRows", 0), qPrintable(from),
                            sender.value("ownRows", 0));
            }
            QStringList uncopied;
            for (int number = 1; number <= sent; ++number) {
                const QString key = QStringLiteral("%1 %2").arg(from).arg(number, 4, 10, QLatin1Char('0'));
                if (!m_copies.contains(key) && !m_copyFaulted.contains(key)) {
                    uncopied << key;
                }
            }
            QStringList copiedAgain;
            for (const auto& [key, count] : m_copies) {
                if (count > 1 && key.startsWith(from + QLatin1Char(' '))) {
                    copiedAgain << QStringLiteral("%1 x%2").arg(key).arg(count);
                }
            }
            if (!copiedAgain.isEmpty()) {
                std::printf("          %lld of %s's messages had their server copy made more than once (%s ...)\n",
                            static_cast<long long>(copiedAgain.size()), qPrintable(from),
                            qPrintable(copiedAgain.mid(0, 5).join(QStringLiteral(", "))));
            }
            if (!uncopied.isEmpty()) {
                std::printf("          %lld of %s's messages never had their server copy asked for (%s ...)\n",
                            static_cast<long long>(uncopied.size()), qPrintable(from),
                            qPrintable(uncopied.mid(0, 5).join(QStringLiteral(", "))));
            }
            clean = clean && sent == m_messages && delivered == m_messages && duplicated == 0 && lost == 0 &&
                    failed == 0 && stuck == 0;
        }
        std::printf("(duplicated: published twice or stored twice on either side; lost: not stored by the receiver "
                    "or missing from the sender's own rows)\n");
        std::printf("%s in %.1f s; seed %u\n", clean ? "clean" : "NOT CLEAN", elapsedMs / 1000.0, m_seed);
        if (m_keep) {
            std::printf("the clients' folders: %s\n", qPrintable(m_folder.path()));
        }
        return clean ? 0 : 1;
    }

    quint32 m_seed;
    int m_messages;
    int m_scale;
    bool m_keep;
    std::mt19937 m_random;
    QTemporaryDir m_folder;
    fakes::RandomKeys m_keys;
    fakes::FakeRealtimeServer m_realtime;
    fakes::FakeApiServer m_api;
    std::optional<realtime::Keyset> m_cipher;
    bool m_faulting = false;
    std::set<QString> m_publishFaulted;
    std::set<QString> m_copyFaulted;
    std::map<QString, int> m_copies;
    FaultCounts m_counts;
};

} // namespace

int main(int argc, char** argv) {
    const bool isClient = std::any_of(argv + 1, argv + argc, [](const char* argument) {
        return std::strcmp(argument, "--client") == 0;
    });
    // Nothing is shown: the clients' code needs a GUI application, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("The faults' seed."), QStringLiteral("n"));
    const QCommandLineOption messagesOption(QStringLiteral("messages"), QStringLiteral("Messages per client."),
                                            QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("How much faster the waits run."),
                                         QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep the clients' folders."));
    const QCommandLineOption clientOption(QStringLiteral("client"), QStringLiteral("Run as this client."), QStringLiteral("name"));
    const QCommandLineOption peerOption(QStringLiteral("peer"), QStringLiteral("The other client."), QStringLiteral("name"));
    const QCommandLineOption realtimeOption(QStringLiteral("realtime"), QStringLiteral("Real-time origin."), QStringLiteral("origin"));
    const QCommandLineOption apiOption(QStringLiteral("api"), QStringLiteral("API base address."), QStringLiteral("url"));
    const QCommandLineOption certificateOption(QStringLiteral("certificate"), QStringLiteral("Trusted certificate."), QStringLiteral("file"));
    const QCommandLineOption keysOption(QStringLiteral("keys"), QStringLiteral("sub,pub,cipher"), QStringLiteral("keys"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("The client's folder."), QStringLiteral("dir"));
    parser.addOptions({seedOption, messagesOption, scaleOption, keepOption, clientOption, peerOption, realtimeOption,
                       apiOption, certificateOption, keysOption, folderOption});
    parser.addHelpOption();
    parser.process(application);
    const int messages = std::max(1, parser.value(messagesOption).toInt());
    const int scale = std::max(1, parser.value(scaleOption).toInt());
    if (isClient) {
        const QStringList keys = parser.value(keysOption).split(QLatin1Char(','));
        ClientSettings settings;
        settings.name = parser.value(clientOption);
        settings.peer = parser.value(peerOption);
        settings.realtimeOrigin = parser.value(realtimeOption);
        settings.apiBase = parser.value(apiOption);
        settings.certificateFile = parser.value(certificateOption);
        settings.subscribeKey = keys.value(0);
        settings.publishKey = keys.value(1);
        settings.cipherKey = keys.value(2);
        settings.folder = parser.value(folderOption);
        settings.messages = messages;
        settings.scale = scale;
        settings.seed = parser.value(seedOption).toUInt();
        SoakClient client(settings);
        return client.run();
    }
    const quint32 seed = parser.isSet(seedOption) ? parser.value(seedOption).toUInt() : std::random_device()();
    Coordinator coordinator(seed, messages, scale, parser.isSet(keepOption));
    return coordinator.run();
}
