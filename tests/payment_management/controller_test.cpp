/*
 * Drives the payment management controller directly, with no page: each test fills its inputs or
 * starts a load, waits for the returned work with await, then compares the controller's values,
 * the recorded requests and the toasts with what is expected. Loads of methods and types, and
 * deletions, are answered by server, while adding a method and uploading a picture go to
 * plainServer(). An answer has to be set with on() before the call that will fetch it. Toasts and
 * recorded requests outlive a single call, so loops and two-part tests clear them or take a count
 * first.
 */
#include "tests/payment_management/payment_management_fixture.h"

#include "app/ui_kit/overlay_host.h"

namespace {

using namespace payment_tests;

// Gives these tests a suite name of their own; the servers and helpers come from PaymentFixture,
// which googletest builds afresh for each test.
class PaymentManagementTest : public PaymentFixture {};

TEST_F(PaymentManagementTest, OnlyMethodsInUseAreListedInOrderFromTheStoredCopyAndThenTheServer)
{
    // The first load is already in when registerManagement() returns, so methods 7 and 9 can be
    // checked without waiting.
    app::PaymentManagementController& management = registerManagement();
    EXPECT_EQ(idsOf(management.paymentMethods.value()), (std::vector<qint64>{7, 9}));
    EXPECT_EQ(idsOf(management.workingMethods.value()), (std::vector<qint64>{7, 9}));

    // The next load delivers the stored copy first, then the server's new answer.
    server.on(kAccountsRoute, ApiAnswer::success(methodPage({method(11, 3), method(12, 1), method(13, 2), method(14, 1)})));
    // Keeps every delivery as its own list of ids, because the controller's value alone would show
    // just the latest one and not what came before it.
    std::vector<std::vector<qint64>> delivered;
    management.paymentMethods.listen(&management, [&](const app::PaymentData& data) { delivered.push_back(idsOf(data)); });
    testing_support::await(management.fetchPaymentMethods());
    // The stored copy, when the store has it by now, comes first and is filtered the same way.
    ASSERT_GE(delivered.size(), 1u);
    // One delivery or two are both right here. The size checks are ASSERTs because back() on an
    // empty vector is undefined.
    ASSERT_LE(delivered.size(), 2u);
    // The server's answer comes last in either case. Of 11, 12, 13 and 14 only 12 and 14 carry 1
    // as the second argument, so 11 and 13 drop out and the other two keep the order they were
    // sent in.
    EXPECT_EQ(delivered.back(), (std::vector<qint64>{12, 14}));
    if (delivered.size() == 2) {
        // Checked for two deliveries alone: with a single one, front() would be the server's
        // answer.
        EXPECT_EQ(delivered.front(), (std::vector<qint64>{7, 9}));
    }
    EXPECT_EQ(idsOf(management.workingMethods.value()), (std::vector<qint64>{12, 14}));
    // The whole body is compared, so an extra or missing field fails as well as a wrong value.
    // Pages are counted from 0.
    EXPECT_EQ(lastBody(server, kAccountsRoute),
              (Json{{"user_id", 42}, {"payment_type", 1}, {"pageNum", 0}, {"pageSize", 20}}));
}

TEST_F(PaymentManagementTest, EachCopyOfThePaymentTypesReplacesTheOneBefore)
{
    app::PaymentManagementController& management = registerManagement();
    // Differs from the first answer, types 1 to 4, in both length and order, so a merge of old and
    // new would show.
    server.on(kChannelsRoute, ApiAnswer::success(channels({4, 2})));
    std::vector<std::vector<qint64>> delivered;
    management.paymentTypes.listen(&management, [&](const app::DataPayment& data) {
        std::vector<qint64> types;
        // value_or hands back a copy, which the range-for keeps alive for the whole loop. A
        // delivery without a list becomes an empty vector and fails the comparison below instead
        // of throwing.
        for (const app::ListElementPayment& type : data.list.value_or(std::vector<app::ListElementPayment>())) {
            types.push_back(type.paymentType.value_or(0));
        }
        delivered.push_back(types);
    });
    testing_support::await(management.getPayments());
    ASSERT_GE(delivered.size(), 1u);
    ASSERT_LE(delivered.size(), 2u);
    // Replaced, not appended: a controller that added to its list would end with 1, 2, 3, 4, 4, 2.
    EXPECT_EQ(delivered.back(), (std::vector<qint64>{4, 2}));
    if (delivered.size() == 2) {
        EXPECT_EQ(delivered.front(), (std::vector<qint64>{1, 2, 3, 4}));
    }
}

TEST_F(PaymentManagementTest, AnIncompleteFormIsRefusedWithItsToastAndNothingIsSent)
{
    app::PaymentManagementController& management = registerManagement();
    // One filled-in form and its outcome. A field given as {} stays empty, and a null toast means
    // that exactly one add request must go out.
    struct Case {
        const char* name;
        int type;
        QString holder;
        QString accountName;
        QString number;
        QString branch;
        QString imageUrl;
        const char* toast; // null: the form is sent
    };
    // The first two rows separate the two complaints of type 4: with name and number but no
    // picture the toast is about the image, while with a picture but no name it is the general
    // one. The last row pins down that a single space counts as filled in, so the input is not
    // trimmed before the check.
    const std::vector<Case> cases = {
        {"type 4 without a picture", 4, {}, "Ada", "acct-1", {}, {}, "please upload the payment code image"},
        {"type 4 without a name", 4, {}, {}, "acct-1", {}, pictureUrl("code.png"), "please check all field and try again"},
        {"type 2 without a number", 2, {}, "Ada", {}, {}, {}, "please check all field and try again"},
        {"a card without its branch", 1, "Ada", {}, "6222", {}, {}, "please check all field and try again"},
        {"spaces fill a field", 3, {}, " ", " ", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // adds() has to count this row's requests alone, so the record is emptied before each
        // form.
        plainServer().clearRequests();
        management.clearControllers();
        // The type is handed over twice, here and as the argument of addPaymentMethod; the two are
        // kept equal.
        management.selectedType.setValue(c.type);
        management.nameInput.setValue(c.holder);
        // Cards alone get a bank name. With holder, bank and number present, the card row lacks
        // nothing but its branch, so the refusal can be put down to that field.
        management.bankNameInput.setValue(c.type == 1 ? QStringLiteral("North Bank") : QString());
        management.bankBranchInput.setValue(c.branch);
        management.accountNameInput.setValue(c.accountName);
        management.numberInput.setValue(c.number);
        management.imageUrl.setValue(c.imageUrl);
        testing_support::await(management.addPaymentMethod(c.type));
        if (c.toast) {
            EXPECT_TRUE(toastShown(QString::fromLatin1(c.toast)));
            EXPECT_TRUE(adds().isEmpty());
        } else {
            EXPECT_EQ(adds().size(), 1);
        }
        // Three rows in a row expect the same text, so a toast left over from one would satisfy
        // the check of the next.
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
    }
}

TEST_F(PaymentManagementTest, ANewCardIsSentAsTextPartsWithThePickedBanksCodeAndAnEmptyId)
{
    app::PaymentManagementController& management = registerManagement();
    // The index counts from 0, so 1 picks the second bank. The pick fills the name input and marks
    // that bank in the list while the first stays unmarked.
    management.selectBankCard(1);
    EXPECT_EQ(management.bankNameInput.value(), QStringLiteral("South Bank"));
    EXPECT_TRUE(management.bankList.value().at(1).selected);
    EXPECT_FALSE(management.bankList.value().at(0).selected);
    management.nameInput.setValue(QStringLiteral("Ada King"));
    management.bankBranchInput.setValue(QStringLiteral("Quay Street"));
    management.numberInput.setValue(QStringLiteral("6222 0001"));
    // No id is passed, which makes this a new method; its id part is expected to be empty.
    testing_support::await(management.addPaymentMethod(1));
    ASSERT_EQ(adds().size(), 1);
    const fakes::ApiRequest& sent = adds().first();
    EXPECT_EQ(sent.header("Device-type"), "1");
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
    // Numbers travel as text, so user 42 is "42". The bank code was never typed: it comes from the
    // bank picked above. image_url and id must be present with an empty value, which is not the
    // same as being left out.
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"user_id", "42"}, {"payment_type", "1"}, {"real_name", "Ada King"}, {"bank_name", "South Bank"},
        {"bank_code", "SB"}, {"bank_address", "Quay Street"}, {"pay_number", "6222 0001"}, {"image_url", ""},
        {"id", ""}, {"gold_type", "0"}};
    for (const auto& [name, value] : parts) {
        EXPECT_EQ(formPart(sent.body, name), std::optional<QByteArray>(value)) << name;
    }
    // Stored: the form is empty again.
    EXPECT_TRUE(management.nameInput.value().isEmpty());
    EXPECT_TRUE(management.numberInput.value().isEmpty());
}

