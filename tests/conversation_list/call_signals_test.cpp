/*
 * Checks how received call signals become events, toasts and log lines, and how the user's own
 * signal is written to the wire. The first fixture hands frames straight to the signal handler
 * with a chosen publisher and collects what comes out through global sinks. The plain test in the
 * middle covers the records' JSON forms. The last fixture sends signals through the fake real-time
 * service, where a second client passes them to the router, the change handlers and then the same
 * signal handler. Each test depends on the settings and sinks being installed first and put back
 * afterwards.
 */
#include "list_fixture.h"

#include "app/calls/call_room.h"
#include "app/calls/call_signals.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/im_event_bus.h"
#include "app/core/translation_service.h"
#include "app/messaging/call_models.h"
#include "app/messaging/message_router.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/records/contact_records.h"
#include "framework/registry.h"
#include "realtime/client.h"
#include "tests/fakes/tls_certificate.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Json = nlohmann::ordered_json;
using Kind = app::SignalingEventType;

const QString kServerPublisher = QStringLiteral("call-server");
const QString kOwn = QStringLiteral("own-uuid");
const QString kCaller = QStringLiteral("caller-uuid");
const QString kCallerOwnChannel = QStringLiteral("chcaller01");

// What the user's own channel carries of a call: the caller's own channel, the conversation, the room.
Json signalPayload(const char* type)
{
    Json payload = Json::object();
    // Without a type the key is left out altogether, which is the "no type" case of the table
    // below.
    if (type) {
        payload["messageType"] = type;
    }
    payload["fromChannelName"] = kCallerOwnChannel.toStdString();
    payload["toChannelName"] = "chself0001";
    payload["chatChannel"] = "chchat0001";
    payload["engineChannel"] = "engine0001";
    payload["isGroup"] = false;
    return payload;
}

// The frame's "uuid" is what the sender writes about himself, and it is separate from the
// publisher that comes with the message; the tests vary the two independently. The payload goes in
// as given, so the caller chooses between JSON text and a map.
Json signalFrame(const Json& extraInfo, const QString& senderUuid = kCaller)
{
    Json frame = Json::object();
    frame["mType"] = "voiceCall";
    frame["text"] = nullptr;
    frame["avatar"] = "https://example.org/caller.png";
    frame["uuid"] = senderUuid.toStdString();
    frame["nickName"] = "Caller";
    frame["userId"] = nullptr;
    frame["extraInfo"] = extraInfo;
    return frame;
}

// The lines that hold part, as plain strings that a failure prints readably.
std::vector<std::string> containing(const QStringList& lines, const QString& part)
{
    std::vector<std::string> found;
    for (const QString& line : lines) {
        if (line.contains(part)) {
            found.push_back(line.toStdString());
        }
    }
    return found;
}

// An empty part is contained in any line, so this converts the whole list.
std::vector<std::string> plain(const QStringList& lines) { return containing(lines, QString()); }

