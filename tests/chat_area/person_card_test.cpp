// The person card of the user's own avatar on the desktop conversation page: the page opens it for the
// show-event, with the shell's card, 250 from the left and 772 above the tap.
#include "chat_area_fixture.h"

#include "app/chat_screen/chat_dialog_mixin.h"
#include "app/conversation/chat_message_actions.h"
#include "app/shell/pc_person_info_dialogue.h"

#include <QLabel>

namespace {

using namespace chat_area_test;

class PersonCardTest : public ChatAreaTest {
protected:
    void SetUp() override {
        ChatAreaTest::SetUp();
        app::setPersonCardMaker(
            [](const app::FriendList& record) { return new app::PcPersonInfoDialogue(record, false); });
    }
    void TearDown() override {
        app::setPersonCardMaker({});
        ChatAreaTest::TearDown();
    }

    static app::ShowPcPersonInfoDialogueEvent tapAt(const QWidget& window, QPoint at) {
        app::ShowPcPersonInfoDialogueEvent event;
        event.avatar = QStringLiteral("https://cdn.example/own.png");
        event.nickName = QStringLiteral("Ada Lovelace");
        event.imNumber = QStringLiteral("im100200");
        event.globalPosition = window.mapToGlobal(at);
        return event;
    }
};

TEST(PersonCardPlace, SitsAt250And772AboveTheTap) {
    struct Case {
        int tapY;
        QPoint corner;
    };
    for (const Case& c : {Case{772, {250, 0}}, Case{900, {250, 128}}, Case{500, {250, -272}}}) {
        EXPECT_EQ(app::personCardPosition(c.tapY), c.corner) << c.tapY;
    }
}

TEST_F(PersonCardTest, TheDesktopPageShowsTheOwnCardOverATransparentMask) {
    window->resize(1100, 900);
    QCoreApplication::processEvents();
    app::IMEventBus::instance().fire(tapAt(*window, QPoint(600, 880)));
    QCoreApplication::processEvents();
    app::OverlayHost* host = app::OverlayHost::current();
    ASSERT_EQ(host->overlayCount(), 1);
    auto* card = qobject_cast<app::PcPersonInfoDialogue*>(host->topContent());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->nickName()->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(card->imNumber()->text().contains(QStringLiteral("im100200")))
        << card->imNumber()->text().toStdString();
    EXPECT_EQ(card->geometry().topLeft(), QPoint(250, 880 - 772)) << "x 250 wherever the tap was";

    // A tap high in the window would put the card above it: the overlay keeps it at the top edge.
    host->dismissAll();
    QCoreApplication::processEvents();
    app::IMEventBus::instance().fire(tapAt(*window, QPoint(40, 300)));
    QCoreApplication::processEvents();
    ASSERT_EQ(host->overlayCount(), 1);
    EXPECT_EQ(host->topContent()->geometry().topLeft(), QPoint(250, 0));
}

TEST_F(PersonCardTest, AHiddenPageOpensNoCard) {
    page->hide();
    app::IMEventBus::instance().fire(tapAt(*window, QPoint(600, 780)));
    QCoreApplication::processEvents();
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 0);
}

} // namespace
