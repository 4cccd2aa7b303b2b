/*
 * Connects a message router to recording fakes and a real database through the globally installed
 * messaging parts. A test builds a message with live or fetched, awaits the router, settles, and
 * then reads the fakes, the list events, the log lines and the stored rows. The parts hold plain
 * pointers into the fixture, so teardown drains pending work before it installs an empty set.
 * Derived fixtures can swap parts by overriding installParts.
 */
#pragma once

#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_router.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_tool.h"
#include "app/service/local_files.h"
#include "tests/http/http_fixture.h"
#include "tests/support/database_settle.h"
#include "tests/support/test_support.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace receive_test {

using Json = app::MessageMap;
using app::ChatMessage;
using app::ChatMessagePtr;
using app::MessageBody;
using app::MessageBodyPtr;
using testing_support::await;
using testing_support::waitUntil;

// Returned by the ownUuid part and passed to fromEnvelope, so a payload with this uuid counts as
// the user's own message.
inline const QString kOwnUuid = QStringLiteral("own-uuid");
// The mention cases depend on this value: a list naming user 7 is a hit, one naming user 77 is
// not.
inline const QString kOwnUserId = QStringLiteral("7");
inline const QString kOwnChannel = QStringLiteral("chself0001");
inline const QString kPeerUuid = QStringLiteral("peer-uuid");
inline const QString kPeerChannel = QStringLiteral("chpeer0001");
// The chgp prefix matters: Store marks conversations with it as groups.
inline const QString kGroupChannel = QStringLiteral("chgp0042");
inline const QString kServiceChannel = QStringLiteral("chsn0009");

// The conversation store: a conversation is made on demand for the channels it knows.
struct Store final : app::ConversationStoreLink {
    // A channel missing here gets a null conversation, unless a test has put one into
    // conversations by hand.
    std::set<QString> known;
    std::map<QString, MessageBodyPtr> conversations;
    QString current;
    bool background = false;
    int total = 0;
    QString currentChannelId() const override { return current; }
    int allUnReadNumber() const override { return total; }
    void setAllUnReadNumber(int value) override { total = value; }
    bool isBackground() const override { return background; }
    // Listed conversations come first, so repeated calls for a channel return the same object and
    // a test can prepare it before a message arrives. An unknown channel gives null and leaves no
    // entry behind.
    QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel) override {
        const auto found = conversations.find(channel);
        if (found != conversations.end()) {
            // A copy: QCoro's co_return moves from what it is given, and the record stays listed here.
            MessageBodyPtr listed = found->second;
            co_return listed;
        }
        if (!known.contains(channel)) {
            co_return MessageBodyPtr();
        }
        MessageBodyPtr made = MessageBody::create(0, channel);
        made->isGroup = channel.startsWith(QLatin1String("chgp"));
        // Listed before the co_return, which may move from made. The map keeps its own reference.
        conversations[channel] = made;
        co_return made;
    }
};

struct Contacts final : app::ContactStoreLink {
    std::map<QString, app::FriendList> byChannel;
    std::optional<app::FriendList> getfriendByUuid(const QString& uuid) const override {
        // Searches by the partner's uuid, while the map is keyed by channel. With two matches, the
        // one whose channel sorts first is returned.
        for (const auto& [channel, partner] : byChannel) {
            if (partner.userUUid == uuid) {
                return partner;
            }
        }
        return std::nullopt;
    }
    // No group is ever found here, so group cases run without a group model.
    std::optional<app::GroupModel> groupByChannel(const QString&) const override { return std::nullopt; }
    void updateModelLastTime(const MessageBodyPtr&) override {}
    std::optional<app::FriendList> findFriendByChannel(const QString& channel) const override {
        const auto found = byChannel.find(channel);
        return found == byChannel.end() ? std::nullopt : std::optional(found->second);
    }
};

struct Sounds final : app::MessageSoundsLink {
    int sent = 0;
    int received = 0;
    void playerSend() override { ++sent; }
    void playerReceiver() override { ++received; }
};

struct Extensions final : app::ExtensionMessageLink {
    // Keeps one entry per request with its channel list, so tests can check both how often and for
    // which channels the count was asked.
    std::vector<QStringList> unreadRequests;
    void getUnReadCount(const QStringList& channels) override { unreadRequests.push_back(channels); }
    void deleteSingleMessageOperation(const std::vector<qint64>&, const QString&) override {}
};

struct Notices final : app::MessageNoticesLink {
    // Time tokens of the messages that were to be notified. Staying empty means that no
    // notification was asked for.
    std::vector<qint64> shown;
    QString getMessageToText(const ChatMessage&) const override { return QStringLiteral("preview"); }
    QCoro::Task<> showNotification(ChatMessagePtr message, MessageBodyPtr) override {
        shown.push_back(message->timetoken);
        co_return;
    }
};

struct OpenConversation final : app::OpenConversationLink {
    // Off by default. The friend reload test switches it on to act as an open conversation.
    bool registered = false;
    int friendReloads = 0;
    bool isRegistered() const override { return registered; }
    void setListRead() override {}
    void getFriendInfo() override { ++friendReloads; }
};

