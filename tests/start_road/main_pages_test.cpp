/*
 * Drives the main pages and the call signalling through a test server, a hand-advanced clock and
 * the app's own routes. Page tests open "/main" or "/pcmain", change state on controllers found in
 * the registry or publish a signalling event on the bus, then read the widgets, the registry and
 * the recorded requests. The call tests build a CallSignalling themselves and await its calls, so
 * each result can be checked as soon as the call returns. The overlay host, the scheduler and the
 * own user's ids are global state, so they have to be in place before a page or call is started.
 */
#include "start_road_fixture.h"

#include "app/calls/call_banner_controller.h"
#include "app/calls/call_room.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/core/lifecycle_timer.h"
#include "app/messaging/message_controller.h"
#include "app/shell/call_signalling.h"
#include "app/shell/pc_main_view.h"
#include "app/shell/pc_person_info_dialogue.h"
#include "app/shell/zavezozor_main_page.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_assets.h"
#include "engine/engine.h"
#include "framework/translations.h"
#include "tests/fakes/manual_scheduler.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace start_road_tests;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;
using framework::Registry;

// A request recorded here is the proof that a call was refused. Its operate_type tells the cases
// apart: 6 when another call is already ringing, 2 when the user declines on the banner.
const QString kRefusePath = QStringLiteral("agora/v1/channel/cancel/join/room");
// The answer to this path serves two purposes: on the newer layout it decides whether an
// invitation rings at all, and on both layouts it fills the banner controller's roomUsers.
const QString kRoomUsersPath = QStringLiteral("agora/v1/channel/room/user/list");

// The two channel names differ on purpose: "chA" gives the engine channel "engine-chA". A test can
// so tell which one a request carries; a refusal sends the chat channel, the member list the
// engine channel.
app::ChatMessageModel invitation(const QString& channel, const QString& nickName = QStringLiteral("Ann"))
{
    app::ChatMessageModel model;
    model.chatChannel = channel;
    model.engineChannel = QStringLiteral("engine-") + channel;
    model.nickName = nickName;
    model.isGroup = false;
    return model;
}

// The newer-layout main page opened through its route, with the main binding's controllers.
class MainPagesTest : public StartRoadFixture {
protected:
    // The base goes first because the overlay host is installed on the window it provides. User id
    // 7 and "own-uuid" make up the signed-in user, and the room lists in these tests use the same
    // pair for the user's own entry.
    void SetUp() override
    {
        StartRoadFixture::SetUp();
        app::OverlayHost::install(window.get());
        app::setAppScheduler(&clock);
        app::PreferencesStore::instance().setString(QStringLiteral("userId"), QStringLiteral("7"));
        app::PreferencesStore::instance().setString(QStringLiteral("uuId"), QStringLiteral("own-uuid"));
    }
    // The banner and the sound are stopped before the base takes the rest down. The scheduler is
    // cleared last, so the base teardown still runs with the clock installed, and the global
    // pointer is gone before the clock member is destroyed.
    void TearDown() override
    {
        app::VoiceCallNotificationScreen::handleClose();
        app::SingleAudioPlayer::instance().stopAudioPlay();
        StartRoadFixture::TearDown();
        app::setAppScheduler(nullptr);
    }

    // Returns null when the route does not come up or holds no such page, so callers assert on the
    // result before using it.
    app::ZavezozorMainPage* openMain()
    {
        navigator->open(QStringLiteral("/main"));
        if (!waitForRoute(QStringLiteral("/main"))) {
            return nullptr;
        }
        return navigator->view()->findChild<app::ZavezozorMainPage*>();
    }

    // Gives an empty string when no toast is up and also when the visible one is not a text toast,
    // because the cast yields null in both cases. It dereferences the current overlay host, so it
    // needs the one SetUp installs.
    QString visibleToastText() const
    {
        auto* toast = qobject_cast<app::TextToastView*>(app::OverlayHost::current()->visibleToast());
        return toast ? toast->text() : QString();
    }

    // The event takes the same way as in the running app, over the bus to whichever page listens.
    // The spin lets queued work run, but a result that depends on a server answer still needs
    // waitUntil afterwards.
    void fire(app::SignalingEventType type, const app::ChatMessageModel& model)
    {
        app::IMEventBus::instance().fire(app::SignalingEvent(type, model));
        testing_support::spin();
    }

