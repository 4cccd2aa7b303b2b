/*
 * Taps the result cells of the newer add page and checks where each tap leads. The tests run the
 * real controller and routes inside a navigator, with canned api answers and a shown window for
 * the confirmation box. A person's cell opens the details page, a followed service account opens
 * its conversation, and one not yet followed asks for confirmation first. Confirming sends the
 * follow, fetches the account's details, stores them among the contacts and then opens the chat,
 * which needs that stored account to make a conversation.
 */
#include "add_friends_fixture.h"

#include "app/contacts/zavezozor_add_channel_view.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/navigator.h"
#include "tests/support/registered_routes.h"

#include <QLabel>
#include <QTest>

namespace {

using namespace add_friends_test;

// Asked after a successful follow for the account's details; a refused follow does not reach it.
const QString kServiceInfoPath = QStringLiteral("seracc/service/info/randomid");

// The newer add page's result cells over the real controller, with a blank chat page under "/chat-new" and
// a shown window for the confirmation.
class NewerCellsTest : public AddFriendsTest {
protected:
    void SetUp() override {
        // The registry's current route is shared between tests, so it is reset here and again in
        // TearDown.
        framework::Registry::instance().setCurrentRoute(0);
        AddFriendsTest::SetUp();
        QList<framework::RoutePage> routes =
            testing_support::registeredRoutes({"/start", "/add-channel", "/contacts-deatils"});
        framework::RoutePage chat;
        chat.name = QStringLiteral("/chat-new");
        // A blank widget stands for the chat page, so the tests check the navigation and its
        // arguments without building a real conversation view.
        chat.page = [] { return new QWidget; };
        chat.transition = framework::Transition::None;
        routes.append(chat);
        navigator = std::make_unique<framework::Navigator>(routes);
        framework::Navigator::setInstance(navigator.get());
        showOverlayWindow(QSize(420, 760));
        navigator->open(QStringLiteral("/start"));
        navigator->open(QStringLiteral("/add-channel"));
        // Opening "/add-channel" is what registers this controller, so the lookup has to come
        // after it.
        controller = &framework::find<app::ZavezozorAddChannelController>();
    }
    void TearDown() override {
        // The shared instance is a raw pointer, so it is cleared before the navigator it points to
        // is destroyed.
        framework::Navigator::setInstance(nullptr);
        navigator.reset();
        framework::Registry::instance().setCurrentRoute(0);
        AddFriendsTest::TearDown();
    }

    // A search result of type 1, a service account; isFriend holds whether it is followed, 1 for
    // yes and 0 for no.
    static FriendList service(qint64 isFriend) {
        return FriendList::fromJson(Json{{"id", 5},
                                         {"userId", 5},
                                         {"nickName", "News 2048"},
                                         {"randomNo", "sn2048"},
                                         {"chatChannelName", kServiceChannel.toStdString()},
                                         {"type", 1},
                                         {"is_friend", isFriend}});
    }
    // The same account in the shape of the details answer, where the name and number go under
    // service_name and random_no and not under the search result's keys.
    static Json serviceDetails() {
        return Json{{"id", 5},
                    {"service_name", "News 2048"},
                    {"random_no", "sn2048"},
                    {"channel_name", kServiceChannel.toStdString()},
                    {"chatChannelName", kServiceChannel.toStdString()},
                    {"is_friend", 1}};
    }
    // The service account as the followed accounts hold it, so that its conversation can be made.
    void storeService() { contacts().services.push_back(app::ServiceModel::fromJson(serviceDetails())); }

    // The fixture keeps one cell at a time: a further call destroys the one returned before, so
    // its pointer must not be used after that.
    app::ZavezozorAddChannelListCell* cellFor(const FriendList& record) {
        cell = std::make_unique<app::ZavezozorAddChannelListCell>(record, *controller, QStringLiteral("2048"));
        return cell.get();
    }
    // Null when the top overlay is something other than a confirmation box, which the tests use to
    // check that none was shown.
    app::CommonConfirmBox* confirmBox() const {
        return qobject_cast<app::CommonConfirmBox*>(app::OverlayHost::current()->topContent());
    }
    // Joins the texts of the labels inside the box; the separator keeps the end of one label from
    // running into the start of the next.
    static QString textOf(QWidget* box) {
        QStringList texts;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char('|'));
    }

    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<app::ZavezozorAddChannelListCell> cell;
    app::ZavezozorAddChannelController* controller = nullptr;
};