// Everything a received signal may touch: the preferences with the user's uuid, the server's publisher id,
// the toasts, the application log and the console.
class CallSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        // Closing signals such as acceptOther are checked against the user's own uuid, so it must
        // be stored before a signal is received.
        app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kUuid), kOwn);
        framework::Translations::instance().addTables(app::TranslationService::keys());
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        settingsBefore = app::DeploymentSettings::current();
        app::DeploymentSettings settings = settingsBefore;
        settings.callSignalPublisher = kServerPublisher;
        app::DeploymentSettings::setCurrent(settings);
        // The notice, log and console sinks are global and write into this fixture, so TearDown
        // has to replace each of them.
        app::UserNotices::install({[this](const QString& text) { toasts << text; }, [] {}, [] {}});
        app::FileUtils::setStore({[this](const QString& text) { appLog << text; }, [] {}});
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
        listening = app::IMEventBus::instance().on<app::SignalingEvent>(
            [this](const app::SignalingEvent& event) { fired.push_back(event); });
    }

    void TearDown() override
    {
        // The subscription ends first, so nothing fired during the rest of the teardown reaches
        // the list. The registry is cleared while the sinks still stand, so that a room it holds
        // ends with them in place.
        listening = {};
        framework::Registry::instance().clear();
        app::ConsoleLog::setSink({});
        app::FileUtils::setStore({});
        app::UserNotices::install({});
        app::DeploymentSettings::setCurrent(settingsBefore);
        framework::Translations::instance().clear();
        app::PreferencesStore::instance().unload();
    }

    // Hands a frame straight to the call handler, without router or service, so the publisher can
    // be chosen freely; an empty one stands for an entry of the server's history. The turns of the
    // event loop let queued work run before the checks.
    void receive(const Json& frame, std::optional<QString> publisher)
    {
        auto message = std::make_shared<app::ChatMessage>(1, std::make_shared<Json>(frame), QString(), QString(), 0);
        message->publisher = std::move(publisher);
        app::ChatSignalManager::callMessage(message);
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    void forget()
    {
        fired.clear();
        toasts.clear();
        appLog.clear();
        console.clear();
    }

    QTemporaryDir folder;
    app::DeploymentSettings settingsBefore;
    app::IMEventSubscription listening;
    std::vector<app::SignalingEvent> fired;
    QStringList toasts;
    QStringList appLog;
    QStringList console;
};

