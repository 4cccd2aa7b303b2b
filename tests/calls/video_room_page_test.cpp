/*
 * Checks the room's geometry as plain arithmetic, then drives the page and its floating card with
 * simulated mouse events against a fake server and a loopback engine. The widget tests follow one
 * path: get a room into the registry, change its state or click a control, let the event loop run,
 * then read back widgets, recorded requests and the current route. The room lives in the registry
 * apart from the page, so its removal from there marks the end of a call. State can often be read
 * straight after a click, while widgets and requests may need settle() or waitUntil().
 */
#include "tests/calls/video_room_fixture.h"

#include "app/calls/call_operations.h"
#include "app/calls/move_view.h"
#include "app/core/common_dialog.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/calls/video_room_layout.h"
#include "app/calls/video_room_page.h"
#include "app/core/text_utils.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cmath>

namespace calls_test {
namespace {

using testing_support::await;
namespace grid = app::room_layout;

// ---- The geometry, apart from the widgets ----

TEST(RoomLayout, TheTileSideAndTheSpacerFollowTheWindow)
{
    // For 800 by 600 with nine members the side is (800 - 91) / 4 - 1 = 176.25, and half of three
    // rows is 264.375, so the spacer is 300 - 264.375 = 35.625. At a height of 500 the same sum
    // gives -14.375, which must come out as 0. In the last case one row fills the height exactly,
    // which gives 0 as well.
    struct Case {
        qreal width;
        qreal height;
        int members;
        qreal side;
        qreal spacer;
    };
    // side = (width - 28 - 63) / 4 - 1; spacer = height / 2 - side * rows / 2 while the rows fit.
    for (const Case& c : {Case{390, 700, 2, 73.75, 313.125}, Case{800, 600, 9, 176.25, 35.625},
                          Case{800, 500, 9, 176.25, 0}, Case{1280, 900, 4, 296.25, 301.875},
                          Case{390, 73.75, 1, 73.75, 0}}) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(grid::tileSide(c.width), c.side);
        EXPECT_DOUBLE_EQ(grid::topSpacer(c.height, grid::tileSide(c.width), c.members), c.spacer);
    }
}

TEST(RoomLayout, NineMembersMakeRowsOfFourFourAndOneWithTheLastCentred)
{
    // At this width the side is 73.75, so the step between tiles is 94.75 and the rows start at 0,
    // 94.75 and 189.5. The height is 3 * 73.75 + 2 * 21 = 263.25, because gaps count between rows
    // and not after the last one.
    const qreal width = 390;
    const qreal side = grid::tileSide(width);
    const QList<QRectF> rects = grid::tileRects(9, width);
    ASSERT_EQ(rects.size(), 9);
    EXPECT_EQ(grid::gridRows(9), 3);
    for (int index = 0; index < 9; ++index) {
        EXPECT_DOUBLE_EQ(rects[index].top(), (index / 4) * (side + 21)) << index;
        EXPECT_DOUBLE_EQ(rects[index].width(), side);
    }
    EXPECT_DOUBLE_EQ(rects[1].left() - rects[0].left(), side + 21);
    // Left margin against right margin tests the centring without naming its size: four tiles and
    // three gaps take 358 of 390, which leaves 16 on each side.
    EXPECT_DOUBLE_EQ(rects[0].left(), width - rects[3].right()) << "a full row is centred";
    EXPECT_DOUBLE_EQ(rects[8].center().x(), width / 2) << "the last tile alone is centred";
    EXPECT_DOUBLE_EQ(grid::gridHeight(9, width), 3 * side + 2 * 21);
}

TEST(RoomLayout, TheMemberMenuSitsOnTheLeftForAnEvenIndexAndOnTheRightForAnOddOne)
{
    // With a menu height of 97 the top is (844 - 97) / 2 = 373.5. The width grows with the tile,
    // 73.75 + 60 = 133.75, so an odd index ends at 374 and starts at 240.25.
    const QSizeF window(390, 844);
    const qreal side = grid::tileSide(390);
    for (int index : {0, 1, 2, 5}) {
        SCOPED_TRACE(index);
        const QRectF menu = grid::memberMenuRect(index, window, side, 97);
        EXPECT_DOUBLE_EQ(menu.width(), side + 60);
        EXPECT_DOUBLE_EQ(menu.top(), (844 - 97) / 2.0);
        if (index % 2 == 0) {
            EXPECT_DOUBLE_EQ(menu.left(), 16);
        } else {
            EXPECT_DOUBLE_EQ(menu.right(), 390 - 16);
        }
    }
}

TEST(RoomLayout, NamesAreCutAtFiveOnTilesAndTwentyTwoOnShares)
{
    // The limit counts the characters that are kept and the ellipsis comes on top of it, so seven
    // letters become five plus the sign, while a name of exactly five stays whole.
    EXPECT_EQ(app::IMStringUtils::ellipsis(QStringLiteral("Abcdefg"), grid::kTileNameChars), QStringLiteral("Abcde…"));
    EXPECT_EQ(app::IMStringUtils::ellipsis(QStringLiteral("Abcde"), grid::kTileNameChars), QStringLiteral("Abcde"));
    // One character past the limit is the shortest name that gets cut.
    const QString sharer(23, QLatin1Char('s'));
    EXPECT_EQ(app::IMStringUtils::ellipsis(sharer, grid::kSharerNameChars), QString(22, QLatin1Char('s')) + QStringLiteral("…"));
}

TEST(BubbleLayout, TheCardsSizeFollowsTheCall)
{
    // Until the call is connected even five members get the narrow card. In a call one member
    // keeps the width of 62, and the second widens it to 176.
    EXPECT_EQ(grid::cardSize(false, 5), QSizeF(62, 68));
    EXPECT_EQ(grid::cardSize(true, 1), QSizeF(62, 88));
    EXPECT_EQ(grid::cardSize(true, 2), QSizeF(176, 88));
}

TEST(BubbleLayout, ADropSnapsToTheNearerSideAndIsClampedToTheSafeArea)
{
    const QSizeF window(800, 600);
    struct Case {
        const char* what;
        QPointF drop;
        qreal width;
        QPointF placed;
    };
    for (const Case& c : {
             // The card's centre picks the side, not its left edge: 312 + 88 = 400 is half of 800
             // and goes right to 609, while 311 + 88 = 399 goes left to 15. The side margin is 15,
             // and the insets of 20 and 10 bound the top and the bottom, so the lowest place is
             // 600 - 88 - 10 = 502.
             Case{"centre exactly on the middle goes right", {400 - 88, 200}, 176, {800 - 176 - 15, 200}},
             Case{"just left of the middle goes left", {400 - 89, 200}, 176, {15, 200}},
             Case{"above the top is put at the top inset", {100, -40}, 176, {15, 20}},
             Case{"below the bottom is put above the bottom inset", {700, 900}, 176, {800 - 176 - 15, 600 - 88 - 10}},
             Case{"one member in a call snaps flush to the edge", {700, 300}, 62, {800 - 62 - 15, 300}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid::snappedCardPosition(c.drop, c.width, window, 20, 10), c.placed);
    }
    // A card 62 wide may reach 723, whereas the limit for one of 176 would be 609. Clamping with
    // the wide size would leave a gap beside the narrow card.
    EXPECT_EQ(grid::cardLeft(790, 800, 62), 800 - 62 - 15) << "the clamp uses the card's own width";
    EXPECT_EQ(grid::cardLeft(-5, 800, 176), 15);
}

// ---- The page on the loopback engine ----

class RoomPage : public VideoRoomTest {
protected:
    // The base fixture has to run first because it creates the window. The window must be shown as
    // well, since control() accepts visible widgets only.
    void SetUp() override
    {
        VideoRoomTest::SetUp();
        window->resize(390, 844);
        app::OverlayHost::install(window.get());
        window->show();
    }

    // The cast gives null while a page of another type is on top, and control() relies on that to
    // answer null instead of reaching into a wrong page.
    [[nodiscard]] app::VideoRoomPage* page() const
    {
        return qobject_cast<app::VideoRoomPage*>(navigator->view()->currentWidget());
    }
    // A button that exists but is hidden counts as missing here. That lets a test read null as the
    // sign that the bar has switched or gone, even if the old buttons are still in the widget
    // tree.
    [[nodiscard]] QWidget* control(const char* name) const
    {
        QWidget* bar = page() ? page()->controlBar() : nullptr;
        if (!bar) {
            return nullptr;
        }
        for (QWidget* child : bar->findChildren<QWidget*>(QString::fromLatin1(name))) {
            if (child->isVisible()) {
                return child;
            }
        }
        return nullptr;
    }
    // ASSERT_NE needs a function that returns void, and a failure leaves this helper only: the
    // calling test runs on to its next check.
    static void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // A ringing invitation's room with its page open.
    app::VideoRoomLogic& ringingPage()
    {
        // The member list is prepared and the room registered before the route opens, so the page
        // finds this room when it is built. The reference returned belongs to the registry and is
        // valid until the call ends.
        listUserAndAnn();
        framework::Registry::instance().put<app::VideoRoomLogic>(
            app::VideoRoomLogic::forInvitation(QStringLiteral("chchat0001")), {}, true);
        navigator->open(QStringLiteral("/video_room"), roomArguments());
        settle();
        return framework::find<app::VideoRoomLogic>();
    }
    // The members made here share one user id, so tests tell them apart by uuid and by the two
    // flags.
    static app::ChatUserModel someone(const QString& uuid, bool joined, bool muted)
    {
        app::ChatUserModel member;
        member.nickName = QStringLiteral("Member ") + uuid;
        member.uuid = uuid;
        member.userId = QStringLiteral("31");
        member.isJoin = joined;
        member.isMute = muted;
        return member;
    }
    // A call that has ended takes its room out of the registry. Room references held by a test
    // must not be used after this turns true.
    [[nodiscard]] static bool ended() { return !framework::Registry::instance().isRegistered<app::VideoRoomLogic>(); }
    // Searches the topmost overlay only, so the menu has to be the last one opened. With no
    // overlay up the answer is null.
    [[nodiscard]] static QWidget* menuRow(const char* name)
    {
        QWidget* top = app::OverlayHost::current()->topContent();
        return top ? top->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    }
};

TEST_F(RoomPage, TheRingingBarShowsUntilTheAnswerThenTheCallsBar)
{
    app::VideoRoomLogic& room = ringingPage();
    ASSERT_NE(page(), nullptr);
    // Compares addresses, to prove that the page took the registered room and did not make its
    // own.
    EXPECT_EQ(page()->room(), &room);
    EXPECT_NE(control("ringReject"), nullptr);
    EXPECT_NE(control("ringAnswer"), nullptr);
    EXPECT_EQ(control("roomHangUp"), nullptr);
    EXPECT_TRUE(engines.empty()) << "nothing joins before the answer";

    click(control("ringAnswer"));
    // The engine comes into being with the answer, so the predicate tests engine() for null before
    // it reads the call names.
    ASSERT_TRUE(waitUntil([&] { return engine() && engine()->callNames().contains(QStringLiteral("joinChannelEx")); }));
    EXPECT_EQ(server.requestsTo(kJoinPath).size(), 1);
    // The room joins once the caller is seen in the channel.
    rtc::LoopbackHub::instance().addRemote(kEngineChannel, kAnnId);
    ASSERT_TRUE(waitUntil([&] { return control("roomHangUp") != nullptr; }));
    EXPECT_EQ(control("ringAnswer"), nullptr);
    for (const char* name : {"roomMicrophone", "roomScreenShare", "roomInvite"}) {
        EXPECT_NE(control(name), nullptr) << name;
    }
    EXPECT_EQ(control("roomSpeaker"), nullptr) << "no speaker button";
}

TEST_F(RoomPage, RejectingEndsTheCallAndClosesThePage)
{
    ringingPage();
    click(control("ringReject"));
    // Nothing waits after this line, so the refuse request and the return to the home route must
    // both be done by the time the room leaves the registry.
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(server.requestsTo(kRefusePath).size(), 1);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
}

TEST_F(RoomPage, TheMenuRowsFollowTheMembersStateAndTheOwnTileIgnoresTaps)
{
    app::VideoRoomLogic& room = inCall();
    // Entry 0 is carried over from the live list, which keeps the user's own uuid in front. The
    // other three cover an open microphone, a muted one and a member who is absent.
    room.state.userList.assign({room.state.userList.at(0), someone(QStringLiteral("joined-open"), true, false),
                                someone(QStringLiteral("joined-muted"), true, true),
                                someone(QStringLiteral("not-joined"), false, true)});
    settle();
    const int own = 0;
    ASSERT_EQ(room.state.userList.at(own).uuid, kOwnUuid);
    // The tiles follow the list on a later turn of the loop, which a loaded machine may not reach in the settle.
    ASSERT_TRUE(waitUntil([&] { return page()->tile(3) != nullptr; }));

    // A menu id of 0 means that none has been opened, so this check has to come before the loop
    // that opens menus.
    click(page()->tile(own));
    EXPECT_EQ(page()->memberMenu(), 0u) << "the own tile takes no taps";

    struct Case {
        int index;
        bool reinvite;
        bool mute;
    };
    // Muting needs a member who has joined and is not muted yet, and re-inviting needs one who has
    // not joined. Index 2 therefore gets both rows disabled, and index 3 gets only the re-invite
    // although it is flagged as muted.
    for (const Case& c : {Case{1, false, true}, Case{2, false, false}, Case{3, true, false}}) {
        SCOPED_TRACE(c.index);
        click(page()->tile(c.index));
        ASSERT_NE(page()->memberMenu(), 0u);
        QWidget* reinvite = menuRow("menuReInvite");
        QWidget* mute = menuRow("menuMute");
        ASSERT_NE(reinvite, nullptr);
        ASSERT_NE(mute, nullptr);
        EXPECT_EQ(reinvite->isEnabled(), c.reinvite);
        EXPECT_EQ(mute->isEnabled(), c.mute);
        QWidget* card = app::OverlayHost::current()->topContent();
        // The tile side comes from the scroll area's viewport, which is the width the tiles are
        // laid out in, and the menu's width is rounded to whole pixels. A viewport of 390 would
        // give 133.75, so 134.
        const qreal side = grid::tileSide(page()->findChild<QWidget*>(QStringLiteral("roomScroll"))
                                               ->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"))
                                               ->width());
        EXPECT_EQ(card->width(), qRound(side + 60));
        const QPoint left = card->mapTo(window.get(), QPoint(0, 0));
        if (c.index % 2 == 0) {
            EXPECT_EQ(left.x(), 16);
        } else {
            EXPECT_EQ(left.x() + card->width(), window->width() - 16);
        }
        // Each menu is closed before the next tap, because menuRow() reads whatever lies on top.
        app::OverlayHost::current()->dismissId(page()->memberMenu());
        settle();
    }

    // The re-invite of a member who has not joined closes the menu and invites him again.
    click(page()->tile(3));
    QWidget* reinvite = menuRow("menuReInvite");
    // Press and release are sent apart, since the pressed flag is true only between the two and a
    // whole click would hide it.
    QTest::mousePress(reinvite, Qt::LeftButton, {}, reinvite->rect().center());
    EXPECT_TRUE(room.state.reinvitePressed.value());
    QTest::mouseRelease(reinvite, Qt::LeftButton, {}, reinvite->rect().center());
    EXPECT_FALSE(room.state.reinvitePressed.value());
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kInvitePath).size() == 1; }));
    settle();
    EXPECT_FALSE(app::OverlayHost::current()->isOpen(page()->memberMenu()));
}

