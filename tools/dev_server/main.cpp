// The local development server: the fake API and real-time services on 127.0.0.1, seeded with a few
// accounts, so the client can run its whole start road on one machine.

#include "tests/fakes/fake_api_server.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/media_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"
#include "tools/dev_server/dev_peer.h"
#include "tools/dev_server/dev_speaker.h"
#include "tools/dev_server/dev_world.h"
#include "tools/dev_server/run_settings.h"
#include "realtime/types.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using devserver::Json;

// Replaces the file as a whole: QSaveFile writes to a temporary file beside the target and commit
// renames it into place, so a client reading the path sees the old content or the complete new
// one. Returns false on failure and leaves the caller to say so on the log.
bool writeAtomically(const QString& path, const QByteArray& content)
{
    // mkpath succeeds when the directory already exists, so false here means that it could not be
    // made. The path is made absolute first, so a bare file name resolves to the working
    // directory.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    // The order matters: commit runs only after a full write. After a short or failed write the
    // QSaveFile is destroyed uncommitted, which drops the temporary file and leaves the earlier
    // target as it was.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

// SIGTERM and SIGINT end the event loop, so the servers close their sockets on the way out.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls and most library calls are not allowed. It therefore just
// writes one byte with the async-signal-safe write, and the notifier of quitOnSignals turns that
// byte into a quit on the event loop.
void onSignal(int)
{
    const char byte = 1;
    // The result is taken but not used, since a signal handler has nowhere to report a failure to.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// Joins the signal handler to the event loop through a socket pair: onSignal writes to end 0, and
// the notifier watches end 1. It needs the application to exist, because the notifier is its child
// and is served by its event loop.
void quitOnSignals(QCoreApplication& application)
{
    // Without the pair no handler is installed, so the two signals keep their earlier effect, by
    // default ending the process at once without the orderly return from the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &application);
    // The byte is not read from the socket, since the first activation already ends the loop. A
    // signal that comes after the handlers are set but before the loop runs is not lost: its byte
    // waits in the socket.
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QCoreApplication::quit(); });
    // The handlers go in last, once the pair and its notifier exist; set earlier, a signal could
    // write to descriptor -1 and be swallowed.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
}

// Publishes as the speaker and says on the log how it went.
QCoro::Task<> publishAndReport(devserver::DevSpeaker* speaker, QString channel, devserver::Json message, QString what)
{
    // The channel, message and label are parameters by value, so the coroutine's frame keeps its
    // own copies across this wait. The speaker is a plain pointer and must live until the publish
    // has ended.
    const bool sent = co_await speaker->publish(channel, std::move(message));
    std::fprintf(stderr, "murvel_dev_server: %s on %s: %s\n", qPrintable(what), qPrintable(channel),
                 sent ? "sent" : "FAILED");
}

// Runs then once that much time has passed and a client listens on the channel (the service delivers to
// live subscribers only).
void whenListening(const fakes::FakeRealtimeServer& realtime, const QString& channel,
                   std::chrono::milliseconds first, std::function<void()> then) {
    // Two conditions must hold together: the server holds a subscribe open right now, and a
    // recorded subscribe call names the channel with a time token above 0. A call with time token
    // 0 does not count as listening. The channel is copied into the lambda, while the server is
    // held by reference and must outlive the wait.
    const auto listened = [&realtime, channel] {
        if (realtime.heldSubscribes() == 0) {
            return false;
        }
        const auto calls = realtime.subscribeCalls();
        return std::any_of(calls.begin(), calls.end(), [&](const fakes::FakeRealtimeServer::SubscribeCall& call) {
            return call.timetoken > 0 && call.channels.contains(channel);
        });
    };
    // The application owns the timer, so a wait whose client does not come is freed with the
    // application.
    auto* waiting = new QTimer(QCoreApplication::instance());
    waiting->setInterval(500);
    // The callback lives inside this connection's lambda. It runs at most once, at the first tick
    // that finds a listener; the ticks before that do nothing.
    QObject::connect(waiting, &QTimer::timeout, waiting, [waiting, listened, then = std::move(then)] {
        if (!listened()) {
            return;
        }
        // Stopping first keeps the timer from ticking again before its deletion. deleteLater,
        // unlike a direct delete, leaves the timer and this lambda alive while the callback, which
        // the lambda holds, is still running.
        waiting->stop();
        waiting->deleteLater();
        then();
    });
    // The polling starts after the delay, and its first check comes one interval later: with a
    // delay of 5 s the earliest run is at about 5.5 s, and with 0 at about 0.5 s. The timer is the
    // context object, so nothing fires if it is gone by then.
    QTimer::singleShot(first, waiting, [waiting] { waiting->start(); });
}

