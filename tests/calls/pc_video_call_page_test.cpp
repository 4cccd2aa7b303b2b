/*
 * Checks the call page as a widget: a test sets values on the controller's state, lets the page
 * rebuild or react, then finds child widgets by object name and compares geometry, texts and
 * icons. Simulated clicks travel the other way, from widget through controller to the recorded
 * calls to the main window. Layout functions are also checked on plain rectangles, without
 * widgets. Dialog tests start the asking coroutine first, answer through the widgets, and then
 * read the result. The last test builds a page from call data and looks at the controller it
 * registers.
 */
#include "tests/calls/call_window_fixture.h"

#include "app/calls/call_invite_pickers.h"
#include "app/calls/call_window_layout.h"
#include "app/calls/pc_video_call_page.h"
#include "app/calls/share/screen_sharing_logic.h"
#include "app/calls/share/screen_source_grid.h"
#include "app/calls/share/share_dialogs.h"
#include "app/ui_kit/common_button.h"
#include "rtc/loopback/fixed_capture_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "rtc/rtc_video_view.h"
#include "framework/task.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace call_window_test {
namespace {

using app::ChatStatus;
using testing_support::waitUntil;
namespace cw = app::call_window_layout;

// Puts the page under test into a host window of its own, on top of the controller that the base
// fixture provides.
class CallWindowPageTest : public CallWindowTest {
protected:
    // The base runs first because the page is constructed from the controller it sets up. The host
    // is 618 by 434 and its layout has no margins, so the page gets the full area and the expected
    // positions need no correction.
    void SetUp() override
    {
        CallWindowTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(618, 434);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new app::PcVideoCallPage(*logic, host.get());
        layout->addWidget(page);
        host->show();
        settle();
    }
    // Deleting the host also deletes the page, which is its child. That has to happen before the
    // base class tears down the controller the page was built on.
    void TearDown() override
    {
        host.reset();
        CallWindowTest::TearDown();
    }

