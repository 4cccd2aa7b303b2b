/*
 * Works the payment screens as a user would, by tapping, typing and dragging, and checks both what
 * the widgets show and what reaches the servers. Most tests start at the list page from openPage()
 * and go on to a form found by openedForm(); page and forms share one registered controller, which
 * some tests read to see the effect of typing. The last two tests do without the list page: one
 * builds saved-method rows on their own, the other opens the picture preview over a bare
 * navigator. Taps return before answers arrive, so results are polled with waitUntil, and sliding
 * rows move on when timers is advanced.
 */
#include "tests/payment_management/payment_management_fixture.h"

#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/swipe_reveal_row.h"
#include "app/ui_kit/throttle_button.h"
#include "app/wallet/bank_cards.h"
#include "app/wallet/bank_picker.h"
#include "app/wallet/payment_management_view.h"
#include "app/wallet/preview_image.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/wallet_route_bindings.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace payment_tests;

const QString kRoute = QStringLiteral("/payment_management");

// Adds the steps shared by the page tests: opening the list, finding the form on top of it and
// typing into a field.
class PaymentPagesTest : public PaymentFixture {
protected:
    // Methods and types come from separate requests, so the page counts as ready when both rows
    // are filled. The result can be null, which callers must check: googletest allows ASSERT
    // macros in functions returning void alone, so the failure cannot stop the test from here.
    app::PaymentManagementView* openPage()
    {
        auto* page = openOverMainPage<app::PaymentManagementView>(kRoute, app::walletRouteBinding(kRoute));
        EXPECT_TRUE(testing_support::waitUntil([&] {
            // The null check comes first and keeps the rest from running on a page that did not
            // open.
            return page && !page->methodRows().isEmpty() && !page->typeRow()->findChildren<app::PaymentMethodItem*>().isEmpty();
        }));
        settle();
        return page;
    }

    // Polls the navigator's view for a child of the given form type; each try writes to form, so
    // the last find is what is returned. It is null when the wait runs out, and callers must check
    // for that.
    template <typename Form> Form* openedForm()
    {
        Form* form = nullptr;
        EXPECT_TRUE(testing_support::waitUntil([&] { return (form = plain->view()->findChild<Form*>()) != nullptr; }));
        settle();
        return form;
    }

    // Clears the field and sends real key events, so the form reacts to each key. Typing "Ada"
    // over "Ada" passes through an empty text, "A" and "Ad" on the way.
    void type(app::CommenTextFiled* field, const QString& typed)
    {
        field->field()->setFocus();
        field->field()->clear();
        QTest::keyClicks(field->field(), typed);
    }
};

TEST_F(PaymentPagesTest, ThePageListsTypesAndMethodsInUseAndBackClosesIt)
{
    app::PaymentManagementView* page = openPage();
    ASSERT_NE(page, nullptr);
    const QList<app::PaymentMethodItem*> items = page->typeRow()->findChildren<app::PaymentMethodItem*>();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0)->size(), QSize(70, 70));
    EXPECT_TRUE(items.at(0)->selected());
    // The selected type has a ring 2.0 wide. The others keep a thin one of 0.6 whose colour is
    // fully transparent, so it is not seen.
    EXPECT_EQ(items.at(0)->ringWidth(), 2.0);
    EXPECT_EQ(items.at(1)->ringWidth(), 0.6);
    EXPECT_EQ(items.at(1)->ringColour().alpha(), 0);
    EXPECT_EQ(page->methodRows().size(), 2);
    const QLabel* name = page->methodRows().at(0)->findChild<QLabel*>(QStringLiteral("paymentMethodNumber"));
    ASSERT_NE(name, nullptr);
    // The first row is method 7, shown with its number in full.
    EXPECT_EQ(name->text(), QStringLiteral("62227"));

    // A type tap selects it and asks for its methods.
    server.on(kAccountsRoute, ApiAnswer::success(methodPage({method(30, 1, 4)})));
    // Index 3 is the fourth type, 4. The answer set above holds one method, so a fall from two
    // rows to one shows that the new list has arrived.
    tap(items.at(3));
    EXPECT_TRUE(testing_support::waitUntil([&] { return page->methodRows().size() == 1; }));
    EXPECT_EQ(lastBody(server, kAccountsRoute).value("payment_type", 0), 4);
    // Looked up afresh, so the check does not depend on the earlier widgets having survived the
    // reload.
    const QList<app::PaymentMethodItem*> again = page->typeRow()->findChildren<app::PaymentMethodItem*>();
    ASSERT_EQ(again.size(), 4);
    EXPECT_TRUE(again.at(3)->selected());

    tap(page->backButton());
    EXPECT_TRUE(testing_support::waitUntil([&] { return plain->currentName() == QStringLiteral("/pcmain"); }));
}

