#include "sync_fixture.h"
#include "app/core/translation_service.h"

#include "framework/translations.h"

namespace sync_test {
namespace {

QString args(const char* key, const QStringList& values) {
    return framework::translateArgs(QString::fromLatin1(key), values);
}

ChatMessagePtr messageOf(Json map, bool notice = false, bool own = false) {
    app::ChatMessage::Options flags;
    flags.isNotifyMessage = notice;
    flags.position = own;
    return std::make_shared<ChatMessage>(17000000000000001, std::make_shared<app::MessageMap>(std::move(map)),
                                         QString(), QString(), 0, flags);
}

struct FakeNotifications {
    std::vector<app::PlainNotification> shown;
};

class Previews : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        app::FriendList remarked =
            app::FriendList::fromJson(store_test::friendMap(55, QStringLiteral("chfr0055")));
        remarked.friendRemark = QStringLiteral("Remarked");
        addFriend(remarked);
    }
    app::MessageNotices notices{[this] {
        app::MessageNoticesOptions options;
        options.nowUs = [this] { return nowUs; };
        options.currentRoute = [this] { return route; };
        options.newerMainPage = [this]() -> std::optional<int> { return newerPage; };
        options.selectedDestination = [this] { return destination; };
        options.ownChannel = [] { return kOwnChannel; };
        options.show = [this](const app::PlainNotification& notification) {
            service.shown.push_back(notification);
        };
        return options;
    }()};
    qint64 nowUs = 1700000000000000;
    QString route = QStringLiteral("/pcmain");
    std::optional<int> newerPage;
    int destination = 0;
    FakeNotifications service;
};

TEST_F(Previews, EveryKindAndNoticeHasItsLine) {
    const std::string user1 = R"({"index":"1","userId":"55","name":"Fallback"})";
    const std::string user2 = R"({"index":"2","userId":"77","name":"Named"})";
    struct Case {
        const char* name;
        Json map;
        bool notice;
        QString expected;
    };
    const std::vector<Case> cases{
        {"text", {{"mType", "text"}, {"text", "hello"}}, false, QStringLiteral("hello")},
        {"text without text", {{"mType", "text"}}, false, QString()},
        {"clear history", {{"mType", "clearHistory"}, {"text", "x"}}, false, QString()},
        {"image", {{"mType", "image"}}, false, "[" + app::text("picture") + "]"},
        {"voice", {{"mType", "voice"}}, false, "[" + app::text("voice") + "]"},
        {"reply of a file",
         {{"mType", "reply"}, {"replyType", "file"}},
         false,
         "[" + app::text("file") + "]"},
        {"reply of another kind", {{"mType", "reply"}, {"replyType", "transfer"}}, false, QString()},
        {"burning received", {{"mType", "burning"}}, false, QStringLiteral("你收到一条消息")},
        {"mentions 1 and 2",
         {{"mType", "@"}, {"text", "a~`b~`"}, {"userList", user1 + "~" + user2}},
         false,
         QStringLiteral("a@Remarked b@Named ")},
        {"a numeric index is not rendered",
         {{"mType", "@"}, {"text", "a~`b"}, {"userList", R"({"index":1,"userId":"77","name":"N"})"}},
         false,
         QStringLiteral("ab")},
        {"an empty user list",
         {{"mType", "@"}, {"text", "a"}, {"userList", ""}},
         false,
         app::text("update_version_tip")},
        {"a mention without text", {{"mType", "@"}, {"userList", user1}}, false, app::text("text_message")},
        {"a mention of an image",
         {{"mType", "@"}, {"replyType", "image"}, {"descriptionText", "look"}},
         false,
         "look[" + app::text("picture") + "]"},
        {"joined, no names",
         {{"mType", "notification"}, {"text", "joinMembers"}, {"nickName", "Bob"}, {"nikeNames", ""}},
         false,
         "Bob " + app::text("invitation") + "  " + app::text("group_chat_joined")},
        {"joined, one name",
         {{"mType", "notification"}, {"text", "joinMembers"}, {"nickName", "Bob"}, {"nikeNames", "Ann"}},
         false,
         "Bob " + app::text("invitation") + " Ann " + app::text("group_chat_joined")},
        {"joined, two names",
         {{"mType", "notification"}, {"text", "createMembers"}, {"nickName", "Bob"}, {"nikeNames", "Ann,Cy"}},
         false,
         "Bob " + app::text("invitation") + " [Ann, Cy] " + app::text("group_chat_joined")},
        {"time limit without time",
         {{"mType", "notification"}, {"text", "MsgTimeLimited"}, {"nickName", "Bob"}, {"extraInfo", "{}"}},
         false,
         args("chat_time_limited_message_closed_tip", {QStringLiteral("Bob"), QString()})},
        {"time limit opened by the user",
         {{"mType", "notification"},
          {"text", "MsgTimeLimited"},
          {"uuid", kOwnUuid.toStdString()},
          {"extraInfo", R"({"time":86400})"}},
         false,
         args("chat_time_limited_message_opened_tip",
              {app::text("you"),
               framework::translateArgs(QStringLiteral("hours_later"), {QStringLiteral("24")})})},
        {"an unknown notice word",
         {{"mType", "notification"}, {"text", "somethingNew"}},
         false,
         "[" + app::text("edit_voice") + "]"},
        {"notice line: joined",
         {{"type", "join"}, {"nickName", "N"}, {"name", "M"}},
         true,
         "N " + app::text("invitation") + " M " + app::text("group_chat_joined")},
        {"notice line: renamed",
         {{"type", "groupNameModify"}, {"nickName", "N"}, {"groupName", "G"}},
         true,
         "N " + app::text("group_chat_to_change_group_name") + "G"},
        {"notice line: black list", {{"type", "isInBlackList"}}, true, app::text("submit_black_alert_tip")},
        {"notice line: unknown", {{"type", "other"}}, true, QString()},
        {"finance order, empty extra",
         {{"mType", "financeOrder"}, {"extraInfo", "{}"}},
         false,
         app::text("Reminder_Notification")},
        {"finance order, malformed extra",
         {{"mType", "financeOrder"}, {"extraInfo", "{not json"}},
         false,
         app::text("Reminder_Notification")},
        {"finance order, alliance diamonds",
         {{"mType", "financeOrder"}, {"extraInfo", R"({"source_type":1,"gold_type":4})"}},
         false,
         args("finance_order_buy_remind", {app::text("Alliance"), app::text("Diamond")})},
        {"finance order, player, other gold",
         {{"mType", "financeOrder"}, {"extraInfo", R"({"source_type":2,"gold_type":9})"}},
         false,
         args("finance_order_buy_remind", {app::text("Player"), QString()})},
        {"finance review, abnormal",
         {{"mType", "financeReview"}, {"extraInfo", R"({"order_status":2})"}},
         false,
         app::text("abormal_transact")},
        {"finance review, malformed",
         {{"mType", "financeReview"}, {"extraInfo", "]"}},
         false,
         app::text("Reminder_Notification")},
        {"top-up",
         {{"mType", "topUpWithdraw"}},
         false,
         "[" + app::text("top_up_withdraw") + app::text("message") + "]"},
        {"service follow", {{"mType", "service"}, {"text", "/init_follow"}}, false, QStringLiteral("hello")},
        {"service club", {{"mType", "service"}, {"text", "/bind_club"}}, false, QStringLiteral("查询俱乐部")},
        {"service other", {{"mType", "service"}, {"text", "/other"}}, false, QString()},
        {"an unknown kind", {{"mType", "voiceCall"}}, false, app::text("unknown_msg")},
        {"an empty map", Json::object(), false, QString()},
    };
    for (const Case& c : cases) {
        const QString preview = notices.getMessageToText(*messageOf(c.map, c.notice));
        EXPECT_EQ(preview, c.expected) << c.name;
        EXPECT_FALSE(preview.contains(QStringLiteral("%s"))) << c.name << ": every placeholder is filled";
    }
    ChatMessagePtr closed = messageOf({{"mType", "text"}, {"text", "x"}});
    closed->isCancelAccountMessage = true;
    EXPECT_EQ(notices.getMessageToText(*closed), QStringLiteral("[此账号已注销]"));
    EXPECT_EQ(notices.getMessageToText(*messageOf({{"mType", "burning"}}, false, true)),
              QStringLiteral("你发送一条消息"));
}