// Publishes one text as the sender into the channel. Like every published message, the text joins the
// server's history under its service time token (as the sender's client saves its copy), so the server's
// unread count of the conversation counts it too.
QCoro::Task<> sayText(const devserver::DevWorld& world, devserver::DevSpeaker& speaker,
                      const devserver::DevWorld::Account& from, QString origin, QString channel, QString text) {
    // Time tokens count units of 100 nanoseconds, hence milliseconds times 10000: 1700000000000 ms
    // becomes 17000000000000000, which fits well in 64 bits. This one is the sender's clock time
    // and goes into the message; the token for the history comes from the service.
    const qint64 sendToken = QDateTime::currentMSecsSinceEpoch() * 10000;
    auto publishing =
        speaker.publishForTimeToken(channel, devserver::DevSpeaker::textMessage(world, from, origin, text, sendToken));
    // The world, the speaker and the sender are references held across this wait, so they must
    // outlive the publish. An empty result means that it failed.
    const std::optional<qint64> timeToken = co_await publishing;
    if (timeToken) {
        // A failed text stays out of the history, so the unread count does not include a message
        // that was not delivered.
        world.addToHistory(channel.toStdString(), from.userId, *timeToken, text.toStdString());
    }
    std::fprintf(stderr, "murvel_dev_server: %s said a text on %s: %s\n", qPrintable(from.nickName()),
                 qPrintable(channel), timeToken ? "sent" : "FAILED");
}

// Publishes the texts as the sender into the one-to-one channel of the sender and the seed's signed-in
// account: the first once that much time has passed and a client listens on the channel, the others one a
// second after it.
void sayLater(const devserver::DevWorld& world, devserver::DevSpeaker& speaker,
              const devserver::DevWorld::Account& from, const QString& origin,
              const fakes::FakeRealtimeServer& realtime, const QStringList& texts,
              std::chrono::milliseconds first) {
    // With no signed-in account there is no conversation to speak in, and with no texts nothing to
    // say; both cases end quietly without a timer.
    const devserver::DevWorld::Account* to = world.signedIn();
    if (!to || texts.isEmpty()) {
        return;
    }
    const QString channel = devserver::oneToOneChannel(from.userId, to->userId);
    // The task is dropped on purpose: a QCoro coroutine starts at the call and runs on to its end
    // without its task object. The references in the lambda must stay valid for that whole time,
    // while origin and channel are copies.
    const auto say = [&world, &speaker, &from, origin, channel](const QString& text) {
        (void)sayText(world, speaker, from, origin, channel, text);
    };
    whenListening(realtime, channel, first, [say, texts] {
        // The shots are set together at the moment a client is found, at 0 s, 1 s, 2 s and so on.
        // The spacing is thus counted from that moment and not from the end of the publish before,
        // so a slow publish does not delay the next text.
        for (qsizetype index = 0; index < texts.size(); ++index) {
            QTimer::singleShot(std::chrono::seconds(index), QCoreApplication::instance(),
                               [say, text = texts.at(index)] { say(text); });
        }
    });
}

// Publishes count texts ("burst 0001", ...) as the sender into the one-to-one channel of the sender and the
// seed's signed-in account, rate a second, once a client listens there; each published one joins the server's
// history of the conversation under its service time token, as the sender's client saves its copy. The log
// gets "channel <name>" first, then "<number> <time token>" per stored text and "done" at the end.
QCoro::Task<> burst(const devserver::DevWorld& world, devserver::DevSpeaker& speaker,
                    const devserver::DevWorld::Account& from, QString origin, QString channel, int count, int rate,
                    QFile* log) {
    // The pause in whole milliseconds: a rate of 50 gives 20 ms, 300 gives 3 ms, and a rate above
    // 1000 gives 0. The lower bound of 1 keeps a zero rate from dividing by zero.
    const auto gap = std::chrono::milliseconds(1000 / std::max(1, rate));
    int failed = 0;
    // The texts go out strictly one after another, since the loop waits for each publish before it
    // goes on. Their order in the channel and in the log is therefore the order of their numbers.
    for (int number = 1; number <= count; ++number) {
        // The number is padded with zeros to four digits, so 7 becomes "burst 0007"; a number from
        // 10000 on keeps its full length.
        const QString text = QStringLiteral("burst %1").arg(number, 4, 10, QLatin1Char('0'));
        const qint64 sendToken = QDateTime::currentMSecsSinceEpoch() * 10000;
        auto publishing = speaker.publishForTimeToken(
            channel, devserver::DevSpeaker::textMessage(world, from, origin, text, sendToken));
        const std::optional<qint64> timeToken = co_await publishing;
        if (timeToken) {
            world.addToHistory(channel.toStdString(), from.userId, *timeToken, text.toStdString());
            // The log is optional and may be null. A line is written only for a text that has a
            // time token, so a failed number is a gap in the log.
            if (log) {
                log->write(QByteArray::number(number) + ' ' + QByteArray::number(*timeToken) + '\n');
                // Flushed per line, so a reader can follow the burst while it runs.
                log->flush();
            }
        } else {
            ++failed;
        }
        // The pause comes on top of the time that the publish took, so the rate asked for is an
        // upper bound: with a 20 ms pause and a 5 ms publish, a text goes out about every 25 ms.
        auto pause = realtime::SystemScheduler::shared().sleep(gap);
        co_await pause;
    }
    // The first number is the count of texts attempted, including the failed ones that the second
    // number gives.
    std::fprintf(stderr, "murvel_dev_server: burst of %d texts on %s sent, %d FAILED\n", count, qPrintable(channel),
                 failed);
    if (log) {
        // The end mark is written even when some texts failed, so a reader waiting for it does not
        // hang; the missing numbers show what failed.
        log->write("done\n");
        log->flush();
    }
}