TEST_F(PaymentPagesTest, ADragRevealsOneDeleteAtATimeAndItsPressDeletesTheMethod)
{
    app::PaymentManagementView* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->methodRows().size(), 2);
    app::SwipeRevealRow* first = page->methodRows().at(0);
    app::SwipeRevealRow* second = page->methodRows().at(1);
    // The delete pane takes the share kDeleteShare of the page width less 40, rounded to whole
    // pixels.
    EXPECT_EQ(first->actionWidth(), qRound((app::PaymentManagementView::kWidth - 40) * app::PaymentManagementView::kDeleteShare));

    dragTowardsStart(first->content(), 90);
    // Time is moved on by hand to let the slide finish, and spin() then handles the pending events
    // before the state is read.
    timers.advance(400);
    testing_support::spin();
    EXPECT_TRUE(first->actionsOpen());
    EXPECT_TRUE(server.requestsTo(kDeleteRoute).isEmpty()) << "the drag deletes nothing";
    // Opening the second shuts the first.
    dragTowardsStart(second->content(), 90);
    timers.advance(400);
    testing_support::spin();
    EXPECT_TRUE(second->actionsOpen());
    EXPECT_FALSE(first->actionsOpen());
    // Scrolling shuts it too.
    emit page->scrollArea()->verticalScrollBar()->valueChanged(1);
    // The signal was emitted by hand and the bar itself has not moved, so it is the signal the
    // page answers to.
    timers.advance(400);
    testing_support::spin();
    EXPECT_FALSE(second->actionsOpen());

    // The scroll shut the row, so it has to be dragged open again before its delete pane can be
    // pressed.
    dragTowardsStart(second->content(), 90);
    timers.advance(400);
    testing_support::spin();
    ASSERT_TRUE(second->actionsOpen());
    // The list that is loaded after the deletion; with method 9 gone, one row remains.
    server.on(kAccountsRoute, ApiAnswer::success(methodPage({method(7, 1)})));
    tap(second->actionPane());
    EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kDeleteRoute).isEmpty(); }));
    // The second row stands for method 9, so its id is what must be sent.
    EXPECT_EQ(lastBody(server, kDeleteRoute), (Json{{"user_id", 42}, {"pay_info_id", 9}}));
    EXPECT_TRUE(toastShown(QStringLiteral("card_successfully_deleted")));
    EXPECT_TRUE(testing_support::waitUntil([&] { return page->methodRows().size() == 1; }));
}

TEST_F(PaymentPagesTest, AddForACardOpensTheCardFormWhosePickedBankIsSent)
{
    app::PaymentManagementView* page = openPage();
    ASSERT_NE(page, nullptr);
    // The first type, the card, is selected when the page opens, so the add button leads to the
    // card form.
    tap(page->addButton());
    auto* form = openedForm<app::AddCardView>();
    ASSERT_NE(form, nullptr);
    app::BankPicker* picker = form->bankPicker();
    ASSERT_NE(picker, nullptr);
    // Before a pick the picker shows a prompt in place of a bank name.
    EXPECT_EQ(picker->shownName(), shown("select_the_bank_card"));
    tap(picker);
    ASSERT_NE(picker->list(), nullptr);
    const QList<QWidget*> rows = picker->list()->rows();
    ASSERT_EQ(rows.size(), 3);
    // The list's height is a share of the window's; the tolerance of 1 allows for rounding to
    // whole pixels.
    EXPECT_NEAR(picker->list()->height(), window->height() * app::BankPicker::kListHeightShare, 1);
    const auto* unnamed = rows.at(2)->findChild<QLabel*>(QStringLiteral("bankPickerRowName"));
    ASSERT_NE(unnamed, nullptr);
    // The third bank has no name of its own, so its row falls back to a general caption.
    EXPECT_EQ(unnamed->text(), shown("bank_name"));
    // The pick takes effect at once in the picker and in the bank name field, while the list stays
    // open until its done button is tapped.
    tap(rows.at(1));
    EXPECT_EQ(picker->shownName(), QStringLiteral("South Bank"));
    EXPECT_EQ(picker->shownCode(), QStringLiteral("SB"));
    EXPECT_EQ(form->bankNameField()->text(), QStringLiteral("South Bank"));
    tap(picker->list()->doneButton());
    EXPECT_TRUE(testing_support::waitUntil([&] { return picker->list() == nullptr; }));

    // The server refuses the holder's name: the complaint shows under the holder field.
    plainServer().on(kAddMethodRoute, ApiAnswer::failure(90007, QStringLiteral("name")));
    // The bank name is not typed, since the pick has already filled it in.
    type(form->nameField(), QStringLiteral("Ada King"));
    type(form->bankBranchField(), QStringLiteral("Quay Street"));
    type(form->numberField(), QStringLiteral("62220001"));
    tap(form->addButton());
    EXPECT_TRUE(testing_support::waitUntil([&] { return adds().size() == 1; }));
    // The text is compared along with visibility, because the answer arrives some time after the
    // request was recorded.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return form->nameField()->errorLabel()->isVisible()
            && form->nameField()->errorLabel()->text() == shown("Inconsistent name re-enter please");
    }));

    plainServer().on(kAddMethodRoute, ApiAnswer::success(Json::object()));
    // Nothing is typed again: the refusal left the form as it was. The count goes on to 2 because
    // the first request is still on record.
    tap(form->addButton());
    EXPECT_TRUE(testing_support::waitUntil([&] { return adds().size() == 2; }));
    // The picked bank's code must survive the refused attempt too.
    EXPECT_EQ(formPart(adds().last().body, "bank_code"), std::optional<QByteArray>("SB"));
    EXPECT_EQ(formPart(adds().last().body, "real_name"), std::optional<QByteArray>("Ada King"));
    // Stored: the form closes over the list.
    EXPECT_TRUE(testing_support::waitUntil([&] { return plain->currentName() == kRoute; }));
}