TEST_F(NewerCellsTest, EachKindOfRecordGetsItsButtonAndItsTap) {
    storeService();
    api.on(kLookUpPath, ApiAnswer::success(service(1).toJson()));
    // The opens field is the start of the expected route name, and asks tells whether a
    // confirmation has to appear. For the account not followed, "/add-channel" means that the page
    // stays where it is.
    struct Case {
        const char* name;
        FriendList record;
        const char* label;
        QRgb background;
        const char* opens;
        bool asks;
    };
    const std::vector<Case> cases = {
        {"a service account not followed", service(0), "attention", 0xFF6715FF, "/add-channel", true},
        {"a followed service account", service(1), "attentioned", 0xFFEFE8FF, "/chat-new", false},
        {"a stranger", bob(0, Json{{"type", 0}}), "add", 0xFF6715FF, "/contacts-deatils", false},
        {"a friend", bob(1, Json{{"type", 0}}), "add_tip", 0xFFEFE8FF, "/contacts-deatils", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a details or chat page open, so the navigator goes back
        // until the add page is on top again.
        while (navigator->currentName() != QStringLiteral("/add-channel")) {
            navigator->back();
        }
        app::ZavezozorAddChannelListCell* shown = cellFor(c.record);
        EXPECT_EQ(shown->buttonText(), tr(c.label));
        // The background follows the isFriend value for both kinds of record: 0xFF6715FF while
        // there is something to add or follow, 0xFFEFE8FF once it is done.
        EXPECT_EQ(app::ZavezozorAddChannelListCell::buttonLook(c.record).background, c.background);
        EXPECT_EQ(shown->button()->size(), QSize(53, 24));
        shown->tap();
        ASSERT_TRUE(waitUntil([&] { return navigator->currentName().startsWith(QLatin1String(c.opens)); }))
            << navigator->currentName().toStdString();
        if (QString::fromLatin1(c.opens) == QLatin1String("/contacts-deatils")) {
            EXPECT_EQ(navigator->parameters().value(QStringLiteral("card")), QStringLiteral("card"));
            EXPECT_EQ(navigator->arguments().value<FriendList>().userId, 12);
        }
        EXPECT_EQ(confirmBox() != nullptr, c.asks);
        if (c.asks) {
            EXPECT_TRUE(textOf(confirmBox()).contains(tr("attention_service_id") + QStringLiteral("(sn2048)")));
            // Cancelling must send no follow, and it also closes the box before the next case
            // looks for one.
            QTest::mouseClick(confirmBox()->cancelButton(), Qt::LeftButton);
            drain();
            EXPECT_TRUE(api.requestsTo(kFollowPath).isEmpty());
        }
    }
}

TEST_F(NewerCellsTest, FollowingAddsTheAccountAndOpensItsConversationUntilThatPageCloses) {
    api.on(kFollowPath, ApiAnswer::success());
    api.on(kServiceInfoPath, ApiAnswer::success(serviceDetails()));
    api.on(kLookUpPath, ApiAnswer::success(service(1).toJson()));
    // Setting the candidate makes the page draw its single row, so the tap goes through the page's
    // own cell and not one built by cellFor.
    controller->candidate.setValue(service(0));
    auto* page = qobject_cast<app::ZavezozorAddChannelView*>(navigator->current()->widget.data());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rows().size(), 1);
    static_cast<app::ZavezozorAddChannelListCell*>(page->rows().front())->tap();
    ASSERT_TRUE(waitUntil([&] { return confirmBox() != nullptr; }));
    QTest::mouseClick(confirmBox()->confirmButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return navigator->currentName().startsWith(QLatin1String("/chat-new")); }));
    // The whole list is compared, which also proves that the follow was sent once. Status 1 starts
    // a follow; the test below shows 2 for ending one.
    EXPECT_EQ(bodiesTo(kFollowPath), (std::vector<Json>{{{"user_id", 1001}, {"service_id", 5}, {"status", 1}}}));
    EXPECT_EQ(bodiesTo(kServiceInfoPath).back(), (Json{{"user_id", 1001}, {"service_id", 5}}));
    // Drawn again, the cell shows the follow.
    EXPECT_EQ(controller->candidate.value().isFriend, 1);
    // Nothing was stored beforehand in this test, so this entry comes from the follow itself.
    ASSERT_EQ(contacts().services.size(), 1u);
    EXPECT_EQ(contacts().services.front().id, 5);
    const app::MessageBodyPtr conversation = navigator->arguments().value<app::MessageBodyPtr>();
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->sendChannel, kServiceChannel);
    EXPECT_TRUE(conversation->isServiceNumber);
    EXPECT_EQ(conversation->serviceRandomNo, QStringLiteral("sn2048"));
    EXPECT_GT(conversation->updateTime().value_or(0), 0);
    EXPECT_EQ(navigator->parameters(), (QMap<QString, QString>{{QStringLiteral("unReadTimeTokens"), QString()},
                                                               {QStringLiteral("uid"), conversation->uuid},
                                                               {QStringLiteral("fname"), conversation->messageBodyName()}}));
    // The store treats the channel as the current one while its page is open; going back has to
    // clear it again.
    EXPECT_EQ(store->currentChannelId, kServiceChannel);

    navigator->back();
    EXPECT_TRUE(store->currentChannelId.isEmpty());
}