    // The app holds a plain pointer to this object between SetUp and TearDown. Ring ticks
    // therefore happen when a test calls advance, not as real time passes.
    fakes::ManualScheduler clock;
};

TEST_F(MainPagesTest, OpensOnTheMessageTabWithTheTabsInOrder)
{
    // Set before the page exists, so the badge check below shows that the page reads the current
    // count while it is built, and not just later changes.
    app::MessagingLink::instance().unreadTotal.setValue(5);
    app::ZavezozorMainPage* page = openMain();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabBar()->currentIndex(), 1);
    EXPECT_EQ(page->pager()->currentWidget()->objectName(), QStringLiteral("chatListPage"));
    EXPECT_EQ(app::ZavezozorMainPage::currentTab(), 1);
    EXPECT_EQ(page->tabBar()->icon(1)->property("asset").toString(), QStringLiteral("ic_chat_sel"));
    EXPECT_EQ(page->tabBar()->icon(0)->property("asset").toString(), QStringLiteral("ic_cont"));
    EXPECT_EQ(page->tabBar()->badge(1)->text(), QStringLiteral("5"));
    EXPECT_TRUE(page->tabBar()->badge(1)->isVisible());

    const char* pages[] = {"contactPage", "chatListPage", "mineWarpperPage"};
    // The page opens on tab 1, so the order 0, 2, 1 makes each tap a real change of tab. Going to
    // 1 first would only re-select it. The same index also picks the expected page name.
    for (int index : {0, 2, 1}) {
        page->tabBar()->tap(index);
        EXPECT_EQ(page->pager()->currentWidget()->objectName(), QString::fromLatin1(pages[index]));
        EXPECT_EQ(app::ZavezozorMainPage::currentTab(), index);
    }
}

TEST_F(MainPagesTest, BadgesHideAtZeroAndShowThreeDotsFromOneHundred)
{
    app::ZavezozorMainPage* page = openMain();
    ASSERT_NE(page, nullptr);
    auto& main = framework::find<app::MainController>();
    // An empty text stands for a hidden badge, whose own text is then not compared.
    struct Case {
        int count;
        QString shown;
    };
    // The values sit on both sides of each limit: 0 and -3 hide the badge, 1 brings it back after
    // it was hidden, 99 is the last count shown as a number and 100 the first shown as dots.
    for (const Case& c : {Case{0, {}}, Case{-3, {}}, Case{1, "1"}, Case{99, "99"}, Case{100, "..."}, Case{4321, "..."}}) {
        main.newFriendCount.setValue(c.count);
        app::MessagingLink::instance().unreadTotal.setValue(c.count);
        for (int tab : {0, 1}) {
            app::UnreadCountView* badge = page->tabBar()->badge(tab);
            EXPECT_EQ(badge->isVisible(), !c.shown.isEmpty()) << c.count << " tab " << tab;
            if (!c.shown.isEmpty()) {
                EXPECT_EQ(badge->text(), c.shown) << c.count;
            }
        }
    }
    // The third tab has no badge at all, so code that walks over the tabs must expect null here.
    EXPECT_EQ(page->tabBar()->badge(2), nullptr);
}

TEST_F(MainPagesTest, MailListTabClearsTheFriendCountAndMessageReselectionJumpsToTheNextUnread)
{
    app::ZavezozorMainPage* page = openMain();
    ASSERT_NE(page, nullptr);
    auto& main = framework::find<app::MainController>();
    auto& messages = framework::find<app::MessageController>();
    main.newFriendCount.setValue(4);

    // Tapping "message" (already current) re-selects it: next unread, the friend count stays.
    page->tabBar()->tap(1);
    // This is a counter of jump requests. It reaches 1 with this tap and must still be 1 at the
    // end, after two taps on the other tab.
    EXPECT_EQ(messages.nextUnreadRequests.value(), 1);
    EXPECT_EQ(main.newFriendCount.value(), 4);
    EXPECT_EQ(page->tabBar()->currentIndex(), 1);

    page->tabBar()->tap(0);
    EXPECT_EQ(main.newFriendCount.value(), 0);
    EXPECT_EQ(page->tabBar()->currentIndex(), 0);

    // Re-selecting "Mail list" does not jump in the conversation list.
    main.newFriendCount.setValue(2);
    // The count was filled again with tab 0 already current, so the zero below proves that a
    // repeated tap clears it too and is not dropped as "no change".
    page->tabBar()->tap(0);
    EXPECT_EQ(main.newFriendCount.value(), 0);
    EXPECT_EQ(messages.nextUnreadRequests.value(), 1);
}

