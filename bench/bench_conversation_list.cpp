// The conversation list of a busy account at 100, 1,000 and 10,000 conversations, with the real store, list
// controller, list widget and search: one table per conversation holding 1-4 messages, 70 % one-to-one and
// 30 % groups, some unread, pinned and muted. For each size it measures
//   - the stored file read ahead while the sign-in page shows (its schema, DataBaseTool::warmUp): the user
//     does not wait for it, it runs while he types;
//   - sign-in to a full list, from the moment the sign-in is sent (the file read ahead): the database's
//     open, the sign-in page's contact load, then the main page's load, until every list event is delivered
//     and the list shows every conversation;
//   - the list widget built and its first screen painted;
//   - one live arrival in the conversation at the bottom of the list, until it is the top row and painted
//     (the refresh's gathering pause itself is not counted);
//   - the list's search by a name: the first hits shown and the whole pass, and the longest the UI thread
//     was held during the pass;
//   - the memory the list added (resident, after sign-in and the widget).
// Each size runs in a process of its own (the memory figure would carry the sizes before it otherwise); the
// table sets the sizes side by side with the growth from 1,000 to 10,000 and the median of the rounds. The
// stored account of a size is written once, by a process of its own, and each round starts from a copy.
// Run by hand:
//   bench/bench_conversation_list [--rounds 3] [--sizes 100,1000,10000] [--search-limit-s 60]
// A search pass that outruns the limit stops there and its whole time is projected from the share done.
// One round of one size, for a profiler: --fill <size> <folder> writes the account (and prints the hits the
// search should find), --one <size> --account <folder> --hits <n> measures it.
#include "app/message_views/message_pc_view.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/message_router.h"
#include "app/messaging/message_search_controller.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/net_message.h"
#include "app/service/database/database_tool.h"
#include "app/service/database/row_forms.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "bench/resident_memory.h"
#include "framework/registry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using app::MessageBodyPtr;

constexpr qint64 kBase = 17000000000000000;
const QString kSearchName = QStringLiteral("Friend 1");

using bench_memory::residentMiB;

