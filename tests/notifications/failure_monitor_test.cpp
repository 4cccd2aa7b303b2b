/*
 * Runs the shell's notification hooks from end to end, from a failed or arriving message to the
 * notice on the bus, and from a chosen action back to the navigator. The message store, user data,
 * preferences and messaging parts are shared by the whole process, so the setup fills them and the
 * teardown empties them again. The hooks must be installed after that data and the navigator are
 * in place, and the failure monitor started after the hooks. Failed messages go through the
 * failures link and arriving ones through the notices link, and both end in the same fake service.
 */
#include "notification_fixture.h"

#include "app/core/translation_service.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/shell/service_wiring.h"
#include "app/shell/startup.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace notification_test {
namespace {

using app::ChatMessage;
using app::ChatMessagePtr;
using app::MessageBody;
using app::MessageBodyPtr;
using Json = nlohmann::ordered_json;

const QString kPeerChannel = QStringLiteral("chpeer0001");
const QString kOwnChannel = QStringLiteral("chself0001");

// The shell's notification hooks over the real store, preferences and navigator, with the fake
// notification service behind the native side.
class FailureMonitorTest : public NotificationBusTest {
protected:
    void SetUp() override {
        NotificationBusTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::UserData::instance().setToken(QStringLiteral("tok"));
        // A message whose channel equals this one counts as the user's own, which one of the
        // arrival cases relies on.
        app::UserData::instance().setUserChannel(kOwnChannel);
        app::TranslationService::installBuiltInTables();
        // The tests compare with English wording, so the locale is fixed and not taken from the
        // machine.
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));

        QList<framework::RoutePage> routes;
        // The tests read the names on the stack and no page contents, so the routes carry nothing
        // but their names.
        for (const char* name : {"/pcmain", "/contacts", "/chat-new", "/screen_lock"}) {
            routes.append({QString::fromLatin1(name), nullptr, nullptr});
        }
        navigator = std::make_unique<framework::Navigator>(routes);
        framework::Navigator::setInstance(navigator.get());
        navigator->open(QStringLiteral("/pcmain"));
        // Puts a route above the first one, so that opening the conversation has something to
        // remove.
        navigator->open(QStringLiteral("/contacts"));

        app::MessageManagementService& store = app::MessageManagementService::instance();
        // This exact object must come back as the navigation argument and in the resend walk, so
        // it is kept and compared by pointer.
        peer = MessageBody::create(0, kPeerChannel);
        peer->nickName = QStringLiteral("Ann");
        store.messageBodyList = {peer};
        store.currentChannelId.clear();
        store.isBackground = false;

        app::installNotificationHooks();
        testing_support::await(app::startupServices().initFailedMessageMonitor());
    }

    void TearDown() override {
        app::MessageManagementService& store = app::MessageManagementService::instance();
        store.messageBodyList.clear();
        store.currentChannelId.clear();
        store.isBackground = false;
        store.sendUnsend = {};
        // Drops the links set by the hooks and by the arrival test, so the next test starts
        // without them.
        app::installMessagingParts({});
        // The shared pointer to the navigator is cleared before the object is destroyed, so
        // nothing can reach it through the instance afterwards.
        framework::Navigator::setInstance(nullptr);
        navigator.reset();
        app::PreferencesStore::instance().unload();
        NotificationBusTest::TearDown();
    }

    ChatMessagePtr message(Json map, qint64 ageMs = 0) {
        // The token counts tenths of a microsecond, so milliseconds are multiplied by 10,000. The
        // counter is added to keep two messages made in the same millisecond apart.
        const qint64 timetoken = (QDateTime::currentMSecsSinceEpoch() - ageMs) * 10000 + (++made);
        return std::make_shared<ChatMessage>(timetoken, std::make_shared<Json>(std::move(map)), QString(),
                                             QString(), 0);
    }

    // The failure notification of a message of the peer's conversation, then the user's choice on it.
    void failThenChoose(const QString& action) {
        // Counted from the current size, because the helper can run several times in one test. Its
        // assertions leave the helper and not the calling test.
        const std::size_t before = service.notices.size();
        app::FailedMessagesLink* failures = app::messagingParts().failures;
        ASSERT_NE(failures, nullptr);
        failures->sendErrorNotification(QStringLiteral("hi"), kPeerChannel,
                                        message(Json{{"mType", "text"}, {"text", "hi"}}),
                                        QStringLiteral("Ann"));
        ASSERT_TRUE(noticesReach(before + 1));
        // Takes the number of notices as the id of the newest one, which holds as long as the fake
        // service numbers them 1, 2, 3 in order.
        service.invokeAction(uint(service.notices.size()), action);
        // A fixed pause is used and not a wait for a result, since some callers expect the choice
        // to change nothing.
        testing_support::spin(std::chrono::milliseconds(400));
    }

    QTemporaryDir folder;
    std::unique_ptr<framework::Navigator> navigator;
    MessageBodyPtr peer;
    int made = 0;
};

TEST_F(FailureMonitorTest, AFailedMessageIsAnnouncedAndItsResendActionOpensItsConversation) {
    failThenChoose(QStringLiteral("RESEND_ACTION"));
    const FakeNotificationService::Notice& notice = service.notices.front();
    EXPECT_EQ(notice.summary, QStringLiteral("Murvel"));
    EXPECT_EQ(notice.body, QStringLiteral("You have 1 unsent messages"));
    // Every route above the first one made way for the conversation.
    EXPECT_EQ(navigator->stackNames(), (QStringList{QStringLiteral("/pcmain"), QStringLiteral("/chat-new")}));
    // The conversation itself travels as the argument, and it is the same object that the store
    // lists.
    EXPECT_EQ(navigator->arguments().value<MessageBodyPtr>(), peer);
}