TEST_F(MainPagesTest, SwitchingTabsCancelsTheContactSearch)
{
    app::ZavezozorMainPage* page = openMain();
    ASSERT_NE(page, nullptr);
    auto& search = framework::find<app::ContactsSearchController>();
    auto& contacts = framework::find<app::ContactsNewController>();
    search.textController.setValue(QStringLiteral("ann"));
    // Text and flag together imitate a search in progress. They are checked separately because
    // they end at different times: the text goes on each tap below, the flag only when the tap
    // leads away from the contacts tab.
    contacts.isSearching.setValue(true);
    page->tabBar()->tap(0);
    EXPECT_EQ(search.textController.value(), QString());
    EXPECT_TRUE(contacts.isSearching.value()); // kept on the contacts tab
    // The first tap emptied the text, so it is put back; otherwise the next check would hold
    // without the second tap doing anything.
    search.textController.setValue(QStringLiteral("ann"));
    page->tabBar()->tap(2);
    EXPECT_EQ(search.textController.value(), QString());
    EXPECT_FALSE(contacts.isSearching.value());
}

TEST_F(MainPagesTest, ThePageRingsOnAnIncomingCallEventAndCloseAllDialogEndsIt)
{
    ASSERT_NE(openMain(), nullptr);
    // The "/main" page looks at the room before it rings. User 3 is in the list with status 5 and
    // is not the own user 7, so the invitation goes through.
    server.on(kRoomUsersPath,
              ApiAnswer::success(Json{{"list", Json::array({{{"user_id", 3}, {"user_uuid", "u3"}, {"status", 5}}})}}));
    fire(app::SignalingEventType::incomingCall, invitation(QStringLiteral("chA")));
    // The banner comes up only after the room list has been answered, hence the wait. The closing
    // event further down needs no look-up, and its effects are checked directly.
    ASSERT_TRUE(testing_support::waitUntil([] { return app::VoiceCallNotificationScreen::isShowing(); }));
    EXPECT_EQ(Registry::instance().find<app::VideoRoomLogic>().state.chatChannel, QStringLiteral("chA"));

    // The closing event carries the same channel as the ringing call. Banner, registered room and
    // ring must all go together, since a room left registered would still look like a call in
    // progress.
    app::ChatMessageModel cancelled = invitation(QStringLiteral("chA"));
    cancelled.messageType = QStringLiteral("cancel");
    fire(app::SignalingEventType::closeAllDialog, cancelled);
    EXPECT_FALSE(app::VoiceCallNotificationScreen::isShowing());
    EXPECT_FALSE(Registry::instance().isRegistered<app::VideoRoomLogic>());
    EXPECT_FALSE(framework::find<app::CallBannerController>().ring.isRinging());
}

