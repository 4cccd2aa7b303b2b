/*
 * Checks the messages that appear over the window: text toasts, icon toasts and the snack bar.
 * Toasts go to the overlay host, which shows one at a time, queues the rest and removes each after
 * its display time plus a fade. The tests ask for a toast, look at the visible widget and then
 * step the hand-driven clock across the moment it should vanish. The snack bar differs in being a
 * dialog, which stays until its button is clicked.
 */
#include "ui_kit_fixture.h"

#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/toasts.h"

#include <QLabel>

#include <vector>

using namespace app;
using ui_kit_test::UiKitTest;

namespace {

class ToastTest : public UiKitTest {
protected:
    // How long (ms) the visible toast stays before the layer removes it, found by stepping the clock.
    int millisecondsOnScreen(QWidget* toast)
    {
        // The result is a multiple of 100 ms, rounded up to the step in which the toast went. The
        // 60 s limit ends the loop if it stays, and the pointer is compared but not dereferenced,
        // since the toast may be gone.
        int elapsed = 0;
        while (host->visibleToast() == toast && elapsed < 60'000) {
            advance(100);
            elapsed += 100;
        }
        return elapsed;
    }
};

// The time is one second plus one for each started group of 15 units: 15 gives 1 + 1 = 2, 16 gives
// 1 + 2 = 3 and 300 gives 1 + 20 = 21. In the emoji case 7 + 2 + 7 = 16 units give 3 seconds,
// though a reader sees 15 characters.
TEST(ToastDisplayTime, GrowsOneSecondPerFifteenUnits)
{
    struct Case {
        qsizetype length;
        int seconds;
    };
    const std::vector<Case> cases = {{0, 1}, {1, 2}, {15, 2}, {16, 3}, {30, 3}, {31, 4}, {300, 21}};
    for (const auto& c : cases) {
        EXPECT_EQ(toastTextCenterSeconds(QString(c.length, QLatin1Char('a'))), c.seconds) << c.length;
    }
    // UTF-16 units: one emoji outside the basic plane counts twice.
    EXPECT_EQ(toastTextCenterSeconds(QString(7, QLatin1Char('a')) + QStringLiteral("\U0001F600") +
                                     QString(7, QLatin1Char('a'))),
              3);
}

TEST_F(ToastTest, TextToastStaysForItsSecondsThenFades)
{
    struct Case {
        QString text;
        int seconds;
    };
    const std::vector<Case> cases = {{QString(), 1}, {QString(15, QLatin1Char('x')), 2}, {QString(16, QLatin1Char('x')), 3}};
    for (const auto& c : cases) {
        showToastTextCenter(c.text);
        auto* toast = qobject_cast<TextToastView*>(host->visibleToast());
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->text(), c.text);
        // Stops 1 ms before the display time ends, so a toast that leaves early is caught; the
        // next advance adds that millisecond and the whole fade.
        advance(c.seconds * 1000 - 1);
        EXPECT_EQ(host->visibleToast(), toast) << c.seconds;
        advance(1 + kToastFadeMs);
        EXPECT_EQ(host->visibleToast(), nullptr) << c.seconds;
    }
}

TEST_F(ToastTest, ToastsAskedTogetherShowOneAfterAnotherEachForItsOwnTime)
{
    const QString first = QStringLiteral("saved");                   // 2 s
    const QString second = QString(40, QLatin1Char('y'));             // 4 s
    showToastTextCenter(first);
    showToastTextCenter(second);
    // The count covers waiting toasts and leaves out the one on screen.
    EXPECT_EQ(host->queuedToastCount(), 1);
    auto* shown = qobject_cast<TextToastView*>(host->visibleToast());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), first);

    // Once the first toast has faded out the second takes its place, and its 4 s (40 units, 1 + 3)
    // run from that moment, not from when it was asked for.
    advance(2000 + kToastFadeMs);
    shown = qobject_cast<TextToastView*>(host->visibleToast());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), second);
    EXPECT_EQ(host->queuedToastCount(), 0);
    advance(4000 - 1);
    EXPECT_EQ(host->visibleToast(), shown);
    advance(1 + kToastFadeMs);
    EXPECT_EQ(host->visibleToast(), nullptr);
}