// Lets the loop run until everything posted so far, and what that posted, was delivered.
void settle() {
    for (int pass = 0; pass < 4; ++pass) {
        bool done = false;
        QTimer::singleShot(0, [&done] { done = true; });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
    double warmUpMs = 0;
    double signInMs = 0;
    double paintMs = 0;
    double arrivalMs = 0;
    double firstHitsMs = 0;
    double searchMs = 0;
    double blockedMs = 0;
    double addedMiB = 0;
    bool projected = false;
};

QString channelOf(int index) {
    // Every tenth conversation (from the third on) is a group: 30 % in all.
    const bool group = index % 10 == 2 || index % 10 == 5 || index % 10 == 8;
    return QString::asprintf(group ? "chgp%06d" : "chfr%06d", index);
}

QString nameOf(int index) {
    return channelOf(index).startsWith(QLatin1String("chgp")) ? QStringLiteral("Group %1").arg(index)
                                                              : QStringLiteral("Friend %1").arg(index);
}

// The stored account: contact rows and one message table per conversation, the newest activity at index 0.
// Gives the number of stored messages the search by kSearchName finds.
int fill(app::DataBaseTool& db, int size) {
    int hits = 0;
    for (int index = 0; index < size; ++index) {
        const QString channel = channelOf(index);
        const qint64 newest = kBase + qint64(size - index) * 1000;
        if (channel.startsWith(QLatin1String("chgp"))) {
            app::GroupModel group;
            group.id = 500000 + index;
            group.chatGroupName = nameOf(index);
            group.groupChannelName = channel;
            group.latestTimeToken = newest;
            group.isVoice = index % 7 == 0 ? 2 : 1;
            group.status = 1;
            QCoro::waitFor(
                db.insertData(QString::fromLatin1(app::GroupRow::tableName), group.toDatabaseJson()));
        } else {
            app::FriendList contact;
            contact.userId = 100000 + index;
            contact.userUUid = QStringLiteral("uuid-%1").arg(index);
            contact.nickName = nameOf(index);
            contact.chatChannelName = channel;
            contact.latestTimeToken = newest;
            contact.isVoice = index % 7 == 0 ? 2 : 1;
            contact.isFriend = 1;
            contact.status = 1;
            QCoro::waitFor(db.insertData(QString::fromLatin1(app::FriendRow::tableName), contact.toJson()));
        }
        QCoro::waitFor(db.checkTable(channel));
        app::Rows rows;
        const int count = 1 + index % 4;
        for (int message = 0; message < count; ++message) {
            const qint64 token = newest - (count - 1 - message) * 10;
            // Now and then a message names another conversation, so that the search finds messages too.
            const std::string text =
                message % 3 == 1 ? "see you later, " + nameOf((index * 7) % size).toStdString()
                                 : "message " + std::to_string(message) + " of " + channel.toStdString();
            hits += QString::fromStdString(text).contains(kSearchName) ? 1 : 0;
            rows.push_back(app::Row{{"timeToken", std::to_string(token)},
                                    {"channel", channel.toStdString()},
                                    {"nickName", nameOf(index).toStdString()},
                                    {"uuid", "uuid-" + std::to_string(index)},
                                    {"position", message % 2},
                                    {"isRead", index % 5 != 0 || message % 2 == 1},
                                    {"isSendType", 1},
                                    {"messageId", 900000000000LL + index * 10 + message},
                                    {"mType", "text"},
                                    {"text", text}});
        }
        QCoro::waitFor(db.insertMessagesToDataBase(channel, std::move(rows)));
    }
    return hits;
}

// Writes the stored account of a size into the folder; gives the hits the search should find.
int fillAccount(int size, const QString& folder) {
    app::UserData::instance().setUuid(QStringLiteral("uuid-own"));
    auto db = std::make_unique<app::DataBaseTool>(folder, [](const QString&) {});
    QCoro::waitFor(db->openDataBase(QStringLiteral("chbenchown"), QStringLiteral("1")));
    const int hits = fill(*db, size);
    QCoro::waitFor(db->closeDataBase());
    return hits;
}

Figures runOnce(int size, const QString& account, int expectedHits, double searchLimitS) {
    Figures figures;
    QTemporaryDir dir;
    // The sign-in opens a copy of the stored account on a fresh connection, as a start of the app does.
    for (const QString& name : QDir(account).entryList(QDir::Files)) {
        QFile::copy(account + QLatin1Char('/') + name, dir.path() + QLatin1Char('/') + name);
    }
    app::UserData::instance().setUuid(QStringLiteral("uuid-own"));
    auto db = std::make_unique<app::DataBaseTool>(dir.path(), [](const QString&) {});
    auto client = std::make_unique<app::ApiClientProvider>();
    client->init(QStringLiteral("http://127.0.0.1:9"));
    auto repository = std::make_unique<app::RepositoryImpl>(*client);

    const double before = residentMiB();
    app::StoreServices services;
    services.repository = [&]() -> const app::RepositoryImpl& { return *repository; };
    services.database = [&]() -> app::DataBaseTool& { return *db; };
    services.serverLoadDelay = std::chrono::hours(1);
    services.showContactsLoading = [] {};
    services.dismissContactsLoading = [] {};
    services.replacePage = [](const QString&, const QVariantMap&) {};
    auto store = std::make_unique<app::MessageManagementService>(std::move(services));
    app::MessageNotices notices;
    app::MessagingParts parts;
    parts.store = &store->storeLink();
    parts.contacts = &store->contacts();
    parts.notices = &notices;
    parts.database = db.get();
    parts.ownUuid = [] { return QStringLiteral("uuid-own"); };
    app::installMessagingParts(std::move(parts));
    app::MessageController::Options options;
    options.store = store.get();
    framework::Registry::instance().put<app::MessageController>(
        std::make_unique<app::MessageController>(*repository, options));
    app::MessageController& controller = framework::Registry::instance().find<app::MessageController>();
    // The server summaries' own listener of the list events, as the app has it.
    app::NetMessage summaries(*store);

    // The sign-in page reads the last user's file ahead while he types.
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(db->warmUp(QStringLiteral("chbenchown")));
    figures.warmUpMs = msSince(timer);
    // Sign-in: the sign-in page resets the store and loads the contacts, the main page takes the load over.
    timer.restart();
    QCoro::waitFor(db->openDataBase(QStringLiteral("chbenchown"), QStringLiteral("1")));
    store->reset();
    QCoro::waitFor(store->loadForSignIn());
    settle();
    QCoro::waitFor(store->loadForMainPage());
    settle();
    figures.signInMs = msSince(timer);
    const std::size_t listed = controller.getShowChatRoomList().size();
    if (int(listed) != size) {
        std::fprintf(stderr, "the list shows %zu of %d conversations\n", listed, size);
    }
    // Some unread and some pinned, as the server's counts and the pins bring them.
    for (int index = 0; index < size; index += 9) {
        if (const MessageBodyPtr conversation = store->conversationOf(channelOf(index))) {
            conversation->unReadNumber.setValue(1 + index % 5);
        }
    }
    for (int index = 3; index < size; index += 50) {
        if (const MessageBodyPtr conversation = store->conversationOf(channelOf(index))) {
            conversation->isTop = true;
        }
    }
    app::refreshChatList();
    settle();

    // The widget and its first screen.
    timer.restart();
    auto widget = std::make_unique<app::BuildMessageWidget>();
    widget->resize(360, 800);
    widget->show();
    widget->rebuild();
    (void)widget->grab();
    figures.paintMs = msSince(timer);
    figures.addedMiB = residentMiB() - before;

    // One live arrival in the conversation at the bottom of the list.
    const std::vector<MessageBodyPtr>& shown = controller.getShowChatRoomList();
    const MessageBodyPtr bottom = shown.back();
    app::MessageRouter router;
    app::MessageMap map = app::MessageMap::object();
    map["mType"] = "text";
    map["text"] = "a live message";
    map["uuid"] = bottom->uuid.isEmpty() ? "uuid-other" : bottom->uuid.toStdString();
    map["nickName"] = bottom->nickName.value_or(QString()).toStdString();
    map["channel"] = bottom->sendChannel.toStdString();
    const qint64 token = kBase + qint64(size + 10) * 1000;
    auto live = std::make_shared<app::ChatMessage>(token, std::make_shared<app::MessageMap>(map), QString(),
                                                   QString(), 1);
    double paintedMs = 0;
    bool repainted = false;
    QObject context;
    controller.refreshCount.observable().listen(&context, [&](const int&) {
        // Runs before the widget's own rebuild: the widget's refresh and paint are timed here.
        QElapsedTimer paint;
        paint.start();
        widget->rebuild();
        (void)widget->grab();
        paintedMs = msSince(paint);
        repainted = true;
    });
    // The refresh of the set-up above goes first, so that the one painted is the arrival's.
    while (controller.refreshCount.isPending()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    repainted = false;
    timer.restart();
    QCoro::waitFor(router.addMessageForChannel(live, bottom->sendChannel));
    settle();
    const double routedMs = msSince(timer);
    while (!repainted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    figures.arrivalMs = routedMs + paintedMs;
    // The first row under the pinned ones.
    int pinned = 0;
    while (pinned < widget->model()->rowCount() && widget->model()->conversationAt(pinned)->isTop) {
        ++pinned;
    }
    if (widget->model()->conversationAt(pinned) != bottom) {
        std::fprintf(stderr, "the live arrival did not reach the top row\n");
    }

    // The search by a name.
    app::MessageSearchController::Options searchOptions;
    searchOptions.store = store.get();
    searchOptions.database = db.get();
    app::MessageSearchController search(searchOptions);
    (void)search.textController.buildTextSpan(kSearchName);
    QElapsedTimer gap;
    double longest = 0;
    double firstHits = -1;
    bool finished = false;
    QElapsedTimer whole;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, msSince(gap));
        gap.restart();
        if (firstHits < 0 &&
            (!search.resultBodies.value().isEmpty() || !search.messageResults.value().isEmpty())) {
            firstHits = msSince(whole);
        }
    });
    whole.start();
    gap.start();
    ticks.start();
    auto pass = [](app::MessageSearchController* searching, bool* done) -> QCoro::Task<> {
        co_await searching->search();
        *done = true;
    };
    QCoro::Task<> running = pass(&search, &finished);
    while (!finished && msSince(whole) < searchLimitS * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    figures.searchMs = msSince(whole);
    if (!finished) {
        // The hits come in list order and spread evenly over it: the share found is the share walked.
        figures.projected = true;
        const double share = double(search.messageResults.size()) / double(std::max(1, expectedHits));
        figures.searchMs = share > 0 ? figures.searchMs / share : 0;
        // A pass for an empty text ends the running one at its next step.
        (void)search.textController.buildTextSpan(QString());
        QCoro::waitFor(search.search());
        while (!finished) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
    } else if (search.messageResults.size() != expectedHits) {
        std::fprintf(stderr, "the search found %lld of %d messages\n", qint64(search.messageResults.size()),
                     expectedHits);
    }
    ticks.stop();
    figures.firstHitsMs = std::max(0.0, firstHits);
    figures.blockedMs = longest;
    return figures;
}

} // namespace

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The last line a child process printed, split at its spaces.
QList<QByteArray> runProcess(const QString& program, const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
}