// Each received signal fires at most one event, with its toast, and only from the publisher entitled to
// it: the user's own account for the closing signals of his other devices, the account named in the frame
// for "accept", the server's call-signal publisher for everything else; entries of the server's history
// have no publisher and count. A refused signal fires nothing, shows nothing and says so in one log line.
TEST_F(CallSignalsTest, EachSignalFiresItsEventFromItsEntitledPublisherOnly)
{
    struct Case {
        const char* type;
        std::optional<QString> publisher;
        QString sender = kCaller; // the frame's "uuid"
        bool roomOpen = false;
        bool payloadAsText = true;
        std::optional<Kind> fired = std::nullopt;
        QString toast = {};
    };
    const std::optional<QString> history;
    // The rows work by contrast: the same type from an entitled publisher and from another one, or
    // with the user himself as sender. "busy" has the three outcomes: from the server about the
    // caller it fires with a toast, from the server about the user's own uuid it fires without
    // one, and from the caller himself it is refused.
    const std::vector<Case> cases = {
        {"invite", kServerPublisher, kCaller, false, true, Kind::incomingCall},
        {"invite", kServerPublisher, kCaller, false, false, Kind::incomingCall}, // the payload as a map
        {"invite", history, kCaller, false, true, Kind::incomingCall},
        {"invite", kCaller, kCaller, false, true, std::nullopt}, // a friend cannot ring the user
        {"cancelInvite", kServerPublisher, kCaller, false, true, Kind::closeAllDialog},
        {"cancelInvite", QStringLiteral("someone"), kCaller, false, true, std::nullopt},
        {"acceptOther", kOwn, kOwn, false, true, Kind::closeAllDialog},
        {"rejectOther", history, kOwn, false, true, Kind::closeAllDialog},
        {"acceptOther", kCaller, kCaller, false, true, std::nullopt},
        {"rejectOther", kServerPublisher, kOwn, false, true, std::nullopt},
        {"accept", kCaller, kCaller, false, true, Kind::acceptCall},
        {"accept", QStringLiteral("someone"), kCaller, false, true, std::nullopt},
        {"addMember", kServerPublisher, kCaller, false, true, Kind::addMember},
        {"removeMember", kServerPublisher, kCaller, false, true, Kind::removeMember},
        {"mute", kServerPublisher, kCaller, false, true, Kind::mute},
        {"mute", kCaller, kCaller, false, true, std::nullopt},
        {"leave", kServerPublisher, kCaller, false, true, Kind::leaveChannel},
        {"reject", kServerPublisher, kCaller, false, true, Kind::rejectCall, QStringLiteral("Caller Declined")},
        {"busy", kServerPublisher, kCaller, false, true, Kind::busy, QStringLiteral("Caller Line busy")},
        {"busy", kServerPublisher, kOwn, false, true, Kind::busy},
        {"busy", kCaller, kCaller, false, true, std::nullopt},
        {"callTimeOut", kServerPublisher, kCaller, false, true, Kind::callTimeOut},
        {"callTimeOut", kServerPublisher, kOwn, false, true, Kind::closeAllDialog,
         QStringLiteral("Missed due to timeout")},
        {"close", kServerPublisher, kCaller, true, true, Kind::close},
        {"close", kServerPublisher, kCaller, false, true, Kind::closeAllDialog},
        {"close", kOwn, kCaller, false, true, std::nullopt},
        {"whatever", kServerPublisher, kCaller, false, true, std::nullopt},
        {nullptr, kServerPublisher, kCaller, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type ? c.type : "(no type)") + " from " +
                     (c.publisher ? c.publisher->toStdString() : "the history") + ", sender " +
                     c.sender.toStdString() + (c.roomOpen ? ", room open" : ""));
        forget();
        // The outcome of "close" hangs on whether a room is registered, so the room of an earlier
        // case must not remain. With a room open the event is close, without one it is
        // closeAllDialog.
        framework::Registry::instance().clear();
        if (c.roomOpen) {
            // The room talks to the server through the registered repository.
            app::RepositoryImpl::registerInstance(framework::Registry::instance());
            framework::Registry::instance().put<app::VideoRoomLogic>(std::make_unique<app::VideoRoomLogic>(), {}, true);
        }
        const Json payload = signalPayload(c.type);
        receive(signalFrame(c.payloadAsText ? Json(payload.dump()) : payload, c.sender), c.publisher);

        // There are two kinds of silence. A known type without an expected event was refused for
        // its publisher and must leave the line about being dropped: "mute" from the caller gives
        // known and refused. An unknown or missing type also fires nothing, but it is not a
        // refusal, so no such line may appear.
        const bool known = c.type && QByteArray(c.type) != "whatever";
        const bool refused = known && !c.fired;
        if (c.fired) {
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_EQ(fired[0].type, *c.fired);
            // The model keeps the wire's name even where the event has another kind: a callTimeOut
            // about the user's own uuid fires closeAllDialog with the messageType "callTimeOut".
            EXPECT_EQ(fired[0].model.messageType, QString::fromLatin1(c.type));
            EXPECT_EQ(fired[0].model.fromChannelName, kCallerOwnChannel);
            EXPECT_EQ(fired[0].model.engineChannel, QStringLiteral("engine0001"));
            EXPECT_EQ(fired[0].model.nickName, QStringLiteral("Caller"));
            // This is the frame's uuid and not the publisher's: an invite published by the server
            // still names the caller.
            EXPECT_EQ(fired[0].model.uuid, c.sender);
        } else {
            EXPECT_TRUE(fired.empty());
        }
        EXPECT_EQ(plain(toasts), plain(c.toast.isEmpty() ? QStringList() : QStringList{c.toast}));
        // The arrival line is written for refused and unknown signals too, with "null" for a
        // missing type.
        EXPECT_EQ(containing(appLog, QStringLiteral("callMessage 收到语音通知 messageType：")),
                  plain({QStringLiteral("callMessage 收到语音通知 messageType：") +
                         (c.type ? QString::fromLatin1(c.type) : QStringLiteral("null"))}));
        EXPECT_EQ(containing(appLog, QStringLiteral("of another publisher dropped")),
                  plain(refused ? QStringList{QStringLiteral("call signal %1 of another publisher dropped").arg(c.type)}
                                : QStringList()));
        // The console line comes with a fired "close" whether or not a room is open; the refused
        // one leaves none.
        EXPECT_EQ(containing(console, QStringLiteral("房间没人关闭")).size(),
                  c.fired && QByteArray(c.type) == "close" ? 1 : 0);
        // The uploaded log names the signal, the room and the sender, never anybody's own channel.
        EXPECT_TRUE(containing(appLog, kCallerOwnChannel).empty()) << appLog.join('\n').toStdString();
        EXPECT_TRUE(containing(appLog, QStringLiteral("chself0001")).empty());
        // This line belongs to the decoding of a text, so the row whose payload is a map is left
        // out of the check.
        if (c.payloadAsText) {
            EXPECT_EQ(containing(appLog, QStringLiteral("邀请消息扩展字段:")),
                      plain({QStringLiteral("邀请消息扩展字段:%1 engineChannel engine0001 uuid %2")
                                 .arg(c.type ? QString::fromLatin1(c.type) : QStringLiteral("null"), c.sender)}));
        }
        if (c.fired == Kind::incomingCall) {
            const QString invitation = QStringLiteral("接收到一条邀请新消息invite engineChannel engine0001 uuid caller-uuid");
            EXPECT_EQ(containing(appLog, QStringLiteral("接收到一条邀请新消息")), plain({invitation}));
        }
    }
}