TEST_F(RoomPage, ShareViewsShowTheFirstTwoAndOnlyOthersCanBeEnlarged)
{
    app::VideoRoomLogic& room = inCall();
    app::ScreenShareModel own{kOwnRandomId, QStringLiteral("Me"), QString::number(kOwnId)};
    // A name of 23 letters is one over the limit for shares, so the label must show 22 and the
    // ellipsis.
    app::ScreenShareModel ann{kAnnRandomId, QString(23, QLatin1Char('A')), QString::number(kAnnId)};
    app::ScreenShareModel third{60000009, QStringLiteral("Bea"), QString::number(kBeaId)};
    room.state.screenShares.assign({own, ann, third});
    room.state.isRemoteSharing.setValue(true);
    settle();
    const QList<QWidget*> views = page()->shareViews();
    ASSERT_EQ(views.size(), 2) << "at most the first two";
    EXPECT_EQ(views[0]->property("uid").toLongLong(), kOwnRandomId);
    EXPECT_EQ(views[0]->findChild<QWidget*>(QStringLiteral("shareEnlarge")), nullptr) << "the own share";
    ASSERT_NE(views[1]->findChild<QWidget*>(QStringLiteral("shareEnlarge")), nullptr);
    const auto* sharer = views[1]->findChild<QWidget*>(QStringLiteral("sharerLabel"))->findChild<QLabel*>(QStringLiteral("text"));
    EXPECT_EQ(sharer->text(), QString(22, QLatin1Char('A')) + QStringLiteral("…"));

    // The button sits on the second view but sets one flag for the whole page. The list order then
    // decides which share is enlarged, hence the first share's uid below.
    click(views[1]->findChild<QWidget*>(QStringLiteral("shareEnlarge")));
    EXPECT_TRUE(room.state.isFullScreen.value());
    settle();
    ASSERT_NE(page()->fullScreenShare(), nullptr);
    EXPECT_EQ(page()->fullScreenShare()->property("uid").toLongLong(), kOwnRandomId) << "the first share fills the screen";
    EXPECT_FALSE(page()->titleBar()->isVisible());
    EXPECT_EQ(control("roomHangUp"), nullptr) << "the call's bar hides in full-screen mode";

    // A quarter turn is put into the state by hand, in degrees and in radians, so that the reset
    // done by the reduce button can be seen.
    room.state.previewRotation = 90;
    room.state.previewAngle.setValue(M_PI / 2);
    click(page()->fullScreenShare()->findChild<QWidget*>(QStringLiteral("shareReduce")));
    // The flag and the rotation are back at once, while the page rebuilds its widgets on a later
    // turn of the loop, after settle().
    EXPECT_FALSE(room.state.isFullScreen.value());
    EXPECT_EQ(room.state.previewAngle.value(), 0);
    EXPECT_EQ(room.state.previewRotation, 0);
    settle();
    EXPECT_EQ(page()->fullScreenShare(), nullptr);
    EXPECT_TRUE(page()->titleBar()->isVisible());
    EXPECT_NE(control("roomHangUp"), nullptr);
}