TEST_F(PaymentPagesTest, EditingACardComparesWhatIsTypedWithTheStoredCard)
{
    app::PaymentManagementView* page = openPage();
    ASSERT_NE(page, nullptr);
    // A tap on a row's content opens that method for editing, here method 7.
    tap(page->methodRows().at(0)->content());
    auto* form = openedForm<app::AddCardView>();
    ASSERT_NE(form, nullptr);
    app::PaymentManagementController& management = app::paymentManagementController();
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Ada"));
    EXPECT_FALSE(form->addLooksActive()) << "nothing changed yet";
    // Typing the stored name again counts as no change, even though the field was empty in
    // between.
    type(form->nameField(), QStringLiteral("Ada"));
    EXPECT_TRUE(management.nameUnchanged.value());
    type(form->nameField(), QStringLiteral("Ann"));
    EXPECT_FALSE(management.nameUnchanged.value());
    // One field that differs from the stored card is enough to make the button look active.
    EXPECT_TRUE(form->addLooksActive());
    tap(form->addButton());
    EXPECT_TRUE(testing_support::waitUntil([&] { return adds().size() == 1; }));
    // The stored id goes along, so the server gets an edit of method 7 and not a new card.
    EXPECT_EQ(formPart(adds().first().body, "id"), std::optional<QByteArray>("7"));
}

TEST_F(PaymentPagesTest, AddForAPaymentCodeTypeOpensTheAccountFormWithItsPicture)
{
    app::PaymentManagementView* page = openPage();
    ASSERT_NE(page, nullptr);
    // Selects type 4, which decides the form the add button opens: the account form here, the card
    // form for type 1.
    tap(page->typeRow()->findChildren<app::PaymentMethodItem*>().at(3));
    settle();
    tap(page->addButton());
    auto* form = openedForm<app::PaymentAccountFormView>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->pictureArea(), nullptr);
    ASSERT_NE(form->uploadButton(), nullptr);
    tap(form->uploadButton());
    app::PaymentManagementController& management = app::paymentManagementController();
    // The upload goes on after the tap returns; the address appears in the controller once it is
    // done.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !management.imageUrl.value().isEmpty(); }));
    EXPECT_EQ(management.imageUrl.value(), pictureUrl("code.png"));
    // The thumbnail follows the address, and the button for removing the picture must then be
    // there as well.
    EXPECT_TRUE(testing_support::waitUntil([&] { return form->thumbnail() != nullptr; }));
    ASSERT_NE(form->cancelPictureButton(), nullptr);

    type(form->nameField(), QStringLiteral("Ada"));
    type(form->numberField(), QStringLiteral("acct-4"));
    tap(form->saveButton());
    EXPECT_TRUE(testing_support::waitUntil([&] { return adds().size() == 1; }));
    EXPECT_EQ(formPart(adds().first().body, "payment_type"), std::optional<QByteArray>("4"));
    EXPECT_EQ(formPart(adds().first().body, "image_url"), std::optional<QByteArray>(pictureUrl("code.png").toUtf8()));
    // The account name goes out as real_name, the same part that carries a card's holder.
    EXPECT_EQ(formPart(adds().first().body, "real_name"), std::optional<QByteArray>("Ada"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return plain->currentName() == kRoute; }));
}

