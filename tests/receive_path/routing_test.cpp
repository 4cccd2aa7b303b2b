/*
 * Checks what a received message does to sounds, counters, rows, events, names and the log.
 * Messages take one of two roads: addMessageForChannel for live ones and handleNewMessage for
 * those caught up from the server. A parameterized table covers the common effects of a text
 * message, and separate tests cover drops, control kinds, renames, voice files, logging and the
 * room check. Where rows or list events matter, a test settles after awaiting the router, because
 * some work is started without being awaited. Time tokens count up from one base, so messages in
 * the same conversation do not collide.
 */
#include "receive_fixture.h"

namespace receive_test {
namespace {

constexpr qint64 kToken = 17000000000000000;

// Live messages carry a publisher and catch-up ones do not. In the table a catch-up message never
// fires a list event, while a live one from a peer fires one.
enum class Road { live, catchUp };

// The defaults describe a message that is inserted, notified and announced with one list event. A
// row names just the inputs and results that matter to it, so changing a default changes the
// meaning of many rows.
struct Case {
    const char* name;
    QString channel;
    QString uuid;
    // Matters for the user's own messages. With 3 the message is treated as an echo of what this
    // app sent and is not inserted. With 1 it comes from another device of the user and is
    // inserted like a new one.
    int device = 1;
    // Has three states. True plays the sound, and false silences it and stops the notification
    // too. Unset depends on the road: a live message is silent but still notified, while a
    // catch-up message plays the sound.
    std::optional<bool> groupVoice;
    bool open = false;
    bool background = false;
    // Holds JSON objects joined by a tilde. Null leaves the key out of the payload, which is not
    // the same as an empty list.
    const char* userList = nullptr;
    Road road = Road::live;
    // Expected.
    int sendSounds = 0;
    int receiveSounds = 0;
    bool inserted = true;
    // Expected true in one row only, for the user's own message from another device.
    bool isOpen = false;
    // Goes to 1 when the peer's message lands in the open conversation, even if the app is in the
    // background.
    int newMsgCount = 0;
    // The unread count is asked for when the conversation is closed or the app is in the
    // background. An open conversation in the background therefore gets both, a count of 1 here
    // and a new message above.
    int unreadRequests = 0;
    // Belongs to the conversation, while isAtMe belongs to the message. A mention in a closed
    // group sets both. In an open group the conversation's flag stays off and the message is
    // highlighted instead.
    bool hasAtMe = false;
    bool isAtMe = false;
    bool highlighted = false;
    // False for the device 3 echoes and for muted conversations. The user's own message from
    // another device does still reach showNotification.
    bool notified = true;
    int listEvents = 1;
};

class RoutingCases : public ReceiveTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RoutingCases, SoundsCountersRowAndEvents) {
    const Case& c = GetParam();
    // Made before the message arrives, so that groupVoice can be set on the same object that the
    // router will get from the store.
    MessageBodyPtr conversation = await(store.getOrCreateMessageBody(c.channel));
    ASSERT_TRUE(conversation);
    conversation->groupVoice = c.groupVoice;
    store.current = c.open ? c.channel : QString();
    store.background = c.background;
    // The payload's own ids are kToken - 5, for example 16999999999999995 next to a time token of
    // 17000000000000000. The checks on kToken below would fail if the list or the row were keyed
    // by one of those.
    Json payload{{"mType", "text"},
                 {"text", "hello"},
                 {"uuid", c.uuid.toStdString()},
                 {"device", c.device},
                 {"nickName", "Peer"},
                 {"avatar", "face"},
                 {"sendTimeToken", std::to_string(kToken - 5)},
                 {"messageId", kToken - 5}};
    if (c.userList) {
        payload["userList"] = c.userList;
    }
    ChatMessagePtr message;
    if (c.road == Road::live) {
        // The publisher equals the payload's uuid, so the check for messages in the user's name
        // lets the own-message rows through.
        message = live(kToken, payload, c.channel, c.uuid);
        await(router.addMessageForChannel(message, c.channel));
    } else {
        message = fetched(kToken, payload, c.channel);
        await(router.handleNewMessage(message, c.channel));
    }
    settle();

