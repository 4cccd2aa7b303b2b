/*
 * Puts the incoming-call banner on the overlay of a real 900 by 600 window and checks it through
 * the static screen functions and the widget they return. Each request made by the fixture carries
 * callbacks that count, so a test sends mouse events and then reads which counter moved. A close
 * has two steps: isShowing turns false at once, but the widget is deleted on a later turn of the
 * event loop. Tests therefore spin between a close and the next show, and teardown closes the
 * banner before the fixture's data goes.
 */
#include "app/calls/call_room.h"
#include "app/calls/voice_call_overlay.h"
#include "app/core/console_log.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/translations.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::VoiceCallNotificationScreen;

// The banner on the overlay of a real window, with its callbacks counted.
class CallBanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        // The sink holds a pointer to this fixture, so TearDown has to replace it before the
        // object is destroyed.
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
        window.resize(900, 600);
        app::OverlayHost::install(&window);
        window.show();
    }
    // The close comes first, while the list and counters the request refers to still exist, and
    // the spin lets the widget be deleted. Closing is harmless for a test that has already closed
    // its banner.
    void TearDown() override
    {
        VoiceCallNotificationScreen::handleClose();
        testing_support::spin();
        app::ConsoleLog::setSink({});
    }

    // The request gets the address of the fixture's list, not a copy, so a later change to
    // roomUsers reaches a banner that is already up.
    void show(bool group = false, QString nickName = QStringLiteral("Ada Lovelace"))
    {
        VoiceCallNotificationScreen::Request request;
        request.nickName = std::move(nickName);
        request.isGroup = group;
        request.roomUsers = &roomUsers;
        request.onAnswer = [this] { ++answered; };
        request.onOpen = [this] { ++opened; };
        request.onDecline = [this] { ++declined; };
        VoiceCallNotificationScreen::show(std::move(request));
    }
    // The cast gives null for a null widget or one of another class. labelText and click use the
    // result unchecked, so they need a banner that still exists.
    [[nodiscard]] static app::VoiceCallOverlay* overlay()
    {
        return qobject_cast<app::VoiceCallOverlay*>(VoiceCallNotificationScreen::banner());
    }
    // "(none)" tells a missing label from one that is there with empty text; the test of the
    // nameless caller depends on that difference.
    [[nodiscard]] static QString labelText(const char* name)
    {
        auto* label = overlay()->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("(none)");
    }
    // The point is in the button's own coordinates. A failed assertion here leaves only this
    // helper, and the calling test goes on.
    void click(const char* name)
    {
        QWidget* button = overlay()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    }

    QWidget window;
    framework::RxList<app::ChatUserModel> roomUsers;
    QStringList console;
    int answered = 0;
    int opened = 0;
    int declined = 0;
};

TEST_F(CallBanner, OneBannerAtATimeAndANewOneAfterTheClose)
{
    VoiceCallNotificationScreen::handleClose();
    EXPECT_FALSE(VoiceCallNotificationScreen::isShowing()) << "closing without a banner does nothing";
    EXPECT_TRUE(console.isEmpty());

    show();
    ASSERT_TRUE(VoiceCallNotificationScreen::isShowing());
    // A QPointer turns null when its widget is destroyed, so the later check proves deletion and
    // not just hiding.
    QPointer<app::VoiceCallOverlay> first = overlay();
    show(true, QStringLiteral("Grace"));
    EXPECT_EQ(overlay(), first.data()) << "the second show changes nothing";
    EXPECT_EQ(labelText("bannerNickName"), QStringLiteral("Ada Lovelace"));

    VoiceCallNotificationScreen::handleClose();
    EXPECT_FALSE(VoiceCallNotificationScreen::isShowing());
    testing_support::spin();
    EXPECT_TRUE(first.isNull()) << "the entry went with the close";
    show(true, QStringLiteral("Grace"));
    ASSERT_TRUE(VoiceCallNotificationScreen::isShowing());
    EXPECT_EQ(labelText("bannerNickName"), QStringLiteral("Grace"));
}