TEST_F(PaymentManagementTest, RefusalsKeepTheFormAndSayWhy)
{
    app::PaymentManagementController& management = registerManagement();
    // One refusal by the server: its status and the place where the reason has to appear, either a
    // toast or the error beside the name.
    struct Case {
        qint64 status;
        const char* toast;     // null: none
        const char* nameError; // null: none
    };
    // 90007 concerns the name and is reported at that field. 90010 has a toast of its own, and 12
    // gets the general one.
    const std::vector<Case> cases = {
        {90007, nullptr, "Inconsistent name re-enter please"},
        {90010, "User account not verified", nullptr},
        {12, "something_went_wrong", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The server's message is the same in each row, so differing complaints can come from the
        // status alone.
        plainServer().on(kAddMethodRoute, ApiAnswer::failure(c.status, QStringLiteral("refused")));
        management.selectedType.setValue(2);
        management.accountNameInput.setValue(QStringLiteral("Ada"));
        management.numberInput.setValue(QStringLiteral("acct-9"));
        testing_support::await(management.addPaymentMethod(2));
        // For 90010 and 12 this also shows that the complaint left by the 90007 row is gone.
        EXPECT_EQ(management.nameError.value(), c.nameError ? shown(c.nameError) : QString());
        if (c.toast) {
            EXPECT_TRUE(toastShown(QString::fromLatin1(c.toast)));
        }
        // A refusal leaves the typed text alone, whereas a stored method empties the form.
        EXPECT_EQ(management.accountNameInput.value(), QStringLiteral("Ada"));
        EXPECT_FALSE(anyLoadingShown());
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
    }
    // The next try starts without the complaint.
    plainServer().on(kAddMethodRoute, ApiAnswer::failure(90007, QStringLiteral("refused")));
    // Sets the name complaint again, so that the next attempt has something to remove. The form
    // needs no refilling because a refusal keeps it; the second attempt then fails with 12, which
    // sets no name error itself.
    testing_support::await(management.addPaymentMethod(2));
    plainServer().on(kAddMethodRoute, ApiAnswer::failure(12, QStringLiteral("refused")));
    testing_support::await(management.addPaymentMethod(2));
    EXPECT_TRUE(management.nameError.value().isEmpty());
}

TEST_F(PaymentManagementTest, AStoredMethodGoesBackToTheReturnPane)
{
    app::PcWalletController& desktop = registerWallet();
    app::PaymentManagementController& management = registerManagement();
    // The registry takes ownership through the unique_ptr and returns a reference. With this
    // controller registered, a stored method can make the sell page load again.
    auto& sell = framework::Registry::instance().put<app::SellCoinsController>(
        std::make_unique<app::SellCoinsController>(app::SellCoinsArguments{}));
    // Lets loads started by the registrations finish, so they are not counted as reloads below.
    settle();
    // Counts the method loads that ask for type 3. The method added here is of type 2, which keeps
    // the sell page's loads apart from the others. A body without a type reads as 0 and is not
    // counted.
    const auto sellLoads = [this] {
        int count = 0;
        for (const fakes::ApiRequest& request : server.requestsTo(kAccountsRoute)) {
            count += request.json().value("payment_type", 0) == 3 ? 1 : 0;
        }
        return count;
    };
    Q_UNUSED(sell);

    // From the sell page: pane 10 and the sell page's methods again.
    management.prepareNewMethod(app::PaymentManagementController::kSellReturnPane);
    management.selectedType.setValue(2);
    management.accountNameInput.setValue(QStringLiteral("Ada"));
    management.numberInput.setValue(QStringLiteral("acct-9"));
    const int before = sellLoads();
    // Counts all method loads, the sell page's included. After the add it must grow by at least
    // two: one load for the sell page and one more besides.
    const qsizetype ownLoads = server.requestsTo(kAccountsRoute).size();
    testing_support::await(management.addPaymentMethod(2));
    EXPECT_EQ(desktop.paneIndex.value(), app::PaymentManagementController::kSellReturnPane);
    // The reloads may still be on their way when the add has finished, so they are waited for.
    EXPECT_TRUE(testing_support::waitUntil([&] { return sellLoads() == before + 1; }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kAccountsRoute).size() >= ownLoads + 2; }));

    // Without a return pane: the desktop wallet's method list.
    management.prepareNewMethod(0);
    // 5 is neither the sell pane 10 nor the expected 1, so the final pane can only be the result
    // of this add.
    desktop.paneIndex.setValue(5);
    // The stored method before this emptied the form, so it has to be filled in again.
    management.accountNameInput.setValue(QStringLiteral("Ada"));
    management.numberInput.setValue(QStringLiteral("acct-9"));
    testing_support::await(management.addPaymentMethod(2));
    EXPECT_EQ(desktop.paneIndex.value(), 1);
}

