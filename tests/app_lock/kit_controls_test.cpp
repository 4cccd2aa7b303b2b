/*
 * Checks the keypad's entry logic and, through mouse clicks and key presses, the sheets, complaint
 * dialog, settings rows and title bars. Where a ScopedUiTimers puts ManualUiTimers in place, UI
 * delays pass only when the test calls advance(). SheetsTest adds a shown window with an overlay
 * host, in which the picker and the complaint dialog open. Several tests run a table of cases in
 * one loop, so a case has to clear away what it opened or registered before the next one begins.
 */
#include "app/core/translation_service.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/complaint_dialog.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/picker_sheet.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/pc_wallet_controller.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace app;

// The tests compare English texts, so the built-in tables are installed and the locale is fixed
// instead of being left to the machine.
void useEnglish()
{
    TranslationService::installBuiltInTables();
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
}

// Feeds key sequences to the controller and counts the notices its listener gets; a key that
// changes nothing must not publish.
TEST(LockKeypadEntry, KeysKeepFourDigitsAndTheClearKeyKeepsTheErrorLook)
{
    struct Case {
        const char* name;
        QStringList keys;
        bool errorFirst;
        QString entry;
        bool error;
        int published;
    };
    // With 1 2 3 4 5 the fifth key is dropped, so five keys give four notices. With 7 8 X the
    // clear key publishes the emptied entry, which makes three. X on an entry that is already
    // empty changes nothing, so it publishes nothing and the error look survives, while a digit
    // takes that look away.
    const Case cases[] = {
        {"five digits keep the first four", {"1", "2", "3", "4", "5"}, false, QStringLiteral("1234"), false, 4},
        {"X after two digits empties", {"7", "8", "X"}, false, QString(), false, 3},
        {"X alone after an error keeps the error", {"X"}, true, QString(), true, 0},
        {"a digit after an error clears it", {"6"}, true, QStringLiteral("6"), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasswordInputController controller;
        // The error is set before the listener is attached, so it cannot add to the count.
        if (c.errorFirst) {
            controller.setInputPasswordError();
        }
        QObject context;
        int published = 0;
        controller.listen(&context, [&](const QString&) { ++published; });
        published = 0; // the replayed latest value
        for (const QString& key : c.keys) {
            controller.addInput(key);
        }
        EXPECT_EQ(controller.firstPassword(), c.entry);
        EXPECT_EQ(controller.isError(), c.error);
        EXPECT_EQ(published, c.published);
        controller.dispose();
        controller.addInput(QStringLiteral("9"));
        EXPECT_EQ(published, c.published) << "nothing after dispose";
    }
}

// Fixture for widgets that need an overlay host: one window carries the overlays of a test, and
// its timers are manual.
class SheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useEnglish();
        window.resize(900, 700);
        window.show();
        OverlayHost::install(&window);
    }
    // Overlays and toasts are dismissed while the window and the manual timers still exist; spin()
    // then gives queued events their turn.
    void TearDown() override
    {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
        testing_support::spin();
    }
    // Members are destroyed in reverse order: first the window with its widgets, then the scope
    // that points at the timers, then the timers. Another order could leave the scope or the
    // widgets with timers that are gone.
    ManualUiTimers timers;
    ScopedUiTimers scope{&timers};
    QWidget window;
};

