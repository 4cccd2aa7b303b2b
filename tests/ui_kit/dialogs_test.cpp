/*
 * Drives the overlay host and the dialogs built on it with simulated clicks, resizes and clock
 * steps, then checks what is still open and which callbacks ran. The fixtures derive from
 * UiKitTest and share its host and window, so a test opens a dialog through a show function, gets
 * its box back as the host's top content and presses the buttons on it. The id returned on opening
 * is the handle for the later checks. Where a case can leave its box open, the loop empties the
 * host before the next one.
 */
#include "ui_kit_fixture.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QLabel>
#include <QScopeGuard>

#include <vector>

using namespace app;
using ui_kit_test::UiKitTest;

namespace {

class OverlayTest : public UiKitTest {
protected:
    // The widget has no parent and the tests never delete it, so it must be handed to the host.
    // Its size is fixed so that the layer around it stays free for clicks on the mask.
    QWidget* box(int size = 100)
    {
        auto* widget = new QWidget;
        widget->setFixedSize(size, size);
        return widget;
    }
    // The layer fills the window and the content is centred in it, so a point three pixels in from
    // the top left corner falls on the mask. In a 600 by 500 window a box of 100 starts at (250,
    // 200). The id must belong to an overlay that is still open, because its layer is used without
    // a check.
    void clickMask(OverlayHost::Id id) { click(host->layerOf(id), QPoint(3, 3)); }
};

TEST_F(OverlayTest, MaskClickClosesUnlessTurnedOff)
{
    struct Case {
        bool clickMaskDismiss;
        bool closed;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        int dismissed = 0;
        OverlayOptions options;
        options.clickMaskDismiss = c.clickMaskDismiss;
        options.onDismiss = [&] { ++dismissed; };
        const auto id = host->showOverlay(box(), options);
        clickMask(id);
        EXPECT_EQ(!host->isOpen(id), c.closed);
        EXPECT_EQ(dismissed, c.closed ? 1 : 0);
        // In the first case the mask click has already closed the overlay and the count must stay
        // at 1; in the second this call closes it and takes the count from 0 to 1. It also ends
        // the overlay while the counter captured by reference still exists.
        host->dismissAll();
        EXPECT_EQ(dismissed, 1) << "onDismiss runs once however the overlay closes";
    }
}

TEST_F(OverlayTest, ClickInsideTheContentDoesNotClose)
{
    QWidget* content = box(200);
    const auto id = host->showOverlay(content);
    // The content's geometry is relative to its parent layer, and it can be compared with the
    // window's rectangle because the layer covers the window from its origin.
    EXPECT_EQ(content->geometry().center(), window->rect().center());
    click(content);
    EXPECT_TRUE(host->isOpen(id));
}

// Opens a tagged overlay, an untagged one and a dialog route, in that order. The plain dismiss
// looks for the newest overlay, not the newest entry, so it takes the middle one although the
// dialog was opened later.
TEST_F(OverlayTest, DismissClosesTheTopMostOverlayAndTagsFindTheirOwn)
{
    OverlayOptions tagged;
    tagged.tag = QStringLiteral("new_version");
    const auto bottom = host->showOverlay(box(), tagged);
    const auto middle = host->showOverlay(box());
    const auto dialog = host->showDialog(box());
    // The dialog route is not part of this count, which covers the two overlays only.
    EXPECT_EQ(host->overlayCount(), 2);
    EXPECT_TRUE(host->dismiss());
    EXPECT_FALSE(host->isOpen(middle));
    EXPECT_TRUE(host->isOpen(dialog)) << "dismiss leaves dialog routes alone";
    EXPECT_TRUE(host->hasTag(QStringLiteral("new_version")));
    EXPECT_TRUE(host->dismissTag(QStringLiteral("new_version")));
    EXPECT_FALSE(host->isOpen(bottom));
    // The tagged close took the last overlay, so dismiss reports false even though a dialog route
    // is still open. That dialog goes by backFromDialog, which in turn reports false once no route
    // is left.
    EXPECT_FALSE(host->dismiss());
    EXPECT_TRUE(host->backFromDialog());
    EXPECT_FALSE(host->backFromDialog());
}

TEST_F(OverlayTest, OverlaysFollowTheWindowSize)
{
    QWidget* content = box(100);
    const auto id = host->showOverlay(content);
    window->resize(600, 500);
    // Lets events posted by the resize run before the geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(host->layerOf(id)->size(), QSize(600, 500));
    // Both centres come to (299, 249), since QRect takes the middle of the first and last pixel: a
    // box of 100 at (250, 200) ends at (349, 299).
    EXPECT_EQ(content->geometry().center(), QRect(0, 0, 600, 500).center());
}

// A dialog route stands on its page: a page pushed after it covers it until the navigator is back, while
// overlays and dialogs opened over the new page stay in front. A navigator shown in another window
// covers nothing here.
TEST_F(OverlayTest, APagePushedAfterADialogCoversItUntilItLeaves)
{
    QList<framework::RoutePage> pages;
    for (const char* name : {"/under", "/over"}) {
        framework::RoutePage page;
        page.name = QString::fromLatin1(name);
        page.page = [] { return new QWidget; };
        pages.append(page);
    }
    for (const bool inThisWindow : {true, false}) {
        SCOPED_TRACE(inThisWindow ? "the window shows the navigator" : "another window shows it");
        framework::Navigator navigator(pages);
        framework::Navigator::setInstance(&navigator);
        // The static instance must not outlive the navigator, which is local to this turn of the
        // loop. Locals are destroyed in reverse order, so a guard declared after the navigator
        // clears the pointer first, also when a turn is left early.
        const auto forget = qScopeGuard([] { framework::Navigator::setInstance(nullptr); });
        QWidget elsewhere;
        navigator.view()->setParent(inThisWindow ? window.get() : &elsewhere);
        navigator.view()->setGeometry(window->rect());
        // Giving a widget a new parent hides it, so the view has to be shown again after
        // setParent.
        navigator.view()->show();
        navigator.open(QStringLiteral("/under"));
        const OverlayHost::Id dialog = host->showDialog(box());
        const OverlayHost::Id overlay = host->showOverlay(box());
        navigator.open(QStringLiteral("/over"));
        // In the first turn the new page hides the dialog's layer without closing the dialog; in
        // the second the navigator's view is in another window and the layer stays visible.
        EXPECT_EQ(host->layerOf(dialog)->isVisible(), !inThisWindow);
        EXPECT_TRUE(host->layerOf(overlay)->isVisible()) << "overlays stand above every page";
        const OverlayHost::Id onTheNewPage = host->showDialog(box());
        EXPECT_TRUE(host->layerOf(onTheNewPage)->isVisible());
        // The dialog opened over the new page is closed before that page is left, so only the
        // first dialog remains to be checked after the step back.
        host->dismissId(onTheNewPage);
        navigator.back();
        EXPECT_TRUE(host->layerOf(dialog)->isVisible()) << "back on its page";
        EXPECT_TRUE(host->isOpen(dialog));
        host->dismissAll();
        // A widget deletes its children when it is destroyed, and `elsewhere` goes before the
        // navigator does. Detaching the view keeps it from being deleted along with that parent.
        navigator.view()->setParent(nullptr);
        flushDeletes();
    }
}

// The close without a tag of the wallet's pages, against the stack it finds: each case opens entries in
// order ("L" a loading indicator, "D" an overlay dialog, "R" a dialog route, "P" a permanent overlay) and
// names the order in which repeated closes take them away.
TEST_F(OverlayTest, TheLoadingFirstCloseTakesTheLoadingIndicatorThenTheNewestDialog)
{
    struct Case {
        const char* name;
        const char* opened;
        const char* closedInTurn;
    };
    const Case cases[] = {
        {"loading over a dialog", "DL", "LD"},
        {"a dialog over loading", "LD", "LD"},
        {"dialogs only", "DRD", "DRD"},
        {"a permanent overlay stays", "PDL", "LD"},
        {"loading alone", "L", "L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<char, OverlayHost::Id>> open;
        int index = 0;
        for (const char* kind = c.opened; *kind; ++kind, ++index) {
            OverlayOptions options;
            options.permanent = *kind == 'P';
            // "P" and "D" both take the last branch and differ only in the permanent option set
            // above.
            const OverlayHost::Id id = *kind == 'L'   ? host->showLoading(box())
                                       : *kind == 'R' ? host->showDialog(box())
                                                      : host->showOverlay(box(), options);
            open.emplace_back(*kind, id);
        }
        QString closed;
        // The close reports whether it took something. It passes over a permanent overlay, and
        // that is what ends the loop for "PDL": it takes L, then D, then returns false with P
        // still open, so the string read is "LD".
        while (host->dismissLoadingOrNewest()) {
            // Finds which entry the last close took by asking the host about every id still
            // listed. The search stops right after the erase, because erasing from a vector
            // invalidates the iterator.
            for (auto it = open.begin(); it != open.end(); ++it) {
                if (!host->isOpen(it->second)) {
                    closed += QLatin1Char(it->first);
                    open.erase(it);
                    break;
                }
            }
        }
        EXPECT_EQ(closed, QString::fromLatin1(c.closedInTurn));
        EXPECT_EQ(host->loadingId(), 0u);
        host->dismissAll();
    }
}

// Covers three rules in turn: a new loading indicator replaces the old one and runs its callback,
// a close by tag reaches past newer entries, and the mask option decides whether a tap outside
// closes an overlay.
TEST_F(OverlayTest, OneLoadingIndicatorAtATimeATaggedCloseAndTapsOutside)
{
    int firstClosed = 0;
    const auto first = host->showLoading(box(), [&] { ++firstClosed; });
    const auto second = host->showLoading(box());
    EXPECT_FALSE(host->isOpen(first)) << "a second indicator takes the first one's place";
    EXPECT_EQ(firstClosed, 1);
    EXPECT_EQ(host->loadingId(), second);
    // The indicator counts as a dialog, and the replaced one has left the count.
    EXPECT_EQ(host->dialogCount(), 1);
    clickMask(second);
    EXPECT_TRUE(host->isOpen(second)) << "a tap outside the loading indicator does nothing";

    OverlayOptions tagged;
    tagged.tag = QStringLiteral("ZavezozorBindDialog");
    const auto bind = host->showOverlay(box(), tagged);
    const auto newer = host->showOverlay(box());
    EXPECT_TRUE(host->dismissTag(QStringLiteral("ZavezozorBindDialog")));
    EXPECT_FALSE(host->isOpen(bind));
    EXPECT_TRUE(host->isOpen(newer) && host->isOpen(second)) << "a tagged close takes only its own dialog";

    // A dialog says whether a tap outside closes it; by default it does.
    OverlayOptions keep;
    keep.clickMaskDismiss = false;
    // Clears the indicator and the overlay left from the steps above, so that the taps below meet
    // only the overlays opened for them.
    host->dismissAll();
    const auto kept = host->showOverlay(box(), keep);
    clickMask(kept);
    EXPECT_TRUE(host->isOpen(kept));
    const auto closing = host->showOverlay(box());
    clickMask(closing);
    EXPECT_FALSE(host->isOpen(closing));
}

// The notice is itself a LoadingBox with a success mark. Opening it closes the running indicator,
// and the test clock then checks both sides of its time limit.
TEST_F(OverlayTest, TheSuccessNoticeTakesTheLoadingIndicatorsPlaceForTwoSeconds)
{
    const auto loading = showLoadingBox(QString(), std::nullopt);
    const auto notice = showSuccessNotice(QStringLiteral("submit_successful"));
    EXPECT_FALSE(host->isOpen(loading));
    ASSERT_TRUE(host->isOpen(notice));
    auto* shown = qobject_cast<LoadingBox*>(host->topContent());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->mark(), LoadingBox::Mark::success);
    EXPECT_EQ(shown->text(), QStringLiteral("submit_successful"));
    // One millisecond short of the limit the notice must still be there, and the next single
    // millisecond must close it. Stepping the clock in two parts pins the exact duration.
    advance(kSuccessNoticeMs - 1);
    EXPECT_TRUE(host->isOpen(notice));
    advance(1);
    EXPECT_FALSE(host->isOpen(notice));
    EXPECT_EQ(host->loadingId(), 0u);
}

class AlertDialogTest : public UiKitTest {
protected:
    // The cast gives null when the top content is another kind of widget or there is none, so a
    // test should assert the result before using it.
    CustomAlertBox* shownBox() { return qobject_cast<CustomAlertBox*>(host->topContent()); }
};

TEST_F(AlertDialogTest, SecondButtonOnlyWithItsText)
{
    struct Case {
        const char* name;
        std::optional<QString> button2Text;
        bool second;
    };
    // Colour and callback are set in both cases, which leaves the text as the only thing that
    // decides whether the second button exists.
    const std::vector<Case> cases = {
        {"colour and callback without text", std::nullopt, false},
        {"with text", QStringLiteral("delete"), true},
    };
    for (const auto& c : cases) {
        CustomAlertOptions options;
        options.button2Text = c.button2Text;
        options.button2Color = QColor(Qt::green);
        options.button2OnPressed = [] {};
        showCustomAlertDialog(QStringLiteral("ok"), QStringLiteral("sure?"), options);
        ASSERT_NE(shownBox(), nullptr) << c.name;
        EXPECT_EQ(shownBox()->button2() != nullptr, c.second) << c.name;
        if (c.second) {
            EXPECT_EQ(shownBox()->button2()->findChild<QLabel*>()->palette().color(QPalette::WindowText),
                      QColor(Qt::green));
        }
        host->dismissAll();
    }
}

TEST_F(AlertDialogTest, ButtonsRunTheirCallbackOrCloseAndAreNotThrottled)
{
    struct Case {
        const char* name;
        bool withCallback;
        int button; // 1 or 2
    };
    const std::vector<Case> cases = {
        {"first with callback", true, 1},
        {"first without callback", false, 1},
        {"second with callback", true, 2},
        {"second without callback", false, 2},
    };
    for (const auto& c : cases) {
        int first = 0;
        int second = 0;
        CustomAlertOptions options;
        options.title = QStringLiteral("title");
        options.button2Text = QStringLiteral("two");
        // Without this branch both callbacks stay empty, and a press then falls back to closing
        // the box.
        if (c.withCallback) {
            options.button1OnPressed = [&] { ++first; };
            options.button2OnPressed = [&] { ++second; };
        }
        showCustomAlertDialog(QStringLiteral("one"), QStringLiteral("content"), options);
        CustomAlertBox* shown = shownBox();
        ASSERT_NE(shown, nullptr);
        QWidget* button = c.button == 1 ? shown->button1() : shown->button2();
        click(button);
        if (c.withCallback) {
            EXPECT_EQ(host->dialogCount(), 1) << c.name << ": a callback closes the box itself";
            // The second press follows with no clock step in between. A throttled button would
            // drop it, so a count of 2 shows that each press gets through.
            click(button);
            EXPECT_EQ(c.button == 1 ? first : second, 2) << c.name;
            EXPECT_EQ(c.button == 1 ? second : first, 0) << c.name;
        } else {
            EXPECT_EQ(host->dialogCount(), 0) << c.name;
        }
        // In the cases with a callback the box is still open here and its callbacks refer to
        // counters of this turn, so it has to be gone before the next turn starts.
        host->dismissAll();
        host->backFromDialog();
        flushDeletes();
    }
}

TEST_F(AlertDialogTest, BarrierClickDoesNotCloseAndTextsStayPlain)
{
    const QString markup = QStringLiteral("<a href='x'>link</a>");
    CustomAlertOptions options;
    options.title = markup;
    const auto id = showCustomAlertDialog(QStringLiteral("ok"), markup, options);
    click(host->layerOf(id), QPoint(3, 3));
    EXPECT_TRUE(host->isOpen(id));
    // A QLabel left on its automatic format would treat this markup as rich text and show a link.
    // Each label of the box must therefore be set to plain text explicitly.
    for (auto* label : shownBox()->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_EQ(shownBox()->findChild<QLabel*>(QStringLiteral("title"))->text(), markup);
}

class StopServiceTest : public UiKitTest {};

TEST_F(StopServiceTest, MaskClicksAreIgnoredAndKnownRunsThenCloses)
{
    bool openWhenKnown = false;
    int known = 0;
    OverlayHost::Id id = 0;
    // The id is assigned only when the call returns, after the callback has been built. The
    // callback captures it by reference and reads it at the time of the click, when it holds the
    // real value.
    id = showStopServiceAlertDialog(
        [&] {
            ++known;
            openWhenKnown = host->isOpen(id);
        },
        QStringLiteral("2025/01/01 10:00-2025/01/01 12:00"));
    auto* notice = qobject_cast<StopServiceNotice*>(host->topContent());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("timeWindow"))->text(),
              QStringLiteral("2025/01/01 10:00-2025/01/01 12:00"));