TEST_F(PaymentManagementTest, ATransportFailureClosesTheIndicatorAndShowsTheFailure)
{
    app::PaymentManagementController& management = registerManagement();
    // Two ways to get no usable answer: an HTTP error with a body, and a connection that is
    // dropped.
    for (const ApiAnswer& answer : {ApiAnswer::http(500, "broken"), ApiAnswer::drop()}) {
        plainServer().on(kAddMethodRoute, answer);
        management.selectedType.setValue(3);
        management.accountNameInput.setValue(QStringLiteral("Ada"));
        management.numberInput.setValue(QStringLiteral("acct-9"));
        testing_support::await(management.addPaymentMethod(3));
        // The loading indicator must also close on the failing path, or it would stay over the
        // page.
        EXPECT_FALSE(anyLoadingShown());
        app::OverlayHost* host = app::OverlayHost::current();
        ASSERT_NE(host, nullptr);
        // Checks that some toast appears, not its wording, since both failures share this check.
        EXPECT_TRUE(testing_support::waitUntil([&] { return host->visibleToast() != nullptr; }));
        // Nothing was stored: the form keeps what was typed.
        EXPECT_EQ(management.accountNameInput.value(), QStringLiteral("Ada"));
        // Without this the second failure would be satisfied by the toast of the first.
        host->clearToasts();
    }
}

