/*
 * Drives the handler for notification actions through callbacks, without a router, a database or a
 * network. The callbacks read and record fixture members: a test sets route, token and open to
 * describe the app, triggers an action, and then reads opens, resent or shown. Opening a chat also
 * changes which channel counts as open, so the same action can take another path the second time.
 */
#include "app/messaging/exception_message_management.h"
#include "receive_fixture.h"

namespace receive_test {
namespace {

class NotificationActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        conversation = MessageBody::create(0, kPeerChannel);
        app::ExceptionMessageManagementOptions options;
        // The callbacks capture the fixture and read its members when called, so a test can change
        // route or token later without building the handler again.
        options.currentRoute = [this] { return route; };
        options.storedToken = [this] { return token; };
        // Only the peer channel has a conversation. Any other channel gives null, which is how the
        // tests get an unknown conversation.
        options.conversationOf = [this](const QString& channel) {
            return channel == kPeerChannel ? conversation : MessageBodyPtr();
        };
        options.isInTheRoom = [this](const QString& channel) { return channel == open; };
        // Besides recording the call this sets open, so isInTheRoom answers true for the channel
        // from now on.
        options.openChat = [this](const MessageBodyPtr& opened) {
            opens.push_back(opened);
            open = opened->sendChannel;
        };
        options.resendByTimeToken = [this](MessageBodyPtr, QString timeToken) -> QCoro::Task<> {
            resent.push_back(timeToken);
            co_return;
        };
        options.showSendErrorNotification = [this](const QString& title, const QString& body,
                                                   const QString& channel, const QString& timeToken) {
            shown.push_back(QStringList{title, body, channel, timeToken});
        };
        failures = std::make_unique<app::ExceptionMessageManagement>(options);
    }

    // The time token travels as text, and the resend tests expect that same text back in resent.
    void resendAction(const QString& channel) {
        failures->onNotification(app::NotificationAction::resend,
                                 {{QStringLiteral("sendChannel"), channel},
                                  {QStringLiteral("timeToken"), QStringLiteral("17000000000000001")},
                                  {QStringLiteral("pushTitle"), QStringLiteral("t")}});
    }

    MessageBodyPtr conversation;
    QString route = QStringLiteral("/pcmain");
    QString token = QStringLiteral("token");
    QString open;
    std::vector<MessageBodyPtr> opens;
    std::vector<QString> resent;
    std::vector<QStringList> shown;
    std::unique_ptr<app::ExceptionMessageManagement> failures;
};

TEST_F(NotificationActionTest, ResendOpensAClosedConversationAndResendsAfterwards) {
    resendAction(kPeerChannel);
    ASSERT_EQ(opens.size(), 1u);
    // For a closed conversation the resend comes later than the open, so nothing may be recorded
    // yet when the action returns.
    EXPECT_TRUE(resent.empty()) << "not before the conversation is on screen";
    ASSERT_TRUE(waitUntil([&] { return !resent.empty(); }));
    EXPECT_EQ(resent, std::vector<QString>{QStringLiteral("17000000000000001")});
    // The open conversation resends at once and opens nothing.
    resendAction(kPeerChannel);
    // No wait is needed this time: the first action left the channel open, so the count goes from
    // 1 to 2 within the call.
    EXPECT_EQ(resent.size(), 2u);
    EXPECT_EQ(opens.size(), 1u);
}

TEST_F(NotificationActionTest, ActionsAreIgnoredLockedSignedOutOrForUnknownConversations) {
    struct Ignored {
        const char* name;
        QString route;
        QString token;
        QString channel;
    };
    // Each row breaks one condition and keeps the other two valid, so a failure points at the
    // condition in its name.
    const Ignored cases[] = {
        {"lock screen", QStringLiteral("/screen_lock"), QStringLiteral("token"), kPeerChannel},
        {"signed out", QStringLiteral("/pcmain"), QString(), kPeerChannel},
        {"unknown conversation", QStringLiteral("/pcmain"), QStringLiteral("token"), kGroupChannel},
    };
    for (const Ignored& ignored : cases) {
        route = ignored.route;
        token = ignored.token;
        resendAction(ignored.channel);
        failures->onNotification(app::NotificationAction::toChat,
                                 {{QStringLiteral("sendChannel"), ignored.channel}});
        // A resend can come late, so a check right after the call would prove nothing. The pause
        // gives a wrong one time to show up.
        testing_support::spin(std::chrono::milliseconds(300));
        EXPECT_TRUE(opens.empty()) << ignored.name;
        EXPECT_TRUE(resent.empty()) << ignored.name;
    }
}

TEST_F(NotificationActionTest, ToChatOpensOnlyAConversationNotOnScreen) {
    failures->onNotification(app::NotificationAction::toChat,
                             {{QStringLiteral("sendChannel"), kPeerChannel}});
    // The first call set open to this channel, so the second finds it on screen and the count
    // stays at 1.
    failures->onNotification(app::NotificationAction::toChat,
                             {{QStringLiteral("sendChannel"), kPeerChannel}});
    EXPECT_EQ(opens.size(), 1u);
    EXPECT_TRUE(resent.empty());
}

TEST_F(NotificationActionTest, TheFailureNotificationNamesTheMessage) {
    auto message = std::make_shared<ChatMessage>(17000000000000009, std::make_shared<Json>(Json::object()),
                                                 QString(), QString(), 3);
    failures->sendErrorNotification(QStringLiteral("body"), kPeerChannel, message, QStringLiteral("title"));
    ASSERT_EQ(shown.size(), 1u);
    // The numeric time token of the message comes out as decimal text in the fourth place, after
    // title, body and channel.
    EXPECT_EQ(shown.front(), (QStringList{QStringLiteral("title"), QStringLiteral("body"), kPeerChannel,
                                          QStringLiteral("17000000000000009")}));
}

} // namespace
} // namespace receive_test