    EXPECT_EQ(sounds.sent, c.sendSounds);
    EXPECT_EQ(sounds.received, c.receiveSounds);
    EXPECT_EQ(conversation->updateTime(), std::optional<qint64>(kToken))
        << "last activity follows every message";
    // The list and the database share one expectation: a message is in both or in neither.
    EXPECT_EQ(conversation->messages.containsKey(kToken), c.inserted);
    EXPECT_EQ(stored(c.channel, kToken), c.inserted);
    EXPECT_EQ(message->isOpen, c.isOpen);
    EXPECT_EQ(conversation->newMsgCount.value(), c.newMsgCount);
    EXPECT_EQ(int(extensions.unreadRequests.size()), c.unreadRequests);
    // The table expects one request at most, so looking at the first is enough.
    if (!extensions.unreadRequests.empty()) {
        EXPECT_EQ(extensions.unreadRequests.front(), QStringList{c.channel});
    }
    EXPECT_EQ(conversation->hasAtMe, c.hasAtMe);
    EXPECT_EQ(message->isAtMe, c.isAtMe);
    EXPECT_EQ(message->isHighlight.value(), c.highlighted);
    EXPECT_EQ(!notices.shown.empty(), c.notified);
    EXPECT_EQ(int(listEvents.size()), c.listEvents);
    // The highlight was seen on just above and must then go off by itself. The wait stands last
    // because the earlier check needs it still on.
    if (c.highlighted) {
        EXPECT_TRUE(waitUntil([&] { return !message->isHighlight.value(); })) << "the highlight ends";
    }
}

// Neighbouring rows often differ in one input, so their results show what that input does. The
// peer rows go from open, to open in the background, to closed. The mention rows keep the group
// and the sender and change the user list: 7 is the user's own id, -1 stands for everybody, and 77
// shows that ids are compared whole and not by their first digit.
const Case kCases[] = {
    {.name = "OwnEchoWithThisDevice",
     .channel = kPeerChannel,
     .uuid = kOwnUuid,
     .device = 3,
     .groupVoice = true,
     .sendSounds = 1,
     .inserted = false,
     .notified = false,
     .listEvents = 0},
    {.name = "OwnEchoWithoutSoundSetting",
     .channel = kPeerChannel,
     .uuid = kOwnUuid,
     .device = 3,
     .inserted = false,
     .notified = false,
     .listEvents = 0},
    {.name = "OwnEchoOnTheCatchUp",
     .channel = kPeerChannel,
     .uuid = kOwnUuid,
     .device = 3,
     .road = Road::catchUp,
     .sendSounds = 1,
     .inserted = false,
     .notified = false,
     .listEvents = 0},
    {.name = "OwnFromAnotherDevice",
     .channel = kPeerChannel,
     .uuid = kOwnUuid,
     .device = 1,
     .groupVoice = true,
     .isOpen = true,
     .listEvents = 0},
    {.name = "PeerInOpenConversation",
     .channel = kPeerChannel,
     .uuid = kPeerUuid,
     .groupVoice = true,
     .open = true,
     .receiveSounds = 1,
     .newMsgCount = 1},
    {.name = "PeerInOpenConversationInBackground",
     .channel = kPeerChannel,
     .uuid = kPeerUuid,
     .groupVoice = true,
     .open = true,
     .background = true,
     .receiveSounds = 1,
     .newMsgCount = 1,
     .unreadRequests = 1},
    {.name = "PeerInClosedConversation",
     .channel = kPeerChannel,
     .uuid = kPeerUuid,
     .groupVoice = true,
     .receiveSounds = 1,
     .unreadRequests = 1},
    {.name = "Muted",
     .channel = kGroupChannel,
     .uuid = kPeerUuid,
     .groupVoice = false,
     .unreadRequests = 1,
     .notified = false},
    {.name = "MutedOnTheCatchUp",
     .channel = kGroupChannel,
     .uuid = kPeerUuid,
     .groupVoice = false,
     .road = Road::catchUp,
     .unreadRequests = 1,
     .notified = false,
     .listEvents = 0},
    {.name = "ServiceNumberLive", .channel = kServiceChannel, .uuid = kPeerUuid, .unreadRequests = 1},
    {.name = "ServiceNumberOnTheCatchUp",
     .channel = kServiceChannel,
     .uuid = kPeerUuid,
     .road = Road::catchUp,
     .receiveSounds = 1,
     .unreadRequests = 1,
     .listEvents = 0},
    {.name = "MentionOfTheUserInClosedGroup",
     .channel = kGroupChannel,
     .uuid = kPeerUuid,
     .groupVoice = true,
     .userList = R"({"index":"0","userId":"7","name":"Me"})",
     .receiveSounds = 1,
     .unreadRequests = 1,
     .hasAtMe = true,
     .isAtMe = true},
    {.name = "MentionOfEverybody",
     .channel = kGroupChannel,
     .uuid = kPeerUuid,
     .groupVoice = true,
     .userList = R"({"index":"0","userId":"3","name":"X"}~{"index":"1","userId":"-1","name":"all"})",
     .receiveSounds = 1,
     .unreadRequests = 1,
     .hasAtMe = true,
     .isAtMe = true},
    {.name = "MentionOfSomeoneElse",
     .channel = kGroupChannel,
     .uuid = kPeerUuid,
     .groupVoice = true,
     .userList = R"({"index":"0","userId":"77","name":"X"})",
     .receiveSounds = 1,
     .unreadRequests = 1},
    {.name = "MentionInOpenConversationHighlights",
     .channel = kGroupChannel,
     .uuid = kPeerUuid,
     .groupVoice = true,
     .open = true,
     .userList = R"({"index":"0","userId":"7","name":"Me"})",
     .receiveSounds = 1,
     .newMsgCount = 1,
     .isAtMe = true,
     .highlighted = true},
};

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Receive, RoutingCases, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ReceiveTest, NothingHappensWithoutKindOrConversation) {
    struct Drop {
        const char* name;
        Json payload;
        QString channel;
    };
    // The first two rows lack a usable kind on a known channel. The last two have a kind, but no
    // conversation can be had for their channel.
    const Drop drops[] = {
        {"no kind", Json{{"text", "hi"}, {"uuid", "peer-uuid"}}, kPeerChannel},
        {"empty kind", Json{{"mType", ""}, {"text", "hi"}, {"uuid", "peer-uuid"}}, kPeerChannel},
        {"unknown channel", Json{{"mType", "text"}, {"text", "hi"}, {"uuid", "peer-uuid"}},
         QStringLiteral("chnobody01")},
        {"channel that never opens a conversation", Json{{"mType", "text"}, {"text", "hi"}},
         QStringLiteral("chsf01")},
    };
    qint64 token = kToken;
    for (const Drop& drop : drops) {
        await(
            router.addMessageForChannel(live(++token, drop.payload, drop.channel, kPeerUuid), drop.channel));
    }
    settle();
    EXPECT_EQ(sounds.received, 0);
    EXPECT_TRUE(handlers.calls.empty());
    EXPECT_TRUE(listEvents.empty());
    EXPECT_TRUE(extensions.unreadRequests.empty());
    // A conversation may have been made before its message was dropped, so this checks that the
    // listed ones are empty and not that there are none.
    for (const auto& [channel, conversation] : store.conversations) {
        EXPECT_EQ(conversation->messages.length(), 0) << channel.toStdString();
    }
}