// What reached the control and change handlers, by entry.
struct Handlers final : app::ControlMessagesLink, app::ReceivedChangesLink {
    // Both interfaces write to this one list, so a message handled twice shows up as two entries.
    std::vector<std::pair<QString, QString>> calls; // entry, channel
    QCoro::Task<> handleExtensionMessage(ChatMessagePtr, QString channel) override {
        calls.emplace_back(QStringLiteral("extension"), channel);
        co_return;
    }
    QCoro::Task<> handleNotificationMessage(ChatMessagePtr, QString channel) override {
        calls.emplace_back(QStringLiteral("notification"), channel);
        co_return;
    }
    QCoro::Task<> handleEditMessage(ChatMessagePtr, QString channel) override {
        calls.emplace_back(QStringLiteral("edit"), channel);
        co_return;
    }
    QCoro::Task<> handleTransactionMessage(ChatMessagePtr, QString channel) override {
        calls.emplace_back(QStringLiteral("transaction"), channel);
        co_return;
    }
    QCoro::Task<> handleVoiceCallMessage(ChatMessagePtr) override {
        // This entry gets no channel, so an empty one is recorded to keep the pairs uniform.
        calls.emplace_back(QStringLiteral("call"), QString());
        co_return;
    }
    QCoro::Task<> handleCommand(QString word, ChatMessagePtr, QString channel) override {
        // The command word itself is the entry, unlike the fixed labels above.
        calls.emplace_back(word, channel);
        co_return;
    }
};

// The receive path over a real per-user database in a temporary folder; the stores and the handlers
// around it are small fakes.
class ReceiveTest : public http_tests::HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        app::LocalFiles::setDocumentsFolder(dir.filePath(QStringLiteral("documents")));
        // Lines of the app log end up in appLog, and so do those of the database below.
        // appLogLinesWith therefore counts over both sources.
        app::FileUtils::setStore({[this](const QString& text) { appLog << text; }, [] {}});
        database = std::make_unique<app::DataBaseTool>(dir.filePath(QStringLiteral("db")),
                                                       [this](const QString& text) { appLog << text; });
        await(database->openDataBase(kOwnChannel, kOwnUserId));
        ASSERT_TRUE(database->isDataBaseOpen());
        store.known = {kPeerChannel, kGroupChannel, kServiceChannel};
        // A virtual call: the override of a derived fixture runs here, before the rest of that
        // fixture's own SetUp.
        installParts();
        // Stores the conversation of each list event, so the size of listEvents is the number of
        // events fired.
        events = app::IMEventBus::instance().on<app::ChatListEvent>(
            [this](const app::ChatListEvent& event) { listEvents.push_back(event.messageBody); });
    }
    // Settling comes first, while the database and the parts can still serve work in flight. The
    // log store is then replaced, because its callback captures this fixture and would outlive it.
    void TearDown() override {
        settle();
        app::installMessagingParts({});
        app::FileUtils::setStore({});
        app::LocalFiles::setDocumentsFolder(QString());
        HttpFixture::TearDown();
    }

    // Has to run after the database is created, since the parts take its plain pointer. Controls
    // and changes both point at handlers, which implements the two interfaces.
    virtual void installParts() {
        app::MessagingParts parts;
        parts.store = &store;
        parts.contacts = &contacts;
        parts.notices = &notices;
        parts.openConversation = &open;
        parts.extensions = &extensions;
        parts.sounds = &sounds;
        parts.controls = &handlers;
        parts.changes = &handlers;
        parts.database = database.get();
        parts.ownUuid = [] { return kOwnUuid; };
        parts.ownUserId = [] { return kOwnUserId; };
        app::installMessagingParts(std::move(parts));
    }

    // Lets what was started without being awaited go through the database and the event bus.
    void settle();

    // A live message as the subscription decodes it.
    static ChatMessagePtr live(qint64 timetoken, Json payload, const QString& channel,
                               const QString& publisher) {
        // Publisher and payload are given separately, so a test can let the uuid in the payload
        // differ from the real publisher.
        realtime::Envelope envelope;
        envelope.channel = channel;
        envelope.publisher = publisher;
        envelope.timetoken = timetoken;
        envelope.payload = std::move(payload);
        return ChatMessage::fromEnvelope(envelope, kOwnUuid);
    }
    // A message fetched from the server: no publisher.
    static ChatMessagePtr fetched(qint64 timetoken, Json payload, const QString& channel) {
        ChatMessagePtr made = live(timetoken, std::move(payload), channel, QString());
        // Live leaves an empty publisher, and the reset turns it into none at all. With no
        // publisher to compare, position is worked out from the payload's uuid alone, and a
        // payload without one counts as not the user's.
        made->publisher.reset();
        made->position = made->map->value("uuid", std::string()) == kOwnUuid.toStdString();
        return made;
    }

    bool stored(const QString& channel, qint64 timetoken);
    // Counts lines, not occurrences: a line that contains the text twice adds 1.
    int appLogLinesWith(const QString& part) const {
        int count = 0;
        for (const QString& line : appLog) {
            count += line.contains(part) ? 1 : 0;
        }
        return count;
    }

    // Declared before the database and therefore destroyed after it, so the folder is removed once
    // the database object is gone. The same order keeps appLog alive for the database's log
    // callback.
    QTemporaryDir dir;
    QStringList appLog;
    std::unique_ptr<app::DataBaseTool> database;
    Store store;
    Contacts contacts;
    Sounds sounds;
    Extensions extensions;
    Notices notices;
    OpenConversation open;
    Handlers handlers;
    std::vector<MessageBodyPtr> listEvents;
    app::IMEventSubscription events;
    std::vector<QString> prefetched;
    // The route stays at /pcmain, so isInTheRoom is false for this router even when store.current
    // names the channel. The test of that check builds its own router.
    app::MessageRouter router{[this] {
        app::MessageRouterOptions options;
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.prefetchVoice = [this](const QString& url) { prefetched.push_back(url); };
        return options;
    }()};
};

} // namespace receive_test
