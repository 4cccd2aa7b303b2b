/*
 * Runs the desktop main page over real controllers and checks four things: which controllers its
 * binding registers and creates, how its rail and stack respond to clicks and window events, what
 * starts once the main controller is ready, and when the lock page opens. Tests share state
 * through process-wide singletons (the controller registry, the messaging link, user data,
 * preferences, the event bus), with the fixture supplying the navigator, window, fake server and
 * fixed clock. Most tests open /pcmain, look up the live controllers, change a value or fire an
 * event, and then check widgets, registrations or recorded requests. Stubs, preferences and the
 * window manager have to be in place before the route opens, because start-up work reads them
 * straight away.
 */
#include "start_road_fixture.h"

#include "app/account/change_pwd_controller.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/init_app_execute_controller.h"
#include "app/messaging/message_controller.h"
#include "app/settings/profile_controllers.h"
#include "app/settings/settings_controllers.h"
#include "app/settings/switch_line_controller.h"
#include "app/shell/main_binding.h"
#include "app/shell/pc_main_view.h"
#include "app/wallet/wallet_controller.h"
#include "platform/window_manager.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace start_road_tests;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;
using framework::Registry;

// Which of the thirteen registrations exist, created or not, and which are created.
struct Registrations {
    QStringList registered;
    // A subset of registered: a controller that is registered but still waiting for its first
    // lookup is missing here.
    QStringList created;
};

// A registration that is still prepared has a factory but no instance, so created means registered
// and not prepared. Both queries only inspect the registry; calling find here instead could create
// the very controller being checked.
template <typename T> void note(Registrations& out, const char* name)
{
    Registry& registry = Registry::instance();
    if (registry.isRegistered<T>()) {
        out.registered.append(QString::fromLatin1(name));
        if (!registry.isPrepared<T>()) {
            out.created.append(QString::fromLatin1(name));
        }
    }
}

// The order of these calls fixes the order of both result lists, which the tests compare as whole
// lists. A controller added to the binding goes unnoticed until it gets a line here and an entry
// in kAll.
Registrations registrations()
{
    Registrations out;
    note<app::MainController>(out, "MainController");
    note<app::MessageController>(out, "MessageController");
    note<app::ContactsNewController>(out, "ContactsNewController");
    note<app::MeController>(out, "MeController");
    note<app::ContactsSearchController>(out, "ContactsSearchController");
    note<app::PcMainContactController>(out, "PcMainContactController");
    note<app::WalletController>(out, "WalletController");
    note<app::InitAppExecuteController>(out, "InitAppExecuteController");
    note<app::PersonalInforController>(out, "PersonalInforController");
    note<app::ChangePwdController>(out, "ChangePwdController");
    note<app::LanguageController>(out, "LanguageController");
    note<app::SwitchLineController>(out, "SwitchLineController");
    note<app::FeedbackController>(out, "FeedbackController");
    return out;
}

// Same order as the calls in registrations(), because QStringList equality depends on order as
// well as content.
const QStringList kAll = {"MainController", "MessageController", "ContactsNewController", "MeController",
                          "ContactsSearchController", "PcMainContactController", "WalletController",
                          "InitAppExecuteController", "PersonalInforController", "ChangePwdController",
                          "LanguageController", "SwitchLineController", "FeedbackController"};
// The six controllers that must exist before any page asks for them, in the relative order of
// kAll. The other seven are expected to be registered only, until something looks them up.
const QStringList kEager = {"MessageController", "ContactsNewController", "MeController", "PcMainContactController",
                            "WalletController", "InitAppExecuteController"};

class MainBindingTest : public StartRoadFixture {};