TEST_F(ReceiveTest, ControlKindsGoToTheirHandlersWithOneListEvent) {
    // Left is the kind in the message, right the entry it must reach. Delete shares the
    // notification handler, and voice and video calls share one as well.
    const std::pair<const char*, const char*> kinds[] = {
        {"extension", "extension"}, {"notification", "notification"},     {"delete", "notification"},
        {"edit", "edit"},           {"handleTransaction", "transaction"}, {"voiceCall", "call"},
        {"videoCall", "call"},
    };
    qint64 token = kToken;
    for (const auto& [kind, entry] : kinds) {
        // Cleared per kind, so the counts below belong to a single message.
        handlers.calls.clear();
        listEvents.clear();
        await(router.addMessageForChannel(
            live(++token, Json{{"mType", kind}, {"text", "x"}}, kPeerChannel, kPeerUuid), kPeerChannel));
        settle();
        ASSERT_EQ(handlers.calls.size(), 1u) << kind;
        EXPECT_EQ(handlers.calls.front().first, QString::fromLatin1(entry)) << kind;
        EXPECT_EQ(listEvents.size(), 1u) << kind;
        // The catch-up road routes the same way and fires nothing.
        handlers.calls.clear();
        listEvents.clear();
        // The own channel is not in store.known, so this also shows that a control kind reaches
        // its handler when no conversation exists for the channel.
        await(router.handleNewMessage(fetched(++token, Json{{"mType", kind}, {"text", "x"}}, kOwnChannel),
                                      kOwnChannel));
        settle();
        EXPECT_EQ(handlers.calls.size(), 1u) << kind;
        EXPECT_TRUE(listEvents.empty()) << kind;
    }
}