    // The window fills the notice's text as well.
    app::TranslationService::installBuiltInTables();
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    // The translations are shared by the whole process. Clearing them on leaving keeps the English
    // texts away from tests that expect a bare key, such as "add_group_sure".
    const auto keysAgain = qScopeGuard([] { framework::Translations::instance().clear(); });
    // Builds a second notice directly, without the host, because the one on screen was created
    // before the tables were installed.
    StopServiceNotice texts({}, QStringLiteral("2025/01/01 10:00-2025/01/01 12:00"));
    QStringList shown;
    for (const QLabel* label : texts.findChildren<QLabel*>()) {
        shown << label->text();
    }
    // Exactly one label may carry the sentence with the period filled in, and the check below
    // makes sure that no label still shows the placeholder.
    EXPECT_TRUE(shown.filter(QStringLiteral("maintenance on 2025/01/01 10:00-2025/01/01 12:00")).size() == 1)
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.filter(QStringLiteral("@time")).isEmpty());

    // Tries opposite corners of the window, both well away from the centred notice.
    for (QPoint at : {QPoint(3, 3), QPoint(window->width() - 3, window->height() - 3)}) {
        click(host->layerOf(id), at);
    }
    EXPECT_TRUE(host->isOpen(id));
    EXPECT_EQ(known, 0);

    ThrottleButton* button = notice->knownButton();
    EXPECT_EQ(button->duration(), kThrottleInterval);
    click(button);
    EXPECT_EQ(known, 1);
    EXPECT_TRUE(openWhenKnown) << "onKnown runs before the notice closes";
    EXPECT_FALSE(host->isOpen(id));
}