TEST_F(MainBindingTest, EagerControllersAreStartedBeforeThePageBuildsAndLazyOnesWait)
{
    // A page over the same binding that records what exists when it is built.
    Registrations atBuild;
    // Kept apart from the created list, since an instance can exist without having been
    // initialized.
    bool eagerStartedAtBuild = false;
    framework::RoutePage probe;
    probe.name = QStringLiteral("/probe");
    probe.binding = std::make_shared<app::MainBinding>();
    // Runs while the navigator builds the page, after the binding has been applied. The snapshot
    // is taken before the lookups below it, so they cannot influence what it records.
    probe.page = [&]() -> QWidget* {
        atBuild = registrations();
        Registry& registry = Registry::instance();
        eagerStartedAtBuild = registry.find<app::MessageController>().isInitialized() &&
                              registry.find<app::ContactsNewController>().isInitialized() &&
                              registry.find<app::MeController>().isInitialized() &&
                              registry.find<app::PcMainContactController>().isInitialized() &&
                              registry.find<app::WalletController>().isInitialized() &&
                              registry.find<app::InitAppExecuteController>().isInitialized();
        return new QWidget;
    };
    // Declared after the variables the page lambda captures by reference, so they outlive the
    // navigator that holds the lambda.
    framework::Navigator probeNavigator({probe});
    probeNavigator.open(QStringLiteral("/probe"));
    EXPECT_EQ(atBuild.registered, kAll);
    // Exact equality covers both directions: each eager controller exists, and no lazy one has
    // been created early.
    EXPECT_EQ(atBuild.created, kEager);
    EXPECT_TRUE(eagerStartedAtBuild);
}

TEST_F(MainBindingTest, TheMainPageCreatesItsControllerAndTheFormsWaitForTheirPages)
{
    navigator->open(QStringLiteral("/pcmain"));
    const Registrations now = registrations();
    EXPECT_EQ(now.registered, kAll);
    EXPECT_TRUE(now.created.contains(QStringLiteral("MainController")));
    EXPECT_FALSE(now.created.contains(QStringLiteral("ChangePwdController")));
    // The contacts destination's page is built with the main page, and its search head looks the search up.
    EXPECT_TRUE(now.created.contains(QStringLiteral("ContactsSearchController")));
}

TEST_F(MainBindingTest, LeavingTheMainRouteDropsEveryRegistrationAndAnotherPushStartsFresh)
{
    navigator->open(QStringLiteral("/pcmain"));
    // QPointer turns null when its object is destroyed, so the test can watch for deletion without
    // holding a dangling pointer.
    QPointer<app::MainController> main = &framework::find<app::MainController>();
    QPointer<app::MessageController> messages = &framework::find<app::MessageController>();
    bool mainClosed = false;
    bool messagesClosed = false;
    // Closing and destruction are checked separately: the flags prove that closed was emitted, the
    // null pointers further down prove that the objects are gone.
    QObject::connect(main.data(), &framework::Controller::closed, [&] { mainClosed = true; });
    QObject::connect(messages.data(), &framework::Controller::closed, [&] { messagesClosed = true; });

    navigator->replace(QStringLiteral("/scanlogin"));
    // The registrations may outlive the replace call for a while, so the test polls for an empty
    // list and prints the leftover names if the wait fails.
    ASSERT_TRUE(testing_support::waitUntil([] { return registrations().registered.isEmpty(); }))
        << registrations().registered.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(mainClosed);
    EXPECT_TRUE(messagesClosed);
    ASSERT_TRUE(testing_support::waitUntil([&] { return main.isNull() && messages.isNull(); }));

    navigator->replace(QStringLiteral("/pcmain"));
    // The full list must return after it was empty, so the binding has to work a second time and
    // not just on the first entry.
    EXPECT_EQ(registrations().registered, kAll);
    EXPECT_TRUE(framework::find<app::MessageController>().isInitialized());
    EXPECT_FALSE(framework::find<app::MainController>().isClosed());
}

TEST_F(MainBindingTest, ASecondMainPushKeepsTheLiveControllers)
{
    navigator->open(QStringLiteral("/pcmain"));
    // The address identifies the instance. If the second push replaced the controller, the lookup
    // after it would return a different object.
    app::MessageController* first = &framework::find<app::MessageController>();
    navigator->open(QStringLiteral("/main"));
    EXPECT_EQ(&framework::find<app::MessageController>(), first);
}

class PcMainViewTest : public StartRoadFixture {
protected:
    // Opens the route and returns its home widget, or null when no main view is found under the
    // navigator's view. Callers assert on the result before using it.
    app::HomePageWidget* openMainPage()
    {
        navigator->open(QStringLiteral("/pcmain"));
        auto* view = navigator->view()->findChild<app::PcMainView*>();
        return view ? view->home() : nullptr;
    }
};