TEST_F(RoomPage, TheShareButtonBeforeTheCallConnectsOnlyToasts)
{
    listUserAndAnn();
    // A placed call that nobody has answered yet shows the call's bar already, so the share button
    // can be clicked before there is anything to share into.
    openPlacedCall();
    settle();
    ASSERT_NE(control("roomScreenShare"), nullptr);
    click(control("roomScreenShare"));
    settle();
    // Comparing the whole list also catches a second toast or a different one.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Screen sharing is temporarily unavailable, please try again later.")});
    EXPECT_TRUE(server.requestsTo(kShareStartPath).isEmpty());
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 0);
}

TEST_F(RoomPage, TheStopQuestionSendsTheCloseRequestOnSure)
{
    app::VideoRoomLogic& room = inCall();
    // The flag alone makes the button ask about stopping instead of starting a share, so no real
    // share is needed.
    room.state.isSharingScreen.setValue(true);
    settle();
    click(control("roomScreenShare"));
    auto* box = qobject_cast<app::MyPopUpBox*>(app::OverlayHost::current()->topContent());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->hasTitle());
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("content"))->text(), QStringLiteral("End screen sharing"));
    // Cancel comes first, to show that closing the box by itself sends no end request.
    click(box->cancelButton());
    settle();
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 0);
    EXPECT_TRUE(server.requestsTo(kShareEndPath).isEmpty());

    testing_support::spin(std::chrono::milliseconds(350)); // past the button's throttle
    click(control("roomScreenShare"));
    // The box is looked up again because the earlier pointer belongs to the one that was
    // cancelled.
    box = qobject_cast<app::MyPopUpBox*>(app::OverlayHost::current()->topContent());
    ASSERT_NE(box, nullptr);
    click(box->okButton());
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kShareEndPath).size() == 1; }));
    settle();
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 0);
}