TEST_F(StopServiceTest, DoubleClickOnKnownActsOnce)
{
    int known = 0;
    const auto id = showStopServiceAlertDialog([&] { ++known; }, QStringLiteral("-"));
    auto* notice = qobject_cast<StopServiceNotice*>(host->topContent());
    ASSERT_NE(notice, nullptr);
    // The second press reaches the button before the closed notice is deleted.
    QPointer<ThrottleButton> button = notice->knownButton();
    sendClick(button);
    timers.advance(100);
    ASSERT_FALSE(button.isNull());
    sendClick(button);
    EXPECT_EQ(known, 1);
    EXPECT_FALSE(host->isOpen(id));
}

class CommonDialogTest : public UiKitTest {
protected:
    CommonConfirmBox* shownBox() { return qobject_cast<CommonConfirmBox*>(host->topContent()); }
};

TEST_F(CommonDialogTest, WithoutCancelTheConfirmButtonTakesTheRow)
{
    CommonDialogOptions options;
    options.isShowCancelBtn = false;
    ZavezozorCommonDialog::show(QStringLiteral("join?"), options);
    CommonConfirmBox* box = shownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->cancelButton(), nullptr);
    // The single button spans the box except for 40 pixels in all; a box 300 wide would give it
    // 260.
    EXPECT_EQ(box->confirmButton()->width(), box->width() - 40);
    EXPECT_EQ(box->confirmButton()->findChild<QLabel*>()->text(), QStringLiteral("add_group_sure"));
}