TEST_F(PcMainViewTest, BadgesShowTheCountUpTo99AndDotsFrom100)
{
    struct Case {
        int count;
        QString text; // empty: hidden
    };
    // The values sit on the borders: 0 and -2 hide the badge, 99 is the last count shown as a
    // number, and 100 is the first shown as dots.
    const Case cases[] = {{0, QString()}, {-2, QString()}, {1, QStringLiteral("1")}, {99, QStringLiteral("99")},
                          {100, QStringLiteral("...")}, {4321, QStringLiteral("...")}};
    app::HomePageWidget* home = openMainPage();
    ASSERT_NE(home, nullptr);
    auto& main = framework::find<app::MainController>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The two badges have different sources, the unread total and the new friend count. Giving
        // both the same value lets one expected text serve for both.
        app::MessagingLink::instance().unreadTotal.setValue(c.count);
        main.newFriendCount.setValue(c.count);
        for (app::RailBadge* badge : {home->conversationsBadge(), home->contactsBadge()}) {
            // isVisibleTo asks whether the badge would show if home were shown, so the result does
            // not depend on the window's own state.
            EXPECT_EQ(badge->isVisibleTo(home), !c.text.isEmpty());
            if (!c.text.isEmpty()) {
                EXPECT_EQ(badge->text(), c.text);
            }
        }
    }
}

TEST_F(PcMainViewTest, DestinationsSwitchTheStackAndKeepThePagesAlive)
{
    app::HomePageWidget* home = openMainPage();
    ASSERT_NE(home, nullptr);
    auto& main = framework::find<app::MainController>();
    QPointer<QWidget> chatPage = home->content()->widget(0);
    // Taken before the settings frame exists. The count must be the same afterwards, so building
    // the frame late may neither add a page to the stack nor shift the other indexes.
    const int pagesBefore = home->content()->count();
    // The settings frame waits for its first selection.
    EXPECT_EQ(home->findChild<QWidget*>(QStringLiteral("pcSettingsView")), nullptr);

    QTest::mouseClick(home->destinationButton(2), Qt::LeftButton);
    EXPECT_EQ(main.selectedIndex.value(), 2);
    EXPECT_EQ(home->content()->currentIndex(), 2);
    QPointer<QWidget> settingsPage = home->content()->currentWidget();
    ASSERT_NE(settingsPage, nullptr);
    EXPECT_EQ(settingsPage->objectName(), QStringLiteral("pcSettingsView"));
    EXPECT_TRUE(settingsPage->isVisible());
    QTest::mouseClick(home->destinationButton(0), Qt::LeftButton);
    EXPECT_EQ(home->content()->currentIndex(), 0);
    // A page that had been deleted would leave chatPage null, so this catches both a rebuilt page
    // and a replaced one.
    EXPECT_EQ(home->content()->widget(0), chatPage.data());
    EXPECT_EQ(home->content()->count(), pagesBefore);
    QTest::mouseClick(home->destinationButton(2), Qt::LeftButton);
    EXPECT_EQ(home->content()->currentWidget(), settingsPage.data()) << "built once, then kept";
    // Back to 0, so that the direct write of 1 below is a real change and the stack has to follow
    // the value without a click.
    QTest::mouseClick(home->destinationButton(0), Qt::LeftButton);

    // A writer elsewhere (opening a conversation from contacts) moves the page too.
    main.selectedIndex.setValue(1);
    EXPECT_EQ(home->content()->currentIndex(), 1);
    EXPECT_TRUE(home->destinationButton(1)->isChecked());
}

TEST_F(PcMainViewTest, SelectingTheShownDestinationAgainAsksForTheNextUnreadConversation)
{
    app::HomePageWidget* home = openMainPage();
    ASSERT_NE(home, nullptr);
    auto& messages = framework::find<app::MessageController>();
    // The page starts on destination 0, so this first click already counts as selecting the shown
    // one: it raises the request counter to 1 and leaves the index at 0.
    QTest::mouseClick(home->destinationButton(0), Qt::LeftButton);
    EXPECT_EQ(messages.nextUnreadRequests.value(), 1);
    EXPECT_EQ(framework::find<app::MainController>().selectedIndex.value(), 0);
}