TEST_F(RoomPage, AnRtcErrorDuringTheCallLeavesThroughTheServerAndClosesThePage)
{
    inCall();
    ASSERT_NE(page(), nullptr);
    // The error comes from the engine's side and not from a click, yet the room must still send
    // its leave request before it goes, exactly once.
    rtc::LoopbackHub::instance().injectError(-1, QStringLiteral("lost"));
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(server.requestsTo(kLeavePath).size(), 1);
    settle();
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
}

TEST_F(RoomPage, ClosingThePageLeavesTheCallAlone)
{
    app::VideoRoomLogic& room = inCall();
    navigator->back();
    settle();
    // The same address proves that the call survived its page and was not ended and set up anew.
    EXPECT_EQ(framework::Registry::instance().tryFind<app::VideoRoomLogic>(), &room);
    EXPECT_FALSE(engine()->isReleased());
}

// ---- The bubble ----

class Bubble : public RoomPage {
protected:
    app::MoveView* card() const { return app::FloatChatDialog::card(); }
    // Counts the cards in the window itself. card() returns a single pointer and could not reveal
    // a second card.
    int cards() const { return int(window->findChildren<app::MoveView*>().size()); }
};

TEST_F(Bubble, ShowTwiceInsertsOneCardAtTheDefaultCorner)
{
    inCall();
    app::FloatChatDialog::show([] {});
    // The second show() must reuse the card that is up. Its place is fixed by distances from the
    // right and bottom edges: 390 - 71 = 319 and 844 - 128 = 716.
    app::FloatChatDialog::show([] {});
    EXPECT_EQ(cards(), 1);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->position(), QPointF(390 - 71, 844 - 128));
    EXPECT_EQ(card()->size(), QSize(176, 88)) << "in a call of two";
}