TEST_F(ReceiveTest, AMessageInTheUsersNameFromAnotherPublisherIsDropped) {
    MessageBodyPtr conversation = await(store.getOrCreateMessageBody(kPeerChannel));
    // With the sound switched on, silence can only come from the refusal and not from an unset
    // groupVoice.
    conversation->groupVoice = true;
    // Both devices are tried because they would take different paths if accepted: 1 would be
    // inserted as a new message, 3 would play the send sound as an echo.
    for (const int device : {1, 3}) {
        await(router.addMessageForChannel(live(kToken + device,
                                               Json{{"mType", "text"},
                                                    {"text", "forged"},
                                                    {"uuid", kOwnUuid.toStdString()},
                                                    {"device", device}},
                                               kPeerChannel, kPeerUuid),
                                          kPeerChannel));
    }
    settle();
    EXPECT_EQ(conversation->messages.length(), 0);
    // Only the device 1 token is looked up, since a device 3 message would not be stored even if
    // it were accepted.
    EXPECT_FALSE(stored(kPeerChannel, kToken + 1));
    EXPECT_EQ(sounds.sent + sounds.received, 0);
    // One line per refused message, so two in total.
    EXPECT_EQ(appLogLinesWith(QStringLiteral("refused")), 2);
    EXPECT_TRUE(listEvents.empty());
}

TEST_F(ReceiveTest, TheSenderRenamesHimselfInOneToOneConversationsOnly) {
    struct Rename {
        const char* name;
        QString channel;
        QString publisher;
        const char* nickName;
        bool renamed;
    };
    // In the third row the payload still carries the peer's uuid and only the publisher differs,
    // so the publisher decides there. The group row has the right publisher and fails on the kind
    // of conversation.
    const Rename renames[] = {
        {"one-to-one by the sender", kPeerChannel, kPeerUuid, "New Name", true},
        {"empty name", kPeerChannel, kPeerUuid, "", false},
        {"one-to-one by someone else", kPeerChannel, QStringLiteral("mallory"), "Forged", false},
        {"group", kGroupChannel, kPeerUuid, "New Name", false},
    };
    qint64 token = kToken;
    for (const Rename& rename : renames) {
        // Each row gets a new conversation. Otherwise a name set by the first row would still be
        // there for the later rows on the same channel.
        store.conversations.clear();
        MessageBodyPtr conversation = await(store.getOrCreateMessageBody(rename.channel));
        conversation->nickName = QStringLiteral("Old");
        // An entry listed before the rename shows whether the new name also reaches older
        // messages. It goes in through insertMessage and not the router, so preparing it renames
        // nothing.
        auto earlier =
            live(++token, Json{{"mType", "text"}, {"text", "a"}, {"uuid", kPeerUuid.toStdString()}},
                 rename.channel, kPeerUuid);
        earlier->nickName = QStringLiteral("Old");
        await(app::MessageModelExt::insertMessage(conversation, earlier));
        // The jump of 10 keeps the new message later than the earlier entry: in the first row they
        // end in 01 and 11.
        await(router.addMessageForChannel(live(token += 10,
                                               Json{{"mType", "text"},
                                                    {"text", "b"},
                                                    {"uuid", kPeerUuid.toStdString()},
                                                    {"nickName", rename.nickName}},
                                               rename.channel, rename.publisher),
                                          rename.channel));
        settle();
        // The title and the earlier entry must change together or both stay at Old.
        const QString expected = rename.renamed ? QString::fromUtf8(rename.nickName) : QStringLiteral("Old");
        EXPECT_EQ(conversation->nickName.value_or(QString()), expected) << rename.name;
        EXPECT_EQ(earlier->nickName, expected) << rename.name;
    }
}