// Builds the sheet directly, without the overlay host, and reads its texts back by name. The kind
// picks the wording: 1 speaks of a transfer and a payment, 0 of a collection and a received
// amount.
TEST_F(SheetsTest, PaymentSheetLabelsFeesAndPaymentTypes)
{
    struct Case {
        const char* name;
        int kind;
        QString amount;
        PaymentFeeModel fee;
        // Without a list the wallet label is shown and there are no payment assets. Codes may be
        // numbers or digit texts; one that has no asset, such as 9, gives an empty entry and keeps
        // its place.
        std::optional<QVariantList> types;
        QString amountLabel;
        QString totalLabel;
        QString handlingFee;
        QString serviceLabel;
        QString serviceFee;
        QStringList assets;
        bool walletShown;
    };
    // The handling fee is the first fee number divided by 100: 250 gives 2.5 and 5 gives 0.05. The
    // second number is in thousandths of the amount: 50 on 100 gives 5.0, 50 on 1,200 gives 60.0
    // once the comma is dropped, and 15 on 12.34 gives 0.1851, with its 1.5 % rounded to 2% in the
    // label. The comma in 12,34 does not group thousands, so the service fee stays blank.
    const Case cases[] = {
        {"paying 100 at 5 %", 1, QStringLiteral("100"), {250, 50}, QVariantList{2, 4},
         QStringLiteral("Transfer amount"), QStringLiteral("Payment amount"), QStringLiteral("2.5"),
         QStringLiteral("Service fee 5%"), QStringLiteral("5.0"), {QStringLiteral("lc_mp1"), QStringLiteral("lc_mp4")},
         false},
        {"receiving a grouped amount", 0, QStringLiteral("1,200"), {100, 50}, std::nullopt,
         QStringLiteral("Collection amount"), QStringLiteral("Received amount"), QStringLiteral("1.0"),
         QStringLiteral("Service fee 5%"), QStringLiteral("60.0"), {}, true},
        {"digit texts and an odd code", 1, QStringLiteral("12.34"), {5, 15},
         QVariantList{QStringLiteral("1"), QStringLiteral("3"), 9}, QStringLiteral("Transfer amount"),
         QStringLiteral("Payment amount"), QStringLiteral("0.05"), QStringLiteral("Service fee 2%"),
         QStringLiteral("0.1851"), {QStringLiteral("lc_mp3"), QStringLiteral("lc_mp2"), QString()}, false},
        {"a text that does not read", 1, QStringLiteral("12,34"), {0, 50}, std::nullopt,
         QStringLiteral("Transfer amount"), QStringLiteral("Payment amount"), QStringLiteral("0.0"),
         QStringLiteral("Service fee 5%"), QString(), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int confirms = 0;
        PasswordInputBottomSheetOptions options;
        options.amountText = c.amount;
        options.kind = c.kind;
        options.showDetails = true;
        options.feeModel = c.fee;
        options.paymentTypes = c.types;
        options.totalText = QStringLiteral("total");
        options.onConfirm = [&] { ++confirms; };
        PasswordInputSheetContent sheet(options);
        sheet.resize(500, 480);
        sheet.show();
        EXPECT_EQ(sheet.shown(QStringLiteral("amountLabel")), c.amountLabel);
        EXPECT_EQ(sheet.shown(QStringLiteral("totalLabel")), c.totalLabel);
        EXPECT_EQ(sheet.shown(QStringLiteral("handlingFee")), c.handlingFee);
        EXPECT_EQ(sheet.shown(QStringLiteral("serviceLabel")), c.serviceLabel);
        EXPECT_EQ(sheet.shown(QStringLiteral("serviceFee")), c.serviceFee);
        EXPECT_EQ(sheet.paymentTypeAssets(), c.assets);
        EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("walletLabel")) != nullptr, c.walletShown);
        // OK calls the handler on every press, whatever its look.
        QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        // The clock moves 400 ms between the presses, so this covers two separate presses and not
        // a quick double press.
        timers.advance(400);
        QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
        EXPECT_EQ(confirms, 2);
    }
}

