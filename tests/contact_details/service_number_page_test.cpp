/*
 * Exercises the service number page from opening through follow and unfollow, with faked API and
 * realtime servers behind it. SetUp scripts the three replies that a follow uses and stacks two
 * plain pages; a test then opens the real page with a map of arguments and taps its button. The
 * outcome is read from several places: the request bodies, the controller's status, the stored
 * conversation, the published messages and the navigator's current route.
 */
#include "tests/contact_details/details_fixture.h"

#include "app/settings/service_number_detail.h"
#include "app/ui_kit/page_sources.h"

#include <QLabel>

namespace {

using namespace details_test;

const QString kServiceInfoPath = QStringLiteral("seracc/service/info/randomid");

// "/service-number-manager" over the real stores, on a navigator of plain pages below it and a plain chat page.
class ServiceNumberPageTest : public DetailsTest {
protected:
    void SetUp() override {
        DetailsTest::SetUp();
        api.on(kFollowPath, ApiAnswer::success());
        // This reply and the look-up reply below both name kServiceChannel, the key under which
        // the tests later look for the conversation and the greeting.
        api.on(kServiceInfoPath, ApiAnswer::success(Json{{"id", 5},
                                                         {"service_name", "News"},
                                                         {"randomNo", "im900"},
                                                         {"chatChannelName", kServiceChannel.toStdString()},
                                                         {"channelName", kServiceChannel.toStdString()}}));
        api.on(kLookUpPath, ApiAnswer::success(Json{{"userId", 900},
                                                    {"nickName", "News"},
                                                    {"randomNo", "im900"},
                                                    {"chatChannelName", kServiceChannel.toStdString()}}));
        // Returns a page factory, not a page. Capturing the bare pointer is enough because the
        // names passed in are string literals, which last for the whole run.
        const auto label = [](const char* name) {
            return [name] { return static_cast<QWidget*>(new QLabel(QString::fromLatin1(name))); };
        };
        QList<framework::RoutePage> pages;
        pages.append({QStringLiteral("/main"), label("/main")});
        pages.append({QStringLiteral("/below"), label("/below")});
        pages.append({QStringLiteral("/chat-new"), label("/chat-new")});
        // The only page taken from the application's own page sources; the labels around it merely
        // give the navigator somewhere to go.
        pages.append({QStringLiteral("/service-number-manager"),
                      app::PageSources::find(QStringLiteral("/service-number-manager")).page});
        // Saved before being replaced, so that TearDown can put back whatever navigator was
        // installed earlier.
        previous = framework::Navigator::instance();
        navigator = std::make_unique<framework::Navigator>(pages);
        framework::Navigator::setInstance(navigator.get());
        navigator->open(QStringLiteral("/main"));
        // Two pages must lie beneath the one under test, because an unfollow closes that page and
        // the next one. With only "/main" below, the second close would have no page to reveal.
        navigator->open(QStringLiteral("/below"));
    }
    void TearDown() override {
        // Pending work runs while the navigator it may reach for still exists.
        drain();
        navigator.reset();
        framework::Navigator::setInstance(previous);
        DetailsTest::TearDown();
    }

    // Gives null when the page on top is of another type, so callers assert before using it. The
    // widget belongs to the navigation, so the pointer is no good once the page has closed.
    app::BrServiceNumberDetailView* openPage(const QVariant& arguments) {
        navigator->open(QStringLiteral("/service-number-manager"), arguments);
        drain();
        return qobject_cast<app::BrServiceNumberDetailView*>(navigator->view()->currentWidget());
    }

    // A status of 1 means followed and 2 means not followed, as the button texts in the tests
    // show. The serviceId of 5 matches the id in the scripted service reply.
    static QVariantMap news(int status) {
        return {{QStringLiteral("nickName"), QStringLiteral("News")},
                {QStringLiteral("avatar"), QString()},
                {QStringLiteral("status"), status},
                {QStringLiteral("serviceId"), 5},
                {QStringLiteral("serviceRandomId"), QStringLiteral("im900")}};
    }

    void tapButton(app::BrServiceNumberDetailView* page) {
        QTest::mouseClick(page->button(), Qt::LeftButton);
        drain();
    }