TEST_F(PaymentManagementTest, EditingComparesEachFieldWithTheStoredMethod)
{
    app::PaymentManagementController& management = registerManagement();
    app::PaymentListElement stored = app::PaymentListElement::fromJson(method(7, 1));
    // Loads the method into the inputs and switches to editing. It also keeps the stored values,
    // which the validateEdit calls below compare with the text they are given.
    management.fillParams(stored);
    EXPECT_TRUE(management.isEdit.value());
    EXPECT_EQ(management.nameInput.value(), QStringLiteral("Ada"));
    EXPECT_EQ(management.bankBranchInput.value(), QStringLiteral("Quay"));
    // This id is what turns a later add into an edit of the stored method.
    EXPECT_EQ(management.formId(), std::optional<qint64>(7));
    management.validateEditName(QStringLiteral("Ada"));
    EXPECT_TRUE(management.nameUnchanged.value());
    management.validateEditName(QStringLiteral("Ann"));
    EXPECT_FALSE(management.nameUnchanged.value());
    management.validateEditBankBranch(QStringLiteral("Quay"));
    EXPECT_TRUE(management.bankBranchUnchanged.value());

    // Another type loads name, number and picture.
    management.selectedType.setValue(4);
    // The third argument is the payment type, here 4, to match selectedType.
    Json code = method(20, 1, 4);
    code["image_url"] = pictureUrl("old.png").toStdString();
    management.fillParams(app::PaymentListElement::fromJson(code));
    // For type 4 the name lands in accountNameInput, whereas the card above used nameInput.
    EXPECT_EQ(management.accountNameInput.value(), QStringLiteral("Ada"));
    EXPECT_EQ(management.imageUrl.value(), pictureUrl("old.png"));
    // Sent as an edit of that method.
    testing_support::await(management.addPaymentMethod(4, management.formId()));
    ASSERT_EQ(adds().size(), 1);
    // 20 and not 7: the second fillParams replaced the method loaded first.
    EXPECT_EQ(formPart(adds().first().body, "id"), std::optional<QByteArray>("20"));
    // The picture was not touched, so its stored address is sent along again.
    EXPECT_EQ(formPart(adds().first().body, "image_url"), std::optional<QByteArray>(pictureUrl("old.png").toUtf8()));
}