TEST_F(MainPagesTest, TheDesktopPageRingsAtOnceAndReloadsTheMembersOnAMemberChange)
{
    navigator->open(QStringLiteral("/pcmain"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/pcmain")));
    fire(app::SignalingEventType::incomingCall, invitation(QStringLiteral("chA")));
    ASSERT_TRUE(testing_support::waitUntil([] { return app::VoiceCallNotificationScreen::isShowing(); }));
    EXPECT_TRUE(server.requestsTo(kRoomUsersPath).isEmpty()); // no room check on the desktop layout

    // Stubbed only after the check that nothing was requested, so the first request recorded on
    // this path must come from the member change and not from the invitation.
    server.on(kRoomUsersPath, ApiAnswer::success(Json{{"list", Json::array({{{"user_id", 3}, {"user_uuid", "u3"}},
                                                                             {{"user_id", 4}, {"user_uuid", "u4"}},
                                                                             {{"user_id", 7}, {"user_uuid", "own-uuid"}}})}}));
    fire(app::SignalingEventType::addMember, invitation(QStringLiteral("chA")));
    auto& banner = framework::find<app::CallBannerController>();
    // The answer lists three users, 3, 4 and 7. The own entry is left out of the banner, which
    // leaves two.
    ASSERT_TRUE(testing_support::waitUntil([&] { return banner.roomUsers.size() == 2; }));
    EXPECT_EQ(server.requestsTo(kRoomUsersPath).at(0).json()["channel_name"], "engine-chA");
}

TEST_F(MainPagesTest, EveryTabAndRailIconIsAnAssetOfTheApp)
{
    engine::Project project;
    project.assetsPath = QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets"));
    // The engine is not used by name again, but it is kept in scope while the loop looks up the
    // icons, with its project pointing at the assets folder of the source tree.
    engine::Engine withAssets(project, nullptr);
    // The logo is not one of the tab items, so it is added by hand. For each tab both the plain
    // and the selected icon are checked.
    QStringList names{QStringLiteral("dark_logo")};
    for (const app::NavigationTabBarItem& item : app::ZavezozorMainPage::tabItems()) {
        names << item.icon << item.selectedIcon;
    }
    for (const QString& name : names) {
        EXPECT_FALSE(app::uiAssetPixmap(name, QSize(16, 16)).isNull()) << name.toStdString();
    }
}

TEST_F(MainPagesTest, DesktopAvatarFollowsTheControllerAndOpensTheOwnProfileCard)
{
    // The name contains markup on purpose. The card must show the tags as typed, which is why the
    // label's text format is checked as well as its text.
    app::PreferencesStore::instance().setString(QStringLiteral("user_name"), QStringLiteral("<b>Zoe</b>"));
    app::PreferencesStore::instance().setString(QStringLiteral("autoId"), QStringLiteral("880012"));
    navigator->open(QStringLiteral("/pcmain"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/pcmain")));
    auto* home = navigator->view()->findChild<app::HomePageWidget*>();
    ASSERT_NE(home, nullptr);

    const QString picture = folder.filePath(QStringLiteral("face.png"));
    // A single colour in a picture that is not square keeps the centre pixel green however the
    // avatar scales or crops it, so the test does not depend on the avatar's size or shape.
    QImage face(20, 10, QImage::Format_ARGB32);
    face.fill(Qt::green);
    ASSERT_TRUE(face.save(picture));
    framework::find<app::MainController>().avatarUrl.setValue(picture);
    EXPECT_EQ(home->avatar()->property("avatarUrl").toString(), picture);
    const QImage shown = home->avatar()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::green));

    home->openOwnProfileCard();
    // The search starts at the window and not at the home page, because findChild looks only below
    // the widget it is called on.
    auto* card = window->findChild<app::PcPersonInfoDialogue*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->nickName()->text(), QStringLiteral("<b>Zoe</b>"));
    EXPECT_EQ(card->nickName()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(card->imNumber()->text().endsWith(QStringLiteral("880012")));
}

// Call signalling, on the desktop page's component (no room check before ringing).
class CallSignallingTest : public MainPagesTest {
protected:
    // The "/main" page is opened first and the component under test is then made beside it with
    // the desktop layout. The registry takes ownership of the banner controller, and `messages`
    // only borrows it. If the route assertion fails, SetUp returns early with `signalling` still
    // empty, which the reset in TearDown copes with.
    void SetUp() override
    {
        MainPagesTest::SetUp();
        navigator->open(QStringLiteral("/main"));
        ASSERT_TRUE(waitForRoute(QStringLiteral("/main")));
        signalling = std::make_unique<app::CallSignalling>(app::CallSignalling::Layout::desktop);
        messages = &Registry::instance().put<app::CallBannerController>(std::make_unique<app::CallBannerController>());
    }
    // The component goes first, while the registry, the page and the clock it was working with are
    // still there.
    void TearDown() override
    {
        signalling.reset();
        MainPagesTest::TearDown();
    }

    // A registered VideoRoomLogic marks a call in progress, and its chatChannel tells which call
    // it is.
    bool roomRegistered() const { return Registry::instance().isRegistered<app::VideoRoomLogic>(); }

    std::unique_ptr<app::CallSignalling> signalling;
    app::CallBannerController* messages = nullptr;
};

TEST_F(CallSignallingTest, AnInvitationRingsForSixtyTicksThenClosesTheRoom)
{
    testing_support::await(signalling->onReceiveInvite(invitation(QStringLiteral("chA"))));
    EXPECT_TRUE(app::VoiceCallNotificationScreen::isShowing());
    ASSERT_TRUE(roomRegistered());
    EXPECT_EQ(Registry::instance().find<app::VideoRoomLogic>().state.chatChannel, QStringLiteral("chA"));
    EXPECT_EQ(app::SingleAudioPlayer::instance().sound(), app::SoundsUtil::inviteMessage);

    // The countdown starts at 60 and loses one each second, so 59 seconds leave 1 and the banner
    // still up. The next second is the sixtieth tick: it closes the banner, the room and the
    // sound, and sets the countdown back to 60 for the next call.
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(messages->ring.countdown, 1);
    EXPECT_TRUE(app::VoiceCallNotificationScreen::isShowing());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(app::VoiceCallNotificationScreen::isShowing());
    EXPECT_FALSE(roomRegistered());
    EXPECT_FALSE(messages->ring.isRinging());
    EXPECT_EQ(messages->ring.countdown, 60);
    EXPECT_FALSE(app::SingleAudioPlayer::instance().isPlaying());
}

TEST_F(CallSignallingTest, TheSameCallIsIgnoredAndAnotherIsDeclinedWithTheToast)
{
    testing_support::await(signalling->onReceiveInvite(invitation(QStringLiteral("chA"))));
    // Ten ticks bring the countdown from 60 to 50. If the repeated invitation started the ring
    // again, it would read 60 below.
    clock.advance(std::chrono::seconds(10));

    testing_support::await(signalling->onReceiveInvite(invitation(QStringLiteral("chA"))));
    EXPECT_TRUE(server.requestsTo(kRefusePath).isEmpty());
    EXPECT_EQ(visibleToastText(), QString());
    EXPECT_EQ(messages->ring.countdown, 50); // the ring goes on undisturbed

    // A different channel arrives while "chA" rings. The refusal must name "chB", and the
    // registered room must stay on "chA".
    testing_support::await(signalling->onReceiveInvite(invitation(QStringLiteral("chB"), QStringLiteral("Bob"))));
    const auto refused = server.requestsTo(kRefusePath);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].json()["channel_name"], "chB");
    EXPECT_EQ(refused[0].json()["operate_type"], 6);
    EXPECT_EQ(visibleToastText(), framework::translate(QStringLiteral("Voice call invitation from")) +
                                          QStringLiteral("Bob") +
                                          framework::translate(QStringLiteral("was declined")));
    EXPECT_EQ(Registry::instance().find<app::VideoRoomLogic>().state.chatChannel, QStringLiteral("chA"));
}