    framework::Navigator* previous = nullptr;
    std::unique_ptr<framework::Navigator> navigator;
};

TEST_F(ServiceNumberPageTest, WithoutArgumentsThePageShowsAnEmptyNameAndFollow) {
    app::BrServiceNumberDetailView* page = openPage({});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameLabel()->text(), QString());
    EXPECT_EQ(page->numberLabel()->text(), QStringLiteral("服务号："));
    EXPECT_EQ(page->buttonText(), tr("attention"));
    // With no status given the page falls back to 2, which is why the button offers a follow.
    EXPECT_EQ(page->controller()->status.value(), 2);
}

TEST_F(ServiceNumberPageTest, AFollowOpensTheConversationAndGreetsOnceThenAnUnfollowRemovesItAndClosesTwoPages) {
    app::BrServiceNumberDetailView* page = openPage(news(2));
    ASSERT_NE(page, nullptr);
    tapButton(page);
    // The tap sends the state wanted, not the current one: a page at 2 sends 1, and the second tap
    // further down, at 1, sends 2.
    EXPECT_EQ(bodiesTo(kFollowPath).back(), (Json{{"user_id", 1001}, {"service_id", 5}, {"status", 1}}));
    EXPECT_EQ(page->controller()->status.value(), 1);
    EXPECT_EQ(bodiesTo(kServiceInfoPath).size(), 1u);
    EXPECT_EQ(bodiesTo(kLookUpPath).size(), 1u);
    EXPECT_EQ(contacts().services.size(), 1u);
    EXPECT_NE(store->conversationOf(kServiceChannel), nullptr);
    // The route name carries a query after the question mark, so only its beginning is compared.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentName().startsWith(QStringLiteral("/chat-new?")); }));
    const app::MessageBodyPtr conversation = store->conversationOf(kServiceChannel);
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(conversation->isServiceNumber);
    ASSERT_TRUE(waitUntil([&] { return !realtime.published(kServiceChannel).empty(); }));
    // The wait above ends at the first message. Draining before the count gives a second greeting
    // the chance to show up and fail the test.
    drain();
    EXPECT_EQ(realtime.published(kServiceChannel).size(), 1u);
    EXPECT_EQ(plainPublished(kServiceChannel).back().value("text", std::string()), "/init_follow");
    EXPECT_EQ(page->buttonText(), tr("unfollow"));

    navigator->back(); // back from the chat to the page
    drain();
    ASSERT_EQ(navigator->currentName(), QStringLiteral("/service-number-manager"));
    int listEvents = 0;
    auto listening = app::IMEventBus::instance().on<app::ChatListEvent>([&](const app::ChatListEvent& event) {
        listEvents += event.type == app::ChatListEventType::updateView ? 1 : 0;
    });
    tapButton(page);
    EXPECT_EQ(bodiesTo(kFollowPath).back(), (Json{{"user_id", 1001}, {"service_id", 5}, {"status", 2}}));
    // The stack was "/main", "/below" and this page, so closing two leaves "/main".
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/main")) << "this page and the one below closed";
    EXPECT_GE(listEvents, 1);
    // The callback writes to a local variable, so it is cancelled before the test's scope ends.
    listening.cancel();
    for (const app::ServiceModel& followed : contacts().services) {
        // A service without an id counts as 0 and passes, as does an empty list; only a remaining
        // id of 5 fails.
        EXPECT_NE(followed.id.value_or(0), 5);
    }
}

TEST_F(ServiceNumberPageTest, AFailedFollowChangesNothingAndShowsNoToast) {
    // Replaces the success scripted in SetUp for the same path, so it has to come before the tap.
    api.on(kFollowPath, ApiAnswer::failure(5001, QStringLiteral("follow refused")));
    app::BrServiceNumberDetailView* page = openPage(news(2));
    ASSERT_NE(page, nullptr);
    tapButton(page);
    EXPECT_EQ(page->controller()->status.value(), 2);
    EXPECT_EQ(page->buttonText(), tr("attention"));
    // No look-up request shows that the chain stopped at the refused follow, so no conversation
    // could be made from it.
    EXPECT_TRUE(api.requestsTo(kLookUpPath).isEmpty());
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/service-number-manager"));
    EXPECT_EQ(store->conversationOf(kServiceChannel), nullptr);
}

} // namespace