// A payload that cannot be read fires nothing: text that is not JSON and an empty text are logged and leave
// the signal without a type; a key of the wrong kind ends the handling with the error on the console.
TEST_F(CallSignalsTest, AnUnreadablePayloadFiresNothingAndLeavesItsLines)
{
    Json wrongKind = signalPayload("invite");
    wrongKind["isGroup"] = "yes";
    Json wrongParticipant = signalPayload("addMember");
    wrongParticipant["userList"] = Json::array({{{"nickName", "Ann"}, {"isMute", "no"}}});
    struct Case {
        const char* name;
        Json extraInfo;
        QStringList log;     // the lines of the decoding, in order
        QStringList console; // the console lines
    };
    // The arrival line with "null" ends the log of each case whose decoding finished without a
    // type. In the cases with a value of the wrong kind it is missing, because the error ends the
    // handling before that line.
    const QString typeLine = QStringLiteral("callMessage 收到语音通知 messageType：null");
    // The unfinished text has 54 bytes and lacks its closing brace, so the parser reports byte 55,
    // one past the end. Valid JSON that is no map, such as [1,2], gives no decoding error but ends
    // the same way: no type, and the line on the console.
    const std::vector<Case> cases = {
        {"not JSON",
         Json("{\"messageType\":\"invite\",\"fromChannelName\":\"chcaller01\""),
         {QStringLiteral("邀请消息扩展字段:null engineChannel null uuid caller-uuid"),
          QStringLiteral("Failed to decode extraInfo string: syntax error at byte 55"), typeLine},
         {QStringLiteral("extraInfo is null or invalid")}},
        {"an empty text", Json(""), {typeLine}, {QStringLiteral("extraInfo is null or invalid")}},
        {"missing", Json(), {typeLine}, {QStringLiteral("extraInfo is null or invalid")}},
        {"JSON that is no map", Json("[1,2]"),
         {QStringLiteral("邀请消息扩展字段:null engineChannel null uuid caller-uuid"), typeLine},
         {QStringLiteral("extraInfo is null or invalid")}},
        {"a text isGroup", Json(wrongKind.dump()),
         {QStringLiteral("邀请消息扩展字段:invite engineChannel engine0001 uuid caller-uuid")},
         {QStringLiteral("error reason \"isGroup\" is not a boolean")}},
        {"a text isGroup in a map", wrongKind, {}, {QStringLiteral("error reason \"isGroup\" is not a boolean")}},
        {"a participant's text isMute", wrongParticipant, {},
         {QStringLiteral("error reason \"isMute\" is not a boolean")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        // The publisher is the one entitled to send an invite, so the silence comes from the
        // payload and not from the sender check.
        receive(signalFrame(c.extraInfo), kServerPublisher);
        EXPECT_TRUE(fired.empty());
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_EQ(plain(appLog), plain(c.log));
        EXPECT_EQ(plain(console), plain(c.console));
    }
}

// The records in their wire forms: the participant objects and the signal as the call pages pass them on,
// and the server's room list entries.
TEST(CallModels, TheRecordsReadAndWriteTheirWireForms)
{
    // Numbers and text are mixed here: the group id 42, Ann's id 3 and the other participant's
    // "4". The records keep group and participant ids as text, while the signal's own userId stays
    // the number 8.
    Json payload = signalPayload("addMember");
    payload["groupId"] = 42;
    payload["userId"] = 8;
    payload["userList"] = Json::array({{{"nickName", "Ann"}, {"userId", 3}, {"random_uid", 1003}},
                                       {{"userId", "4"}, {"isMute", false}, {"isJoin", true}, {"isOwner", true}}});
    // The model is put together from two levels: nickname, avatar and uuid come from the frame,
    // the call's channels and lists from the payload text inside it. The frame's userId is null,
    // so the 8 can only come from the payload.
    const app::ChatMessageModel model = app::ChatMessageModel::fromJson(signalFrame(payload.dump()));
    ASSERT_TRUE(model.userList);
    // A list missing from the payload stays unset, which differs from an empty list and is written
    // back as null.
    EXPECT_FALSE(model.ownerList);
    EXPECT_EQ(model.groupId, QStringLiteral("42"));
    EXPECT_EQ(model.userId, 8);
    const app::ChatUserModel& ann = model.userList->at(0);
    EXPECT_EQ(ann.userId, QStringLiteral("3"));
    EXPECT_TRUE(ann.isMute) << "a participant without \"isMute\" is muted";
    EXPECT_FALSE(ann.isJoin);
    // Comparing the dumped text pins the order of the keys as well as their values, since the
    // ordered JSON type keeps insertion order. Unset fields are written as null and not left out.
    // A participant's missing isMute comes out as true, his missing isJoin and isOwner as false,
    // while the signal's own missing isOwner stays null.
    EXPECT_EQ(
        model.toJson().dump(),
        R"({"mType":null,"messageType":"addMember","nickName":"Caller","avatar":"https://example.org/caller.png",)"
        R"("uuid":"caller-uuid","userId":8,"fromChannelName":"chcaller01","toChannelName":"chself0001",)"
        R"("chatChannel":"chchat0001","engineChannel":"engine0001","isGroup":false,"groupId":"42","groupName":null,)"
        R"("isOwner":null,"userList":[{"nickName":"Ann","avatar":null,"userId":"3","random_uid":1003,"uuid":null,)"
        R"("fromChannelName":null,"toChannelName":null,"chatChannel":null,"isMute":true,"isJoin":false,)"
        R"("inviteTimestamp":null,"isOwner":false,"isGroupMember":false,"isVideoChat":null},{"nickName":null,)"
        R"("avatar":null,"userId":"4","random_uid":null,"uuid":null,"fromChannelName":null,"toChannelName":null,)"
        R"("chatChannel":null,"isMute":false,"isJoin":true,"inviteTimestamp":null,"isOwner":true,)"
        R"("isGroupMember":false,"isVideoChat":null}],"ownerList":null,"platform":null})");
    // This payload has no group id, and the field then holds the text "null" rather than an empty
    // string.
    EXPECT_EQ(app::ChatMessageModel::fromJson(signalFrame(signalPayload("invite").dump())).groupId,
              QStringLiteral("null"));

    struct ServerCase {
        const char* name;
        Json entry;
        bool isMute;
        bool isJoin;
        bool isGroupMember;
    };
    // An entry with the server's own keys. Status 5, voice status 1 and stranger flag 1 go with
    // joined, muted and group member; the entry after it carries 1, 2 and 2, and the three flags
    // are false.
    const Json full = {{"user_nickname", "Ann"}, {"user_avatar", "https://example.org/ann.png"}, {"user_id", 3},
                       {"user_random_uid", 1003}, {"user_uuid", "u3"}, {"invite_user_self_channel", "chcaller01"},
                       {"user_self_channel", "chann0001"}, {"channel_name", "chchat0001"}, {"status", 5},
                       {"voice_status", 1}, {"is_stranger", 1}, {"isVideoChat", false}};
    const std::vector<ServerCase> entries = {
        {"joined, muted, a group member", full, true, true, true},
        {"invited, speaking, no member",
         {{"user_id", "3"}, {"status", 1}, {"voice_status", 2}, {"is_stranger", 2}}, false, false, false},
        {"participant keys are not the server's",
         {{"userId", "3"}, {"uuid", "u3"}, {"isJoin", true}, {"isMute", true}}, false, false, false},
    };
    for (const ServerCase& c : entries) {
        SCOPED_TRACE(c.name);
        // The third entry has participant keys set to true; the server reader ignores them, so its
        // flags stay false. A server entry without a voice status therefore counts as not muted,
        // whereas a participant without isMute counts as muted.
        const app::ChatUserModel user = app::ChatUserModel::fromServer(c.entry);
        EXPECT_EQ(user.isMute, c.isMute);
        EXPECT_EQ(user.isJoin, c.isJoin);
        EXPECT_EQ(user.isGroupMember, c.isGroupMember);
        EXPECT_FALSE(user.isOwner);
    }
    // Written back, the entry takes the participant's form: invite_user_self_channel becomes
    // fromChannelName, user_self_channel becomes toChannelName, and channel_name becomes
    // chatChannel.
    EXPECT_EQ(app::ChatUserModel::fromServer(full).toJson().dump(),
              R"({"nickName":"Ann","avatar":"https://example.org/ann.png","userId":"3","random_uid":1003,"uuid":"u3",)"
              R"("fromChannelName":"chcaller01","toChannelName":"chann0001","chatChannel":"chchat0001","isMute":true,)"
              R"("isJoin":true,"inviteTimestamp":null,"isOwner":false,"isGroupMember":true,"isVideoChat":false})");

    app::FriendList grace;
    grace.nickName = QStringLiteral("Grace");
    grace.userId = 10002;
    grace.randomUid = 11002;
    grace.userUUid = QStringLiteral("u-grace");
    grace.selfChannelName = QStringLiteral("dev_user_10002");
    grace.chatChannelName = QStringLiteral("chdev_10001_10002");
    // The friend's own channel becomes the target channel, and the chat channel carries over. The
    // second argument does not show up in fromChannelName, which stays empty, and the invited
    // person starts muted and not joined.
    const app::ChatUserModel invited = app::ChatUserModel::fromFriendListItem(grace, QStringLiteral("ignored"));
    EXPECT_EQ(invited.userId, QStringLiteral("10002"));
    EXPECT_EQ(invited.randomUid, 11002);
    EXPECT_EQ(invited.toChannelName, QStringLiteral("dev_user_10002"));
    EXPECT_EQ(invited.chatChannel, QStringLiteral("chdev_10001_10002"));
    EXPECT_TRUE(invited.fromChannelName.isEmpty());
    EXPECT_TRUE(invited.isMute);
    EXPECT_FALSE(invited.isJoin);
}

// The messages' road of a received signal: the real-time subscription, the router and the change handlers.
class RoutingHost final : public app::PubServiceHost {
public:
    explicit RoutingHost(app::MessageRouter& router)
        : m_router(router)
    {
    }
    void addMessageForChannel(const app::ChatMessagePtr& message, const QString& channel) override
    {
        framework::startTask(m_router.addMessageForChannel(message, channel), QStringLiteral("route"));
    }

private:
    // Held by reference, so the router must outlive this host; TearDown resets the receiver, then
    // the host, then the router.
    app::MessageRouter& m_router;
};

// Call signals over the fake real-time service: the user's client publishes through the send path, and a
// second client of the user receives through the router, from publishers the test speaks as.
class CallSignalsOverTheServiceTest : public list_test::ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        settingsBefore = app::DeploymentSettings::current();
        app::DeploymentSettings settings = settingsBefore;
        settings.callSignalPublisher = kServerPublisher;
        app::DeploymentSettings::setCurrent(settings);
        app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kFaceUrl),
                                                    QStringLiteral("https://example.org/me.png"));
        app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kUserName), QStringLiteral("Me"));
        app::ChatSignalManager::setPublisher([this](QString channel, Json frame) {
            return sender->sendControlMessage(std::move(channel), std::move(frame));
        });

        app::ReceivedChangesOptions options;
        options.scheduler = &scheduler;
        // Call messages that come through the router end in the same handler that the fixture
        // above calls directly.
        options.callMessage = [](const app::ChatMessagePtr& message) { app::ChatSignalManager::callMessage(message); };
        callChanges = std::make_unique<app::ReceivedChanges>(*conversations, options);
        // The installed parts are copied and just the change handler is swapped, so what the list
        // fixture put there otherwise stays. The pointer does not own the handler: TearDown puts
        // the earlier one back before this one is destroyed.
        app::MessagingParts parts = app::messagingParts();
        parts.changes = callChanges.get();
        app::installMessagingParts(std::move(parts));
        app::MessageRouter::Options routing;
        routing.currentRoute = [] { return QString(); };
        router = std::make_unique<app::MessageRouter>(routing);
        routingHost = std::make_unique<RoutingHost>(*router);
        app::PubServiceSettings service;
        service.subscribeKey = keys->subscribeKey;
        service.publishKey = keys->publishKey;
        service.cipherKeyBase64 = keys->cipherKeyBase64;
        service.defaultOrigin = realtimeServer->origin();
        service.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        receiver = std::make_unique<app::PubService>(service, *routingHost, app::UserData::instance(), scheduler);
        fakes::awaitTask(receiver->init());
        // The receiver's timers run on the fixture's scheduler, which has to be moved by hand. Two
        // held subscribes mean that a second long-poll has joined the first; before that, a
        // published signal could go out with nobody waiting for it.
        scheduler.advance(std::chrono::seconds(1));
        ASSERT_TRUE(testing_support::waitUntil([&] { return realtimeServer->heldSubscribes() == 2; }));
        // A publish at the handshake's very instant would share the cursor's time token.
        scheduler.advance(std::chrono::milliseconds(1));

        listening = app::IMEventBus::instance().on<app::SignalingEvent>(
            [this](const app::SignalingEvent& event) { fired.push_back(event); });
    }

    void TearDown() override
    {
        // Listening stops before the pending work is settled, so late events are not recorded. The
        // receiver then goes before the parts it delivers into.
        listening = {};
        settle();
        receiver.reset();
        routingHost.reset();
        router.reset();
        app::MessagingParts parts = app::messagingParts();
        parts.changes = changes.get();
        app::installMessagingParts(std::move(parts));
        callChanges.reset();
        app::ChatSignalManager::setPublisher({});
        app::DeploymentSettings::setCurrent(settingsBefore);
        framework::Registry::instance().clear();
        ListTest::TearDown();
    }

    // Publishes the frame on the channel as the given real-time user, as another client would.
    void publishAs(const QString& publisher, const QString& channel, const Json& frame)
    {
        // Each call makes a client of its own, so the service sees exactly the given publisher.
        // The keys and the cipher key are those of the receiver, which can therefore decrypt the
        // frame.
        realtime::ClientConfiguration configuration;
        configuration.origin = realtimeServer->origin();
        configuration.tls = true;
        configuration.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        const std::optional<realtime::Keyset> keyset =
            realtime::Keyset(keys->subscribeKey, keys->publishKey, publisher).withCipherKey(keys->cipherKeyBase64);
        // The keyset is an optional that is dereferenced below, so keys that give none must stop
        // here.
        ASSERT_TRUE(keyset);
        realtime::Client client(configuration, *keyset, scheduler);
        const realtime::PublishResult result = fakes::awaitTask(client.publish(channel, frame, *keyset));
        ASSERT_TRUE(result.isSuccess()) << result.description.toStdString();
    }

    app::DeploymentSettings settingsBefore;
    std::unique_ptr<app::ReceivedChanges> callChanges;
    std::unique_ptr<app::MessageRouter> router;
    std::unique_ptr<RoutingHost> routingHost;
    std::unique_ptr<app::PubService> receiver;
    app::IMEventSubscription listening;
    std::vector<app::SignalingEvent> fired;
};

