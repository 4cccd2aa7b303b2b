/*
 * Follows a customer-service agent from the list to an open chat. openAgents fetches the list and
 * shows the dialog, and a click on a row, or a direct call of getFriendDetail, reads the agent's
 * record by uuid. A record with relation 1 opens the chat at once; relation 0 first creates a
 * temporary contact, publishes a control message and reads the record again, and the chat opens if
 * the relation is then 2. The chat hook is replaced by one that stores each call in opened, so an
 * empty vector means that no chat was reached.
 */
#include "tests/contact_details/details_fixture.h"

#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_controller.h"
#include "app/service/http/check_net_work.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/customer_service_contact.h"

#include "framework/navigator.h"

#include <QLabel>

#include <set>

namespace {

using namespace details_test;

const QString kServiceAgentsPath = QStringLiteral("manage/config/chat/customer/list");
const QString kServiceStrangerPath = QStringLiteral("manage/friend/stranger/create");
const QString kCarolChannel = QStringLiteral("chcarol0013");
const QString kCarolOwnChannel = QStringLiteral("chselfcarol13");

// A page controller that offers the contact, as the order detail and the trading pages do.
class ServiceOwner final : public app::BaseController {
public:
    explicit ServiceOwner(app::RepositoryImpl& repository)
        : BaseController(repository) {}
    // The contact gets a reference to its owner, whose base part is already constructed when this
    // member is initialised.
    app::CustomerServiceContact contact{*this};
};

// Carol, user 13, a second agent.
Json carolMap(qint64 isFriend)
{
    // Only the relation varies between calls. The two channels serve different ends: the control
    // message goes to selfChannelName, while the chat opens on chatChannelName.
    return Json{{"userId", 13},
                {"userUUid", "carol-uuid"},
                {"nickName", "Carol"},
                {"avatar", ""},
                {"selfChannelName", kCarolOwnChannel.toStdString()},
                {"chatChannelName", kCarolChannel.toStdString()},
                {"is_friend", isFriend}};
}

Json agentEntry(const char* uuid, const char* begin, const char* end)
{
    // The times stay plain strings, which the dialog joins as "begin - end".
    return Json{{"im_avatar_url", ""}, {"service_begin_time", begin}, {"service_end_time", end}, {"im_uuid", uuid}};
}

// The contact over the real stores, the API fake over HTTPS on loopback and the real-time fake: the agent
// list and its dialog, the record by uuid, the temporary contact with its control message, the chat.
class CustomerServiceContactTest : public DetailsTest {
protected:
    // The base set-up comes first because the store, the repository and the API fake used below
    // belong to it. The message controller is registered before the owner, so it is there by the
    // time a contact wants to open a chat.
    void SetUp() override
    {
        DetailsTest::SetUp();
        app::installUiKitStrategies();
        // Requests that a test does not script get an empty success, so side requests do not end a
        // flow early.
        api.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json::object()); });
        app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
        // The lambda captures this test object, so the hook must not outlive it; TearDown clears
        // it.
        app::chatAreaHooks().updateChat = [this](const app::MessageBodyPtr& conversation,
                                                 QMap<QString, QString> parameters) {
            opened.push_back({app::ContactConversations::partnerUuid(conversation), std::move(parameters)});
        };
        app::MessageController::Options controllerOptions;
        controllerOptions.store = store.get();
        framework::Registry::instance().put<app::MessageController>(
            std::make_unique<app::MessageController>(*repository, controllerOptions));
        // The registry owns the object and put returns a reference to it, so the raw pointer is
        // good until TearDown removes it.
        owner = &framework::Registry::instance().put<ServiceOwner>(std::make_unique<ServiceOwner>(*repository));
        // The dialog and the toasts are looked up inside this window, so it has to be up before a
        // test runs.
        showOverlayWindow(QSize(900, 700));
        drain();
    }

    // Undoes SetUp in reverse: the hook, the owner, then the message controller. The drain comes
    // before the base tear-down so that events still queued run while the store and the repository
    // exist.
    void TearDown() override
    {
        app::chatAreaHooks().updateChat = nullptr;
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<ServiceOwner>({}, true);
        registry.remove<app::MessageController>({}, true);
        drain();
        DetailsTest::TearDown();
    }

    app::CustomerServiceContact& contact() { return owner->contact; }

    // Runs the list request and lets the dialog's 100 ms pass.
    void openAgents()
    {
        testing_support::await(contact().getCustomerServicesList());
        // This is a real wait, not a fake clock, with 50 ms of margin beyond the dialog's own
        // delay.
        QTest::qWait(app::CustomerServiceContact::kDialogDelayMs + 50);
        drain();
    }

    // Gives null while no dialog is up, which the tests use as their check for a closed one.
    app::CustomerServiceDialog* dialog() const { return overlayWindow->findChild<app::CustomerServiceDialog*>(); }

    QStringList toastTexts() const
    {
        QStringList texts;
        for (app::TextToastView* view : overlayWindow->findChildren<app::TextToastView*>()) {
            texts << view->text();
        }
        return texts;
    }

    // One call of the chat hook. The partner is worked out during the call, so no conversation
    // pointer has to be kept.
    struct Opened {
        QString partner;
        QMap<QString, QString> parameters;
    };
    std::vector<Opened> opened;
    ServiceOwner* owner = nullptr;
};

