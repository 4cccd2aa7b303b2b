#include "app/messaging/control_messages.h"
#include "app/messaging/extension_message.h"
#include "receive_fixture.h"

#include <QCryptographicHash>

namespace receive_test {
namespace {

using app::ControlMessages::Command;
namespace control = app::ControlMessages;

const QString kFriendUuid = QStringLiteral("friend-uuid");
const QString kStranger = QStringLiteral("mallory");
constexpr qint64 kFriendUserId = 55;
const QString kDeviceChannel = QStringLiteral("device-0001");

struct Actions final : app::ControlActionsLink {
    std::vector<QString> done;
    void logout(bool offLogin, std::optional<QString> device) override {
        done.push_back(
            QStringLiteral("logout %1 %2").arg(offLogin).arg(device.value_or(QStringLiteral("-"))));
    }
    void suspendAccount() override { done.push_back(QStringLiteral("suspend")); }
    QCoro::Task<> addFriendAndCreateMessageBody(QString uuid, bool isTemp) override {
        done.push_back(QStringLiteral("add %1 %2").arg(uuid).arg(isTemp));
        co_return;
    }
    void deleteFriend(qint64 userId) override { done.push_back(QStringLiteral("delete %1").arg(userId)); }
    void changeInputStatus(bool typing) override { done.push_back(QStringLiteral("typing %1").arg(typing)); }
    void changeRemark(const QString& id, const QString& remark) override {
        done.push_back(QStringLiteral("remark %1 %2").arg(id, remark));
    }
    void requestUserInfo() override { done.push_back(QStringLiteral("profile")); }
    QCoro::Task<> handleGroupCommand(QString word, ChatMessagePtr, QString) override {
        done.push_back(QStringLiteral("group ") + word);
        co_return;
    }
};

struct BlockingContacts final : app::ContactStoreLink {
    app::FriendList partner;
    std::vector<std::pair<QString, bool>> blocked;
    std::optional<app::GroupModel> group;
    int reloads = 0;
    std::optional<app::FriendList> getfriendByUuid(const QString& uuid) const override {
        return uuid == partner.userUUid ? std::optional(partner) : std::nullopt;
    }
    std::optional<app::GroupModel> groupByChannel(const QString& channel) const override {
        return group && group->groupChannelName == channel ? group : std::nullopt;
    }
    void updateModelLastTime(const MessageBodyPtr&) override {}
    std::optional<app::FriendList> findFriendByChannel(const QString& channel) const override {
        return channel == partner.chatChannelName ? std::optional(partner) : std::nullopt;
    }
    std::optional<app::FriendList> friendByUserId(qint64 userId) const override {
        return userId == partner.userId ? std::optional(partner) : std::nullopt;
    }
    QCoro::Task<std::optional<app::GroupModel>> reloadGroupMembers(QString) override {
        ++reloads;
        // A copy: g++ 12 moves from a member named in co_return.
        std::optional<app::GroupModel> answer = group;
        co_return answer;
    }
    void setBlackStatedBy(const QString& uuid, bool value) override { blocked.emplace_back(uuid, value); }
};

class ControlTest : public ReceiveTest {
protected:
    void SetUp() override {
        partners.partner.userUUid = kFriendUuid;
        partners.partner.userId = kFriendUserId;
        partners.partner.chatChannelName = kPeerChannel;
        partners.partner.nickName = QStringLiteral("Friend");
        ReceiveTest::SetUp();
        store.known.insert(kOwnChannel);
        storedLoginToken = QStringLiteral("stored-login-token");
        app::ExtensionMessageOptions options;
        options.repository = repository.get();
        options.deviceId = [] { return QStringLiteral("this-install"); };
        options.timeStampId = [] { return QStringLiteral("1700000000500"); };
        options.currentRoute = [this] { return route; };
        options.storedToken = [this] { return storedLoginToken; };
        options.ownChannel = [] { return kOwnChannel; };
        options.quit = [this] { ++quits; };
        options.publish = [this](QString channel, app::MessageMap map) -> QCoro::Task<> {
            published.emplace_back(channel, map);
            co_return;
        };
        dispatcher = std::make_unique<app::ExtensionMessage>(options);
        installParts();
    }

    void installParts() override {
        app::MessagingParts parts;
        parts.store = &store;
        parts.contacts = &partners;
        parts.notices = &notices;
        parts.extensions = &extensions;
        parts.sounds = &sounds;
        parts.controls = dispatcher.get();
        parts.changes = &handlers;
        parts.actions = &actions;
        parts.database = database.get();
        parts.ownUuid = [] { return kOwnUuid; };
        parts.ownUserId = [] { return kOwnUserId; };
        app::installMessagingParts(std::move(parts));
    }