TEST_F(PaymentPagesTest, OnlyASecondaryButtonPressOnASavedMethodRowOffersItsDeletion)
{
    // The rows are built without a page here, so the controller that carries out a deletion has to
    // be registered first.
    registerManagement();
    // menu and deletes are separate because a row without an id still offers the menu, yet
    // choosing from it must send nothing.
    struct Case {
        const char* name;
        std::optional<qint64> id;
        Qt::MouseButton button;
        bool drag;
        bool menu;
        bool deletes;
    };
    const std::vector<Case> cases = {
        {"right click", 17, Qt::RightButton, false, true, true},
        {"left click", 17, Qt::LeftButton, false, false, false},
        {"drag", 17, Qt::LeftButton, true, false, false},
        {"no id", std::nullopt, Qt::RightButton, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row's deletions are counted from zero, so a request from the case before cannot
        // pass for this one.
        server.clearRequests();
        app::PaymentListElement saved;
        saved.id = c.id;
        saved.payNumber = QStringLiteral("6222 0017");
        auto* row = new app::CardListItem(saved, window.get());
        // Sets the width alone and leaves the row its own height, which is checked to be 74.
        row->resize(400, row->height());
        row->show();
        EXPECT_EQ(row->height(), 74);
        if (c.drag) {
            dragTowardsStart(row, 120);
        } else {
            QTest::mousePress(row, c.button, {}, QPoint(40, 30));
            QTest::mouseRelease(row, c.button, {}, QPoint(40, 30));
        }
        testing_support::spin();
        // menu() is null while no menu is open, so this covers both the presses that should open
        // one and those that should not.
        EXPECT_EQ(row->menu() != nullptr, c.menu);
        if (QWidget* menu = row->menu()) {
            EXPECT_EQ(menu->size(), QSize(130, 50));
            // The whole menu, 130 by 50, is the delete choice; tapping it closes it, with or
            // without an id.
            tap(menu);
            EXPECT_EQ(row->menu(), nullptr);
        }
        // Gives an unwanted request the time to show up, so that a count of 0 means something.
        settle();
        const QList<fakes::ApiRequest> deletions = server.requestsTo(kDeleteRoute);
        EXPECT_EQ(deletions.size(), c.deletes ? 1 : 0);
        // The size check above does not stop the test when it fails, so the list is tested again
        // before first() is used on it.
        if (c.deletes && !deletions.isEmpty()) {
            EXPECT_EQ(deletions.first().json().value("pay_info_id", 0), 17);
        }
        // The window owns the row as its parent, so it would stay there under the following cases
        // if it were not deleted here.
        delete row;
    }
    // A row without a number keeps its caption and an empty second line.
    app::CardListItem bare(app::PaymentListElement{});
    EXPECT_TRUE(bare.bankName().isEmpty());
}

TEST_F(PaymentPagesTest, ThePreviewCoversThePageCutsAWidePictureAtBothSidesAndGoesBack)
{
    const std::optional<QString> temp = app::LocalFiles::getTempDir();
    ASSERT_TRUE(temp.has_value());
    // The temp directory may not exist yet, and saving the picture would then fail.
    QDir().mkpath(*temp);
    const QString wide = QDir(*temp).filePath(QStringLiteral("wide-preview.png"));
    QImage image(900, 300, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Paints three upright bands of 300 pixels: red from 0 to 299, blue from 600 to 899, and
    // between them the green from the fill.
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
            image.setPixel(x + 600, y, qRgb(0, 0, 255));
        }
    }
    ASSERT_TRUE(image.save(wide, "PNG"));
    usePlainNavigator({"/below"});
    // Qt hides a widget when its parent changes, which is why show() has to follow.
    plain->view()->setParent(window.get());
    plain->view()->resize(300, 300);
    plain->view()->show();
    app::PreviewImage::open(wide);
    app::PreviewImage* preview = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] { return (preview = plain->view()->findChild<app::PreviewImage*>()) != nullptr; }));
    // A square of 300 against a picture of 900 by 300: to cover it the picture keeps its scale of
    // 1, and the 600 pixels too many are cut, 300 at each side. That leaves the green band from
    // 300 to 599.
    preview->resize(300, 300);
    testing_support::spin();
    ASSERT_NE(preview->picture(), nullptr);
    EXPECT_EQ(preview->picture()->size(), QSize(300, 300));
    const QImage shot = preview->picture()->grab().toImage();
    // Two points lie close to the edges. Had the picture been shrunk to fit the width, x = 3 would
    // fall on source column 9 and x = 296 on 888, outside the green. The limits on each colour
    // leave room for small drawing differences.
    for (const QPoint at : {QPoint(3, 150), QPoint(150, 150), QPoint(296, 150)}) {
        const QColor colour = shot.pixelColor(at);
        EXPECT_GT(colour.green(), 200) << at.x();
        EXPECT_LT(colour.red(), 60) << at.x();
        EXPECT_LT(colour.blue(), 60) << at.x();
    }
    EXPECT_EQ(preview->backButton()->pos(), QPoint(30, 50));
    tap(preview->backButton());
    // /below was the route the navigator started with, so seeing it again means the preview has
    // closed.
    EXPECT_TRUE(testing_support::waitUntil([&] { return plain->currentName() == QStringLiteral("/below"); }));
}

} // namespace