// The order is the reverse of the stop service notice: here the dialog is already closed when the
// callback runs, so the callback sees its id as no longer open.
TEST_F(CommonDialogTest, ButtonsCloseFirstThenRunTheirCallback)
{
    struct Case {
        const char* name;
        bool confirm;
    };
    for (const Case c : {Case{"confirm", true}, Case{"cancel", false}}) {
        int sure = 0;
        int cancel = 0;
        // Starts as true so that the check below fails if the callback never runs.
        bool openDuringCallback = true;
        OverlayHost::Id id = 0;
        CommonDialogOptions options;
        options.cancel = QStringLiteral("no");
        options.onSure = [&] {
            ++sure;
            openDuringCallback = host->isOpen(id);
        };
        options.onCancel = [&] {
            ++cancel;
            openDuringCallback = host->isOpen(id);
        };
        id = ZavezozorCommonDialog::show(QStringLiteral("sure?"), options);
        CommonConfirmBox* box = shownBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->cancelButton()->findChild<QLabel*>()->text(), QStringLiteral("no"));
        click(c.confirm ? box->confirmButton() : box->cancelButton());
        EXPECT_FALSE(host->isOpen(id)) << c.name;
        EXPECT_FALSE(openDuringCallback) << c.name;
        EXPECT_EQ(sure, c.confirm ? 1 : 0) << c.name;
        EXPECT_EQ(cancel, c.confirm ? 0 : 1) << c.name;
        flushDeletes();
    }
}