TEST_F(PaymentManagementTest, ADeletionSaysSoAndReloadsTheList)
{
    app::PaymentManagementController& management = registerManagement();
    // Set before the deletion because deleteCard loads the list again as part of the work awaited
    // below.
    server.on(kAccountsRoute, ApiAnswer::success(methodPage({method(7, 1)})));
    testing_support::await(management.deleteCard(9));
    EXPECT_EQ(lastBody(server, kDeleteRoute), (Json{{"user_id", 42}, {"pay_info_id", 9}}));
    EXPECT_TRUE(toastShown(QStringLiteral("card_successfully_deleted")));
    EXPECT_EQ(idsOf(management.paymentMethods.value()), (std::vector<qint64>{7}));

    // A refused deletion shows the server's message and keeps the list.
    server.on(kDeleteRoute, ApiAnswer::failure(90002, QStringLiteral("no such payment method")));
    // The count before the refusal; an equal count afterwards proves that no reload was started.
    const qsizetype loads = server.requestsTo(kAccountsRoute).size();
    // Removes the success toast, which would otherwise end the wait below at once.
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->clearToasts();
    }
    testing_support::await(management.deleteCard(9));
    // Waits for a toast first: the check that it is not the success message would pass trivially
    // while nothing is shown.
    EXPECT_TRUE(testing_support::waitUntil([] { return app::OverlayHost::current()->visibleToast() != nullptr; }));
    EXPECT_FALSE(toastSeen(shown("card_successfully_deleted")));
    EXPECT_EQ(server.requestsTo(kAccountsRoute).size(), loads);
    EXPECT_EQ(idsOf(management.paymentMethods.value()), (std::vector<qint64>{7}));
}

TEST_F(PaymentManagementTest, ThePickedPaymentCodeIsUploadedAndItsAddressKept)
{
    app::PaymentManagementController& management = registerManagement();
    // Picking and uploading are one awaited step, after which the input holds the address of the
    // uploaded picture.
    testing_support::await(management.pickPaymentCode());
    EXPECT_EQ(management.imageUrl.value(), pictureUrl("code.png"));
    const QList<fakes::ApiRequest> uploads = plainServer().requestsTo(kUploadRoute);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(formPart(uploads.first().body, "channelName"), std::optional<QByteArray>("wallet"));
    EXPECT_EQ(formPart(uploads.first().body, "userId"), std::optional<QByteArray>("42"));

    // A refused upload keeps the address there was and says so.
    plainServer().on(kUploadRoute, ApiAnswer::failure(500, QStringLiteral("too large")));
    testing_support::await(management.pickPaymentCode());
    // A failed second pick must not empty the field, so the form could still be sent with the
    // earlier picture.
    EXPECT_EQ(management.imageUrl.value(), pictureUrl("code.png"));
    EXPECT_TRUE(toastSeen(QStringLiteral("too large")));
    EXPECT_FALSE(anyLoadingShown());
}

} // namespace