TEST_F(ToastTest, TextToastIsCentredKeepsClearOfTheEdgesAndShowsTenLines)
{
    QStringList lines;
    for (int i = 1; i <= 12; ++i) {
        lines << QStringLiteral("line %1").arg(i);
    }
    showToastTextCenter(lines.join(QLatin1Char('\n')));
    auto* toast = qobject_cast<TextToastView*>(host->visibleToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->visibleLines(), lines.mid(0, 10));
    // Without this the next toast would wait in the queue and visibleToast() would still return
    // the old one.
    host->clearToasts();

    window->resize(400, 600);
    // A single word without spaces, too wide for the 400 px window, so it has to be broken to keep
    // the 15 px margins.
    showToastTextCenter(QString(400, QLatin1Char('w')));
    toast = qobject_cast<TextToastView*>(host->visibleToast());
    ASSERT_NE(toast, nullptr);
    const QRect area = toast->geometry();
    EXPECT_GE(area.left(), 15);
    EXPECT_LE(area.right(), 400 - 15);
    // Half of the 600 px height; the tolerance absorbs the rounding of integer rectangles.
    EXPECT_NEAR(area.center().y(), 300, 2);
    EXPECT_LE(toast->visibleLines().size(), TextToastView::kMaxLines);

    host->clearToasts();
    showToastTextCenter(QStringLiteral("ok"));
    toast = qobject_cast<TextToastView*>(host->visibleToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_LT(toast->width(), 200) << "a short text keeps the pill as narrow as its text";
    EXPECT_NEAR(toast->geometry().center().x(), 200, 2);
}

TEST_F(ToastTest, IconToastsKeepTheirBoxAndShowTextAsPlainText)
{
    const QString markup = QStringLiteral("<img src=x><b>") + QString(200, QLatin1Char('e')) + QStringLiteral("</b>");
    QOXToast::toastError(markup);
    auto* error = qobject_cast<IconToastView*>(host->visibleToast());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->size(), QSize(136, 132));
    // The text is kept unchanged, and the plain-text label shows the tags as characters instead of
    // interpreting them.
    EXPECT_EQ(error->text(), markup);
    auto* label = error->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    auto* glyph = qobject_cast<GlyphView*>(error->icon());
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->glyph(), ToastGlyph::Error);
    // Icon toasts stay a fixed 2 s whatever their text: by the text toast rule these 218 units
    // would take 16 s. The wait also empties the screen, so the success toast below appears at
    // once.
    EXPECT_EQ(millisecondsOnScreen(error), 2000 + kToastFadeMs);

    // The caller's builder replaces the standard glyph: it receives the parent for the new widget,
    // and what it returns is what icon() gives back.
    QOXToast::toastSuccess(QStringLiteral("done"), [](QWidget* parent) {
        auto* icon = new QLabel(parent);
        icon->setObjectName(QStringLiteral("successIcon"));
        icon->setFixedSize(40, 40);
        return icon;
    });
    auto* success = qobject_cast<IconToastView*>(host->visibleToast());
    ASSERT_NE(success, nullptr);
    ASSERT_NE(success->icon(), nullptr);
    EXPECT_EQ(success->icon()->objectName(), QStringLiteral("successIcon"));
    EXPECT_EQ(success->text(), QStringLiteral("done"));
}

TEST_F(ToastTest, ToastsTakeNoInputAndDoNotCloseOverlays)
{
    auto* box = new QWidget;
    box->setFixedSize(100, 100);
    const auto id = host->showOverlay(box);
    showToastTextCenter(QStringLiteral("hello"));
    auto* toast = host->visibleToast();
    ASSERT_NE(toast, nullptr);
    // With this attribute Qt passes mouse events to the widgets beneath the toast.
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The 5 units of "hello" stay 2 s, so this runs past the toast's display time while the
    // overlay must remain open.
    advance(3000);
    EXPECT_TRUE(host->isOpen(id));
}

TEST_F(ToastTest, SnackBarIsAModalBoxOnlyItsCloseButtonCloses)
{
    showSnackBar(QStringLiteral("network error"));
    ASSERT_EQ(host->dialogCount(), 1);
    auto* box = qobject_cast<CustomAlertBox*>(host->topContent());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("content"))->text(), QStringLiteral("network error"));
    // The box is built without a title or a second button, which leaves the close button as its
    // single control.
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("title")), nullptr);
    EXPECT_EQ(box->button2(), nullptr);
    auto* closeLabel = box->button1()->findChild<QLabel*>();
    ASSERT_NE(closeLabel, nullptr);
    EXPECT_EQ(closeLabel->text(), QStringLiteral("close"));
    EXPECT_EQ(closeLabel->palette().color(QPalette::WindowText), QColor(0x9D, 0x6F, 0xFF));

    // The barrier around the box.
    click(box->parentWidget(), QPoint(5, 5));
    EXPECT_EQ(host->dialogCount(), 1);
    // With no position given, the click lands in the middle of the button.
    click(box->button1());
    EXPECT_EQ(host->dialogCount(), 0);
}

} // namespace