    // Needed after changes that alter which widgets exist. Tests that only call settle() after a
    // change thereby check that the page follows the value without an explicit rebuild.
    void rebuilt()
    {
        page->rebuild();
        settle();
    }
    // Searches the whole widget tree below the page and keeps what is not hidden relative to the
    // host. A widget counts as hidden when a parent between it and the host is hidden, so parts of
    // an inactive layout drop out.
    [[nodiscard]] QList<QWidget*> visible(const QString& name) const
    {
        QList<QWidget*> found;
        for (QWidget* widget : page->findChildren<QWidget*>(name)) {
            if (widget->isVisibleTo(host.get())) {
                found << widget;
            }
        }
        return found;
    }
    // Gives null both when nothing matches and when several widgets do, so a non-null result also
    // proves that the name is unique among the visible widgets.
    [[nodiscard]] QWidget* one(const QString& name) const
    {
        const QList<QWidget*> found = visible(name);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // Goes by the tile's "index" property, not by its place in the child list, so it finds the
    // member at that list position however the widgets are ordered.
    [[nodiscard]] QWidget* tile(int index) const
    {
        for (QWidget* widget : visible(QStringLiteral("memberTile"))) {
            if (widget->property("index").toInt() == index) {
                return widget;
            }
        }
        return nullptr;
    }
    // The visible words sit in a child label named "text". A null widget or a missing child gives
    // an empty string, so a comparison fails with a message instead of crashing.
    static QString labelText(QWidget* label)
    {
        auto* words = label ? label->findChild<QLabel*>(QStringLiteral("text")) : nullptr;
        return words ? words->text() : QString();
    }

    // Owns the page through the Qt parent relation; the raw pointer below is valid between SetUp
    // and TearDown.
    std::unique_ptr<QWidget> host;
    app::PcVideoCallPage* page = nullptr;
};

// The letters a to w, one more than the 22 that titles and tiles show. Cutting it with left(22)
// gives the longest name that must stay unchanged.
QString twentyThree() { return QStringLiteral("Abcdefghijklmnopqrstuvw"); }

// While the call waits, the bar offers hanging up and answering; in the call it offers microphone,
// share, invite and hang up.
TEST_F(CallWindowPageTest, TheControlBarFollowsTheStatus)
{
    logic->state.status.setValue(ChatStatus::waiting);
    rebuilt();
    QWidget* bar = one(QStringLiteral("controlBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 72);
    QWidget* hangUp = one(QStringLiteral("hangupButton"));
    QWidget* answer = one(QStringLiteral("answerButton"));
    ASSERT_TRUE(hangUp && answer);
    EXPECT_EQ(hangUp->property("asset").toString(), QStringLiteral("assets/images/chat/hangup.png"));
    EXPECT_EQ(hangUp->size(), QSize(40, 40));
    EXPECT_EQ(hangUp->y(), 15);
    // QRect::right() is x + width - 1, so the extra 1 yields the true gap. With the 40 wide button
    // at x 100, right() is 139, and an answer button at 192 gives 192 - 139 - 1 = 52.
    EXPECT_EQ(answer->x() - hangUp->geometry().right() - 1, 52);
    // The pair is centred as a whole: the mean of its outer edges lies on the middle of the bar.
    // One pixel of tolerance absorbs integer positions.
    EXPECT_NEAR((hangUp->x() + answer->geometry().right() + 1) / 2.0, bar->width() / 2.0, 1);
    EXPECT_FALSE(one(QStringLiteral("microphoneButton")));

    logic->state.status.setValue(ChatStatus::inCall);
    rebuilt();
    // The list is in the expected order from left to right, so the loop below checks the order and
    // the gap of 8 at once.
    const QStringList order{QStringLiteral("microphoneButton"), QStringLiteral("shareButton"),
                            QStringLiteral("inviteButton"), QStringLiteral("hangupButton")};
    QList<QWidget*> buttons;
    for (const QString& name : order) {
        buttons << one(name);
        ASSERT_TRUE(buttons.last()) << name.toStdString();
    }
    for (int index = 1; index < buttons.size(); ++index) {
        EXPECT_EQ(buttons[index]->x() - buttons[index - 1]->geometry().right() - 1, 8);
    }
    // The fixture starts muted and not sharing, hence the "off" images.
    EXPECT_EQ(buttons[0]->property("asset").toString(), QStringLiteral("assets/images/chat/microphone_off.png"));
    EXPECT_EQ(buttons[1]->property("asset").toString(), QStringLiteral("assets/images/chat/projection_off.png"));
    EXPECT_EQ(buttons[2]->property("asset").toString(), QStringLiteral("assets/images/chat/Invite.png"));
    // There is deliberately no rebuild here: the icons have to follow the two values on their own.
    logic->state.isMute.setValue(false);
    logic->state.isSharing.setValue(true);
    settle();
    EXPECT_EQ(one(QStringLiteral("microphoneButton"))->property("asset").toString(),
              QStringLiteral("assets/images/chat/microphone_on.png"));
    EXPECT_EQ(one(QStringLiteral("shareButton"))->property("asset").toString(),
              QStringLiteral("assets/images/chat/projection_on.png"));
    // The cast is unchecked and relies on the page building the share button as a ThrottleButton.
    EXPECT_EQ(static_cast<app::ThrottleButton*>(one(QStringLiteral("shareButton")))->duration(),
              std::chrono::milliseconds(300));
}

// The minimised look replaces the whole page, so neither the bar nor the title may remain visible
// beside the strip.
TEST_F(CallWindowPageTest, TheStripStandsAloneWhileMinimised)
{
    logic->state.status.setValue(ChatStatus::minimized);
    rebuilt();
    EXPECT_TRUE(one(QStringLiteral("callStrip")));
    EXPECT_FALSE(one(QStringLiteral("controlBar")));
    EXPECT_FALSE(one(QStringLiteral("titleBar")));
}

TEST_F(CallWindowPageTest, TheTitleCutsTheCallsNameAtTwentyTwoAndCountsTheMembers)
{
    logic->state.status.setValue(ChatStatus::inCall);
    // Covers both sides of the limit: 23 letters become the first 22 plus an ellipsis, while
    // exactly 22 stay without one.
    for (const auto& [name, shown] : {std::pair{twentyThree(), twentyThree().left(22) + QStringLiteral("…")},
                                      std::pair{twentyThree().left(22), twentyThree().left(22)}}) {
        logic->state.chatName.setValue(name);
        rebuilt();
        auto* title = qobject_cast<QLabel*>(one(QStringLiteral("titleName")));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), shown);
    }
    EXPECT_EQ(one(QStringLiteral("titleBar"))->height(), 40);
    auto* count = qobject_cast<QLabel*>(one(QStringLiteral("titleCount")));
    ASSERT_TRUE(count);
    // The count comes from the fixture's two members, the user and Ann.
    EXPECT_EQ(count->text(), QStringLiteral("2") + text("number_of_members"));
}

// Covers the strip's one-to-one and group texts first, then the routing of taps between its
// buttons and its free area.
TEST_F(CallWindowPageTest, TheStripsButtonsTakeTheirTapsAndTheRestExpands)
{
    logic->state.status.setValue(ChatStatus::minimized);
    logic->state.nickName.setValue(QStringLiteral("Ann"));
    rebuilt();
    auto* tips = qobject_cast<QLabel*>(one(QStringLiteral("stripTips")));
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->text(), text("voice_tips"));
    EXPECT_FALSE(one(QStringLiteral("stripOthers"))); // a one-to-one call has no group part