TEST_F(Bubble, TheBadgeCountsTheMembersBeyondTwo)
{
    app::VideoRoomLogic& room = inCall();
    app::FloatChatDialog::show([] {});
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->badge(), nullptr) << "two members: no badge";
    // The list is copied and extended, so the two members of the call stay in it. Five in all
    // minus the two not counted gives "+3".
    QList<app::ChatUserModel> members = room.state.userList.value();
    for (const char* uuid : {"m3", "m4", "m5"}) {
        members.append(someone(QString::fromLatin1(uuid), true, false));
    }
    room.state.userList.assign(members);
    // No settle() stands before this check: the card has to follow the member list within the
    // assignment.
    ASSERT_NE(card()->badge(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(card()->badge())->text(), QStringLiteral("+3"));
    EXPECT_EQ(card()->width(), 176);
}

TEST_F(Bubble, BeforeTheCallConnectsTheCardWaits)
{
    listUserAndAnn();
    openPlacedCall();
    settle();
    app::FloatChatDialog::show([] {});
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->size(), QSize(62, 68));
    auto* waiting = card()->findChild<QLabel*>(QStringLiteral("floatWaiting"));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->text(), QStringLiteral("Waiting"));
}

TEST_F(Bubble, HideKeepsThePlaceAndCloseResetsIt)
{
    app::VideoRoomLogic& room = inCall();
    QList<app::ChatUserModel> members = room.state.userList.value();
    members.append(someone(QStringLiteral("m3"), true, false));
    room.state.userList.assign(members);
    app::FloatChatDialog::show([] {});
    // The centre at 20 + 88 = 108 lies left of the middle at 195, so the card snaps to the left
    // margin of 15 and keeps its height of 300.
    card()->dropAt(QPointF(20, 300));
    EXPECT_EQ(card()->position(), QPointF(15, 300));
    app::FloatChatDialog::hide();
    EXPECT_EQ(card(), nullptr);
    app::FloatChatDialog::show([] {});
    EXPECT_EQ(card()->position(), QPointF(15, 300)) << "after hide, the last place";
    // hide() and close() both take the card away, but only close() forgets where it was, so the
    // next show() starts from the corner again.
    app::FloatChatDialog::close();
    app::FloatChatDialog::show([] {});
    EXPECT_EQ(card()->position(), QPointF(390 - 71, 844 - 128)) << "after close, the default corner";
}