// A notice can outlive the state it was made in, so the action has to check the lock screen and
// the sign-in at the moment it is chosen.
TEST_F(FailureMonitorTest, TheResendActionIsIgnoredOnTheLockScreenAndWhenSignedOut) {
    struct Case {
        const char* name;
        bool locked;
        bool signedIn;
    };
    for (const Case c : {Case{"lock screen", true, true}, Case{"signed out", false, false}}) {
        if (c.locked) {
            navigator->open(QStringLiteral("/screen_lock"));
        }
        app::UserData::instance().setToken(c.signedIn ? std::optional<QString>(QStringLiteral("tok"))
                                                      : std::nullopt);
        // Taken after the lock screen was opened, so that route is part of the stack that must
        // stay unchanged.
        const QStringList before = navigator->stackNames();
        for (const QString& action : {QStringLiteral("RESEND_ACTION"), QStringLiteral("default")}) {
            failThenChoose(action);
            EXPECT_EQ(navigator->stackNames(), before) << c.name << " " << action.toStdString();
        }
        if (c.locked) {
            // Removes the lock screen again, so the signed-out case is stopped by the missing
            // token alone.
            navigator->back();
        }
    }
}

TEST_F(FailureMonitorTest, AnArrivingMessageIsAnnouncedUnlessItsConversationIsInFront) {
    struct Case {
        const char* name;
        bool open;
        bool background;
        Json map;
        qint64 ageMs;
        bool shown;
    };
    const Json text{{"mType", "text"}, {"text", "hello <you>"}, {"channel", kPeerChannel.toStdString()}};
    // An open conversation silences its messages while the window is in front, but not once the
    // window is hidden. The age limit is 7 s, so 8000 ms falls just outside it. The last message
    // has text but a kind that is not announced.
    const Case cases[] = {
        {"another conversation", false, false, text, 0, true},
        {"open conversation", true, false, text, 0, false},
        {"open conversation, window hidden", true, true, text, 0, true},
        {"older than 7 s", false, false, text, 8000, false},
        {"sent by the user", false, false,
         Json{{"mType", "text"}, {"text", "mine"}, {"channel", kOwnChannel.toStdString()}}, 0, false},
        {"nothing to say", false, false, Json{{"mType", "extension"}, {"text", "read"}}, 0, false},
    };
    // The messaging side's decision and wording, shown through the notifier the shell installed.
    static app::MessageNotices messageNotices;
    // Starts from a copy of the installed parts, because installing replaces the whole set and the
    // shell's notifier has to stay in it. The notices object is static since the parts hold a bare
    // pointer to it.
    app::MessagingParts parts = app::messagingParts();
    ASSERT_NE(parts.notifier, nullptr);
    parts.notices = &messageNotices;
    parts.store = &app::MessageManagementService::instance().storeLink();
    app::installMessagingParts(parts);
    app::MessageNoticesLink* notices = &messageNotices;
    for (const Case& c : cases) {
        app::MessageManagementService& store = app::MessageManagementService::instance();
        // An empty channel id stands for no open conversation.
        store.currentChannelId = c.open ? kPeerChannel : QString();
        store.isBackground = c.background;
        const std::size_t before = service.notices.size();
        testing_support::await(notices->showNotification(message(c.map, c.ageMs), peer));
        if (c.shown) {
            ASSERT_TRUE(noticesReach(before + 1)) << c.name;
            // The helper gives its messages no sender name, so "Ann" has to come from the
            // conversation's nickname.
            EXPECT_EQ(service.notices.back().summary, QStringLiteral("Ann")) << c.name;
            // The brackets arrive escaped, so the fake service must be announcing markup support
            // by default.
            EXPECT_EQ(service.notices.back().body, QStringLiteral("hello &lt;you&gt;")) << c.name;
            EXPECT_TRUE(service.notices.back().actions.isEmpty()) << c.name;
        } else {
            testing_support::spin(std::chrono::milliseconds(200));
            EXPECT_EQ(service.notices.size(), before) << c.name;
        }
    }
}

TEST_F(FailureMonitorTest, TheResendWalkHandsListedMessagesToTheSendEntry) {
    app::MessageManagementService& store = app::MessageManagementService::instance();
    std::vector<std::pair<MessageBodyPtr, ChatMessagePtr>> handed;
    // Takes the place of the real send entry and refers to a local vector, which is why the
    // teardown clears it.
    store.sendUnsend = [&](MessageBodyPtr conversation, ChatMessagePtr sent) {
        handed.emplace_back(std::move(conversation), std::move(sent));
    };
    const ChatMessagePtr planned = message(Json{{"mType", "text"}, {"text", "later"}});
    store.sendUnsendMessage(kPeerChannel, planned);
    // No listed conversation has this channel, so the message is dropped and the count below stays
    // at one.
    store.sendUnsendMessage(QStringLiteral("chnobody"), planned);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front().first, peer);
    EXPECT_EQ(handed.front().second, planned);
}

} // namespace
} // namespace notification_test