TEST_F(NewerCellsTest, StoppingAFollowRemovesTheAccountAndRedrawsTheList) {
    storeService();
    api.on(kFollowPath, ApiAnswer::success());
    const int before = controller->refreshCount.value();
    // The record passed in decides the direction: it is already followed, so the call ends the
    // follow.
    await(controller->attentionServiceRandomNo(service(1)));
    EXPECT_EQ(bodiesTo(kFollowPath).back().value("status", Json()), 2);
    EXPECT_EQ(controller->candidate.value().isFriend, 0);
    EXPECT_EQ(controller->refreshCount.value(), before + 1);
    EXPECT_TRUE(contacts().services.empty());
    // No lookup was made, so ending a follow does not go on to open a conversation.
    EXPECT_TRUE(api.requestsTo(kLookUpPath).isEmpty());

    // A refused follow changes nothing.
    api.on(kFollowPath, ApiAnswer::failure(500, QStringLiteral("no")));
    await(controller->attentionServiceRandomNo(service(0)));
    EXPECT_EQ(controller->candidate.value().isFriend, 0);
    // A refusal stops before the details are fetched, and it passes without a toast.
    EXPECT_TRUE(api.requestsTo(kServiceInfoPath).isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(NewerCellsTest, ANumberThatNoLongerResolvesShowsItsMessageAndAChannelWithoutConversationOpensNothing) {
    // A well-formed answer with status 0 and no data; its message is what the user gets to see.
    api.on(kLookUpPath, ApiAnswer::json(Json{{"status", 0}, {"msg", "No such account"}, {"data", nullptr}}));
    await(controller->goToChatPage(service(1), false));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("No such account")});
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/add-channel"));

    // Nothing stored owns the channel: no conversation, no page.
    api.on(kLookUpPath, ApiAnswer::success(service(1).toJson()));
    // The lookup succeeds this time, but storeService was not called, so no conversation can be
    // made for the channel. The toast count of one below shows that this case adds no message.
    await(controller->goToChatPage(service(1), false));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/add-channel"));
    EXPECT_EQ(store->conversationOf(kServiceChannel), nullptr);
    EXPECT_EQ(toasts.size(), 1);
}

} // namespace