// The call invitation of the caller's one-to-one room, in the conversation of the caller and the signed-in
// account, as the server publishes it when the caller's phone starts a call.
void callLater(const devserver::DevWorld& world, devserver::DevSpeaker& speaker,
               const devserver::DevWorld::Account& from, const QString& origin,
               const fakes::FakeRealtimeServer& realtime, std::chrono::milliseconds first) {
    // Without a signed-in account there is nobody to call, and no wait is set up.
    const devserver::DevWorld::Account* to = world.signedIn();
    if (!to) {
        return;
    }
    const QString channel = devserver::oneToOneChannel(from.userId, to->userId);
    // The lambda outlives this call, so it keeps references and a pointer to accounts of the
    // world, which must outlive the wait, and its own copies of the two strings.
    whenListening(realtime, channel, first, [&world, &speaker, &from, to, origin, channel] {
        // The invitation is built when a client listens and not when the call is scheduled, so it
        // is made at the moment it is sent.
        const devserver::Json invite = devserver::DevSpeaker::callInvite(world, from, *to, origin);
        (void)publishAndReport(&speaker, channel, invite, from.nickName() + QStringLiteral(" called"));
    });
}

// The call invitation of the signed-in account's first group, from its first other member, on the
// group's channel.
void groupCallLater(const devserver::DevWorld& world, devserver::DevSpeaker& speaker, const QString& origin,
                    const fakes::FakeRealtimeServer& realtime, std::chrono::milliseconds first) {
    const devserver::DevWorld::Account* to = world.signedIn();
    // With no signed-in account the list is empty, so the one check below covers both that case
    // and an account without groups.
    const auto groups = to ? world.groupsOf(to->userId) : std::vector<const devserver::DevWorld::Group*>();
    if (groups.empty()) {
        return;
    }
    // The reference goes to the group itself and not to the pointer in the local list, so the
    // lambda below may keep it after the list is gone.
    const devserver::DevWorld::Group& group = *groups.front();
    // The caller must be a member other than the signed-in account; when none is found, nothing is
    // scheduled.
    const devserver::DevWorld::Account* from = devserver::DevSpeaker::groupCaller(world, group, *to);
    if (!from) {
        return;
    }
    // The type is checked before the read because get throws on a JSON value that is not a string.
    // A missing or differently typed name gives an empty channel.
    const auto found = group.record.find("groupChannelName");
    const QString channel = found != group.record.end() && found->is_string()
                                    ? QString::fromStdString(found->get<std::string>())
                                    : QString();
    whenListening(realtime, channel, first, [&world, &speaker, &group, from, to, origin, channel] {
        const devserver::Json invite = devserver::DevSpeaker::groupCallInvite(world, group, *from, *to, origin);
        (void)publishAndReport(&speaker, channel, invite, from->nickName() + QStringLiteral(" called the group"));
    });
}

} // namespace