TEST_F(CustomerServiceContactTest, TheDialogListsTheAgentsOrSaysEmptyAndNoDataOpensNothing)
{
    struct Case {
        const char* name;
        ApiAnswer answer;
        bool dialogShown;
        int rows;
    };
    const Json twoAgents{{"list", Json::array({agentEntry("bob-uuid", "09:00", "18:00"),
                                               agentEntry("carol-uuid", "18:00", "23:00")})},
                         {"pageNum", 0},
                         {"pageSize", 10},
                         {"total", 2}};
    // An empty list and missing data are different cases: the first opens a dialog with the empty
    // label, the second opens none.
    const std::vector<Case> cases{
        {"two agents", ApiAnswer::success(twoAgents), true, 2},
        {"an empty list", ApiAnswer::success(Json{{"list", Json::array()}, {"total", 0}}), true, 0},
        {"no data", ApiAnswer::success(), false, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        api.on(kServiceAgentsPath, each.answer);
        openAgents();
        // Requests add up over the cases, so the latest body is the one to compare.
        EXPECT_EQ(bodiesTo(kServiceAgentsPath).back(), (Json{{"pageNum", 0}, {"pageSize", 10}}));
        app::OverlayHost* host = app::OverlayHost::current();
        ASSERT_NE(host, nullptr);
        // The loading box is gone, the dialog alone stays.
        EXPECT_EQ(host->overlayCount(), 0);
        EXPECT_EQ(host->dialogCount(), each.dialogShown ? 1 : 0);
        EXPECT_EQ(dialog() != nullptr, each.dialogShown);
        if (app::CustomerServiceDialog* shown = dialog()) {
            const auto rows = shown->findChildren<app::TapArea*>(QStringLiteral("customerServiceRow"));
            EXPECT_EQ(rows.size(), each.rows);
            EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("customerServiceEmpty")) != nullptr, each.rows == 0);
            if (each.rows == 2) {
                const auto hours = shown->findChildren<QLabel*>(QStringLiteral("customerServiceHours"));
                ASSERT_EQ(hours.size(), 2);
                EXPECT_EQ(hours.front()->text(), QStringLiteral("09:00 - 18:00"));
                EXPECT_TRUE(hours.front()->font().bold());
            }
        }
        // The dialog is closed between cases, otherwise the next dialogCount would include it.
        host->dismissAll();
        drain();
    }
}

TEST_F(CustomerServiceContactTest, AFriendOpensAtOnceAndTheDialogClosesOnceTheChatIsOpen)
{
    storeBob();
    api.on(kServiceAgentsPath, ApiAnswer::success(Json{{"list", Json::array({agentEntry("bob-uuid", "9", "18")})}}));
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1, Json{{"friendRemark", "Bob at the desk"}})));
    openAgents();
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->findChild<app::TapArea*>(QStringLiteral("customerServiceRow")), Qt::LeftButton);
    // The click gives no task to await, so the test polls until the hook has been called. The
    // drain after it lets the dialog finish closing.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !opened.empty(); }));
    drain();
    ASSERT_EQ(opened.size(), 1u);
    // The chat name is "Bob" although the fetched record carries the remark "Bob at the desk".
    EXPECT_EQ(opened.front().parameters.value(QStringLiteral("fname")), QStringLiteral("Bob"));
    EXPECT_EQ(conversations->openChannel(), kBobChannel);
    EXPECT_TRUE(api.requestsTo(kServiceStrangerPath).isEmpty());
    // The contact's own flag and the widget are checked separately, since both have to agree that
    // the dialog is gone.
    EXPECT_FALSE(contact().dialogOpen());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(CustomerServiceContactTest, TwoStrangersChosenInTurnEachEndInTheirOwnChat)
{
    // Each stranger's record says 0 until his temporary contact is made, then 2.
    auto made = std::make_shared<std::set<qint64>>();
    // Both handlers hold the set through a shared pointer captured by value, so it lives as long
    // as either of them.
    api.on(kServiceStrangerPath, [made](const fakes::ApiRequest& request) {
        made->insert(request.json().value("stranger_user_id", qint64(0)));
        return ApiAnswer::success(Json::object());
    });
    api.on(kFriendInfoPath, [made](const fakes::ApiRequest& request) {
        // Anything but Carol's uuid is answered as Bob, user 12.
        const bool carol = request.json().value("uuid", std::string()) == "carol-uuid";
        const qint64 id = carol ? 13 : 12;
        const qint64 relation = made->contains(id) ? 2 : 0;
        return ApiAnswer::success(carol ? carolMap(relation) : bobMap(relation));
    });
    // For Bob the first read says 0, the creation inserts 12, and the second read says 2, so his
    // chat opens. Carol then takes the same path with 13.
    testing_support::await(contact().getFriendDetail(QStringLiteral("bob-uuid")));
    drain();
    // The limit of one creation must not carry over from Bob, or Carol would be stopped at
    // relation 0.
    testing_support::await(contact().getFriendDetail(QStringLiteral("carol-uuid")));
    drain();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].partner, QStringLiteral("bob-uuid"));
    EXPECT_EQ(opened[1].partner, QStringLiteral("carol-uuid"));
    // The open channel is the one chosen last.
    EXPECT_EQ(conversations->openChannel(), kCarolChannel);
    EXPECT_TRUE(contacts().tempFriends.containsKey(12));
    EXPECT_TRUE(contacts().tempFriends.containsKey(13));
    EXPECT_EQ(bodiesTo(kServiceStrangerPath).size(), 2u);
    // Publishing may finish after the awaited call, hence the wait. Each agent's own channel must
    // then hold exactly one notice.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !publishedWord(kCarolOwnChannel, "addTempFriend").empty(); }));
    EXPECT_EQ(publishedWord(kBobOwnChannel, "addTempFriend").size(), 1u);
    EXPECT_EQ(publishedWord(kCarolOwnChannel, "addTempFriend").size(), 1u);
}

