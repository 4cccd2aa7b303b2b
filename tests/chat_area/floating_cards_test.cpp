// What floats above the desktop conversation page leaves its controls free: the bubble of a minimised call
// rests clear of the input bar's call button, and the floating message button clear of the list's scroll bar.
#include "chat_area_fixture.h"

#include "app/calls/call_room.h"
#include "app/calls/move_view.h"
#include "app/chat_screen/chat_message_list.h"
#include "app/service/user_data.h"
#include "app/settings/message_floating.h"

#include <QScrollBar>

namespace {

using namespace chat_area_test;

class FloatingCardsTest : public ChatAreaTest {
protected:
    void TearDown() override {
        app::FloatChatDialog::close();
        framework::Registry::instance().remove<app::VideoRoomLogic>({}, true);
        framework::Registry::instance().remove<app::RepositoryImpl>(
            QString::fromLatin1(app::Repository::kTag), true);
        app::UserData::instance().setOpenVoice(QString());
        ChatAreaTest::TearDown();
    }

    // A widget's box in the window's coordinates.
    QRect inWindow(const QWidget* widget) const {
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    }
};

TEST_F(FloatingCardsTest, TheCallBubbleRestsClearOfTheInputsCallButton) {
    app::UserData::instance().setOpenVoice(QStringLiteral("2"));
    chat->isBurning.setValue(true);
    chat->isBurning.setValue(false);
    QCoreApplication::processEvents();
    QWidget* callButton = page->inputView()->findChild<QWidget*>(QStringLiteral("callButtonTap"));
    ASSERT_NE(callButton, nullptr);
    ASSERT_TRUE(callButton->isVisible());

    // The room reaches the server through the registered repository.
    framework::Registry::instance().put<app::RepositoryImpl>(
        std::make_unique<app::RepositoryImpl>(
            *client,
            [this] {
                return app::HttpSession{[this] { return token; }, [this] { return userId; }};
            }),
        QString::fromLatin1(app::Repository::kTag), true);
    app::VideoRoomLogic& room = framework::Registry::instance().put<app::VideoRoomLogic>(
        app::VideoRoomLogic::forInvitation(QStringLiteral("chcall0001")), {}, true);
    app::ChatUserModel ann;
    ann.nickName = QStringLiteral("Ann");
    app::ChatUserModel bea;
    bea.nickName = QStringLiteral("Bea");
    room.state.userList.assign({ann, bea});
    for (const bool inCall : {false, true}) {
        SCOPED_TRACE(inCall ? "in the call" : "waiting for the answer");
        room.state.isInCall.setValue(inCall);
        app::FloatChatDialog::show([] {});
        app::MoveView* card = app::FloatChatDialog::card();
        ASSERT_NE(card, nullptr);
        QCoreApplication::processEvents();
        const QRect cardBox = inWindow(card);
        EXPECT_TRUE(window->rect().contains(cardBox));
        EXPECT_FALSE(cardBox.intersects(inWindow(callButton)))
            << "the card at " << cardBox.y() << " covers the call button at " << inWindow(callButton).y();
        app::FloatChatDialog::close();
    }
}

TEST_F(FloatingCardsTest, TheFloatingMessageButtonStandsClearOfTheListsScrollBar) {
    qint64 token = 17'000'000'000'000'000;
    for (int i = 0; i < 40; ++i) {
        token += 600'000'000;
        addReadPeerMessage(token, Json{{"mType", "text"}, {"text", "a line"}});
    }
    page->bind();
    drain();
    app::ChatMessageList* list = page->list();
    list->model()->sync();
    QCoreApplication::processEvents();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect barBox = inWindow(bar);

    app::MessageFloatingWidget button(nullptr, window.get());
    button.show();
    // The square with the badge that sits on its top-right corner.
    const QRectF reach = button.shape().adjusted(0, -app::MessageFloatingWidget::kBadgeOverhang,
                                                 app::MessageFloatingWidget::kBadgeOverhang, 0);
    ASSERT_TRUE(QRectF(barBox).contains(QPointF(barBox.center().x(), reach.center().y())))
        << "the bar runs past the button's height";
    EXPECT_LE(reach.right(), barBox.left()) << "the square and its badge stay left of the bar";
}

} // namespace