TEST_F(Bubble, ADraggedCardSnapsAndOneMemberSitsFlushOnTheRight)
{
    app::VideoRoomLogic& room = inCall();
    // A single member gives the narrow card, for which the right-hand place is 390 - 62 - 15 = 313
    // and not 199 as for the wide one.
    room.state.userList.assign({room.state.userList.at(0)});
    app::FloatChatDialog::show([] {});
    app::MoveView* moved = card();
    ASSERT_EQ(moved->width(), 62);
    const QPoint start = moved->rect().center();
    QTest::mousePress(moved, Qt::LeftButton, {}, start);
    // Its centre stays right of the middle after the drag.
    const QPointF to = QPointF(start) + QPointF(-100, -200);
    // The event is built by hand so that it reports the left button as held, which makes it a drag
    // and not a plain hover.
    QMouseEvent drag(QEvent::MouseMove, to, moved->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(moved, &drag);
    QTest::mouseRelease(moved, Qt::LeftButton, {}, start);
    // The drag takes the left edge from 319 to 219 and the centre to 250, still right of 195, so
    // the card goes back to the right side. The height is not snapped and stays at 716 - 200 =
    // 516.
    EXPECT_EQ(moved->x(), 390 - 62 - 15) << "flush with the right edge, by the card's own width";
    EXPECT_EQ(moved->position().y(), 844 - 128 - 200);
    // The place after the snap is the one remembered, not the point where the button was let go.
    EXPECT_EQ(app::FloatChatDialog::lastPosition(QSizeF(390, 844)), moved->position());
}

TEST_F(Bubble, MinimisingShowsTheCardAndATapRestoresThePage)
{
    app::VideoRoomLogic& room = inCall();
    QTest::mouseClick(page()->titleBar()->findChild<QWidget*>(QStringLiteral("roomShrink")), Qt::LeftButton);
    EXPECT_TRUE(room.state.isMinimized.value());
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
    ASSERT_NE(card(), nullptr);
    // A press and release without a move between them counts as a tap, and it opens the page
    // instead of dragging the card.
    QTest::mouseClick(card(), Qt::LeftButton, {}, card()->rect().center());
    EXPECT_FALSE(app::FloatChatDialog::isShowing());
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/video_room"));
    settle();
    // The restored page is a view on the room that was minimised, so the call's bar is there
    // without a new answer.
    EXPECT_EQ(page()->room(), &room);
    EXPECT_NE(control("roomHangUp"), nullptr);
}

TEST_F(Bubble, ACardWithoutARegisteredRoomShowsNothing)
{
    // The fixture starts without a room. The card is still inserted, but with no size it takes up
    // no space in the window.
    app::FloatChatDialog::show([] {});
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->size(), QSize(0, 0));
}