    // The group part is made by the rebuild; afterwards the list of others alone updates the line,
    // from 0 to 1, and adds one avatar.
    logic->state.isGroup.setValue(true);
    rebuilt();
    EXPECT_EQ(qobject_cast<QLabel*>(one(QStringLiteral("stripTips")))->text(), text("multi_voice_tips"));
    auto* line = qobject_cast<QLabel*>(one(QStringLiteral("stripOthersLine")));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), text("left") + QStringLiteral("0") + text("chat_with_people"));
    logic->state.otherList.assign({participant(QStringLiteral("8"), QStringLiteral("Ann"), QStringLiteral("ann-uuid"),
                                               false, false)});
    settle();
    EXPECT_EQ(qobject_cast<QLabel*>(one(QStringLiteral("stripOthersLine")))->text(),
              text("left") + QStringLiteral("1") + text("chat_with_people"));
    EXPECT_EQ(visible(QStringLiteral("stripOtherAvatar")).size(), 1);
    EXPECT_EQ(one(QStringLiteral("stripOthersRow"))->height(), 16);

    QWidget* answer = one(QStringLiteral("answerButton"));
    ASSERT_TRUE(answer);
    // The click has to end at the button. If it also reached the strip underneath, the window
    // would be expanded as well, which the size check below rules out.
    QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
    settle();
    EXPECT_EQ(logic->state.status.value(), ChatStatus::inCall);
    EXPECT_TRUE(methods().contains(QStringLiteral("pc_accept")));
    EXPECT_NE(manager->size(), QSize(412, 289)); // answered, never expanded on the way

    // Answering moved the status to inCall, so the strip has to be brought back for the second
    // tap.
    logic->state.status.setValue(ChatStatus::minimized);
    rebuilt();
    QWidget* strip = one(QStringLiteral("callStrip"));
    ASSERT_TRUE(strip);
    // The middle of the strip, 4 pixels above its lower edge, is a spot free of buttons. Expanding
    // leads to waiting and not to inCall, because the call is still unanswered.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, strip->height() - 4));
    settle();
    EXPECT_EQ(logic->state.status.value(), ChatStatus::waiting);
}

TEST_F(CallWindowPageTest, TheOwnShareIsTheLocalPreviewAndAnothersTheRemoteView)
{
    // The engine has to exist before the page builds its video views, as the checks at the end
    // look for the set-up calls it recorded.
    withEngine();
    logic->state.status.setValue(ChatStatus::inCall);
    // The cells follow this list, so cell 0 is the user's share and cell 1 is Ann's. Shares are
    // identified by the random ids, not by the user ids.
    logic->state.shareUidList.assign({kOwnRandomId, kAnnRandomId});
    logic->state.isSharing.setValue(true);
    host->resize(1229, 807);
    rebuilt();
    const QList<QWidget*> cells = visible(QStringLiteral("shareCell"));
    ASSERT_EQ(cells.size(), 2);
    auto* own = cells[0]->findChild<rtc::RtcVideoView*>(QStringLiteral("shareVideo"));
    auto* other = cells[1]->findChild<rtc::RtcVideoView*>(QStringLiteral("shareVideo"));
    ASSERT_TRUE(own && other);
    // The two views also scale differently: the own preview uses the hidden mode, the remote share
    // the fit mode.
    EXPECT_EQ(own->renderMode(), rtc::RenderModeType::hidden);
    EXPECT_EQ(other->renderMode(), rtc::RenderModeType::fit);
    EXPECT_TRUE(engine()->callNames().contains(QStringLiteral("setupLocalVideo")));
    EXPECT_TRUE(engine()->callNames().contains(QStringLiteral("setupRemoteVideoEx")));
}