// The sender's look is carried over only to the entries listed since his last message, unless the list lost
// entries meanwhile: whatever happened between his messages, every entry of his ends with his newest look.
TEST_F(ReceiveTest, EveryEntryOfTheSenderTakesHisNewestLookWhateverHappenedBetween) {
    // Arrives goes through the router and can rename. The two entry steps insert straight into the
    // list, past the router, and firstRemoved takes out the oldest entry of the sender.
    enum class Step { arrives, listedFromTheTable, othersEntry, firstRemoved };
    struct Row {
        const char* name;
        Step step;
        const char* nickName;
        const char* avatar;
        // Expected: the title, and the nickname and avatar of each of his entries, oldest listed first.
        const char* title;
        std::vector<std::pair<const char*, const char*>> entries;
    };
    // The rows are one continuing story: each starts from the list the row before left, so none
    // can be moved or dropped alone. For example, the third row lists Old with a0 and nothing
    // changes yet. The fourth brings Ann, and that entry is now named Ann but keeps a0. The
    // seventh, after a removal, brings Bob with a2, and all four entries take both.
    const Row rows[] = {
        {"his first message finds nothing to rename", Step::arrives, "Ann", "a1", "Old", {{"Ann", "a1"}}},
        {"his second renames the first", Step::arrives, "Ann", "a1", "Ann", {{"Ann", "a1"}, {"Ann", "a1"}}},
        {"an old entry of his from the table", Step::listedFromTheTable, "Old", "a0", "Ann",
         {{"Ann", "a1"}, {"Ann", "a1"}, {"Old", "a0"}}},
        {"the same look reaches the entry listed since", Step::arrives, "Ann", "a1", "Ann",
         {{"Ann", "a1"}, {"Ann", "a1"}, {"Ann", "a0"}, {"Ann", "a1"}}},
        {"someone else's entry", Step::othersEntry, "Eve", "e1", "Ann",
         {{"Ann", "a1"}, {"Ann", "a1"}, {"Ann", "a0"}, {"Ann", "a1"}}},
        {"his first entry goes", Step::firstRemoved, "", "", "Ann",
         {{"Ann", "a1"}, {"Ann", "a0"}, {"Ann", "a1"}}},
        {"a new look after a removal reaches all", Step::arrives, "Bob", "a2", "Bob",
         {{"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}}},
        {"no name renames nobody", Step::arrives, "", "a2", "Bob",
         {{"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}, {"", "a2"}}},
        {"the same name again reaches the nameless one", Step::arrives, "Bob", "a2", "Bob",
         {{"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}, {"Bob", "a2"}}},
        {"a name back to an earlier one reaches all", Step::arrives, "Ann", "a2", "Ann",
         {{"Ann", "a2"}, {"Ann", "a2"}, {"Ann", "a2"}, {"Ann", "a2"}, {"Ann", "a2"}, {"Ann", "a2"},
          {"Ann", "a2"}}},
    };
    MessageBodyPtr conversation = await(store.getOrCreateMessageBody(kPeerChannel));
    ASSERT_TRUE(conversation);
    conversation->nickName = QStringLiteral("Old");
    qint64 token = kToken;
    // Holds the sender's entries in the order they were listed, to be compared with the expected
    // pairs. They are shared pointers, so a rename made by the router shows up here.
    std::vector<ChatMessagePtr> his;
    for (const Row& row : rows) {
        // The uuid decides whose entry it is. An entry with the other uuid must keep out of the
        // sender's renames and does not go into his.
        const std::string sender = row.step == Step::othersEntry ? "eve-uuid" : kPeerUuid.toStdString();
        const Json payload{{"mType", "text"},
                           {"text", row.name},
                           {"uuid", sender},
                           {"avatar", row.avatar},
                           {"nickName", row.nickName}};
        token += 10;
        switch (row.step) {
        case Step::arrives: {
            ChatMessagePtr message = live(token, payload, kPeerChannel, kPeerUuid);
            await(router.addMessageForChannel(message, kPeerChannel));
            his.push_back(message);
            break;
        }
        case Step::listedFromTheTable:
        case Step::othersEntry: {
            ChatMessagePtr entry = fetched(token, payload, kPeerChannel);
            entry->nickName = QString::fromUtf8(row.nickName);
            entry->avatar = QString::fromUtf8(row.avatar);
            await(app::MessageModelExt::insertMessage(conversation, entry));
            // Somebody else's entry is listed in the conversation but left out here, so the
            // expected pairs do not change in that row.
            if (row.step == Step::listedFromTheTable) {
                his.push_back(entry);
            }
            break;
        }
        case Step::firstRemoved:
            // The time token is read from the front entry before it is erased, so the conversation
            // and the local list lose the same one.
            app::MessageModelExt::removeMessageByTimeToken(conversation, his.front()->timetoken);
            his.erase(his.begin());
            break;
        }
        settle();
        EXPECT_EQ(conversation->nickName.value_or(QString()), QString::fromUtf8(row.title)) << row.name;
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(his.size(), row.entries.size()) << row.name;
        for (std::size_t i = 0; i < his.size(); ++i) {
            // Shows that the entry is still in the conversation, since a pointer in his would stay
            // valid even after a removal.
            EXPECT_TRUE(conversation->messages.containsKey(his[i]->timetoken)) << row.name << " entry " << i;
            EXPECT_EQ(his[i]->nickName, QString::fromUtf8(row.entries[i].first)) << row.name << " entry " << i;
            EXPECT_EQ(his[i]->avatar, QString::fromUtf8(row.entries[i].second)) << row.name << " entry " << i;
        }
    }
}

TEST_F(ReceiveTest, VoiceFilesAreFetchedOnlyFromTheWeb) {
    // The httpx row shows that a path merely beginning with http is not enough. Local paths, file
    // addresses and an empty path must not be fetched either.
    const std::pair<const char*, bool> paths[] = {
        {"https://files.example.com/v/1.aac", true},  {"http://files.example.com/v/2.aac", true},
        {"/home/someone/.ssh/id_rsa", false},         {"file:///etc/passwd", false},
        {"httpx://files.example.com/v/3.aac", false}, {"", false},
    };
    qint64 token = kToken;
    for (const auto& [path, fetchedFromWeb] : paths) {
        // Emptied per row, so an address fetched for an earlier path cannot count for this one.
        prefetched.clear();
        await(router.addMessageForChannel(
            live(++token, Json{{"mType", "voice"}, {"path", path}, {"uuid", kPeerUuid.toStdString()}},
                 kPeerChannel, kPeerUuid),
            kPeerChannel));
        EXPECT_EQ(!prefetched.empty(), fetchedFromWeb) << path;
    }
}

TEST_F(ReceiveTest, TheCatchUpLogsNoTextAndReloadsAFriendWithANewLook) {
    app::FriendList partner;
    partner.userUUid = kPeerUuid;
    partner.nickName = QStringLiteral("Peer");
    partner.avatar = QStringLiteral("face");
    // The known partner has the same name and avatar as the first message, so that message brings
    // no new look.
    contacts.byChannel[kPeerChannel] = partner;
    // The reload goes to the open conversation, so it has to report itself as registered.
    open.registered = true;
    const Json same{{"mType", "text"},
                    {"text", "secret words"},
                    {"uuid", kPeerUuid.toStdString()},
                    {"nickName", "Peer"},
                    {"avatar", "face"}};
    // Differs from the first payload in the nickname alone, so the single reload expected below
    // comes from the name.
    Json renamed = same;
    renamed["nickName"] = "Peer II";
    await(router.handleNewMessage(fetched(kToken, same, kPeerChannel), kPeerChannel));
    EXPECT_EQ(open.friendReloads, 0);
    await(router.handleNewMessage(fetched(kToken + 10, renamed, kPeerChannel), kPeerChannel));
    EXPECT_EQ(open.friendReloads, 1);
    settle();
    // Both messages are logged with their kind, which gives two lines. The count of 0 below shows
    // that the words of the message are left out.
    EXPECT_EQ(appLogLinesWith(QStringLiteral("您有一条新短消息: text")), 2);
    EXPECT_EQ(appLogLinesWith(QStringLiteral("secret words")), 0);
    EXPECT_EQ(appLogLinesWith(QStringLiteral("chanel:") + kPeerChannel), 2);
}

TEST_F(ReceiveTest, IsInTheRoomNeedsTheChatRouteAndTheOpenChannel) {
    QString route = QStringLiteral("/chat-new");
    app::MessageRouterOptions options;
    // Captured by reference, so the assignment further down changes what the router sees without
    // building a new one. The variable is declared first and so outlives the router.
    options.currentRoute = [&route] { return route; };
    app::MessageRouter inRoom(options);
    store.current = kPeerChannel;
    EXPECT_TRUE(inRoom.isInTheRoom(kPeerChannel));
    // The two conditions are broken one at a time: here the route is right and the channel is not,
    // and after the change below the channel is right and the route is not.
    EXPECT_FALSE(inRoom.isInTheRoom(kGroupChannel));
    route = QStringLiteral("/pcmain");
    EXPECT_FALSE(inRoom.isInTheRoom(kPeerChannel));
}

} // namespace
} // namespace receive_test