TEST_F(PcMainViewTest, GoingToContactsResetsTheContactsSearch)
{
    app::HomePageWidget* home = openMainPage();
    ASSERT_NE(home, nullptr);
    auto& contacts = framework::find<app::ContactsNewController>();
    auto& search = framework::find<app::ContactsSearchController>();
    auto& pane = framework::find<app::PcMainContactController>();
    // All five pieces of search and pane state are moved away from their cleared values first;
    // otherwise the checks after the click could pass without any reset.
    search.textController.setValue(QStringLiteral("ann"));
    // A record from a default FriendList is enough, because only the list being non-empty matters.
    search.resultList.append(app::contactSearchRecord(app::FriendList{}));
    contacts.isSearching.setValue(true);
    pane.showContactDetail.setValue(true);
    pane.showAddFriendList.setValue(true);

    QTest::mouseClick(home->destinationButton(1), Qt::LeftButton);
    EXPECT_EQ(search.textController.value(), QString());
    EXPECT_FALSE(contacts.isSearching.value());
    EXPECT_TRUE(search.resultList.isEmpty());
    EXPECT_FALSE(pane.showContactDetail.value());
    EXPECT_FALSE(pane.showAddFriendList.value());
    EXPECT_EQ(home->content()->currentIndex(), 1);
}

TEST_F(PcMainViewTest, WithoutAConversationListTheConversationsDestinationStays)
{
    app::HomePageWidget* home = openMainPage();
    ASSERT_NE(home, nullptr);
    auto& main = framework::find<app::MainController>();
    // Starting from 2 makes a refused switch visible: had the index been 0 already, the click on
    // destination 0 would change nothing either way.
    main.selectedIndex.setValue(2);
    Registry::instance().remove<app::MessageController>();
    QTest::mouseClick(home->destinationButton(0), Qt::LeftButton);
    EXPECT_EQ(main.selectedIndex.value(), 2);
    // Clicking a checkable button can move the check mark by itself, so the button state is
    // verified separately from the index.
    EXPECT_TRUE(home->destinationButton(2)->isChecked());
}

TEST_F(PcMainViewTest, ClosingTheWindowOnlyMinimisesItAndTheTrayItemEndsIt)
{
    // Installed before the page opens, so that the page's window handling finds a manager; the
    // prevent-close assertion below relies on this order.
    platform::WindowManager manager(navigator->view());
    app::setMainWindowManager(&manager);
    app::HomePageWidget* home = openMainPage();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(manager.isPreventClose());

    // QWidget::close returns false when the close event is ignored, which is how the test sees
    // that the window refused to close.
    EXPECT_FALSE(window->close()) << "the close button only reports";
    EXPECT_TRUE(window->isVisible());
    // The minimised state can arrive after close returns, so it is polled for. Once it is there,
    // the link must be marked as in background and the polling interval must read 60 seconds.
    EXPECT_TRUE(testing_support::waitUntil([&] { return window->isMinimized(); }));
    EXPECT_TRUE(app::MessagingLink::instance().inBackground);
    EXPECT_EQ(framework::find<app::InitAppExecuteController>().pollingSeconds.value(), 60);

    // The event name is passed to the handler directly, so the check does not depend on the
    // platform reporting a restore.
    home->onWindowEvent(QStringLiteral("restore"));
    EXPECT_FALSE(app::MessagingLink::instance().inBackground);

    ASSERT_NE(home->trayMenu(), nullptr);
    const QList<QAction*> items = home->trayMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->text(), QStringLiteral("退出IM"));
    // Plain closing left the window visible above, so the tray action has to get past the
    // prevent-close setting to hide it.
    items.first()->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PcMainViewTest, ReturningToTheForegroundRecreatesOneReleasedControllerAtATime)
{
    app::HomePageWidget* home = openMainPage();
    ASSERT_NE(home, nullptr);
    Registry& registry = Registry::instance();
    // Two controllers are removed so that two focus events are needed. The first must bring back
    // only MessageController and the second InitAppExecuteController, which shows both the order
    // and the limit of one per event.
    registry.remove<app::MessageController>();
    registry.remove<app::InitAppExecuteController>();

    home->onWindowEvent(QStringLiteral("focus"));
    EXPECT_TRUE(registry.isRegistered<app::MessageController>());
    EXPECT_FALSE(registry.isRegistered<app::InitAppExecuteController>());
    home->onWindowEvent(QStringLiteral("focus"));
    EXPECT_TRUE(registry.isRegistered<app::InitAppExecuteController>());

    // Only while the main route is on top.
    registry.remove<app::MessageController>();
    navigator->open(QStringLiteral("/me"));
    // The same event that recreated MessageController earlier must now leave it unregistered,
    // since /me is the current route.
    home->onWindowEvent(QStringLiteral("focus"));
    EXPECT_FALSE(registry.isRegistered<app::MessageController>());
}