// One size in a process of its own: the figures on one line.
Figures runChild(const QString& program, int size, const QString& account, int hits, double searchLimitS) {
    const QList<QByteArray> values =
        runProcess(program, {QStringLiteral("--one"), QString::number(size), QStringLiteral("--account"),
                             account, QStringLiteral("--hits"), QString::number(hits),
                             QStringLiteral("--search-limit-s"), QString::number(searchLimitS)});
    Figures figures;
    if (values.size() < 10 || values[0] != "figures") {
        std::fprintf(stderr, "size %d gave no figures\n", size);
        return figures;
    }
    figures.warmUpMs = values[1].toDouble();
    figures.signInMs = values[2].toDouble();
    figures.paintMs = values[3].toDouble();
    figures.arrivalMs = values[4].toDouble();
    figures.firstHitsMs = values[5].toDouble();
    figures.searchMs = values[6].toDouble();
    figures.blockedMs = values[7].toDouble();
    figures.addedMiB = values[8].toDouble();
    figures.projected = values[9] == "1";
    return figures;
}

struct Row {
    const char* label;
    double Figures::*field;
    const char* unit;
    // The target at 10,000, 0 for none.
    double target;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
    };
    const double searchLimitS = option(QStringLiteral("--search-limit-s"), QStringLiteral("60")).toDouble();
    if (arguments.contains(QStringLiteral("--fill"))) {
        const int at = int(arguments.indexOf(QStringLiteral("--fill")));
        if (at + 2 >= arguments.size()) {
            std::fprintf(stderr, "--fill <size> <folder>\n");
            return 2;
        }
        std::printf("hits %d\n", fillAccount(arguments[at + 1].toInt(), arguments[at + 2]));
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (arguments.contains(QStringLiteral("--one"))) {
        const Figures f =
            runOnce(option(QStringLiteral("--one"), QStringLiteral("100")).toInt(),
                    option(QStringLiteral("--account"), QString()),
                    option(QStringLiteral("--hits"), QStringLiteral("0")).toInt(), searchLimitS);
        std::printf("figures %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.2f %d\n", f.warmUpMs, f.signInMs, f.paintMs,
                    f.arrivalMs, f.firstHitsMs, f.searchMs, f.blockedMs, f.addedMiB, f.projected ? 1 : 0);
        std::fflush(stdout);
        // The store's conversations and tasks are left to the process's end.
        std::_Exit(0);
    }
    const int rounds = option(QStringLiteral("--rounds"), QStringLiteral("3")).toInt();
    std::vector<int> sizes;
    for (const QString& size :
         option(QStringLiteral("--sizes"), QStringLiteral("100,1000,10000")).split(',')) {
        sizes.push_back(size.toInt());
    }
    // Each size's account, written once.
    QTemporaryDir accounts;
    std::map<int, int> hits;
    for (const int size : sizes) {
        const QString folder = accounts.path() + QStringLiteral("/%1").arg(size);
        QDir().mkpath(folder);
        const QList<QByteArray> filled =
            runProcess(arguments.first(), {QStringLiteral("--fill"), QString::number(size), folder});
        hits[size] = filled.size() == 2 && filled[0] == "hits" ? filled[1].toInt() : 0;
    }
    std::map<int, std::vector<Figures>> measured;
    for (int round = 0; round < rounds; ++round) {
        for (const int size : sizes) {
            measured[size].push_back(runChild(arguments.first(), size,
                                              accounts.path() + QStringLiteral("/%1").arg(size), hits[size],
                                              searchLimitS));
            const Figures& f = measured[size].back();
            std::printf("round %d, %6d conversations: read ahead %.1f ms, sign-in %.1f ms, paint %.1f ms, "
                        "arrival %.2f ms, first hits "
                        "%.1f ms, search %.1f ms%s (UI held %.1f ms at most), %.1f MiB\n",
                        round + 1, size, f.warmUpMs, f.signInMs, f.paintMs, f.arrivalMs, f.firstHitsMs,
                        f.searchMs, f.projected ? " projected" : "", f.blockedMs, f.addedMiB);
            std::fflush(stdout);
        }
    }
    const Row rows[] = {
        {"file read ahead on the sign-in page (ms)", &Figures::warmUpMs, "ms", 0},
        {"sign-in to a full list (ms)", &Figures::signInMs, "ms", 300},
        {"widget built, first screen painted (ms)", &Figures::paintMs, "ms", 0},
        {"live arrival at the top, painted (ms)", &Figures::arrivalMs, "ms", 16},
        {"search: first hits (ms)", &Figures::firstHitsMs, "ms", 100},
        {"search: whole pass (ms)", &Figures::searchMs, "ms", 1000},
        {"search: UI thread held at most (ms)", &Figures::blockedMs, "ms", 16},
        {"memory added (MiB)", &Figures::addedMiB, "MiB", 100},
    };
    std::printf("\nmedians of %d rounds\n%-42s", rounds, "");
    for (const int size : sizes) {
        std::printf(" %10d", size);
    }
    std::printf(" %8s %8s\n", "growth", "target");
    for (const Row& row : rows) {
        std::printf("%-42s", row.label);
        std::vector<double> medians;
        for (const int size : sizes) {
            std::vector<double> values;
            for (const Figures& f : measured[size]) {
                values.push_back(f.*row.field);
            }
            medians.push_back(median(values));
            std::printf(" %10.2f", medians.back());
        }
        // The growth from the size before the last to the last (1,000 to 10,000 by default).
        const double growth = medians.size() >= 2 && medians[medians.size() - 2] > 0
                                  ? medians.back() / medians[medians.size() - 2]
                                  : 0;
        std::printf(" %7.1fx", growth);
        if (row.target > 0) {
            std::printf(" %8s", medians.back() <= row.target && growth <= 12 ? "met" : "missed");
        }
        std::printf("\n");
    }
    return 0;
}