// Follows one entry from empty to full: a letter is skipped, the sixth digit completes the code
// and a seventh is refused.
TEST_F(SheetsTest, TheCodeCellsMaskDigitsRefuseASeventhAndLetGoOfTheFocusAtTheSixth)
{
    QStringList changes;
    PinCodeInput pin(bottomSheetPinThemes(), [&](const QString& text) { changes << text; }, &window);
    pin.resize(400, 70);
    pin.show();
    window.activateWindow();
    testing_support::spin();
    EXPECT_TRUE(pin.field()->hasFocus()) << "focus on open";
    // With nothing typed, cell 0 is the next to be filled and wears the selected theme, 63 high
    // against 50 for cell 1. Comparing addresses shows that the cell refers to the shared theme
    // and holds no copy of it.
    EXPECT_EQ(&pin.cellTheme(0), &bottomSheetPinThemes().selectedTheme);
    EXPECT_EQ(pin.cellTheme(0).size, QSizeF(50, 63));
    EXPECT_EQ(pin.cellTheme(1).size, QSizeF(50, 50));
    // The letter is dropped without ending the entry, so four keys leave three digits, in cells 0
    // to 2.
    QTest::keyClicks(pin.field(), QStringLiteral("12a3"));
    EXPECT_EQ(pin.text(), QStringLiteral("123"));
    EXPECT_EQ(pin.cellMark(2), QStringLiteral("•"));
    EXPECT_TRUE(pin.cellMark(3).isEmpty());
    EXPECT_LT(pin.cellScale(2), 1.0) << "the last cell grows in";
    QTest::keyClicks(pin.field(), QStringLiteral("456"));
    EXPECT_EQ(pin.text(), QStringLiteral("123456"));
    EXPECT_FALSE(pin.field()->hasFocus()) << "given up at the sixth digit";
    // The sixth digit gave the focus away. It is set again so that the seventh key meets a focused
    // field and is refused because the entry is full.
    pin.field()->setFocus();
    QTest::keyClicks(pin.field(), QStringLiteral("7"));
    EXPECT_EQ(pin.text(), QStringLiteral("123456"));
    EXPECT_EQ(changes.last(), QStringLiteral("123456"));
    // The pages' pair is built once and alike.
    EXPECT_EQ(&paymentPasswordPinThemes().defaultTheme, &paymentPasswordPinThemes().defaultTheme);
    EXPECT_EQ(paymentPasswordPinThemes().defaultTheme.size, paymentPasswordPinThemes().selectedTheme.size);
    // QColor stores alpha as an integer, so alphaF() can be a rounding step away from the value
    // asked for; hence the tolerance.
    EXPECT_NEAR(paymentPasswordPinThemes().defaultTheme.borderColor.alphaF(), 0.40, 0.01);
    EXPECT_NEAR(bottomSheetPinThemes().defaultTheme.borderColor.alphaF(), 0.30, 0.01);
}

// Opens the sheet, turns the wheel or leaves it, then closes or confirms. A turned wheel alone
// must report nothing.
TEST_F(SheetsTest, ThePickerClosesWithoutCallingBackAndOkPassesTheSelection)
{
    struct Case {
        const char* name;
        int initial;
        std::optional<int> turnTo;
        bool pressOk;
        std::optional<int> reported;
    };
    const Case cases[] = {
        {"close after turning", 1, 3, false, std::nullopt},
        {"ok without turning", 2, std::nullopt, true, 2},
        {"ok after turning", 0, 4, true, 4},
    };
    const QStringList entries{"a", "b", "c", "d", "e"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty unless the callback runs, which tells a missing call from a report of index
        // 0.
        std::optional<int> reported;
        const OverlayHost::Id id =
            showCupertinoPickerBottomSheet(c.initial, [&](int index) { reported = index; }, entries, "title");
        auto* sheet = qobject_cast<CustomCupertinoPickerBottomSheet*>(OverlayHost::current()->topContent());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->wheel()->height(), PickerWheel::kHeight);
        EXPECT_EQ(sheet->selectedIndex(), c.initial);
        if (c.turnTo) {
            // The move shows in selectedIndex() at once, with no timer step in between.
            sheet->wheel()->scrollToIndex(*c.turnTo);
            EXPECT_EQ(sheet->selectedIndex(), *c.turnTo);
        }
        // The cast gives both arms of the conditional one pointer type.
        QTest::mouseClick(c.pressOk ? static_cast<QWidget*>(sheet->okButton()) : sheet->closeButton(), Qt::LeftButton);
        EXPECT_EQ(reported, c.reported);
        // The sheet counts as closed right after the click, before the clock moves.
        EXPECT_FALSE(OverlayHost::current()->isOpen(id));
        timers.advance(400);
    }
}