// The calls' loading box is a dialog of the window: closing it leaves the overlays (the incoming-call banner,
// the bubble's menu) alone, and a close without a box shown closes nothing.
TEST_F(RoomPage, TheCallsLoadingBoxClosesItselfAndNothingElse)
{
    // The loading box is shown through the strategy installed here, so this has to come before
    // showCallLoading().
    app::installUiKitStrategies();
    app::OverlayHost* host = app::OverlayHost::current();
    // Lies beneath the box from the start, to show that dismissing takes away the dialog and not
    // simply everything on the host.
    host->showOverlay(new QWidget);
    app::showCallLoading();
    EXPECT_EQ(host->dialogCount(), 1);
    app::dismissCallLoading();
    settle();
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_EQ(host->overlayCount(), 1) << "the overlay under it stays";
    // A stranger's dialog now stands where the loading box was, and the second dismissal must tell
    // the two apart.
    host->showDialog(new QWidget);
    app::dismissCallLoading();
    settle();
    EXPECT_EQ(host->dialogCount(), 1) << "no box was shown: another dialog is not closed";
    // The dialog instance is shared by the whole process, so the strategy is taken out again to
    // keep it from reaching the tests that follow.
    app::CommonDialog::instance().setStrategy(nullptr);
}

} // namespace
} // namespace calls_test