// The client's own signal goes out exactly as the other clients read it: the keys in their order, the
// unset ones null, the payload as JSON text; the send path adds its time stamp of the message after them.
TEST_F(CallSignalsOverTheServiceTest, SendInvitePublishesTheFrameByteForByte)
{
    fakes::awaitTask(app::ChatSignalManager::sendInvite(app::SignalType::accept, kCallerOwnChannel));
    const auto entries = realtimeServer->published(kCallerOwnChannel);
    ASSERT_EQ(entries.size(), 1u);
    // An "accept" counts for the receiving side only when its publisher is the account named in
    // the frame, so this must be the same uuid that the text below carries.
    EXPECT_EQ(entries[0].publisher, kOwn);
    const std::string text = pub->decrypt(QString::fromStdString(entries[0].payload.get<std::string>())).toStdString();
    // The stamp is not known beforehand, so it is read from the decrypted text and put into the
    // expected one twice, as text in sendTimeToken and as a number in messageId. A stamp of 17
    // would end the frame with "sendTimeToken":"17","messageId":17}.
    const std::string stamp = Json::parse(text).value("sendTimeToken", std::string());
    EXPECT_EQ(text,
              std::string(R"({"mType":"voiceCall","text":null,"avatar":"https://example.org/me.png","uuid":"own-uuid",)"
                          R"("nickName":"Me","userId":null,"extraInfo":"{\"messageType\":\"accept\",)"
                          R"(\"fromChannelName\":null,\"toChannelName\":\"chcaller01\",\"chatChannel\":null,)"
                          R"(\"engineChannel\":null,\"isGroup\":false,\"groupId\":null,\"groupName\":null,)"
                          R"(\"isOwner\":null,\"platform\":\"Desktop\",\"userList\":null,\"ownerList\":null,)"
                          R"(\"userId\":null}")") +
                  R"(,"sendTimeToken":")" + stamp + R"(","messageId":)" + stamp + "}");
}

// Another user who can publish on the user's own channel claims to be one of his devices, or rings him in
// the server's name: nothing fires and one line says so. The same signals from their entitled publishers
// fire.
TEST_F(CallSignalsOverTheServiceTest, SignalsCountOnlyFromTheirEntitledPublisher)
{
    struct Case {
        const char* type;
        QString publisher;
        QString sender;
        std::optional<Kind> fired;
    };
    // In the first row the frame names the user himself as sender, but the service reports the
    // caller as publisher, and the publisher decides. The second row sends the same frame under
    // the user's own account and fires.
    const std::vector<Case> cases = {
        {"acceptOther", kCaller, kOwn, std::nullopt},
        {"acceptOther", kOwn, kOwn, Kind::closeAllDialog},
        {"invite", kCaller, kCaller, std::nullopt},
        {"invite", kServerPublisher, kCaller, Kind::incomingCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " from " + c.publisher.toStdString());
        fired.clear();
        appLog.clear();
        publishAs(c.publisher, list_test::kOwnChannel, signalFrame(signalPayload(c.type).dump(), c.sender));
        const QString typeLine =
            QStringLiteral("callMessage 收到语音通知 messageType：") + QString::fromLatin1(c.type);
        // The arrival line is logged for refused signals too, so it is a mark to wait for in both
        // outcomes; a refused signal has no event that could be awaited.
        ASSERT_TRUE(testing_support::waitUntil([&] { return appLog.contains(typeLine); }))
            << appLog.join('\n').toStdString();
        // The event or the refusal may follow the arrival line, so a short pause lets either come,
        // and would also show a second event that must not be there.
        testing_support::spin(std::chrono::milliseconds(20));
        if (c.fired) {
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_EQ(fired[0].type, *c.fired);
            EXPECT_EQ(fired[0].model.engineChannel, QStringLiteral("engine0001"));
        } else {
            EXPECT_TRUE(fired.empty());
        }
        const QString dropped = QStringLiteral("call signal %1 of another publisher dropped").arg(c.type);
        EXPECT_EQ(containing(appLog, QStringLiteral("of another publisher dropped")),
                  plain(c.fired ? QStringList() : QStringList{dropped}));
    }
}

} // namespace