TEST_F(CallBanner, EachButtonRunsItsOwnCallbackOnceAndCloses)
{
    show();
    click("bannerAnswer");
    EXPECT_EQ(answered, 1);
    // The button lies on the card, whose own tap opens the call, so a zero here shows that one
    // click does not reach both.
    EXPECT_EQ(opened, 0) << "the answer button takes its tap before the card";
    EXPECT_FALSE(VoiceCallNotificationScreen::isShowing());

    testing_support::spin();
    show();
    // Guarded because the second click below goes to a widget whose banner has already closed; the
    // count staying at 1 shows that such a click is ignored.
    QPointer<QWidget> decline = overlay()->findChild<QWidget*>(QStringLiteral("bannerDecline"));
    ASSERT_TRUE(decline);
    QTest::mouseClick(decline, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(decline) << "the widget goes on a later turn";
    QTest::mouseClick(decline, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(VoiceCallNotificationScreen::isShowing());
}

TEST_F(CallBanner, ATapOnTheCardOpensAndAnUpwardDragOpensOnce)
{
    show();
    QWidget* card = overlay()->card();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(VoiceCallNotificationScreen::isShowing());

    testing_support::spin();
    opened = 0;
    show();
    card = overlay()->card();
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(100, 60));
    // Ten moves, from y 58 down to 22 in steps of 4, then the release at 20. However many of them
    // count as upward, the call is opened once, and the release adds no tap.
    for (int y = 58; y > 20; y -= 4) {
        QTest::mouseMove(card, QPoint(100, y));
    }
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(answered + declined, 0);

    // Moving down opens nothing.
    testing_support::spin();
    opened = 0;
    show();
    // A positive distance is downward. Neither 12 nor 0 may open the call or close the banner.
    overlay()->handleSwipeUp(12);
    overlay()->handleSwipeUp(0);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(VoiceCallNotificationScreen::isShowing());
}

TEST_F(CallBanner, TheGroupPartFollowsTheRoomUsers)
{
    // The list is still empty here, so the room line counts 0 and there are no avatars until the
    // users are assigned.
    show(true);
    EXPECT_EQ(labelText("bannerHint"), framework::translate(QStringLiteral("multi_voice_tips")));
    const QString left = framework::translate(QStringLiteral("left"));
    const QString people = framework::translate(QStringLiteral("chat_with_people"));
    EXPECT_EQ(labelText("bannerRoomLine"), left + QStringLiteral("0") + people);
    EXPECT_TRUE(overlay()->findChildren<QWidget*>(QStringLiteral("bannerRoomAvatar")).isEmpty());

    app::ChatUserModel ann;
    ann.nickName = QStringLiteral("Ann");
    app::ChatUserModel bea = ann;
    bea.nickName = QStringLiteral("Bea");
    roomUsers.assign({ann, bea});
    testing_support::spin();
    EXPECT_EQ(labelText("bannerRoomLine"), left + QStringLiteral("2") + people);
    EXPECT_EQ(overlay()->findChildren<QWidget*>(QStringLiteral("bannerRoomAvatar")).size(), 2);
    // The strip is found by climbing two parents from the avatars' widget, so another layer of
    // nesting there would make this measure the wrong widget.
    QWidget* strip = overlay()->findChild<QWidget*>(QStringLiteral("bannerRoomAvatars"))->parentWidget()->parentWidget();
    EXPECT_EQ(strip->height(), app::VoiceCallOverlay::kGroupRowHeight);
}

TEST_F(CallBanner, AOneToOneCallerWithoutANameShowsAnEmptyNameAndNoGroupPart)
{
    // Built by hand to leave the group flag, the room list and the callbacks at their defaults,
    // unlike the fixture's show.
    VoiceCallNotificationScreen::Request request;
    request.nickName = QString();
    VoiceCallNotificationScreen::show(std::move(request));
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(labelText("bannerNickName"), QString());
    EXPECT_EQ(labelText("bannerHint"), framework::translate(QStringLiteral("voice_tips")));
    EXPECT_EQ(labelText("bannerRoomLine"), QStringLiteral("(none)"));
    EXPECT_EQ(overlay()->findChild<QWidget*>(QStringLiteral("bannerGroupPart"))->height(),
              app::VoiceCallOverlay::kGroupRowHeight);
}

// The card is as high as what it shows: as much free above its first line as below its last, whether the
// group part holds the room's people or, in a one-to-one call, is the empty gap under the row.
TEST_F(CallBanner, TheCardLeavesNoEmptyBottom)
{
    app::ChatUserModel ann;
    ann.nickName = QStringLiteral("Ann");
    roomUsers.assign({ann, ann});
    for (const bool group : {false, true}) {
        SCOPED_TRACE(group ? "group" : "one-to-one");
        show(group);
        testing_support::spin();
        QWidget* card = overlay()->findChild<QWidget*>(QStringLiteral("voiceCallCard"));
        ASSERT_NE(card, nullptr);
        QRect drawn;
        // Joins the rectangles of the parts that draw something, in card coordinates. Plain
        // containers are left out, since their own empty space would hide the gap being measured.
        for (QWidget* part : card->findChildren<QWidget*>()) {
            const bool shows = qobject_cast<QLabel*>(part) ||
                               part->objectName() == QLatin1String("bannerAvatar") ||
                               part->objectName() == QLatin1String("bannerRoomAvatar") ||
                               part->objectName() == QLatin1String("bannerAnswer");
            if (shows && part->isVisibleTo(card)) {
                drawn |= QRect(part->mapTo(card, QPoint(0, 0)), part->size());
            }
        }
        ASSERT_FALSE(drawn.isEmpty());
        const int above = drawn.top();
        // QRect's bottom is its last row, hence the 1. With a card 100 high and parts on rows 12
        // to 87, 12 rows are free above and 100 - 1 - 87 = 12 below.
        const int below = card->height() - 1 - drawn.bottom();
        EXPECT_LE(std::abs(above - below), 4) << above << " above, " << below << " below";
        EXPECT_LE(below, 20);
        // Without this close the second pass would measure the first card again, because a show
        // over a banner changes nothing.
        VoiceCallNotificationScreen::handleClose();
        testing_support::spin();
    }
}

// Only the card takes the pointer: a press beside it, or in the box's transparent part under it, reaches the
// page under the banner.
TEST_F(CallBanner, OnlyTheCardTakesThePointer)
{
    show();
    app::VoiceCallOverlay* banner = overlay();
    // The card moves while the banner slides in, so positions are read only after the slide has
    // ended.
    ASSERT_TRUE(testing_support::waitUntil([&] { return banner->slide() == 1.0; }));
    testing_support::spin();
    // The mask is in the layer's coordinates, so both rectangles are mapped into the layer before
    // they are compared with it.
    QWidget* layer = banner->parentWidget();
    const QRect card(banner->card()->mapTo(layer, QPoint(0, 0)), banner->card()->size());
    const QRect box(banner->box()->mapTo(layer, QPoint(0, 0)), banner->box()->size());
    ASSERT_LT(card.bottom(), box.bottom()) << "the one-to-one card is lower than the box";
    const QRegion taking = layer->mask();
    EXPECT_TRUE(taking.contains(card.center()));
    EXPECT_TRUE(taking.contains(card.bottomRight()));
    EXPECT_FALSE(taking.contains(QPoint(card.center().x(), card.bottom() + 3))) << "under the card";
    EXPECT_FALSE(taking.contains(QPoint(card.left() - 3, card.center().y()))) << "beside it";
}

TEST_F(CallBanner, TheBoxSlidesInAndItsHeightFollowsTheListsOffset)
{
    show();
    app::VoiceCallOverlay* banner = overlay();
    EXPECT_EQ(banner->geometry(), banner->parentWidget()->rect()) << "it covers the overlay";
    EXPECT_LT(banner->box()->y(), 0) << "it starts above its place";
    ASSERT_TRUE(testing_support::waitUntil([&] { return banner->slide() == 1.0; }));
    EXPECT_EQ(banner->box()->y(), 0);
    EXPECT_EQ(banner->box()->x(), (banner->width() - banner->box()->width()) / 2);

    QScrollBar* offset = banner->list()->verticalScrollBar();
    // A scroll bar clamps its value to its maximum; with a shorter range the step to 34 below
    // would never be reached.
    ASSERT_GE(offset->maximum(), 34);
    const qreal full = app::VoiceCallOverlay::kBannerHeight;
    // The height shrinks by the offset up to 33 and jumps back to full at 34: offset 10 gives full
    // - 10, 33 gives full - 33, 34 gives full.
    offset->setValue(10);
    EXPECT_DOUBLE_EQ(banner->visibleHeight(), full - 10);
    offset->setValue(33);
    EXPECT_DOUBLE_EQ(banner->visibleHeight(), full - 33);
    offset->setValue(34);
    EXPECT_DOUBLE_EQ(banner->visibleHeight(), full);
    offset->setValue(0);
    EXPECT_DOUBLE_EQ(banner->visibleHeight(), full);
    EXPECT_EQ(banner->box()->height(), qRound(full));

    // Closes through the widget itself, which can still be found afterwards, so the click below
    // lands on a banner that is already closing.
    banner->handleClose();
    EXPECT_TRUE(banner->isClosing());
    ASSERT_TRUE(testing_support::waitUntil([&] { return banner->slide() == 0.0; }));
    click("bannerAnswer");
    EXPECT_EQ(answered, 0) << "nothing acts once closing";
}

} // namespace