TEST_F(CommonDialogTest, MaskClickClosesWithoutCallbacks)
{
    int calls = 0;
    CommonDialogOptions options;
    options.onSure = [&] { ++calls; };
    options.onCancel = [&] { ++calls; };
    const auto id = ZavezozorCommonDialog::show(QStringLiteral("sure?"), options);
    click(host->layerOf(id), QPoint(3, 3));
    EXPECT_FALSE(host->isOpen(id));
    // Both callbacks raise the same counter, so a single zero rules out either of them.
    EXPECT_EQ(calls, 0);
}

class MyPopUpTest : public UiKitTest {
protected:
    MyPopUpBox* shownBox() { return qobject_cast<MyPopUpBox*>(host->topContent()); }
};

// With one action the cancel button is missing and the remaining ok button takes colorTextCancel
// instead of colorTextOk. An empty title leaves out the title label altogether.
TEST_F(MyPopUpTest, TitleLineAndButtonColours)
{
    struct Case {
        const char* name;
        QString title;
        bool isOneAction;
        bool hasTitle;
        QColor okColour;
        bool hasCancel;
    };
    const QColor okColour(Qt::red);
    const QColor cancelColour(Qt::blue);
    const std::vector<Case> cases = {
        {"empty title", QString(), false, false, okColour, true},
        {"with title", QStringLiteral("Prompt"), false, true, okColour, true},
        {"one action takes the cancel colour", QStringLiteral("Prompt"), true, true, cancelColour, false},
    };
    for (const auto& c : cases) {
        MyPopUpOptions options;
        options.isOneAction = c.isOneAction;
        options.colorTextOk = okColour;
        options.colorTextCancel = cancelColour;
        showMyPopUp(QStringLiteral("ok"), QStringLiteral("cancel"), c.title, QStringLiteral("content"), [] {}, options);
        MyPopUpBox* box = shownBox();
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_EQ(box->hasTitle(), c.hasTitle) << c.name;
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("title")) != nullptr, c.hasTitle) << c.name;
        // Although the options speak of text colours, they end up as the background of the ok
        // button.
        EXPECT_EQ(box->okButton()->backgroundColor(), c.okColour) << c.name;
        EXPECT_EQ(box->cancelButton() != nullptr, c.hasCancel) << c.name;
        if (c.hasCancel) {
            // The cancel button keeps this grey while colorTextCancel is blue, so the option does
            // not reach it.
            EXPECT_EQ(box->cancelButton()->backgroundColor(), QColor(0xAA, 0xAA, 0xAA)) << c.name;
        }
        EXPECT_EQ(box->width(), 300) << c.name;
        host->dismissAll();
    }
}