    void arrive(Json map, const QString& channel, const std::optional<QString>& publisher) {
        ChatMessagePtr message = live(++m_token, std::move(map), channel, publisher.value_or(QString()));
        if (!publisher) {
            message->publisher.reset();
        }
        await(router.addMessageForChannel(message, channel));
        settle();
    }

    static QString digestOf(const QString& text) {
        return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    BlockingContacts partners;
    Actions actions;
    std::unique_ptr<app::ExtensionMessage> dispatcher;
    QString route = QStringLiteral("/pcmain");
    QString storedLoginToken;
    int quits = 0;
    std::vector<std::pair<QString, app::MessageMap>> published;
    qint64 m_token = 17000000000000000;
};

TEST(ControlTable, EveryCommandHasOneWordAndItsBuilderWritesIt) {
    std::set<std::string> words;
    for (const control::Entry& entry : control::table()) {
        EXPECT_TRUE(words.insert(entry.word).second) << entry.word;
        EXPECT_EQ(control::entryOf(QString::fromLatin1(entry.word))->command, entry.command);
    }
    EXPECT_FALSE(control::entryOf(QStringLiteral("appScanFinish")));
    // The dispatch order starts with the deletions and ends with the profile refresh.
    EXPECT_EQ(control::table().front().command, Command::deleteOnly);
    EXPECT_EQ(control::table().back().command, Command::updataUserData);
    const Json login = control::singleLogin(QStringLiteral("d1g"), QStringLiteral("dev"));
    EXPECT_EQ(
        login.dump(),
        R"({"mType":"extension","text":"single_login","token":"d1g","device":"window","deviceId":"dev"})");
    EXPECT_EQ(control::memberNotice(Command::joinMembers, QStringLiteral("42"), kOwnUuid, 3,
                                    QStringLiteral("Me"), {QStringLiteral("A"), QStringLiteral("B")},
                                    {QStringLiteral("a"), QStringLiteral("b")},
                                    {QStringLiteral("1"), QStringLiteral("2")})
                  .dump(),
              R"({"mType":"notification","text":"joinMembers","groupId":"42","uuid":"own-uuid","device":3,)"
              R"("nickName":"Me","nikeNames":"A,B","avatars":"a,b","userIds":"1,2"})");
    EXPECT_EQ(control::exit(QStringLiteral("1700000000000")).dump(),
              R"({"mType":"extension","text":"exit","value":"1700000000000"})");
}

// Each forged command changes nothing and writes one line; the same command from its entitled publisher acts.
struct Forgery {
    const char* name;
    Json map;
    QString channel;
    QString forger;
    QString entitled;
    QString effect;   // the action the entitled command takes
    int logLines = 1; // the app log keeps no typing lines
};

TEST_F(ControlTest, ForgedCommandsChangeNothingAndTheEntitledOnesAct) {
    const QString ownUuid = kOwnUuid;
    const Forgery forgeries[] = {
        {"single_login",
         control::singleLogin(digestOf(QStringLiteral("new-token")), QStringLiteral("other-install")),
         kOwnChannel, kStranger, ownUuid, QStringLiteral("logout 1 window")},
        {"ExitLogin", control::exitLogin(ownUuid), kOwnChannel, kStranger, ownUuid,
         QStringLiteral("logout 0 -")},
        {"delete_friend from a stranger",
         control::deleteFriendToFriend(kOwnUserId, QString::number(kFriendUserId), 1, kPeerChannel),
         kOwnChannel, kStranger, kFriendUuid, QStringLiteral("delete 55")},
        {"delete_friend on the own channel",
         control::deleteFriendToOwnClients(QString::number(kFriendUserId), 1, kPeerChannel), kOwnChannel,
         kStranger, ownUuid, QStringLiteral("delete 55")},
        {"edit_mark", control::editMark(QStringLiteral("Buddy"), kFriendUuid), kOwnChannel, kStranger,
         ownUuid, QStringLiteral("remark friend-uuid Buddy")},
        {"updataUserData", control::updataUserData(ownUuid, QStringLiteral("Me")), kOwnChannel, kStranger,
         ownUuid, QStringLiteral("profile")},
        {"agreeApply naming the friend",
         control::agreeApply(kFriendUuid, QStringLiteral("Friend"), QStringLiteral("Me")), kOwnChannel,
         kStranger, kFriendUuid, QStringLiteral("add friend-uuid 0")},
        {"PcOrPhoneAgree", control::pcOrPhoneAgree(1, kFriendUuid, QStringLiteral("Friend")), kOwnChannel,
         kStranger, ownUuid, QStringLiteral("add friend-uuid 0")},
        {"input_status in the partner's conversation", control::inputStatus(true, kStranger, kPeerChannel),
         kPeerChannel, kStranger, QString(), QString(), 0},
        {"a group notice from someone who is no member",
         control::groupNameModify(QStringLiteral("42"), QStringLiteral("M"), kStranger, 1,
                                  QStringLiteral("Pwned")),
         kGroupChannel, kStranger, QString(), QString()},
    };
    store.current = kPeerChannel;
    for (const Forgery& forgery : forgeries) {
        actions.done.clear();
        appLog.clear();
        arrive(forgery.map, forgery.channel, forgery.forger);
        EXPECT_TRUE(actions.done.empty()) << forgery.name << ": " << actions.done.front().toStdString();
        EXPECT_EQ(appLogLinesWith(QStringLiteral("refused control message")), forgery.logLines)
            << forgery.name;
        EXPECT_EQ(appLogLinesWith(forgery.channel), forgery.logLines) << forgery.name;
        if (forgery.entitled.isEmpty()) {
            continue;
        }
        arrive(forgery.map, forgery.channel, forgery.entitled);
        EXPECT_EQ(actions.done, std::vector<QString>{forgery.effect}) << forgery.name;
        EXPECT_EQ(appLogLinesWith(QStringLiteral("refused control message")), 1) << forgery.name;
    }
}

TEST_F(ControlTest, BlacklistAndTypingActOnlyForTheirOwnSender) {
    store.current = kPeerChannel;
    // Someone else says the friend blocked the user.
    arrive(control::blacklist(true, kFriendUuid), kOwnChannel, kStranger);
    EXPECT_TRUE(partners.blocked.empty());
    arrive(control::blacklist(true, kFriendUuid), kOwnChannel, kFriendUuid);
    arrive(control::blacklist(false, kFriendUuid), kOwnChannel, kFriendUuid);
    EXPECT_EQ(partners.blocked,
              (std::vector<std::pair<QString, bool>>{{kFriendUuid, true}, {kFriendUuid, false}}));
    arrive(control::inputStatus(true, kFriendUuid, kPeerChannel), kPeerChannel, kFriendUuid);
    arrive(control::inputStatus(true, kOwnUuid, kPeerChannel), kPeerChannel, kOwnUuid);
    EXPECT_EQ(actions.done, std::vector<QString>{QStringLiteral("typing 1")})
        << "the user's own typing is not shown";
    EXPECT_EQ(appLogLinesWith(QStringLiteral("refused control message addToBlacklist on ") + kOwnChannel), 1);
}

TEST_F(ControlTest, GroupNoticesFromAMemberActAfterOneReloadOfTheMembers) {
    app::GroupModel group;
    group.id = 42;
    group.groupChannelName = kGroupChannel;
    group.list = std::vector<app::Members>{};
    partners.group = group;
    const Json notice = control::groupNameModify(QStringLiteral("42"), QStringLiteral("M"), kFriendUuid, 1,
                                                 QStringLiteral("New"));
    arrive(notice, kGroupChannel, kFriendUuid);
    EXPECT_TRUE(actions.done.empty());
    EXPECT_EQ(partners.reloads, 1);
    app::Members member;
    member.userUUid = kFriendUuid;
    partners.group->list->push_back(member);
    arrive(notice, kGroupChannel, kFriendUuid);
    EXPECT_EQ(actions.done, std::vector<QString>{QStringLiteral("group groupNameModify")});
    EXPECT_EQ(partners.reloads, 1) << "a listed member needs no reload";
}

TEST_F(ControlTest, SingleLoginSignsOutOnlyForAnotherDesktopWithAnotherToken) {
    struct Login {
        const char* name;
        QString deviceId;
        QString device;
        QString token;
        QString route;
        bool signsOut;
    };
    const QString newDigest = digestOf(QStringLiteral("new-token"));
    const QString sameDigest = digestOf(QStringLiteral("stored-login-token"));
    const Login logins[] = {
        {"another desktop", QStringLiteral("other-install"), QStringLiteral("window"), newDigest, {}, true},
        {"another mac", QStringLiteral("other-install"), QStringLiteral("mac"), newDigest, {}, true},
        {"this installation", QStringLiteral("this-install"), QStringLiteral("window"), newDigest, {}, false},
        {"a phone", QStringLiteral("other-install"), QStringLiteral("android"), newDigest, {}, false},
        {"the same sign-in",
         QStringLiteral("other-install"),
         QStringLiteral("window"),
         sameDigest,
         {},
         false},
        {"the raw token is not a digest",
         QStringLiteral("other-install"),
         QStringLiteral("window"),
         QStringLiteral("stored-login-token"),
         {},
         true},
        {"no token", QStringLiteral("other-install"), QStringLiteral("window"), QString(), {}, false},
        {"not signed in", QStringLiteral("other-install"), QStringLiteral("window"), newDigest,
         QStringLiteral("/scanlogin"), false},
    };
    for (const Login& login : logins) {
        actions.done.clear();
        appLog.clear();
        route = login.route.isEmpty() ? QStringLiteral("/pcmain") : login.route;
        Json map = control::singleLogin(login.token, login.deviceId);
        map["device"] = login.device.toStdString();
        arrive(map, kOwnChannel, kOwnUuid);
        EXPECT_EQ(!actions.done.empty(), login.signsOut) << login.name;
        EXPECT_EQ(appLogLinesWith(QStringLiteral("logout for caseSingleLogin")), login.signsOut ? 1 : 0)
            << login.name;
        EXPECT_EQ(appLogLinesWith(QStringLiteral("stored-login-token")), 0) << login.name;
    }
}

TEST_F(ControlTest, ExitEndsTheOlderInstanceLater) {
    arrive(control::exit(QStringLiteral("1700000000400")), kDeviceChannel, kOwnUuid);
    arrive(control::exit(QStringLiteral("1700000000500")), kDeviceChannel, kOwnUuid);
    arrive(control::exit(QStringLiteral("1700000000900")), kDeviceChannel, kStranger);
    testing_support::spin(std::chrono::milliseconds(400));
    EXPECT_EQ(quits, 0) << "an older, the own and a forged stamp leave it running";
    arrive(control::exit(QStringLiteral("1700000000900")), kDeviceChannel, kOwnUuid);
    EXPECT_EQ(quits, 0) << "not at once";
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
}

TEST_F(ControlTest, SuspendAccountActsOnlyWhenTheServerRefusesTheAccount) {
    server.on(QStringLiteral("usercenter/user/user_info"), fakes::ApiAnswer::success(Json{{"userId", 7}}));
    arrive(Json{{"mType", "extension"}, {"text", "suspendAccount"}}, kOwnChannel, kOwnUuid);
    // The refusal comes after the server's answer, which a loaded machine may take a while to deliver.
    EXPECT_TRUE(waitUntil(
        [&] { return appLogLinesWith(QStringLiteral("refused control message suspendAccount")) == 1; }));
    EXPECT_TRUE(actions.done.empty());
    server.on(QStringLiteral("usercenter/user/user_info"),
              fakes::ApiAnswer::failure(1003, QStringLiteral("frozen")));
    arrive(Json{{"mType", "extension"}, {"text", "suspendAccount"}}, kOwnChannel, kStranger);
    EXPECT_TRUE(waitUntil([&] { return !actions.done.empty(); }));
    EXPECT_EQ(actions.done, std::vector<QString>{QStringLiteral("suspend")});
}

TEST_F(ControlTest, MobileProbeIsAnsweredWhileSignedIn) {
    arrive(control::mobileCheckPCLive(), kOwnChannel, kOwnUuid);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.front().first, kOwnChannel);
    EXPECT_EQ(published.front().second.dump(), R"({"mType":"extension","text":"PCLive","device":"pc"})");
    storedLoginToken.clear();
    arrive(control::mobileCheckPCLive(), kOwnChannel, kOwnUuid);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(ControlTest, NoticesAreStoredOnceAndADeletionOfEverythingRunsOnce) {
    struct Notice {
        const char* name;
        Json map;
        int runs; // how often the command runs for the live notice and its copy from history
    };
    const Notice notices[] = {
        {"delete_all", Json{{"mType", "delete"}, {"text", "delete_all"}, {"uuid", kFriendUuid.toStdString()}},
         1},
        {"delete_only",
         Json{{"mType", "delete"},
              {"text", "delete_only"},
              {"uuid", kFriendUuid.toStdString()},
              {"ts", Json::array({1})}},
         2},
    };
    for (const Notice& notice : notices) {
        handlers.calls.clear();
        m_token += 1000;
        ChatMessagePtr first = live(m_token, notice.map, kPeerChannel, kFriendUuid);
        await(router.addMessageForChannel(first, kPeerChannel));
        settle();
        if (notice.runs == 1) {
            EXPECT_TRUE(stored(kPeerChannel, first->timetoken)) << notice.name;
        }
        await(router.handleNewMessage(fetched(first->timetoken, notice.map, kPeerChannel), kPeerChannel));
        settle();
        EXPECT_EQ(int(handlers.calls.size()), notice.runs) << notice.name;
        for (const auto& call : handlers.calls) {
            EXPECT_EQ(call.first, QString::fromLatin1(notice.name));
        }
    }
    const Json forged{{"mType", "notification"},
                      {"text", "groupNameModify"},
                      {"uuid", kStranger.toStdString()},
                      {"groupId", "42"}};
    ChatMessagePtr refused = live(++m_token, forged, kGroupChannel, kStranger);
    await(router.addMessageForChannel(refused, kGroupChannel));
    settle();
    EXPECT_FALSE(stored(kGroupChannel, refused->timetoken)) << "a refused notice is not stored";
    EXPECT_TRUE(actions.done.empty());
}

} // namespace
} // namespace receive_test