TEST_F(CallSignallingTest, DecliningOnTheBannerRefusesTheCallAndEndsTheRing)
{
    testing_support::await(signalling->onReceiveInvite(invitation(QStringLiteral("chA"))));
    QWidget* banner = app::VoiceCallNotificationScreen::banner();
    ASSERT_NE(banner, nullptr);
    auto* decline = banner->findChild<QWidget*>(QStringLiteral("bannerDecline"));
    ASSERT_NE(decline, nullptr);
    // The click is delivered before the call returns, so the banner is already gone on the next
    // line. The room is removed later, which is why that check waits.
    QTest::mouseClick(decline, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(app::VoiceCallNotificationScreen::isShowing());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !roomRegistered(); }));
    const auto refused = server.requestsTo(kRefusePath);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].json()["channel_name"], "chA");
    EXPECT_EQ(refused[0].json()["operate_type"], 2);
    EXPECT_FALSE(messages->ring.isRinging());
    EXPECT_FALSE(app::SingleAudioPlayer::instance().isPlaying());
}

TEST_F(CallSignallingTest, AcceptOtherFromADesktopOnlyStopsTheRing)
{
    testing_support::await(signalling->onReceiveInvite(invitation(QStringLiteral("chA"))));
    app::ChatMessageModel signal = invitation(QStringLiteral("chA"));
    // For this message type the platform decides. "Desktop" silences the ring but leaves banner
    // and room up, so the second half of the test still has something to close.
    signal.messageType = QStringLiteral("acceptOther");
    signal.platform = QStringLiteral("Desktop");
    signalling->handle(app::SignalingEvent(app::SignalingEventType::closeAllDialog, signal));
    EXPECT_FALSE(messages->ring.isRinging());
    EXPECT_TRUE(app::VoiceCallNotificationScreen::isShowing());
    EXPECT_TRUE(roomRegistered());
    EXPECT_EQ(visibleToastText(), QString());

    // From a phone it tells the user and ends the room.
    signal.platform = QStringLiteral("Android");
    signalling->handle(app::SignalingEvent(app::SignalingEventType::closeAllDialog, signal));
    EXPECT_FALSE(app::VoiceCallNotificationScreen::isShowing());
    EXPECT_FALSE(roomRegistered());
    EXPECT_EQ(visibleToastText(), framework::translate(QStringLiteral("Already answered on another device")));
}

