#include "app/ui_kit/small_views.h"
#include "app/ui_kit/toasts.h"
#include "tests/kit_menus/kit_menus_fixture.h"

#include <QLabel>

namespace {

using app::ToastType;
using kit_menus_test::KitMenusTest;

TEST_F(KitMenusTest, CenterToastsShowTheirCardAtTheBottomForTwoSeconds) {
    struct Case {
        ToastType type;
        const char* text;
        const char* picture; // empty: none
    };
    const Case cases[] = {
        {ToastType::none, "ToastType.none", ""},
        {ToastType::success, "ToastType.success", "assets/images/send_success.png"},
        {ToastType::failure, "ToastType.failure", "assets/images/failed.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::toString(c.type), QString::fromLatin1(c.text));
        app::showCenterToast(QStringLiteral("Card sent"), c.type);
        auto* card = qobject_cast<app::CustomToast*>(host->visibleToast());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->message(), QStringLiteral("Card sent"));
        EXPECT_EQ(card->size(), QSize(181, 181));
        if (*c.picture == 0) {
            EXPECT_EQ(card->picture(), nullptr) << "the text alone";
        } else {
            ASSERT_NE(card->picture(), nullptr);
            EXPECT_EQ(card->picture()->property("asset").toString(), QString::fromLatin1(c.picture));
        }
        const QRect placed = card->geometry();
        EXPECT_EQ(placed.center().x(), window->rect().center().x());
        EXPECT_GT(placed.top(), window->height() / 2) << "at the bottom, not in the middle";
        advance(1900);
        EXPECT_EQ(host->visibleToast(), card);
        advance(400);
        EXPECT_EQ(host->visibleToast(), nullptr);
    }
}

TEST_F(KitMenusTest, TheIconToastIsCentredWithTheWhiteTickByDefault) {
    app::showToastCenter(QStringLiteral("Added"));
    auto* card = qobject_cast<app::CenterIconToast*>(host->visibleToast());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->iconPath(), QStringLiteral("assets/images/ic_right_white.png"));
    EXPECT_EQ(card->message(), QStringLiteral("Added"));
    EXPECT_EQ(card->geometry().center(), window->rect().center());
    advance(2300);
    app::showToastCenter(QStringLiteral("Removed"), QStringLiteral("assets/images/failed.png"));
    card = qobject_cast<app::CenterIconToast*>(host->visibleToast());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->iconPath(), QStringLiteral("assets/images/failed.png"));
}

TEST_F(KitMenusTest, TheSuccessCardHoldsItsIconAboveTheText) {
    app::SuccessWidget card(QStringLiteral("Payment successful"), app::SuccessWidget::checkMark(40),
                            window.get());
    card.show();
    ASSERT_NE(card.icon(), nullptr);
    EXPECT_EQ(card.icon()->size(), QSize(40, 40));
    EXPECT_EQ(card.text(), QStringLiteral("Payment successful"));
    EXPECT_EQ(card.icon()->geometry().top(), 20);
    EXPECT_LT(card.icon()->geometry().bottom(), card.findChild<QLabel*>()->geometry().top());
}

TEST_F(KitMenusTest, TheProgressRingCoversItsFraction) {
    struct Case {
        qreal progress;
        qreal sweep;
    };
    for (const Case& c : {Case{0, 0}, Case{0.25, 90}, Case{1, 360}, Case{1.5, 360}, Case{-1, 0}}) {
        app::MediumProgressView ring(c.progress);
        EXPECT_EQ(ring.size(), QSize(32, 32));
        EXPECT_DOUBLE_EQ(ring.sweepDegrees(), c.sweep) << c.progress;
    }
    app::MediumProgressView ring(0);
    QImage empty(32, 32, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    ring.render(&empty);
    ring.setProgress(1);
    QImage full(32, 32, QImage::Format_ARGB32);
    full.fill(Qt::transparent);
    ring.render(&full);
    // The top of the ring: white at half strength when empty, white when full.
    EXPECT_LT(qRed(empty.pixel(16, 4)), qRed(full.pixel(16, 4)));
}

TEST_F(KitMenusTest, TheSendingSpinnerStopsWithItsWidget) {
    QPixmap image(20, 20);
    image.fill(Qt::blue);
    auto* spinner = new app::IMAniRotationTransition(image, window.get());
    advance(250);
    EXPECT_GT(spinner->turns(), 0.2);
    EXPECT_GT(timers.pendingCount(), 0);
    delete spinner;
    EXPECT_EQ(timers.pendingCount(), 0) << "no frame is asked for once the widget is gone";
}

} // namespace
