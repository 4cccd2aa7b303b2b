/*
 * Checks both directions of the notification channel: a request for the failure notification
 * travels from the app through the messenger and the native plugin to the fake service, and a
 * chosen action travels back as a model for the handler. SetUp installs a handler that collects
 * these models, so a test asks, waits for the notice, invokes an action by id and waits for the
 * model. The dispatch test skips the bus and calls the receiver directly, and the last test swaps
 * in a messenger with no native side behind it.
 */
#include "notification_fixture.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "framework/translations.h"

#include <optional>
#include <vector>

namespace notification_test {
namespace {

using app::ImNotification;
using app::OnNotificationModel;
using app::onNotificationType;

class NotificationChannelTest : public NotificationBusTest {
protected:
    void SetUp() override {
        // The base comes first because it attaches the channel. The locale is fixed here since the
        // tests compare English texts such as "Resend".
        NotificationBusTest::SetUp();
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        // The handler captures this fixture; the base TearDown replaces it with an empty one
        // before models is destroyed.
        ImNotification::onNotification([this](const OnNotificationModel& model) { models.push_back(model); });
    }

    // Returns once the request has been answered, which does not mean that the service already
    // holds the notice; tests still wait with noticesReach.
    void askForTheFailureNotification(const QString& channel, const QString& timeToken) {
        testing_support::await(
            ImNotification::showSendErrorNotification({{QStringLiteral("pushTitle"), QStringLiteral("Ann")},
                                                       {QStringLiteral("pushBody"), QStringLiteral("hi")}},
                                                      channel, timeToken));
    }

    std::vector<OnNotificationModel> models;
};

TEST_F(NotificationChannelTest, TheFailureNotificationOffersResendAndItsChoicesComeBack) {
    askForTheFailureNotification(QStringLiteral("chpeer1"), QStringLiteral("17000000000000001"));
    ASSERT_TRUE(noticesReach(1));
    // Valid only until the next notice is stored, because a growing vector may move its elements;
    // it is not used after the second request.
    const FakeNotificationService::Notice& notice = service.notices.front();
    EXPECT_EQ(notice.summary, QStringLiteral("Murvel"));
    EXPECT_EQ(notice.body, QStringLiteral("You have 1 unsent messages"));
    // Actions are a flat list of key and label pairs. The key "default" stands for a click on the
    // notification itself, so its label can be empty.
    EXPECT_EQ(notice.actions, (QStringList{QStringLiteral("RESEND_ACTION"), QStringLiteral("Resend"),
                                           QStringLiteral("default"), QString()}));

    // The service is new for each test and numbers from 1, so the first notice has id 1 and the
    // one for chpeer2 has id 2. The signal crosses the bus, hence the wait.
    service.invokeAction(1, QStringLiteral("RESEND_ACTION"));
    ASSERT_TRUE(waitUntil([&] { return models.size() == 1; }));
    EXPECT_EQ(models.front().type, onNotificationType::resend);
    EXPECT_EQ(models.front().sendChannel(), QStringLiteral("chpeer1"));
    EXPECT_EQ(models.front().timeToken(), QStringLiteral("17000000000000001"));
    EXPECT_EQ(models.front().arguments.value(QStringLiteral("pushTitle")), QStringLiteral("Ann"));

    // A click on the notification itself opens the chat.
    askForTheFailureNotification(QStringLiteral("chpeer2"), QStringLiteral("17000000000000002"));
    ASSERT_TRUE(noticesReach(2));
    service.invokeAction(2, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return models.size() == 2; }));
    EXPECT_EQ(models.back().type, onNotificationType::toChat);
    EXPECT_EQ(models.back().sendChannel(), QStringLiteral("chpeer2"));
    EXPECT_EQ(models.back().timeToken(), QStringLiteral("17000000000000002"));
}

TEST_F(NotificationChannelTest, CallsFromTheNativeSideAreDispatchedByMethodAndAction) {
    struct Case {
        const char* name;
        QString method;
        QVariant arguments;
        engine::MethodResponse::Kind answer;
        // Empty when the handler must not run, which is separate from the answer: an unknown
        // action is still answered with Success.
        std::optional<onNotificationType> handled;
    };
    const QVariantMap resend{{QStringLiteral("action"), QStringLiteral("RESEND_ACTION")},
                             {QStringLiteral("sendChannel"), QStringLiteral("ch")}};
    const Case cases[] = {
        {"resend", QStringLiteral("onNotificationAction"), resend, engine::MethodResponse::Kind::Success,
         onNotificationType::resend},
        {"another action", QStringLiteral("onNotificationAction"),
         QVariantMap{{QStringLiteral("action"), QStringLiteral("SNOOZE")}},
         engine::MethodResponse::Kind::Success, std::nullopt},
        {"no action", QStringLiteral("onNotificationAction"), QVariantMap{},
         engine::MethodResponse::Kind::Success, std::nullopt},
        {"click without a time token", QStringLiteral("onChatNotification"),
         QVariantMap{{QStringLiteral("sendChannel"), QStringLiteral("ch")}},
         engine::MethodResponse::Kind::Success, onNotificationType::toChat},
        {"not a map", QStringLiteral("onChatNotification"), QStringLiteral("ch"),
         engine::MethodResponse::Kind::Error, std::nullopt},
        {"unknown method", QStringLiteral("onSomethingElse"), resend,
         engine::MethodResponse::Kind::NotImplemented, std::nullopt},
    };
    for (const Case& c : cases) {
        models.clear();
        std::optional<engine::MethodResponse> answer;
        // The answer is read as soon as dispatch returns, so this path has to reply before
        // returning, without an event loop. The handler is passed in, so the one installed by
        // SetUp plays no part.
        ImNotification::dispatch(
            engine::MethodCall{c.method, c.arguments},
            engine::MethodResult([&](engine::MethodResponse response) { answer = response; }),
            [this](const OnNotificationModel& model) { models.push_back(model); });
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->kind, c.answer) << c.name;
        // Stops the test on a wrong count, since front() on an empty vector is undefined.
        ASSERT_EQ(models.size(), c.handled ? 1u : 0u) << c.name;
        if (c.handled) {
            EXPECT_EQ(models.front().type, *c.handled) << c.name;
            EXPECT_EQ(models.front().sendChannel(), QStringLiteral("ch")) << c.name;
        }
    }
}

TEST_F(NotificationChannelTest, WithoutANativeSideTheRequestIsOnlyLogged) {
    QStringList log;
    app::FileUtils::setStore({[&](const QString& text) { log << text; }, [] {}});
    engine::BinaryMessenger nobody;
    // Replaces the fixture's attachment, so the request goes to a messenger on which nothing has
    // been registered.
    ImNotification::attach(&nobody, nullptr);
    askForTheFailureNotification(QStringLiteral("chpeer1"), QStringLiteral("1"));
    // The installed store writes to the local log by reference, so it is replaced before log goes
    // out of scope.
    app::FileUtils::setStore({});
    EXPECT_TRUE(log.contains(QStringLiteral("showSendErrorNotification: notImplemented")))
        << log.join('\n').toStdString();
    // An absence cannot be waited for as a condition; 200 ms gives a stray notification time to
    // cross the bus before the check.
    testing_support::spin(std::chrono::milliseconds(200));
    EXPECT_TRUE(service.notices.empty());
}

} // namespace
} // namespace notification_test