TEST_F(CallSignallingTest, NewerLayoutRingsOnlyWhileSomeoneElseIsInTheRoom)
{
    // A second component beside the fixture's desktop one. checkRoomList is called directly and
    // gives only the decision whether to ring, so the cases can follow each other without a call
    // left over.
    app::CallSignalling newer(app::CallSignalling::Layout::newer);
    struct Case {
        const char* name;
        Json list;
        bool rings;
    };
    // In the second case user 3 has status 5, yet the own user is listed with status 5 too, and
    // that alone stops the ring. In the third the only other user has status 1, which does not
    // count as being in the room. The own id is given once as text to cover that form of the
    // field.
    const Case cases[] = {
        {"inviter joined", Json::array({{{"user_id", 3}, {"user_uuid", "u3"}, {"status", 5}}}), true},
        {"answered on another device",
         Json::array({{{"user_id", 3}, {"status", 5}}, {{"user_id", "7"}, {"user_uuid", "own-uuid"}, {"status", 5}}}),
         false},
        {"nobody left", Json::array({{{"user_id", 3}, {"status", 1}}}), false},
    };
    for (const Case& c : cases) {
        server.on(kRoomUsersPath, ApiAnswer::success(Json{{"list", c.list}}));
        const bool rings = testing_support::await(newer.checkRoomList(invitation(QStringLiteral("chA"))));
        EXPECT_EQ(rings, c.rings) << c.name;
    }

    // A failed look-up still rings, after the toast.
    server.on(kRoomUsersPath, ApiAnswer::failure(500, QStringLiteral("down")));
    // An unanswered question about the room counts as yes, so a server fault does not swallow a
    // call. The toast names the inviter, "Cat".
    EXPECT_TRUE(testing_support::await(newer.checkRoomList(invitation(QStringLiteral("chA"), QStringLiteral("Cat")))));
    EXPECT_EQ(visibleToastText(), QStringLiteral("Cat的语音邀请接通失败"));
}

TEST_F(CallSignallingTest, NewerLayoutDeclinesASecondCallWithItsShortToast)
{
    app::CallSignalling newer(app::CallSignalling::Layout::newer);
    // The own entry has no status here, so it does not stop the ring as it would with status 5. It
    // is still left out of the banner, which leaves only "u3".
    server.on(kRoomUsersPath, ApiAnswer::success(Json{{"list", Json::array({{{"user_id", 3}, {"user_uuid", "u3"},
                                                                              {"user_nickname", "Ann"}, {"status", 5}},
                                                                             {{"user_id", 7}, {"user_uuid", "own-uuid"}}})}}));
    testing_support::await(newer.onReceiveInvite(invitation(QStringLiteral("chA"))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return messages->roomUsers.size() == 1; }));
    EXPECT_EQ(messages->roomUsers.at(0).uuid, QStringLiteral("u3"));
    testing_support::await(newer.onReceiveInvite(invitation(QStringLiteral("chB"))));
    EXPECT_EQ(visibleToastText(), framework::translate(QStringLiteral("declined from the voice call")));
    // Exactly one refusal for two invitations: the first call was taken and only "chB" was turned
    // away. Unlike on the desktop layout, the toast does not name the caller.
    EXPECT_EQ(server.requestsTo(kRefusePath).size(), 1);
}

} // namespace