// Ticks and unticks reasons, fills in the description and submits, once with the default fields,
// which refuse, and once with fields that accept. A refusal must leave the dialog open; acceptance
// closes it and empties the selection.
TEST_F(SheetsTest, ComplaintSubmitSaysDoneOnlyWhenTheComplaintWasAccepted)
{
    // Forwards everything to a StandInComplaintFields except the submit, which records the chosen
    // reasons and reports success.
    class AcceptingFields final : public GroupComplaintFields {
    public:
        QStringList reasons() const override { return standIn.reasons(); }
        void onItemChecked(const QString& number, bool checked) override { standIn.onItemChecked(number, checked); }
        QStringList selectedReasons() const override { return standIn.selectedReasons(); }
        framework::Rx<QString>& description() override { return standIn.description(); }
        framework::Rx<bool>& submitEnabled() override { return standIn.submitEnabled(); }
        void clearComplaint() override { standIn.clearComplaint(); }
        QCoro::Task<bool> submitComplaint() override
        {
            // Copied at this point because the selection is emptied once the submit has succeeded.
            submitted = standIn.selectedReasons();
            co_return true;
        }
        StandInComplaintFields standIn;
        QStringList submitted;
    };
    struct Case {
        const char* name;
        bool accepting;
        QString toast;
        bool closes;
    };
    const Case cases[] = {
        {"nothing sends complaints yet", false, QStringLiteral("The complaint could not be sent yet"), false},
        {"the group panel accepts", true, QStringLiteral("Done"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcceptingFields accepting;
        // Null puts the default fields in place. The clear goes through groupComplaintFields(), so
        // it acts on the object this case uses and no earlier selection is carried in.
        setGroupComplaintFields(c.accepting ? &accepting : nullptr);
        groupComplaintFields().clearComplaint();
        const OverlayHost::Id id = GroupPCComplaintDialog::show();
        auto* dialog = qobject_cast<GroupPCComplaintDialog*>(OverlayHost::current()->topContent());
        ASSERT_NE(dialog, nullptr);
        // An assertion and not an expectation, since rows up to index 5 are used below.
        ASSERT_EQ(dialog->reasonRows().size(), 6);
        EXPECT_FALSE(dialog->submitButton()->options().enabled);
        // Reason numbers are texts counted from 1: row 1 stands for "2" and row 5 for "6".
        QTest::mouseClick(dialog->reasonRows()[1]->checkBox(), Qt::LeftButton);
        timers.advance(400);
        QTest::mouseClick(dialog->reasonRows()[5]->checkBox(), Qt::LeftButton);
        timers.advance(400);
        EXPECT_EQ(groupComplaintFields().selectedReasons(), (QStringList{QStringLiteral("2"), QStringLiteral("6")}));
        EXPECT_TRUE(dialog->submitButton()->options().enabled);
        QTest::mouseClick(dialog->reasonRows()[1]->checkBox(), Qt::LeftButton);
        timers.advance(400);
        QTest::mouseClick(dialog->reasonRows()[5]->checkBox(), Qt::LeftButton);
        timers.advance(400);
        EXPECT_FALSE(dialog->submitButton()->options().enabled) << "no reason ticked";
        QTest::mouseClick(dialog->reasonRows()[0]->checkBox(), Qt::LeftButton);
        // The text is assigned in one go and not typed, so the limit must also cut text that
        // arrives as a whole.
        dialog->descriptionInput()->setPlainText(QString(450, QLatin1Char('x')));
        EXPECT_EQ(groupComplaintFields().description().value().size(), GroupPCComplaintDialog::kDescriptionLimit);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The submit is a coroutine, so events get a turn and the clock moves before the toast is
        // looked for.
        testing_support::spin();
        timers.advance(100);
        QWidget* toast = OverlayHost::current()->visibleToast();
        ASSERT_NE(toast, nullptr);
        QStringList texts;
        // findChildren() leaves out the widget it is called on, so a toast that is itself a
        // TextToastView is picked up by the cast below.
        for (TextToastView* view : toast->findChildren<TextToastView*>()) {
            texts << view->text();
        }
        if (auto* view = qobject_cast<TextToastView*>(toast)) {
            texts << view->text();
        }
        EXPECT_TRUE(texts.contains(c.toast)) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(OverlayHost::current()->isOpen(id), !c.closes);
        if (c.accepting) {
            EXPECT_EQ(accepting.submitted, QStringList{QStringLiteral("1")});
            EXPECT_TRUE(accepting.selectedReasons().isEmpty()) << "emptied after the submit";
        }
        // The dialog is dismissed before the fields behind it are taken out, and those are taken
        // out before this loop pass destroys the accepting object they may point to.
        OverlayHost::current()->dismissAll();
        OverlayHost::current()->clearToasts();
        setGroupComplaintFields(nullptr);
        // Gives timers of up to 3 s that this case started their time before the next case.
        timers.advance(3000);
    }
}

// The callbacks compare their argument with what the row reports at that moment; equality means
// the row was updated first. A single true in each list also shows that one click makes one call.
TEST(SettingsRowOrder, TheRowHoldsTheNewValueWhenItsCallbackRunsAndARebuildStartsAfresh)
{
    ManualUiTimers timers;
    ScopedUiTimers scope(&timers);
    for (bool initial : {false, true}) {
        SCOPED_TRACE(initial);
        // The callbacks hold this variable by reference and read it at click time, because the row
        // does not exist yet while its options are filled in. They ask whichever row was built
        // last.
        CommonSettingsItem* row = nullptr;
        QList<bool> seenBySwitch;
        QList<bool> seenByCheck;
        const auto build = [&] {
            CommonSettingsItemOptions options;
            options.isShowRightSwitchButton = true;
            options.isShowRightCheckBox = true;
            options.switchOn = initial;
            options.onSwitch = [&](bool value) { seenBySwitch << (row->switchOn() == value); };
            options.onCheckBox = [&](bool checked) { seenByCheck << (row->isChecked() == checked); };
            return new CommonSettingsItem(QStringLiteral("row"), options);
        };
        std::unique_ptr<CommonSettingsItem> first(row = build());
        first->resize(400, 64);
        first->show();
        QTest::mouseClick(first->switchButton(), Qt::LeftButton);
        QTest::mouseClick(first->checkBox(), Qt::LeftButton);
        EXPECT_EQ(seenBySwitch, QList<bool>{true});
        EXPECT_EQ(seenByCheck, QList<bool>{true});
        // Starting from false, the click reports true and leaves the switch on; starting from
        // true, it is the other way round.
        EXPECT_EQ(first->switchOn(), !initial);
        EXPECT_TRUE(first->isChecked());
        // The first row is still alive with its switch turned, but the new one takes its state
        // from the options alone.
        std::unique_ptr<CommonSettingsItem> rebuilt(row = build());
        EXPECT_EQ(rebuilt->switchOn(), initial) << "the page's value, not the old row's";
        EXPECT_FALSE(rebuilt->isChecked());
        timers.advance(400);
    }
}

// Checks which bars carry a back button and what a press does to the wallet's pane.
TEST(TitleBars, BackButtonsAndTheWalletPane)
{
    useEnglish();
    IMAppBarOptions hidden;
    // A leading widget takes the place of the back button; without one the bar makes its own.
    hidden.leading = new QWidget;
    IMAppBar withoutBack(hidden);
    EXPECT_EQ(withoutBack.backButton(), nullptr);
    IMAppBar withBack;
    EXPECT_NE(withBack.backButton(), nullptr);

    BrCustomAppbar custom(new QLabel(QStringLiteral("row")));
    EXPECT_EQ(custom.sizeHint().height(), BrCustomAppbar::kHeight);
    BrAppbar br(QStringLiteral("Messages"));
    EXPECT_EQ(br.titleLabel()->text(), QStringLiteral("Messages"));
    EXPECT_NE(br.backButton(), nullptr);

    // The wallet's loads at start go nowhere and fail quietly.
    ApiClientOptions nowhere;
    nowhere.baseUrl = QStringLiteral("https://127.0.0.1:9/api/");
    // A failed load is not tried again while the test runs.
    nowhere.retries = 0;
    ApiClientProvider client(nowhere);
    RepositoryImpl repository(client, [] { return HttpSession{}; });
    // The bars below are not handed this controller, yet a press changes its pane, so it must be
    // registered before that press.
    auto& wallet =
        framework::Registry::instance().put<PcWalletController>(std::make_unique<PcWalletController>(repository));
    // The reset goes to pane 0, so the start value has to be another one for the change to show.
    wallet.paneIndex.setValue(3);
    ManualUiTimers timers;
    ScopedUiTimers scope(&timers);
    int ownBacks = 0;
    WalletAppbarPc own(QStringLiteral("title"), nullptr, [&] { ++ownBacks; });
    own.resize(600, 83);
    own.show();
    QTest::mouseClick(own.backButton(), Qt::LeftButton);
    EXPECT_EQ(ownBacks, 1);
    EXPECT_EQ(wallet.paneIndex.value(), 3) << "a given handler replaces the pane reset";
    // Without a handler of its own, the bar's back press takes the pane from 3 to 0.
    WalletAppbarPc plain(QStringLiteral("title"));
    plain.resize(600, 83);
    plain.show();
    QTest::mouseClick(plain.backButton(), Qt::LeftButton);
    EXPECT_EQ(wallet.paneIndex.value(), 0);
    // The registry outlives this test but the repository and client do not, so the controller
    // built on them is removed before they go out of scope.
    framework::Registry::instance().clear();
}

} // namespace