// Sets up in a fixed order: options, seeded world, servers, media, settings file, scheduled talk,
// and last the signal handlers and the two address lines. The objects are locals of the try block,
// and the timers and coroutines hold plain references to them, so they must stay there until the
// event loop has returned. Here exit code 2 stands for unusable options and 1 for a run that could
// not be set up.
int main(int argc, char** argv)
{
    // The call network is a namespace of the process's own, made before any thread starts (see
    // --call-network below); the media server's process and the clients started in it later join it.
    const bool inCallNetwork = std::any_of(argv + 1, argv + argc, [](const char* argument) {
        // The raw arguments are compared because the parser can work only once the application
        // exists, which is too late for this step. The match is exact, so the spelling must stay
        // the same as that of the option declared below.
        return std::strcmp(argument, "--call-network") == 0;
    });
    // An empty string means success or that no network was asked for. A failure is kept and
    // reported after the parsing, so that --help still works where the network cannot be made.
    const QString callNetworkFailure = inCallNetwork ? fakes::CallNetwork::enter() : QString();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("murvel_dev_server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development server for Murvel (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption seedOption = devserver::seedFileOption();
    const QCommandLineOption certificateOption(QStringLiteral("certificate-file"),
                                               QStringLiteral("Where to write the server's certificate (PEM)."),
                                               QStringLiteral("file"));
    const QCommandLineOption deploymentOption(
        QStringLiteral("deployment-file"),
        QStringLiteral("Where to write the client's deployment settings for this server (JSON)."),
        QStringLiteral("file"));
    const QCommandLineOption approveOption(
        QStringLiteral("approve-scan-login-after"),
        QStringLiteral("Seconds after which the seed's signed-in account scans a waiting QR sign-in (it says so "
                       "on the sign-in's channel) and approves it 3 s later (0: only when a seeded client confirms "
                       "it)."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption maintenanceOption(
        QStringLiteral("maintenance-hours"),
        QStringLiteral("Announce a maintenance window from now for this many hours (0: none)."),
        QStringLiteral("hours"), QStringLiteral("0"));
    const QCommandLineOption newerVersionOption(
        QStringLiteral("newer-version"),
        QStringLiteral("Offer this program version as an update, with a small installer file served here."),
        QStringLiteral("version"));
    const QCommandLineOption forcedUpdateOption(QStringLiteral("forced-update"),
                                                QStringLiteral("The offered update must be installed."));
    const QCommandLineOption sayOption(
        QStringLiteral("say"),
        QStringLiteral("A text that a friend of the signed-in account sends into their one-to-one conversation "
                       "(repeatable: one a second)."),
        QStringLiteral("text"));
    const QCommandLineOption sayAfterOption(QStringLiteral("say-after"),
                                            QStringLiteral("Seconds before the first --say text goes out."),
                                            QStringLiteral("seconds"), QStringLiteral("5"));
    const QCommandLineOption sayFromOption(
        QStringLiteral("say-from"),
        QStringLiteral("The seeded user id who speaks (default: the signed-in account's first friend)."),
        QStringLiteral("userId"));
    // It has no default value, because its presence decides whether a call is scheduled. A value
    // of 0 is meaningful: the call comes as soon as a client is found listening.
    const QCommandLineOption callAfterOption(
        QStringLiteral("call-after"),
        QStringLiteral(
            "Seconds after which the --say-from account (else the signed-in account's first friend) calls "
            "the signed-in account."),
        QStringLiteral("seconds"));
    const QCommandLineOption groupCallAfterOption(
        QStringLiteral("group-call-after"),
        QStringLiteral("Seconds after which the signed-in account's first group calls it."),
        QStringLiteral("seconds"));
    const QCommandLineOption serviceBodiesOption(
        QStringLiteral("service-bodies-after"),
        QStringLiteral(
            "Seconds after which the followed service account sends a message of each kind it carries."),
        QStringLiteral("seconds"));
    const QCommandLineOption requestLogOption(
        QStringLiteral("request-log"),
        QStringLiteral("Append one line per API request to this file: the time in milliseconds since the epoch "
                       "and the path."),
        QStringLiteral("file"));
    const QCommandLineOption unreadStaysOption(
        QStringLiteral("unread-stays"),
        QStringLiteral("Read receipts lower no unread count: a server that never takes the reads in."));
    const QCommandLineOption paymentPasswordsOption(
        QStringLiteral("payment-passwords"),
        QStringLiteral("Every seeded account starts with its payment password set, the first one too."));
    const QCommandLineOption burstOption(
        QStringLiteral("burst"),
        QStringLiteral("The number of texts that the --say-from account (else the signed-in account's first friend) "
                       "sends into their one-to-one conversation as fast as --burst-rate allows, once a client listens "
                       "there; each joins the server's history."),
        QStringLiteral("count"));
    const QCommandLineOption burstRateOption(QStringLiteral("burst-rate"),
                                             QStringLiteral("Texts a second of --burst."), QStringLiteral("count"),
                                             QStringLiteral("50"));
    const QCommandLineOption burstLogOption(
        QStringLiteral("burst-log"),
        QStringLiteral("Where --burst writes its channel and the time token of each text it stored."),
        QStringLiteral("file"));
    parser.addOptions({burstOption, burstRateOption, burstLogOption});
    const QCommandLineOption mediaServerOption(
        QStringLiteral("media-server"),
        QStringLiteral("Fail unless the media server of the calls (Debian's janus) starts; it is started on "
                       "127.0.0.1 whenever the machine has it, and named in the deployment settings."));
    parser.addOptions({seedOption, certificateOption, deploymentOption, approveOption, maintenanceOption,
                       newerVersionOption, forcedUpdateOption, sayOption, sayAfterOption, sayFromOption,
                       callAfterOption, groupCallAfterOption, serviceBodiesOption, requestLogOption,
                       unreadStaysOption, paymentPasswordsOption});
    const QCommandLineOption callNetworkOption(
        QStringLiteral("call-network"),
        QStringLiteral("Run in a network namespace of its own holding the call network (a veth pair in "
                       "198.18.0.0/24), where call media connect on one machine; a client joins it with "
                       "nsenter --net=/proc/<pid>/ns/net. Needs root or user namespaces."));
    const QCommandLineOption peerOption(
        QStringLiteral("peer"),
        QStringLiteral("The seeded user id of the development peer, who joins a voice room he is invited to "
                       "--peer-after seconds after another member joins it, with a tone as his voice."),
        QStringLiteral("userId"));
    const QCommandLineOption peerAfterOption(QStringLiteral("peer-after"),
                                             QStringLiteral("Seconds before the development peer joins."),
                                             QStringLiteral("seconds"), QStringLiteral("3"));
    const QCommandLineOption peerSharesOption(
        QStringLiteral("peer-shares"),
        QStringLiteral("The development peer also shares a moving test picture under his share uid."));
    const QCommandLineOption peerSoundOption(
        QStringLiteral("peer-sound"),
        QStringLiteral("A sound server (PULSE_SERVER form) whose microphone is the development peer's voice."),
        QStringLiteral("address"));
    parser.addOptions(
        {mediaServerOption, callNetworkOption, peerOption, peerAfterOption, peerSharesOption, peerSoundOption});
    // Ends the process itself for --help and for unknown options, so the code below sees a command
    // line that parsed.
    parser.process(application);
    if (!parser.isSet(certificateOption)) {
        std::fputs("murvel_dev_server: --certificate-file is required\n", stderr);
        return 2;
    }
    if (!callNetworkFailure.isEmpty()) {
        std::fprintf(stderr, "murvel_dev_server: no call network: %s\n", qPrintable(callNetworkFailure));
        return 1;
    }

    try {
        // Declared first in the block and so destroyed last: the speakers, the servers' callbacks
        // and the scheduled lambdas refer to this world and to its accounts. A failure that throws
        // ends in the catch at the bottom.
        const devserver::DevWorld world = devserver::DevWorld::fromFile(parser.value(seedOption));
        const fakes::TlsIdentity& identity = fakes::TlsIdentity::forThisRun();
        // Made absolute because the same path goes into the deployment settings, and the client
        // that reads them may run in another working directory.
        const QString certificateFile = QFileInfo(parser.value(certificateOption)).absoluteFilePath();
        if (!writeAtomically(certificateFile, identity.certificate.toPem())) {
            std::fprintf(stderr, "murvel_dev_server: cannot write %s\n", qPrintable(certificateFile));
            return 1;
        }

        // Made before the server, so it outlives the server's observer.
        std::unique_ptr<QFile> requestLog;
        fakes::FakeApiServer api;
        if (parser.isSet(requestLogOption)) {
            requestLog = std::make_unique<QFile>(parser.value(requestLogOption));
            if (!requestLog->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
                std::fprintf(stderr, "murvel_dev_server: cannot write %s\n", qPrintable(requestLog->fileName()));
                return 1;
            }
            // Written at once: a soak reads the file while the server runs.
            api.setRequestObserver([log = requestLog.get()](const fakes::ApiRequest& request) {
                // One line per request, for example "1700000000000 /some/path". The file is open
                // in append mode, so the lines of earlier runs stay.
                log->write(QByteArray::number(request.receivedAtMs) + ' ' + request.path.toUtf8() + '\n');
                log->flush();
            });
        }
        // One set of keys serves the whole run: the real-time server, the speakers, the reader of
        // the client's copies and the deployment settings must agree on them, or messages would
        // not be accepted or decrypted.
        const fakes::RandomKeys keys = fakes::RandomKeys::make();
        fakes::FakeRealtimeServer realtime(keys.subscribeKey, keys.publishKey);
        devserver::SpeakerService speakerService;
        speakerService.origin = realtime.origin();
        speakerService.subscribeKey = keys.subscribeKey;
        speakerService.publishKey = keys.publishKey;
        speakerService.cipherKeyBase64 = keys.cipherKeyBase64;
        speakerService.sslConfiguration = identity.clientConfiguration();
        // The values are held by pointer, so a speaker handed out by reference keeps its address
        // while others are added. The map must outlive the event loop, since scheduled texts keep
        // such references.
        std::map<qint64, std::unique_ptr<devserver::DevSpeaker>> speakers;
        // Makes an account's speaker at the first request and returns the same one afterwards. The
        // map's operator[] first adds an empty pointer, which the check then fills. An account
        // without a userUUid gets an empty publisher id.
        const auto speakerOf = [&](const devserver::DevWorld::Account& account) -> devserver::DevSpeaker& {
            auto& speaker = speakers[account.userId];
            if (!speaker) {
                const std::string uuid = account.record.value("userUUid", std::string());
                speaker = std::make_unique<devserver::DevSpeaker>(speakerService, QString::fromStdString(uuid));
            }
            return *speaker;
        };
        // The server publishes call signals, not the callers' clients: under its own publisher id.
        devserver::DevSpeaker callSignals(speakerService, devserver::callSignalPublisher());
        world.callRooms().publish = [&callSignals](const QString& channel, const devserver::Json& frame,
                                                   const QString& what) {
            (void)publishAndReport(&callSignals, channel, frame, what);
        };

        devserver::DevWorld::ScanLoginOptions scanLogin;
        // toInt gives 0 for text that is no number, and qMax lifts a negative value to 0, so "abc"
        // and "-5" both mean no automatic approval. The other delay options below are read the
        // same way, but there 0 means no delay.
        scanLogin.autoApproveAfter = std::chrono::seconds(qMax(0, parser.value(approveOption).toInt()));
        // The approving phone first says on the temporary channel that it scanned the code.
        scanLogin.approveAfterScan = std::chrono::seconds(3);
        // Called later, from the event loop, when the scan happens. It uses speakerOf, so the
        // notice goes out under the approver's own publisher id, and an approver who is not seeded
        // is passed over quietly.
        scanLogin.scanned = [&world, &speakerOf, &api](const QString& channel, qint64 approverUserId) {
            const devserver::DevWorld::Account* approver = world.account(approverUserId);
            if (!approver) {
                return;
            }
            const devserver::Json notice = devserver::DevSpeaker::scanFinished(world, *approver, api.origin());
            (void)publishAndReport(&speakerOf(*approver), channel, notice, QStringLiteral("appScanFinish"));
        };
        // The client's server copies are encrypted with the message cipher of the real-time keys.
        const std::optional<realtime::Keyset> copyKeys =
            realtime::Keyset(keys.subscribeKey, keys.publishKey, QStringLiteral("dev-server"))
                .withCipherKey(keys.cipherKeyBase64);
        world.setCopyReader([copyKeys](const std::string& text) -> std::optional<devserver::Json> {
            // The key set is empty if the cipher key was not accepted. Each failure in this
            // reader, be it the key, the decryption or the parsing, gives no value instead of an
            // exception, so the caller has one case to handle.
            if (!copyKeys || !copyKeys->cryptor()) {
                return std::nullopt;
            }
            const std::optional<QString> plain = copyKeys->cryptor()->decryptText(QString::fromStdString(text));
            if (!plain) {
                return std::nullopt;
            }
            // The last argument turns exceptions off: text that is not JSON gives a discarded
            // value, which the next line turns into no value.
            devserver::Json copy = devserver::Json::parse(plain->toStdString(), nullptr, false);
            return copy.is_discarded() ? std::nullopt : std::optional<devserver::Json>(std::move(copy));
        });
        world.setReadsLowerUnread(!parser.isSet(unreadStaysOption));
        world.setFirstAccountHasPaymentPassword(parser.isSet(paymentPasswordsOption));
        world.setRealtimeOrigin(realtime.origin());
        world.install(
            api,
            [](const QString& path) {
                std::fprintf(stderr, "murvel_dev_server: no seeded answer for %s\n", qPrintable(path));
            },
            scanLogin);
        devserver::RunSettings run;
        // Zero, a negative number and text that is no number leave the window unset, so no
        // maintenance is announced.
        if (const int hours = parser.value(maintenanceOption).toInt(); hours > 0) {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            // The window is a pair of times in seconds since the epoch, so 2 hours end 7200 s
            // after now. The widening to 64 bits comes before the multiplication, which could
            // otherwise overflow an int for very large values.
            run.maintenanceWindow = std::make_pair(now, now + qint64(hours) * 3600);
        }
        // Empty when the option is not given.
        run.newerVersion = parser.value(newerVersionOption);
        run.forcedUpdate = parser.isSet(forcedUpdateOption);
        devserver::installRunSettings(api, run);

        // The settings are gathered here but written further down, because the media server's
        // address is known only after the attempt to start it.
        Json deployment = Json::object();
        deployment["api_host"] = api.origin().toStdString();
        deployment["web_service_host"] = api.origin().toStdString();
        deployment["realtime_subscribe_key"] = keys.subscribeKey.toStdString();
        deployment["realtime_publish_key"] = keys.publishKey.toStdString();
        deployment["realtime_cipher_key"] = keys.cipherKeyBase64.toStdString();
        deployment["realtime_origin"] = realtime.origin().toStdString();
        // The engines take only an app id of 32 lower-case hexadecimal characters; this one names no real project.
        deployment["rtc_app_id"] = "0123456789abcdef0123456789abcdef";
        deployment["call_signal_publisher"] = devserver::callSignalPublisher().toStdString();
        deployment["agreement_address"] = devserver::agreementAddress(api.origin()).toStdString();
        deployment["trusted_certificate_file"] = certificateFile.toStdString();
        // The screen-share test page's channel; its token comes from the server's token operation.
        deployment["screen_share_test_channel"] = "dev_share_test_channel1";
        // The club service page is a page of the development server's own.
        deployment["club_service_host"] = api.origin().mid(api.origin().indexOf(QStringLiteral("://")) + 3).toStdString();
        // The media server listens on 127.0.0.1; its media candidates are on the call network's server end, so
        // call media flow only where the client runs in that network too (rtc/README.md).
        fakes::MediaServer media;
        // The media server runs whenever this machine has it; --media-server makes it a condition of the run.
        QString mediaFailure = fakes::MediaServer::unavailableReason();
        // One string carries the whole outcome: the reason why the server is unavailable, else the
        // reason why the start failed, else empty for a running server. The code below tests just
        // this string.
        if (mediaFailure.isEmpty()) {
            mediaFailure = media.start();
        }
        if (mediaFailure.isEmpty()) {
            deployment["media_server"] = media.address().toString().toStdString();
            // The local address belongs to the call network, so it is named only when that network
            // is up; a media server alone does not give the client such an address.
            if (fakes::CallNetwork::isReady()) {
                deployment["media_local_address"] = fakes::CallNetwork::clientAddress;
            }
            // Every token the server hands out is let into its channel's room, and only there.
            world.callRooms().allowTokens = [&media](const QString& channel, const QStringList& tokens) {
                // The hook is set only in the branch where the media server runs, so it does not
                // hand tokens to a server that failed to start.
                return devserver::allowCallTokens(&media, channel, tokens);
            };
        } else if (parser.isSet(mediaServerOption)) {
            // This ends the run before the deployment file is written, so no client is pointed at
            // a server without the media it was told to require.
            std::fprintf(stderr, "murvel_dev_server: no media server: %s\n", qPrintable(mediaFailure));
            return 1;
        } else {
            // Without a media server of the run, a call's engine reaches an address of this machine where
            // nothing listens, so it fails to join here instead of asking the production host.
            std::fprintf(stderr, "murvel_dev_server: calls will not connect, no media server: %s\n",
                         qPrintable(mediaFailure));
            deployment["media_server"] = "ws://127.0.0.1:9";
        }
        // Declared after the media server and the world, so it is destroyed before the two whose
        // address and rooms it uses.
        std::unique_ptr<devserver::DevPeer> peer;
        if (parser.isSet(peerOption)) {
            const devserver::DevWorld::Account* account = world.account(parser.value(peerOption).toLongLong());
            if (!account) {
                std::fputs("murvel_dev_server: --peer names no seeded account\n", stderr);
                return 2;
            }
            // A warning and not an error: the peer is still made below and listed in the rooms,
            // but without the media server or the call network it has no media to join.
            if (!mediaFailure.isEmpty() || !fakes::CallNetwork::isReady()) {
                std::fputs("murvel_dev_server: the development peer joins only the rooms' media, which need the "
                           "media server and --call-network; it is listed in the rooms all the same\n",
                           stderr);
            }
            devserver::DevPeer::Settings settings;
            settings.userId = account->userId;
            settings.after = std::chrono::seconds(qMax(0, parser.value(peerAfterOption).toInt()));
            settings.shares = parser.isSet(peerSharesOption);
            settings.soundServer = parser.value(peerSoundOption);
            settings.mediaServer = media.address();
            if (fakes::CallNetwork::isReady()) {
                settings.localAddress = QString::fromLatin1(fakes::CallNetwork::clientAddress);
            }
            peer = std::make_unique<devserver::DevPeer>(world.callRooms(), std::move(settings));
        }
        // The file is written only when asked for, as the && stops at an unset option. It comes
        // before the address lines on standard output, so whoever waits for those lines finds both
        // the certificate and the settings in place.
        if (parser.isSet(deploymentOption) &&
            !writeAtomically(parser.value(deploymentOption), QByteArray::fromStdString(deployment.dump(2)))) {
            std::fprintf(stderr, "murvel_dev_server: cannot write %s\n", qPrintable(parser.value(deploymentOption)));
            return 1;
        }

        // Who speaks to the signed-in account: the --say-from account, else its first friend (null for none).
        const auto speakingAccount = [&]() -> const devserver::DevWorld::Account* {
            // An id given here is final: if it names no seeded account the result is null, and the
            // caller ends with an error instead of falling back to a friend.
            if (parser.isSet(sayFromOption)) {
                return world.account(parser.value(sayFromOption).toLongLong());
            }
            // The signed-in account is used without a check, so a caller must first make sure that
            // there is one. The three uses below do so in their conditions.
            const auto friends = world.friendsOf(world.signedIn()->userId);
            return friends.empty() ? nullptr : friends.front();
        };
        // Without a signed-in account the option is passed over quietly; a missing speaker, in
        // contrast, ends the run.
        if (const QStringList texts = parser.values(sayOption); !texts.isEmpty() && world.signedIn()) {
            const devserver::DevWorld::Account* from = speakingAccount();
            if (!from) {
                std::fputs("murvel_dev_server: --say needs a seeded speaker (--say-from)\n", stderr);
                return 2;
            }
            sayLater(world, speakerOf(*from), *from, api.origin(), realtime, texts,
                     std::chrono::seconds(qMax(0, parser.value(sayAfterOption).toInt())));
        }
        if (parser.isSet(callAfterOption) && world.signedIn()) {
            const devserver::DevWorld::Account* from = speakingAccount();
            if (!from) {
                std::fputs("murvel_dev_server: --call-after needs a seeded caller (--say-from)\n", stderr);
                return 2;
            }
            // The invitation names the calling account but goes out through callSignals, under the
            // server's publisher id, and not through the account's own speaker.
            callLater(world, callSignals, *from, api.origin(), realtime,
                      std::chrono::seconds(qMax(0, parser.value(callAfterOption).toInt())));
        }

        // Declared outside the block because the burst writes through a plain pointer to it long
        // after the block has ended.
        std::unique_ptr<QFile> burstLog;
        if (parser.isSet(burstOption) && world.signedIn()) {
            const devserver::DevWorld::Account* from = speakingAccount();
            if (!from) {
                std::fputs("murvel_dev_server: --burst needs a seeded speaker (--say-from)\n", stderr);
                return 2;
            }
            const QString channel = devserver::oneToOneChannel(from->userId, world.signedIn()->userId);
            if (parser.isSet(burstLogOption)) {
                burstLog = std::make_unique<QFile>(parser.value(burstLogOption));
                if (!burstLog->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                    std::fprintf(stderr, "murvel_dev_server: cannot write %s\n", qPrintable(burstLog->fileName()));
                    return 1;
                }
                // Written during the set-up, before a client can listen, so a reader learns from
                // the log which channel the burst will use.
                burstLog->write("channel " + channel.toUtf8() + '\n');
                burstLog->flush();
            }
            // At least one text is sent, even for a count of 0 or text that is no number, because
            // giving the option already asks for a burst.
            const int count = std::max(1, parser.value(burstOption).toInt());
            const int rate = std::max(1, parser.value(burstRateOption).toInt());
            // There is no delay of its own: the burst starts at the first check that finds a
            // listener. The speaker is looked up now and kept by reference, and the log pointer is
            // null when --burst-log is not given.
            whenListening(realtime, channel, std::chrono::milliseconds(0),
                          [&world, &speaker = speakerOf(*from), from, origin = api.origin(), channel, count, rate,
                           log = burstLog.get()] {
                              (void)burst(world, speaker, *from, origin, channel, count, rate, log);
                          });
        }

        if (parser.isSet(groupCallAfterOption) && world.signedIn()) {
            groupCallLater(world, callSignals, api.origin(), realtime,
                           std::chrono::seconds(qMax(0, parser.value(groupCallAfterOption).toInt())));
        }

        // Unlike the options above, this one needs no signed-in account, since the channel and the
        // publisher id are fixed here.
        if (parser.isSet(serviceBodiesOption)) {
            const QString channel = QStringLiteral("chsndev301");
            auto* speaker = new devserver::DevSpeaker(speakerService,
                                                      QStringLiteral("d3f1a001-0000-4000-8000-000000000301"));
            // The messages are built once, now, and not when they are sent. The lambda takes a
            // copy, so they outlast this block.
            const devserver::Json messages = world.serviceBodyMessages(api.origin());
            whenListening(
                realtime, channel, std::chrono::seconds(qMax(0, parser.value(serviceBodiesOption).toInt())),
                [speaker, channel, messages] {
                    // The shots are set together when a listener is found: message 0 at once,
                    // message 1 after 1 s, and so on. Each shot carries its own copy of its
                    // message.
                    for (std::size_t index = 0; index < messages.size(); ++index) {
                        QTimer::singleShot(std::chrono::seconds(index), QCoreApplication::instance(),
                                           [speaker, channel, message = messages[index]] {
                                               (void)publishAndReport(speaker, channel, message,
                                                                      QStringLiteral("service message"));
                                           });
                    }
                });
        }

        // Set up last, so a SIGTERM or SIGINT during the preparation above still has its earlier
        // effect, by default ending the process at once.
        quitOnSignals(application);
        // One line each, read by the run script and the tests once the sockets listen.
        std::printf("api %s\nrealtime https://%s\n", qPrintable(api.baseUrl()), qPrintable(realtime.origin()));
        // Standard output is buffered in blocks when it goes to a pipe or a file. Without the
        // flush the waiting script would not see the two lines until the server ended.
        std::fflush(stdout);
        // Returns after a signal has ended the loop. The block's objects are then destroyed in
        // reverse order of their declaration, the world last.
        return QCoreApplication::exec();
    } catch (const std::exception& error) {
        // Covers exceptions thrown while the server is being set up, such as a JSON type error,
        // and turns them into one log line and exit code 1.
        std::fprintf(stderr, "murvel_dev_server: %s\n", error.what());
        return 1;
    }
}