// Compares three kinds of tile: the user's own, a joined member's, and that of a member who has
// not joined.
TEST_F(CallWindowPageTest, TilesShowInvitesNamesAndMenuButtons)
{
    logic->state.status.setValue(ChatStatus::inCall);
    logic->state.memberList.append(participant(QStringLiteral("9"), twentyThree(), QStringLiteral("bea"), false, true));
    rebuilt();
    ASSERT_EQ(visible(QStringLiteral("memberTile")).size(), 3);
    // All three fit into one row of the 618 wide host, since 3 * 150 + 2 * 10 = 470. That is why
    // the gap between neighbours can be measured at the end.
    QWidget* own = tile(0);
    QWidget* ann = tile(1);
    QWidget* bea = tile(2);
    EXPECT_EQ(own->size(), QSize(150, 150));
    // The own tile lets mouse events through and has no menu button, as the user can neither
    // invite nor mute themselves from a menu.
    EXPECT_TRUE(own->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(own->findChild<QWidget*>(QStringLiteral("memberMenuButton")));
    EXPECT_FALSE(ann->testAttribute(Qt::WA_TransparentForMouseEvents));
    QWidget* menu = ann->findChild<QWidget*>(QStringLiteral("memberMenuButton"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->size(), QSize(21, 21));
    EXPECT_GT(menu->x(), 150 / 2);
    // The cover and the invite label mark a member who has not joined, so Ann's tile must have no
    // cover.
    EXPECT_FALSE(ann->findChild<QWidget*>(QStringLiteral("tileCover")));
    EXPECT_TRUE(bea->findChild<QWidget*>(QStringLiteral("tileCover")));
    QWidget* invite = bea->findChild<QWidget*>(QStringLiteral("tileInvite"));
    ASSERT_TRUE(invite);
    // The width limit is fractional and rounded down: 150 - 10.67 = 139.33 gives 139. The name
    // further down follows the same pattern, 150 - 21.33 = 128.67 giving 128.
    EXPECT_LE(invite->maximumWidth(), qFloor(150 - 10.67));
    EXPECT_EQ(labelText(invite), text("room_invite"));
    QWidget* name = bea->findChild<QWidget*>(QStringLiteral("tileName"));
    EXPECT_EQ(labelText(name), twentyThree().left(22) + QStringLiteral("…"));
    EXPECT_LE(name->maximumWidth(), qFloor(150 - 21.33));
    EXPECT_EQ(labelText(own->findChild<QWidget*>(QStringLiteral("tileName"))), text("you"));
    // Rows are centred and 10 apart.
    EXPECT_EQ(ann->x() - own->geometry().right() - 1, 10);
}

// The menu is placed by its right edge, 6 beyond the button's, and its top is 8 below the button.
// For the button at 560, 200 the right edge is 560 + 21 + 6 = 587 and the top 200 + 21 + 8 = 229;
// in a window 618 wide that leaves an offset of 31.
TEST(CallWindowLayout, TheMemberMenuHangsUnderItsButton)
{
    struct Case {
        QRectF button;
        qreal window;
    };
    for (const Case& entry : {Case{{100, 40, 21, 21}, 618}, Case{{560, 200, 21, 21}, 618}, Case{{20, 10, 21, 21}, 1229}}) {
        // These are QRectF values, whose right() and bottom() are the true edges, so the -1 used
        // with widget geometry must not appear here.
        const QRectF menu = cw::memberMenuRect(entry.button, entry.window, 70);
        EXPECT_EQ(menu.width(), 138);
        EXPECT_EQ(menu.top(), entry.button.bottom() + 8);
        EXPECT_EQ(entry.window - menu.right(), entry.window - entry.button.left() - entry.button.width() - 6);
        EXPECT_EQ(cw::memberMenuRightOffset(entry.button, entry.window), entry.window - menu.right());
    }
}

// Share cells keep the ratio 1.55: a single cell takes the whole width, 310 by 200.
TEST(CallWindowLayout, ShareCellsAndTileRows)
{
    const QList<QRectF> one = cw::shareCells(1, 310);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one[0].width(), 310);
    EXPECT_DOUBLE_EQ(one[0].width() / one[0].height(), 1.55);
    // With several shares there are two columns. A width of 316 holds two cells of 155, leaving 6
    // over, and the third cell moves to the next row.
    const QList<QRectF> three = cw::shareCells(3, 316);
    EXPECT_EQ(three[1].top(), three[0].top());
    EXPECT_GT(three[2].top(), three[0].top());
    EXPECT_DOUBLE_EQ(three[0].width(), 155);
    EXPECT_DOUBLE_EQ(three[0].width() / three[0].height(), 1.55);
    // Three tiles in a 500 wide row: 3 * 150 + 2 * 10 = 470, 15 at each side.
    const QList<QRectF> tiles = cw::tileRects(4, 500, 150);
    // A fourth tile would need 4 * 150 + 3 * 10 = 630, more than 500, so it wraps. Its row starts
    // at 150 + 10 = 160, and a lone tile is centred at (500 - 150) / 2 = 175.
    EXPECT_EQ(tiles[0].left(), 15);
    EXPECT_EQ(tiles[3].top(), 160);
    EXPECT_EQ(tiles[3].left(), 175); // the short last row is centred
}

// Inviting again is possible for a member who has not joined, muting for one who is joined and
// speaking. A joined, muted member leaves both rows disabled.
TEST_F(CallWindowPageTest, TheMemberMenuRowsFollowTheMember)
{
    struct Case {
        const char* name;
        bool joined;
        bool muted;
        bool reinvite;
        bool mute;
    };
    logic->state.status.setValue(ChatStatus::inCall);
    for (const Case& entry : {Case{"joined and muted", true, true, false, false},
                              Case{"not joined", false, false, true, false},
                              Case{"joined and speaking", true, false, false, true}}) {
        SCOPED_TRACE(entry.name);
        // Entry 0 is the user, so entry 1, Ann, is the one whose flags are varied.
        logic->state.memberList.update([&](QList<app::ChatUserModel>& members) {
            members[1].isJoin = entry.joined;
            members[1].isMute = entry.muted;
        });
        rebuilt();
        QWidget* button = tile(1)->findChild<QWidget*>(QStringLiteral("memberMenuButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        ASSERT_TRUE(page->memberMenu());
        QWidget* card = page->memberMenu()->content();
        // The button sits inside a tile, so its position is mapped to the page, the coordinates in
        // which the menu card is placed.
        const QRectF anchor(QPointF(button->mapTo(page, QPoint(0, 0))), QSizeF(button->size()));
        EXPECT_EQ(card->geometry(), cw::memberMenuRect(anchor, page->width(), card->height()).toRect());
        // Both rows are present in each case; they are disabled rather than removed, so the card
        // keeps its rows whatever the member's flags are.
        QWidget* reinvite = card->findChild<QWidget*>(QStringLiteral("menuReInvite"));
        QWidget* mute = card->findChild<QWidget*>(QStringLiteral("menuMute"));
        EXPECT_EQ(reinvite->height(), 32);
        EXPECT_EQ(reinvite->isEnabled(), entry.reinvite);
        EXPECT_EQ(mute->isEnabled(), entry.mute);
        // A tap outside closes the menu.
        QTest::mouseClick(page->memberMenu(), Qt::LeftButton, {}, QPoint(2, 2));
        settle();
        // Closing has to clear memberMenu() too, otherwise the next case would look at the old
        // card.
        EXPECT_FALSE(page->memberMenu());
    }
}

TEST_F(CallWindowPageTest, ThePressedFlagLastsFromPressToRelease)
{
    logic->state.status.setValue(ChatStatus::inCall);
    logic->state.memberList.update([](QList<app::ChatUserModel>& members) { members[1].isJoin = false; });
    rebuilt();
    // Opens the menu directly, without a click on the button, and reads it at once: the card has
    // to exist when the call returns.
    page->openMemberMenu(1, tile(1)->findChild<QWidget*>(QStringLiteral("memberMenuButton")));
    QWidget* reinvite = page->memberMenu()->content()->findChild<QWidget*>(QStringLiteral("menuReInvite"));
    // The flag is a hover look: the pointer leaving the row ends it.
    QTest::mousePress(reinvite, Qt::LeftButton);
    EXPECT_TRUE(logic->state.reinviteMenuHover.value());
    // The Leave event is sent by hand because the simulated press does not move a real pointer off
    // the row. sendEvent() delivers it before returning, so the flag can be read on the next line.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(reinvite, &leave);
    EXPECT_FALSE(logic->state.reinviteMenuHover.value());
    // A complete press and release on the row is what invites and closes the menu.
    QTest::mousePress(reinvite, Qt::LeftButton);
    EXPECT_TRUE(logic->state.reinviteMenuHover.value());
    QTest::mouseRelease(reinvite, Qt::LeftButton);
    EXPECT_FALSE(logic->state.reinviteMenuHover.value());
    settle();
    EXPECT_FALSE(page->memberMenu());
    // Exactly one invitation is expected although the row was pressed twice: the first press was
    // left, not released.
    EXPECT_EQ(methods(), QStringList{QStringLiteral("invite")});
}

// Runs the share layout with one share and with two, then checks which state values switch between
// it and the plain tiles.
TEST_F(CallWindowPageTest, TheShareLayoutShowsTheGridAndTheMemberColumn)
{
    withEngine();
    logic->state.status.setValue(ChatStatus::inCall);
    logic->state.memberList.update([](QList<app::ChatUserModel>& members) { members[1].nickName = twentyThree(); });
    host->resize(1229, 807);
    for (const QList<qint64>& shares : {QList<qint64>{kOwnRandomId}, QList<qint64>{kOwnRandomId, kAnnRandomId}}) {
        SCOPED_TRACE(shares.size());
        logic->state.shareUidList.assign(shares);
        logic->state.isSharing.setValue(true);
        rebuilt();
        ASSERT_TRUE(one(QStringLiteral("shareLayout")));
        EXPECT_FALSE(one(QStringLiteral("memberTiles")));
        const QList<QWidget*> cells = visible(QStringLiteral("shareCell"));
        ASSERT_EQ(cells.size(), shares.size());
        for (QWidget* cell : cells) {
            // Cells have whole pixel sizes, so the ratio is only near 1.55. The tolerance of 0.02
            // covers the rounding.
            EXPECT_NEAR(cell->width() / double(cell->height()), 1.55, 0.02);
        }
        if (cells.size() == 2) {
            EXPECT_EQ(cells[0]->y(), cells[1]->y());
            EXPECT_NE(cells[0]->x(), cells[1]->x());
        }
        auto* ownVideo = cells[0]->findChild<QWidget*>(QStringLiteral("shareVideo"));
        // The user's id stands first in both lists, so cell 0 has to be the local preview.
        EXPECT_TRUE(ownVideo->property("local").toBool());
        QWidget* column = one(QStringLiteral("memberColumn"));
        ASSERT_TRUE(column);
        EXPECT_EQ(column->width(), 100);
        const QList<QWidget*> entries = visible(QStringLiteral("columnEntry"));
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0]->size(), QSize(100, 100));
        // The user is muted, Ann speaks: only the muted member's name shows.
        EXPECT_EQ(labelText(entries[0]->findChild<QWidget*>(QStringLiteral("columnName"))), QStringLiteral("Me"));
        EXPECT_FALSE(entries[1]->findChild<QWidget*>(QStringLiteral("columnName")));
        EXPECT_FALSE(entries[0]->findChild<QWidget*>(QStringLiteral("memberMenuButton")));
        EXPECT_TRUE(entries[1]->findChild<QWidget*>(QStringLiteral("memberMenuButton")));
    }
    // Muting Ann makes her name appear in the column, where it is cut after 12 letters, far
    // earlier than the 22 of the tiles and the title.
    logic->state.memberList.update([](QList<app::ChatUserModel>& members) { members[1].isMute = true; });
    rebuilt();
    const QList<QWidget*> entries = visible(QStringLiteral("columnEntry"));
    EXPECT_EQ(labelText(entries[1]->findChild<QWidget*>(QStringLiteral("columnName"))),
              twentyThree().left(12) + QStringLiteral("…"));
    EXPECT_TRUE(engine()->callNames().contains(QStringLiteral("setupRemoteVideoEx")));

    // The list of shares stays filled, so it is the flags that choose the layout: clearing
    // isSharing brings the tiles back, and isOtherSharing alone is enough to return to the share
    // layout.
    logic->state.isSharing.setValue(false);
    settle();
    EXPECT_TRUE(one(QStringLiteral("memberTiles")));
    logic->state.isOtherSharing.setValue(true);
    settle();
    EXPECT_TRUE(one(QStringLiteral("shareLayout")));
}

TEST_F(CallWindowPageTest, TheInviteButtonOpensThePickerWhoseAnswerIsInvited)
{
    // Makes the page the place where the controller asks its questions, so the invite tap opens a
    // real dialog over it.
    logic->setDialogs(page);
    logic->state.status.setValue(ChatStatus::inCall);
    rebuilt();
    app::FriendList cy;
    cy.userId = 21;
    cy.userUUid = QStringLiteral("cy");
    cy.nickName = QStringLiteral("Cy");
    // Started and not awaited: the task stays suspended until the picker is answered, and the
    // answer comes from further down in this same function.
    framework::startTask(logic->onInviteTap());
    settle();
    ASSERT_TRUE(page->dialog());
    auto* picker = static_cast<app::PcFriendListPage*>(page->dialog()->content());
    // A press outside the card does not close it.
    QTest::mouseClick(page->dialog(), Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    ASSERT_TRUE(page->dialog());
    // The friend list is filled by hand before the selection. finish() then hands over the chosen
    // friends, which resumes the waiting task.
    picker->logic().state.friends.assign({cy});
    picker->logic().selectFriend(cy);
    picker->finish();
    settle();
    EXPECT_FALSE(page->dialog());
    // The picker asked the main window for the friends before the chosen one was invited.
    EXPECT_EQ(methods(),
              (QStringList{QStringLiteral("getFriendList"), QStringLiteral("stopAudio"), QStringLiteral("invite")}));
}

// The share's dialogs over the call page: the picker on the window's own controller, fitted into the window,
// and the stop question, whose tap beside it keeps the share.
TEST_F(CallWindowPageTest, TheShareDialogsShowOverThePageOnTheWindowsController)
{
    // The sharing controller is registered under the tag of the call window's controller. The
    // registry tells the two apart by type.
    const QString tag = app::PcVideoCallLogic::tagFor(logic->state.windowId);
    app::ScreenSharingLogic& sharing = framework::Registry::instance().put(std::make_unique<app::ScreenSharingLogic>(), tag);
    const QList<rtc::ScreenCaptureSourceInfo> sources = rtc::FixedCaptureSourceProvider::sampleSources();
    sharing.sources.assign(sources);
    // The first source is preselected, so the later click on the third tile proves that the click
    // changes the choice.
    sharing.selectedScreenCaptureSourceInfo.setValue(sources.first());

    // The outer optional says whether the dialog was answered at all, the inner one whether a
    // source was chosen or the dialog cancelled. Shared ownership keeps the slot alive for the
    // coroutine as well.
    auto chosen = std::make_shared<std::optional<std::optional<rtc::ScreenCaptureSourceInfo>>>();
    // The coroutine gets what it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object and be lost with it if the task outlived the lambda.
    auto choose = [](app::PcVideoCallPage* on, app::ScreenSharingLogic* with,
                     std::shared_ptr<std::optional<std::optional<rtc::ScreenCaptureSourceInfo>>> into) -> QCoro::Task<> {
        auto choosing = on->chooseScreenSource(*with);
        *into = co_await std::move(choosing);
    };
    framework::startTask(choose(page, &sharing, chosen));
    settle();
    ASSERT_TRUE(page->dialog());
    auto* picker = qobject_cast<app::ScreenShareLiseView*>(page->dialog()->content());
    ASSERT_NE(picker, nullptr);
    // The picker has to work on the very controller passed in, not on a copy, or its selection
    // would not reach the caller.
    EXPECT_EQ(picker->logic(), &sharing);
    EXPECT_TRUE(page->rect().contains(picker->geometry())) << "the picker fits into the call window";
    const QList<app::ScreenSourceTile*> tiles = picker->grid()->tiles();
    ASSERT_EQ(tiles.size(), sources.size());
    QTest::mouseClick(tiles[2], Qt::LeftButton, {}, tiles[2]->rect().center());
    QTest::mouseClick(picker->sureButton(), Qt::LeftButton, {}, picker->sureButton()->rect().center());
    // The answer arrives when the event loop resumes the task, so the result is polled before it
    // is read.
    ASSERT_TRUE(waitUntil([&] { return chosen->has_value(); }));
    ASSERT_TRUE(chosen->value());
    EXPECT_EQ(chosen->value()->sourceId, sources[2].sourceId);

    // The three ways to answer: a tap beside the question and the continue button both keep the
    // share, the end button stops it. The last two texts double as the buttons' object names.
    const std::vector<std::pair<const char*, bool>> answers{{"beside", false}, {"endShare", true}, {"continueShare", false}};
    for (const auto& [where, stop] : answers) {
        SCOPED_TRACE(where);
        auto answer = std::make_shared<std::optional<bool>>();
        auto ask = [](app::PcVideoCallPage* on, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            auto asking = on->confirmStopShare();
            *into = co_await std::move(asking);
        };
        framework::startTask(ask(page, answer));
        settle();
        ASSERT_TRUE(page->dialog());
        auto* question = qobject_cast<app::StopShareDialog*>(page->dialog()->content());
        ASSERT_NE(question, nullptr);
        // QByteArray compares the characters; comparing the plain pointers would depend on where
        // the literals are stored.
        if (QByteArray(where) == "beside") {
            QTest::mouseClick(page->dialog(), Qt::LeftButton, {}, QPoint(2, 2));
        } else {
            auto* button = question->findChild<app::ThrottleButton*>(QString::fromLatin1(where));
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
        EXPECT_EQ(answer->value(), stop);
        // Lets the answered question disappear before the next round opens its own and reads
        // page->dialog().
        settle();
    }
}

// Uses the base fixture, because here the page creates its controller itself. It is found in the
// registry under the tag of window id 5, and its state has to mirror the JSON data.
TEST_F(CallWindowTest, ThePageOfAWindowCreatesItsControllerFromTheCallData)
{
    nlohmann::ordered_json arguments = nlohmann::ordered_json::parse(R"({"type": "voice_call", "data": {
        "userId": "7", "uuid": "own-uuid", "userRandomId": 50000007, "engineChannel": "chpeer0777",
        "token": "secret-rtc-token", "shareToken": "secret-share-token", "isGroup": true, "groupId": "42",
        "nickName": "Ann", "needRing": true,
        "friedModel": [{"nickName": "Ann", "userId": "8", "uuid": "ann-uuid", "isJoin": true, "isMute": false}]}})");
    // create() returns a page without a parent, so the test owns it.
    std::unique_ptr<app::PcVideoCallPage> page(app::PcVideoCallPage::create(5, arguments));
    auto* created = framework::Registry::instance().tryFind<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(5));
    ASSERT_TRUE(created);
    EXPECT_EQ(page->logic(), created);
    const app::PcVideoCallState& state = created->state;
    EXPECT_EQ(state.windowId, 5);
    EXPECT_EQ(state.ownUid(), kOwnId);
    EXPECT_EQ(state.userRandomId, kOwnRandomId);
    EXPECT_EQ(state.channelName, kChannel);
    EXPECT_EQ(state.token, QStringLiteral("secret-rtc-token"));
    EXPECT_TRUE(state.isGroup.value());
    EXPECT_EQ(state.status.value(), ChatStatus::inCall);
    ASSERT_EQ(state.memberList.size(), 1);
    EXPECT_EQ(state.memberList.at(0).nickName, QStringLiteral("Ann"));
    // The engine is initialised in the background, hence the waiting. Without "autoJoin" the call
    // goes no further and no channel is joined.
    EXPECT_TRUE(waitUntil([&] { return engines.size() == 1 && engines[0]->isInitialized(); }));
    EXPECT_TRUE(joins.empty()); // no "autoJoin"
    const QString log = console.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("初始化视频通话参数：")));
    // The start-up line is logged, but neither token may appear in it. Both token values contain
    // the same marker word, so one search covers them.
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
}

} // namespace
} // namespace call_window_test