TEST_F(CustomerServiceContactTest, AStrangerStillWithoutRelationStopsAfterOnePassWithTheToast)
{
    // This answer is fixed, so the second read says 0 as well, whatever was created in between.
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(0)));
    api.on(kServiceStrangerPath, ApiAnswer::success(Json::object()));
    testing_support::await(contact().getFriendDetail(QStringLiteral("bob-uuid")));
    drain();
    EXPECT_EQ(bodiesTo(kServiceStrangerPath).size(), 1u);
    // Two reads belong to one pass: the first one and the one after the creation.
    EXPECT_EQ(bodiesTo(kFriendInfoPath).size(), 2u);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(toastTexts().contains(tr("something_went_wrong")));
    // A new choice of the same agent may try once more.
    testing_support::await(contact().getFriendDetail(QStringLiteral("bob-uuid")));
    drain();
    // The counts are totals, so 2 means that the second choice added one more creation.
    EXPECT_EQ(bodiesTo(kServiceStrangerPath).size(), 2u);
}

TEST_F(CustomerServiceContactTest, AFailedStrangerRequestStopsTheRoadAndAFailedRereadKeepsTheRecord)
{
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(0)));
    api.on(kServiceStrangerPath, ApiAnswer::failure(500, "refused"));
    testing_support::await(contact().getFriendDetail(QStringLiteral("bob-uuid")));
    drain();
    // A refused creation ends the flow before the second read and before the control message. The
    // record from the first read stays in agent with relation 0.
    EXPECT_EQ(bodiesTo(kFriendInfoPath).size(), 1u);
    EXPECT_TRUE(publishedWord(kBobOwnChannel, "addTempFriend").empty());
    ASSERT_TRUE(contact().agent.has_value());
    EXPECT_EQ(contact().agent->isFriend, 0);
    EXPECT_TRUE(opened.empty());
}

TEST_F(CustomerServiceContactTest, AnAgentWhoseRecordDoesNotComeBackGoesBackOneStep)
{
    QList<framework::RoutePage> pages;
    pages.append({QStringLiteral("/pcmain"), [] { return new QLabel(QStringLiteral("/pcmain")); }});
    pages.append({QStringLiteral("/TopUpOrderDetail"), [] { return new QLabel(QStringLiteral("detail")); }});
    framework::Navigator routes(pages);
    // This navigator is local to the test, so the global pointer is reset below before it goes out
    // of scope.
    framework::Navigator::setInstance(&routes);
    routes.open(QStringLiteral("/pcmain"));
    // Two routes are stacked so that one step back has a visible result: from the detail page to
    // /pcmain.
    routes.open(QStringLiteral("/TopUpOrderDetail"));
    testing_support::spin();
    // The request succeeds but carries no data, which counts as no record.
    api.on(kFriendInfoPath, ApiAnswer::success());
    testing_support::await(contact().getFriendDetail(QStringLiteral("nobody")));
    drain();
    EXPECT_EQ(routes.currentName(), QStringLiteral("/pcmain"));
    framework::Navigator::setInstance(nullptr);
    EXPECT_FALSE(contact().agent.has_value());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(api.requestsTo(kServiceStrangerPath).isEmpty());
}

} // namespace