// Ok runs its callback and leaves the box open, so closing is up to the caller. Cancel closes the
// box and triggers onDismiss, unless functionCancel is set, in which case only that function runs
// and the box stays.
TEST_F(MyPopUpTest, OkOnlyRunsItsCallbackCancelClosesUnlessReplaced)
{
    int ok = 0;
    int dismissed = 0;
    MyPopUpOptions options;
    options.onDismiss = [&] { ++dismissed; };
    const auto id = showMyPopUp(QStringLiteral("ok"), QStringLiteral("cancel"), QString(), QStringLiteral("c"),
                                [&] { ++ok; }, options);
    MyPopUpBox* box = shownBox();
    ASSERT_NE(box, nullptr);
    click(box->okButton());
    click(box->okButton());
    EXPECT_EQ(ok, 2) << "not throttled";
    EXPECT_TRUE(host->isOpen(id));
    click(box->cancelButton());
    EXPECT_FALSE(host->isOpen(id));
    EXPECT_EQ(dismissed, 1);

    int cancelled = 0;
    options.functionCancel = [&] { ++cancelled; };
    const auto second = showMyPopUp(QStringLiteral("ok"), QStringLiteral("cancel"), QString(), QStringLiteral("c"),
                                    [] {}, options);
    click(shownBox()->cancelButton());
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(host->isOpen(second));
}

TEST_F(MyPopUpTest, NarrowWindowKeepsTheAdaptiveMargins)
{
    window->resize(360, 700);
    showMyPopUp(QStringLiteral("ok"), QStringLiteral("cancel"), QString(), QStringLiteral("c"), [] {});
    // 45 design units of a 390-wide design on each side of a 360-wide window.
    EXPECT_EQ(shownBox()->width(), 360 - 2 * qRound(45.0 * 360 / 390));
}

} // namespace