// Signs in user 42 and replaces the link's message handler with a recorder, so the tests can read
// which messages the main controller passed on, and in what order.
class MainControllerTest : public StartRoadFixture {
protected:
    // The base set-up runs first and the user and handler go in afterwards, before any test opens
    // a route, because start-up work needs both.
    void SetUp() override
    {
        StartRoadFixture::SetUp();
        app::UserData& user = app::UserData::instance();
        user.setUserId(QStringLiteral("42"));
        user.setUserChannel(QStringLiteral("ch42"));
        // Records text and channel in one string: {"text":"a"} on channel ch42 becomes a@ch42. A
        // message without text would be recorded as @ch42 instead of throwing.
        app::MessagingLink::instance().handleNewMessage = [this](const Json& message, const QString& channel) {
            handled.append(QString::fromStdString(message.value("text", std::string())) + QLatin1Char('@') + channel);
        };
    }

    static const QString kHistory;
    QStringList handled;
};
// Serves both as the key for stubbing answers and as the filter for counting requests, so the two
// always refer to the same endpoint.
const QString MainControllerTest::kHistory = QStringLiteral("manage/chatfile/get/history/message/list/by/time");

TEST_F(MainControllerTest, CatchUpAsksForTheLastThreeMinutesOfControlMessagesAndRoutesThem)
{
    struct Case {
        const char* name;
        Json data;
        QStringList routed;
    };
    // The last three cases differ only in how the messages are absent: an empty array, an object
    // without the list key, and null data. Each must route nothing and still send its one request.
    const Case cases[] = {
        {"messages in list order", Json::parse(R"({"list":[{"text":"a"},{"text":"b"}]})"),
         {QStringLiteral("a@ch42"), QStringLiteral("b@ch42")}},
        {"empty list", Json::parse(R"({"list":[]})"), {}},
        {"no list", Json::object(), {}},
        {"no data", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handled.clear();
        // Clears the previous case's request, so that the count of exactly one below belongs to
        // this case alone.
        server.clearRequests();
        server.on(kHistory, ApiAnswer::success(c.data));
        // Not started, so its ready hook does not run a catch-up of its own.
        app::MainController main;
        testing_support::await(main.getAllLeaveOutMessageList());
        EXPECT_EQ(handled, c.routed);
        const auto requests = server.requestsTo(kHistory);
        ASSERT_EQ(requests.size(), 1);
        const Json body = requests.first().json();
        // The id is stored as the string 42 but must be sent as a number; a JSON string would not
        // compare equal here.
        EXPECT_EQ(body["user_id"], 42);
        EXPECT_EQ(body["chat_channel_name"], "ch42");
        // The start is 180'000 ms, or three minutes, before the fixture's clock, and the factor
        // 10'000 turns milliseconds into units of 100 ns. With nowMs at 1'000'000 that gives
        // 820'000 * 10'000 = 8'200'000'000.
        EXPECT_EQ(body["start_time"].get<qint64>(), (nowMs - 180'000) * 10'000);
        // JSON arrays compare element by element, so the order of the types is part of the
        // expectation.
        EXPECT_EQ(body["m_type_list"], Json::parse(R"(["notification","edit","handleTransaction","delete","voice"])"));
        EXPECT_EQ(body["up_down"], "up");
        EXPECT_EQ(body["pageSize"], 20);
        EXPECT_EQ(body["isNeedShowStartTime"], true);
        EXPECT_EQ(body["status"], 1);
        EXPECT_EQ(body["chat_type"], 1);
    }
}

TEST_F(MainControllerTest, ReadyRunsTheStartChecksAndFollowsProfileAndForegroundEvents)
{
    // Both answers are stubbed before the route opens, because the ready hook sends its requests
    // without further prompting.
    server.on(QStringLiteral("usercenter/user/maintenance/detail"),
              ApiAnswer::success(Json::parse(R"({"maintenance_status":3})")));
    server.on(kHistory, ApiAnswer::success(Json::parse(R"({"list":[{"text":"x"}]})")));
    int profileRefreshes = 0;
    app::MessagingLink::instance().requestUserInfo = [&] { ++profileRefreshes; };
    platform::WindowManager manager(navigator->view());
    app::setMainWindowManager(&manager);

    navigator->open(QStringLiteral("/pcmain"));
    auto& main = framework::find<app::MainController>();
    // The stubbed list holds one message, so each catch-up adds exactly one entry to handled, and
    // its size counts the completed catch-ups.
    ASSERT_TRUE(testing_support::waitUntil([&] { return handled.size() == 1; }));
    EXPECT_TRUE(testing_support::waitUntil([] { return app::UserData::instance().serverStatus() == 3; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return profileRefreshes == 1; }));
    EXPECT_EQ(window->size(), QSize(1066, 772));

    // The event carries no data, so the new address has to be in the preferences before it fires
    // for the controller to pick it up.
    app::PreferencesStore::instance().setString(QStringLiteral("face_url"), QStringLiteral("https://cdn/a.png"));
    app::IMEventBus::instance().fire(app::ChangeUserDataEvent{});
    EXPECT_TRUE(testing_support::waitUntil([&] { return main.avatarUrl.value() == QStringLiteral("https://cdn/a.png"); }));

    app::IMEventBus::instance().fire(app::UserActionEvent{});
    EXPECT_TRUE(testing_support::waitUntil([&] { return handled.size() == 2; }));

    // Closed with sign-out: no more catch-ups.
    Registry::instance().remove<app::MainController>();
    app::IMEventBus::instance().fire(app::UserActionEvent{});
    // There is no condition to wait for when nothing should happen, so the event loop runs for 50
    // ms to give an unwanted request time to show up.
    testing_support::spin(std::chrono::milliseconds(50));
    // Two in total: one from the start and one from the first UserActionEvent. A third would mean
    // the removed controller was still listening.
    EXPECT_EQ(server.requestsTo(kHistory).size(), 2);
}

TEST_F(MainControllerTest, ALockedAccountOrAnElapsedLockTimeOpensTheLockPageAtStart)
{
    struct Case {
        const char* name;
        bool locked;
        qint64 lockSeconds;
        qint64 hiddenMsAgo; // 0: no clock running
        bool opensLock;
    };
    // Lock time is in seconds and time away in milliseconds: 60 s is 60'000 ms, so 61'000 away
    // opens the lock and 30'000 does not. A lock time of 0 switches the check off even after
    // 90'000 ms, and without a stored clock there is nothing to measure.
    const Case cases[] = {
        {"locked before the restart", true, 0, 0, true},
        {"lock time passed while away", false, 60, 61'000, true},
        {"back within the lock time", false, 60, 30'000, false},
        {"no lock time", false, 0, 90'000, false},
        {"no clock running", false, 60, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh navigator, registry and store. This tears down the previous
        // set-up, on the first pass the one made by the test framework, and leaves the last one
        // for the framework to tear down, so the calls stay paired.
        TearDown();
        SetUp();
        app::PreferencesStore& store = app::PreferencesStore::instance();
        store.setBool(QStringLiteral("lockScreen_42"), c.locked);
        app::UserData::instance().setScreenLockTime(c.lockSeconds);
        // Leaves the key out entirely when no clock should be running, which is a different state
        // from a stored time of zero.
        if (c.hiddenMsAgo > 0) {
            store.setInt(QStringLiteral("autoLock_42"), nowMs - c.hiddenMsAgo);
        }
        navigator->open(QStringLiteral("/pcmain"));
        framework::find<app::MainController>();
        if (c.opensLock) {
            EXPECT_TRUE(waitForRoute(QStringLiteral("/screen_lock")));
            // In the elapsed-time case the flag was stored as false above, so finding it true
            // shows that opening the lock page also saved the locked state.
            EXPECT_TRUE(store.getBool(QStringLiteral("lockScreen_42")));
        } else {
            // The lock check runs before the catch-up request of the same ready hook.
            EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kHistory).isEmpty(); }));
            EXPECT_EQ(navigator->currentName(), QStringLiteral("/pcmain"));
        }
        // Holds for each outcome, locked or not, so a stale hide time cannot trigger the lock at a
        // later start.
        EXPECT_FALSE(store.contains(QStringLiteral("autoLock_42"))) << "the lock clock ends at start";
    }
}

} // namespace