TEST_F(Previews, ANotificationIsRaisedOnlyWhenTheUserIsNotLookingAndTheMessageIsFresh) {
    const MessageBodyPtr conversation = friendConversation(QStringLiteral("chpeer0001"), 2001);
    conversation->nickName = QStringLiteral("Peer");
    const qint64 fresh = nowUs * 10 - 10000000;
    struct Case {
        const char* name;
        qint64 timeToken;
        std::string channel;
        bool open;
        bool minimised;
        Json map;
        bool shown;
    };
    const Json text{{"mType", "text"}, {"text", "hi"}};
    const std::vector<Case> cases{
        {"fresh, elsewhere", fresh, "chpeer0001", false, false, text, true},
        {"8 s old", nowUs * 10 - 80000000, "chpeer0001", false, false, text, false},
        {"sent on the own channel", fresh, kOwnChannel.toStdString(), false, false, text, false},
        {"the open conversation shown", fresh, "chpeer0001", true, false, text, false},
        {"the open conversation minimised", fresh, "chpeer0001", true, true, text, true},
        {"an empty body", fresh, "chpeer0001", false, false, Json{{"mType", "transfer"}}, false},
    };
    for (const Case& c : cases) {
        service.shown.clear();
        store->currentChannelId = c.open ? conversation->sendChannel : QString();
        store->isBackground = c.minimised;
        Json map = c.map;
        map["channel"] = c.channel;
        ChatMessagePtr message = messageOf(map);
        message->timetoken = c.timeToken;
        await(notices.showNotification(message, conversation));
        ASSERT_EQ(service.shown.size(), c.shown ? 1u : 0u) << c.name;
        if (c.shown) {
            EXPECT_EQ(service.shown[0].title, QStringLiteral("Peer"));
            EXPECT_EQ(service.shown[0].body, QStringLiteral("hi"));
            EXPECT_EQ(service.shown[0].payload, QStringLiteral("channel.%1.chpeer0001").arg(c.timeToken));
        }
    }
    store->currentChannelId.clear();
    store->isBackground = false;

    service.shown.clear();
    route = QStringLiteral("/main");
    newerPage = 1;
    ChatMessagePtr message = messageOf({{"mType", "text"}, {"text", "hi"}, {"channel", "chpeer0001"}});
    message->timetoken = fresh;
    await(notices.showNotification(message, conversation));
    EXPECT_TRUE(service.shown.empty()) << "the newer main page on its first page";

    route = QStringLiteral("/pcmain");
    ChatMessagePtr markup = messageOf({{"mType", "text"}, {"text", "<b>x</b>"}, {"channel", "chpeer0001"}});
    markup->timetoken = fresh;
    await(notices.showNotification(markup, conversation));
    ASSERT_EQ(service.shown.size(), 1u);
    // Handed on as plain text; the native side escapes it for a service that reads markup.
    EXPECT_EQ(service.shown[0].body, QStringLiteral("<b>x</b>"));
}

} // namespace
} // namespace sync_test
