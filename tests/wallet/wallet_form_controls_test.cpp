/*
 * Checks the wallet's form controls one at a time, without the wallet frame: the text field, the
 * title bar and the input box. Each control is built on the stack inside the fixture's window,
 * driven by key presses, clicks or writes to its bound value, and read back through its accessors.
 * The title bar test also registers the wallet controller, because the bar's back arrow moves that
 * controller's pane index. Tables of cases build a new control per row, so no state passes from
 * one row to the next.
 */
#include "wallet_fixture.h"

#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/text_inputs.h"
#include "app/wallet/wallet_form_controls.h"

#include <QLabel>

namespace {

using namespace wallet_tests;

class WalletFormControlsTest : public WalletFixture {};

TEST_F(WalletFormControlsTest, TheFieldShowsItsErrorLineOnlyForTextAndTypesPlainTextUnlessTold)
{
    struct Case {
        const char* name;
        QString errorText;
        std::optional<Qt::InputMethodHints> keyboard;
        bool errorShown;
        Qt::InputMethodHints expectedKeyboard;
    };
    const Case cases[] = {
        {"no error, no keyboard", QString(), std::nullopt, false, Qt::ImhNone},
        {"an error", QStringLiteral("x"), std::nullopt, true, Qt::ImhNone},
        {"a number keyboard", QString(), Qt::ImhFormattedNumbersOnly, false, Qt::ImhFormattedNumbersOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::CommenTextFiledOptions options;
        options.labelText = QStringLiteral("amount");
        options.errorText = c.errorText;
        // An empty optional leaves the choice of keyboard to the field, which then reports
        // ImhNone; a given one is reported unchanged.
        options.keyboardType = c.keyboard;
        app::CommenTextFiled field(options, window.get());
        field.show();
        EXPECT_EQ(field.errorLabel()->isVisible(), c.errorShown);
        if (c.errorShown) {
            EXPECT_EQ(field.errorLabel()->text(), c.errorText);
            EXPECT_EQ(field.errorLabel()->palette().color(QPalette::WindowText), QColor(0xFFFA5151));
        }
        EXPECT_EQ(field.keyboardType(), c.expectedKeyboard);
        EXPECT_EQ(field.box()->height(), app::CommenTextFiled::kBoxHeight);
        // Clearing the text at run time must hide a line that was showing. For the rows without an
        // error it must simply stay hidden.
        field.setErrorText(QString());
        EXPECT_FALSE(field.errorLabel()->isVisible());
    }
}

TEST_F(WalletFormControlsTest, TheFieldFollowsItsTextInputAndRunsItsFiltersOverEveryEdit)
{
    // Declared before the field that holds its address, so it is destroyed after the field.
    framework::Rx<QString> amount{QStringLiteral("1")};
    QStringList changes;
    app::CommenTextFiledOptions options;
    options.controller = &amount;
    options.inputFormatters = {app::decimalFormatter(2)};
    options.onChanged = [&changes](const QString& text) { changes << text; };
    app::CommenTextFiled field(options, window.get());
    field.show();
    EXPECT_EQ(field.text(), QStringLiteral("1"));
    field.field()->setFocus();
    // Puts the cursor behind the 1 already there, so the typed keys extend it instead of landing
    // in front.
    field.field()->end(false);
    // Key by key: 12, 12., 12.5, the a is refused, 12.56, and the 7 would be a third decimal, so
    // 12.56 stays.
    QTest::keyClicks(field.field(), QStringLiteral("2.5a67"));
    EXPECT_EQ(field.text(), QStringLiteral("12.56")) << "a letter and a third decimal are refused";
    EXPECT_EQ(amount.value(), QStringLiteral("12.56"));
    // The binding runs both ways: typing reached amount above, and this write must reach the
    // field. It also counts as a change, so onChanged gets the 3.
    amount.setValue(QStringLiteral("3"));
    EXPECT_EQ(field.text(), QStringLiteral("3")) << "the page's write shows in the field";
    EXPECT_EQ(changes.last(), QStringLiteral("3"));

    app::CommenTextFiledOptions digits;
    // This one option brings both the digit filter, which turns 1a2 into 12, and the digit
    // keyboard.
    digits.numbersOnly = true;
    app::CommenTextFiled pin(digits, window.get());
    pin.show();
    pin.field()->setFocus();
    QTest::keyClicks(pin.field(), QStringLiteral("1a2"));
    EXPECT_EQ(pin.text(), QStringLiteral("12"));
    EXPECT_EQ(pin.keyboardType(), Qt::ImhDigitsOnly);
}

TEST_F(WalletFormControlsTest, TheTitleBarsBackRunsOnBackOrShowsTheBackPaneAndALeadingControlTakesItsPlace)
{
    app::PcWalletController& wallet = registerWallet();
    struct Case {
        const char* name;
        bool withOnBack;
        bool withLeading;
        int backIndex;
        int paneAfter;
        int onBackRuns;
    };
    const Case cases[] = {
        {"backIndex", false, false, 3, 3, 0},
        {"onBack", true, false, 3, 9, 1},
        {"leading", false, true, 3, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts on 9, a pane other than the backIndex of 3, so an index still at 9 afterwards
        // proves that the bar did not move it. With onBack set, the callback runs in place of the
        // pane change.
        wallet.paneIndex.setValue(9);
        int onBackRuns = 0;
        app::wallet::WalletAppbarPcOptions options;
        options.title = QStringLiteral("wallet");
        options.backIndex = c.backIndex;
        if (c.withOnBack) {
            options.onBack = [&onBackRuns] { ++onBackRuns; };
        }
        if (c.withLeading) {
            options.leading = new QLabel(QStringLiteral("lead"));
        }
        options.actions = {new QLabel(QStringLiteral("action"))};
        app::wallet::WalletAppbarPc bar(options, window.get());
        bar.resize(600, bar.height());
        bar.show();
        EXPECT_EQ(bar.height(), app::wallet::WalletAppbarPc::kBarHeight);
        EXPECT_EQ(bar.titleLabel()->font().pixelSize(), 17);
        EXPECT_TRUE(bar.titleLabel()->font().bold());
        // A leading control means that no arrow is made at all, so the accessor gives null and the
        // tap below is left out for that row.
        EXPECT_EQ(bar.backButton() == nullptr, c.withLeading);
        if (bar.backButton()) {
            EXPECT_EQ(bar.backButton()->size(), QSize(25, 25));
            EXPECT_EQ(bar.backButton()->x(), app::wallet::WalletAppbarPc::kSideSpace);
            EXPECT_EQ(bar.titleLabel()->x(), app::wallet::WalletAppbarPc::kSideSpace + 25 + 10) << "10 after the arrow";
            tap(bar.backButton());
        }
        EXPECT_EQ(wallet.paneIndex.value(), c.paneAfter);
        EXPECT_EQ(onBackRuns, c.onBackRuns);
    }
}

TEST_F(WalletFormControlsTest, AReadOnlyBoxTakesATapButNoTypingAndAnEditableOneHasNoLengthLimit)
{
    struct Case {
        const char* name;
        bool readOnly;
        QString afterTyping;
    };
    // Long enough that a built-in cap of up to 302 characters would cut the result, which is Ada
    // plus these 300.
    const QString longName(300, QLatin1Char('n'));
    const Case cases[] = {{"read-only", true, QStringLiteral("Ada")}, {"editable", false, QStringLiteral("Ada") + longName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framework::Rx<QString> name{QStringLiteral("Ada")};
        int taps = 0;
        app::wallet::InputBoxWidgetOptions options;
        options.label = QStringLiteral("name_id");
        options.hint = QStringLiteral("write_here");
        options.readOnly = c.readOnly;
        options.onTap = [&taps] { ++taps; };
        // An empty optional means the text is accepted; a value is the key of the error, and
        // validate() then returns false.
        options.validator = [](const QString& text) -> std::optional<QString> {
            return text.isEmpty() ? std::optional<QString>(QStringLiteral("please_enter_your_name")) : std::nullopt;
        };
        app::wallet::InputBoxWidget box(name, options, window.get());
        box.resize(400, 100);
        box.show();
        // Runs onTap in both rows, so being editable does not switch the callback off.
        QTest::mouseClick(box.field(), Qt::LeftButton);
        EXPECT_EQ(taps, 1);
        box.field()->setFocus();
        // Moves behind Ada, so the editable row ends as Ada followed by the typed name. The
        // read-only row ignores the keys and keeps Ada.
        box.field()->end(false);
        QTest::keyClicks(box.field(), longName);
        EXPECT_EQ(name.value(), c.afterTyping);
        EXPECT_EQ(box.field()->inputMethodHints(), Qt::ImhNone);
        EXPECT_EQ(box.field()->placeholderText(), QStringLiteral("write_here"));
        EXPECT_TRUE(box.validate());
        // Writes the bound value, not the field, so a false from validate() also shows that the
        // write arrived in the field.
        name.setValue(QString());
        EXPECT_FALSE(box.validate()) << "the validator sees the field's text";
    }
}

} // namespace
