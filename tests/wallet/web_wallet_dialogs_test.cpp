// The web wallet's dialogs against the fake API through the web-view bridge, with a stand-in for the
// web-view window: binding with the PIN keypad, paying an order, the set-password dialog and the wallet's
// toast. The UI timers move by hand.
#include "tests/wallet/wallet_fixture.h"

#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/text_inputs.h"
#include "app/wallet/toast_tool.h"
#include "app/wallet/web_wallet_dialogs.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QUrl>

namespace {

using namespace wallet_tests;
using app::ZavezozorBindDialog;
using app::ZavezozorPaymentDialog;
using app::ZavezozorPaymentPasswordDialog;

// The same constant scripts the fake server's answer and later picks out the requests to count, so
// the two can't drift apart.
const QString kWebBindRoute = QStringLiteral("payment/trade/inner/bind/wallet");
const QString kWebPayRoute = QStringLiteral("payment/trade/inner/transaction");

// A web-view window that records what the bridge did to it; scripts answer at once.
class WebWalletStandInPage final : public QObject, public app::BridgeWindow {
public:
    QObject* object() override { return this; }
    void closeWindow() override { ++closes; }
    void reloadPage() override { events << QStringLiteral("reload"); }
    // Scripts go into the same list as reloads so that a test can check their order, for example
    // that the script storing a value ran before the page was reloaded. The callback is called
    // before this method returns, with an empty result, so a caller that waits for the script goes
    // on at once.
    void runScript(const QString& script, std::function<void(const QString&)> done) override {
        events << script;
        if (done) {
            done(QString());
        }
    }
    // Counts entries equal to the marker, so a script that merely contains the word is not taken
    // for a reload.
    [[nodiscard]] int reloads() const { return static_cast<int>(events.count(QStringLiteral("reload"))); }
    // Works on a copy, so asking for the scripts leaves the recorded order whole for later checks.
    [[nodiscard]] QStringList scripts() const {
        QStringList found = events;
        found.removeAll(QStringLiteral("reload"));
        return found;
    }

    int closes = 0;
    QStringList events;
};

// It has no co_await, so the bridge's question about an existing password is answered without a
// timer or a request to the fake server.
QCoro::Task<bool> webWalletPasswordExists() {
    co_return true;
}

// Writes the value as compact JSON and escapes what a query can't carry: {"a":1} becomes
// %7B%22a%22%3A1%7D. A percent sign already in a field is escaped again, so %2B travels as %252B,
// and it takes two decodings to arrive at the plus sign that the request bodies below expect.
QString webWalletPageValue(const Json& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value.dump())));
}

class WebWalletTest : public WalletFixture {
protected:
    // The base fixture comes first, since the window and the overlay host used further down depend
    // on it. The e-mail isn't set here; tests whose result depends on it set it themselves.
    void SetUp() override {
        WalletFixture::SetUp();
        app::UserData& user = app::UserData::instance();
        user.setAutoId(QStringLiteral("800042"));
        user.setUuid(QStringLiteral("uuid-42"));
        user.setNickName(QStringLiteral("Grace Hopper"));
        user.setAreaCode(QStringLiteral("1"));
        user.setPhone(QStringLiteral("5550100"));
        app::installWebWalletDialogs();
        util().setPasswordExistSource([] { return webWalletPasswordExists(); });
        host = app::OverlayHost::current();
        ASSERT_NE(host, nullptr);
        // The tests that look at hasFocus() need an active window, because Qt gives keyboard focus
        // only to widgets of the active window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The dialogs go while the window is still there. The bridge is a singleton that outlives the
    // test, so its dialogs and password source are taken out again, or the next test would start
    // with them.
    void TearDown() override {
        host->dismissAll();
        util().setWalletDialogs(nullptr);
        util().setPasswordExistSource(nullptr);
        WalletFixture::TearDown();
    }

    static app::WebViewUtil& util() { return app::WebViewUtil::instance(); }

    // Hands the bridge an address as if the page had navigated to it, then settles so that the
    // dialog it leads to can be looked up right away.
    void serve(const QString& url) {
        util().serviceManage(page, url);
        settle();
    }
    void bindWith(const Json& user) { serve(QStringLiteral("sw://im/binding?userModel=") + webWalletPageValue(user)); }
    void payFor(const Json& order) { serve(QStringLiteral("sw://im/order?order=") + webWalletPageValue(order)); }

    // Finds a dialog by its type, but counts it only while the host gives it a non-zero id. A
    // dismissed dialog may still exist as a child of the window until it is deleted, and finding
    // the widget alone would call it open.
    template <typename Dialog> Dialog* open() const {
        for (Dialog* dialog : window->findChildren<Dialog*>()) {
            if (host->idOf(dialog) != 0) {
                return dialog;
            }
        }
        return nullptr;
    }

    // Takes one key per character, with "d" as the backspace. The two-letter "ok" can't be typed
    // this way, so the tests press it through key() or touchKeyboard(). A failed assertion here
    // ends this helper, not the test that called it.
    void press(ZavezozorPaymentPasswordDialog* keypad, const QString& keys) {
        for (const QChar key : keys) {
            QPushButton* button = keypad->key(QString(key));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // The bind dialog open, its keypad open over it and six digits typed.
    ZavezozorPaymentPasswordDialog* keypadWithPin(const Json& user, const QString& pin = QStringLiteral("123456")) {
        bindWith(user);
        auto* dialog = open<ZavezozorBindDialog>();
        // EXPECT and a null return stand in for ASSERT, which works only in functions returning
        // void. Callers must check the pointer before they press a key.
        EXPECT_NE(dialog, nullptr);
        if (!dialog) {
            return nullptr;
        }
        tap(dialog->actionButton());
        auto* keypad = open<ZavezozorPaymentPasswordDialog>();
        EXPECT_NE(keypad, nullptr);
        if (keypad) {
            press(keypad, pin);
        }
        return keypad;
    }

    // Every wallet toast shown from now on (the queue keeps one on screen at a time).
    QStringList walletToasts() {
        QStringList texts;
        // Looks at the screen every 500 ms for 14 turns, seven seconds of hand-moved time. The
        // step is shorter than the second a wallet toast stays up, so a queued one isn't jumped
        // over. A text seen twice is listed once, and toasts of other types are passed by.
        for (int turn = 0; turn < 14; ++turn) {
            if (auto* toast = qobject_cast<app::WalletToastView*>(host->visibleToast()); toast &&
                !texts.contains(toast->text())) {
                texts << toast->text();
            }
            timers.advance(500);
            testing_support::spin();
        }
        return texts;
    }

    // Joins the labels of the confirm box on top. With no such box the result is empty, so a test
    // can compare contains() with false to show that no prompt came up.
    QString promptText() const {
        auto* box = qobject_cast<app::CommonConfirmBox*>(host->topContent());
        if (!box) {
            return {};
        }
        QStringList texts;
        for (auto* label : box->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char('|'));
    }

    // Nothing secret of the flows reached the application log.
    void expectNoSecretLogged() const {
        // The list holds the two PINs typed in the flows and the decoded ciphertexts and
        // signatures, so the search is for "order+c" and not for its escaped form "order%2Bc".
        for (const QString& line : logLines) {
            for (const char* secret : {"123456", "654321", "bind+c/1=", "order+c", "sign b", "sign o"}) {
                EXPECT_FALSE(line.contains(QString::fromLatin1(secret))) << qPrintable(line);
            }
        }
    }

    app::OverlayHost* host = nullptr;
    // A member rather than a local of each test, so it is still there when TearDown dismisses the
    // dialogs, whose closing can call back into the page.
    WebWalletStandInPage page;
};

// Carries no status, which the dialog reads as not bound, and a store id that must come back in
// the bind request.
const Json kWebNotBound{{"nickname", "visitor"}, {"store_id", "st-1"}, {"ciphertext", "bind%2Bc%2F1%3D"},
                     {"sign", "sign%20b"}};
// Status 2 marks a bound account. The name field packs name, contact and avatar address into one
// text separated by commas.
const Json kWebBound{{"status", 2}, {"im_name", "Ada,ada@example.org,https://example.org/a.png"},
                  {"im_account", "800001"}, {"ciphertext", "bind%2Bc%2F1%3D"}, {"sign", "sign%20b"}};

// Leaves out the store id, so the payment request is expected to send it as an empty text.
Json webWalletOrder(const Json& amount, qint64 type, const char* currency = "USD") {
    return Json{{"order_no", "N-1"}, {"amount", amount}, {"currency", currency}, {"description", "Day pass"},
                {"order_type", type}, {"payee", "Harbour"}, {"ciphertext", "order%2Bc"}, {"sign", "sign%20o"}};
}

// ---- Binding -------------------------------------------------------------------------------------------

TEST_F(WebWalletTest, TheBindDialogShowsTheBoundAccountOrTheSignedInOne) {
    // The e-mail is the signed-in user's, not the bound account's. The four texts at the end are
    // what the dialog should show: name, contact line, avatar address and account number.
    struct Case {
        const char* name;
        Json user;
        const char* email;
        const char* title;
        const char* action;
        QString nameText, contact, avatar, account;
    };
    // This is the full-width colon, not the ASCII one. It lies outside Latin-1, so it has to be a
    // QStringLiteral and couldn't go through fromLatin1 like the other texts.
    const QString colon = QStringLiteral("：");
    const Case cases[] = {
        {"bound, three parts with an e-mail", kWebBound, "", "unbind_im", "determine_unbinding",
         QStringLiteral("Ada"), shown("email") + colon + QStringLiteral("ada@example.org"),
         QStringLiteral("https://example.org/a.png"), QStringLiteral("800001")},
        {"bound, three parts with a phone", Json{{"status", 2}, {"im_name", "Ada,+1 555,"}, {"im_account", "8"},
                                                {"ciphertext", "c"}, {"sign", "s"}},
         "", "unbind_im", "determine_unbinding", QStringLiteral("Ada"),
         shown("phone") + colon + QStringLiteral("+1 555"), QString(), QStringLiteral("8")},
        {"bound, two parts", Json{{"status", 2}, {"im_name", "Ada,ada@example.org"}, {"ciphertext", "c"}, {"sign", "s"}},
         "", "unbind_im", "determine_unbinding", QString(), QString(), QString(), QString()},
        {"bound, one part", Json{{"status", 2}, {"im_name", "Ada"}, {"im_account", "9"}, {"ciphertext", "c"},
                                 {"sign", "s"}},
         "", "unbind_im", "determine_unbinding", QStringLiteral("Ada"), QString(), QString(), QStringLiteral("9")},
        {"not bound, with an e-mail", kWebNotBound, "grace@example.org", "bind_im", "determine_binding",
         QStringLiteral("Grace Hopper"), shown("email") + colon + QStringLiteral("grace@example.org"), QString(),
         QStringLiteral("800042")},
        {"not bound, without an e-mail", kWebNotBound, "", "bind_im", "determine_binding", QStringLiteral("Grace Hopper"),
         shown("phone") + colon + QStringLiteral("+1 5550100"), QString(), QStringLiteral("800042")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user data is shared between the cases, so the e-mail is set anew, empty included,
        // before the dialog that reads it is made.
        app::UserData::instance().setEmail(QString::fromLatin1(c.email));
        ZavezozorBindDialog dialog(app::ClubUserModel::fromJson(nlohmann::json::parse(c.user.dump())),
                                   std::make_unique<app::BindController>(), [](const QString&) {});
        EXPECT_EQ(dialog.title(), shown(c.title));
        EXPECT_EQ(dialog.actionText(), shown(c.action));
        EXPECT_EQ(dialog.info().name, c.nameText);
        EXPECT_EQ(dialog.info().contact, c.contact);
        EXPECT_EQ(dialog.info().avatar, c.avatar);
        EXPECT_EQ(dialog.info().account, c.account);
        EXPECT_EQ(dialog.avatar()->address(), c.avatar);
        EXPECT_EQ(dialog.height(), ZavezozorBindDialog::kHeight);
    }
}

// The keypad accepts more than six characters but hands on exactly six. Seven typed keys give
// length 7, six filled boxes and a disabled "ok"; one backspace brings it to 6 and "ok" is enabled
// again.
TEST_F(WebWalletTest, TheKeypadCountsSixCharactersWithoutCappingThem) {
    QStringList handed;
    ZavezozorPaymentPasswordDialog keypad([&handed](const QString& pin) { handed << pin; });
    EXPECT_FALSE(keypad.key(QStringLiteral("."))->isEnabled());
    press(&keypad, QStringLiteral("1234567"));
    EXPECT_EQ(keypad.length(), 7);
    EXPECT_EQ(keypad.field()->boxTexts(), QStringList(6, QStringLiteral("*")));
    EXPECT_FALSE(keypad.key(QStringLiteral("ok"))->isEnabled());
    // Goes past the disabled button straight to the key handler, which has to refuse a wrong
    // length by itself.
    keypad.touchKeyboard(QStringLiteral("ok"));
    EXPECT_TRUE(handed.isEmpty()) << "seven characters are not a PIN";
    press(&keypad, QStringLiteral("d"));
    EXPECT_TRUE(keypad.key(QStringLiteral("ok"))->isEnabled());
    keypad.touchKeyboard(QStringLiteral("."));
    EXPECT_EQ(keypad.length(), 6);
    // Eight backspaces on six characters: the last two meet an empty input and must leave the
    // length at 0.
    press(&keypad, QStringLiteral("dddddddd"));
    EXPECT_EQ(keypad.length(), 0) << "a backspace on nothing does nothing";
    press(&keypad, QStringLiteral("654321"));
    QTest::mouseClick(keypad.key(QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_EQ(handed, QStringList{QStringLiteral("654321")});
    EXPECT_EQ(keypad.length(), 0) << "the PIN is dropped once handed on";
}

TEST_F(WebWalletTest, BindingSendsTheFiveTextsOnceAndTheBoundIdReachesThePage) {
    app::UserData::instance().setEmail(QString());
    // The held answer freezes the flow between request and reply, so the half-way state can be
    // checked: keypad gone, bind dialog still open, loading shown.
    server.on(kWebBindRoute, ApiAnswer::hold());
    ZavezozorPaymentPasswordDialog* keypad = keypadWithPin(kWebNotBound);
    ASSERT_NE(keypad, nullptr);
    QTest::mouseClick(keypad->key(QStringLiteral("ok")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    settle();
    EXPECT_EQ(open<ZavezozorPaymentPasswordDialog>(), nullptr) << "ok closes the keypad";
    EXPECT_NE(open<ZavezozorBindDialog>(), nullptr) << "the bind dialog waits for the answer";
    EXPECT_TRUE(anyLoadingShown());

    server.releaseHeld(ApiAnswer::success(Json{{"user_uuid", "ww-42"}}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page.reloads() == 1; }));
    // The whole body is compared as text, which also fixes the order of its keys. The random id is
    // the user's auto id 800042, not the uuid, and ciphertext and sign arrive decoded:
    // "bind%2Bc%2F1%3D" as "bind+c/1=".
    const QList<fakes::ApiRequest> sent = server.requestsTo(kWebBindRoute);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().body,
              R"({"random_id":"800042","pass_word":"123456","store_id":"st-1","ciphertext":"bind+c/1=","sign":"sign b"})");
    EXPECT_EQ(page.scripts(), QStringList{app::localStorageScript(QStringLiteral("im_user_uuid"), QStringLiteral("ww-42"))});
    // The reload has to come after the script that stores the id, because the reloaded page reads
    // what was stored before it.
    EXPECT_EQ(page.events.last(), QStringLiteral("reload"));
    settle();
    EXPECT_EQ(open<ZavezozorBindDialog>(), nullptr);
    EXPECT_FALSE(anyLoadingShown());
    expectNoSecretLogged();
}

TEST_F(WebWalletTest, EachBindingFailureHasItsOwnOutcome) {
    struct Case {
        const char* name;
        ApiAnswer answer;
        bool wrongPasswordPrompt;
        const char* toast;
    };
    // Code 90001 brings up the wrong-password prompt and no toast, 90004 has its own toast, and
    // other refusals share one. A successful answer without a user id counts as a failed binding
    // too, since there is nothing to hand to the page.
    const Case cases[] = {
        {"wrong PIN", ApiAnswer::failure(90001, QStringLiteral("wrong password")), true, nullptr},
        {"bound already", ApiAnswer::failure(90004, QStringLiteral("bound")), false, "IMAlreadyBind"},
        {"another failure", ApiAnswer::failure(30001, QStringLiteral("store closed")), false, "binding_fail"},
        {"no id in the answer", ApiAnswer::success(Json::object()), false, "binding_fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window and one page, so dialogs, queued toasts and recorded events
        // of the previous case are cleared before the next begins.
        host->dismissAll();
        host->clearToasts();
        page.events.clear();
        server.on(kWebBindRoute, c.answer);
        // Uses the bound user, so the failures are checked from the unbinding side, while the test
        // above binds an unbound one.
        ZavezozorPaymentPasswordDialog* keypad = keypadWithPin(kWebBound);
        ASSERT_NE(keypad, nullptr);
        keypad->touchKeyboard(QStringLiteral("ok"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return open<ZavezozorBindDialog>() == nullptr; }));
        settle();
        EXPECT_FALSE(anyLoadingShown());
        EXPECT_TRUE(page.events.isEmpty()) << "the page is left as it is";
        EXPECT_EQ(promptText().contains(shown("password_error_tip")), c.wrongPasswordPrompt);
        const QStringList toasts = walletToasts();
        if (c.toast) {
            EXPECT_TRUE(toasts.contains(shown(c.toast))) << qPrintable(toasts.join(QLatin1Char('|')));
        } else {
            EXPECT_TRUE(toasts.isEmpty());
        }
    }
    expectNoSecretLogged();
}

// ---- Paying --------------------------------------------------------------------------------------------

TEST_F(WebWalletTest, TheAmountIsShownAsThePageWroteItWithTheCurrencyRightAfter) {
    struct Case {
        const char* json;
        const char* shownAmount;
    };
    // The orders are raw JSON texts because the spelling of the number is what counts: 12 must
    // show as "12USD" and 12.0 as "12.0USD". The currency is appended as it stands, even one like
    // XYZ, and an order with neither field shows an empty text.
    for (const Case& c : {Case{R"({"amount":12,"currency":"USD","ciphertext":"c","sign":"s"})", "12USD"},
                          Case{R"({"amount":12.5,"currency":"USD","ciphertext":"c","sign":"s"})", "12.5USD"},
                          Case{R"({"amount":12.0,"currency":"USD","ciphertext":"c","sign":"s"})", "12.0USD"},
                          Case{R"({"amount":0.1,"currency":"XYZ","ciphertext":"c","sign":"s"})", "0.1XYZ"},
                          Case{R"({"ciphertext":"c","sign":"s"})", ""}}) {
        SCOPED_TRACE(c.json);
        ZavezozorPaymentDialog dialog(app::OrderModel::fromJsonText(QString::fromLatin1(c.json)), [](bool) {});
        EXPECT_EQ(dialog.amountText(), QString::fromLatin1(c.shownAmount));
    }
    ZavezozorPaymentDialog absent(app::OrderModel::fromJsonText(QStringLiteral(R"({"ciphertext":"c","sign":"s"})")),
                                  [](bool) {});
    EXPECT_TRUE(absent.orderNoText().isEmpty());
    EXPECT_TRUE(absent.payeeText().isEmpty());
    EXPECT_TRUE(absent.descriptionText().isEmpty());
    EXPECT_TRUE(absent.currencyText().isEmpty());
}

TEST_F(WebWalletTest, TheSixthCharacterPaysOnceAndEditingMeanwhileSendsNoSecondPayment) {
    // With the answer held, the payment stays under way while the test edits the field, which is
    // when a second request could slip out.
    server.on(kWebPayRoute, ApiAnswer::hold());
    payFor(webWalletOrder(12, 1));
    auto* dialog = open<ZavezozorPaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->amountText(), QStringLiteral("12USD"));
    EXPECT_EQ(dialog->orderNoText(), QStringLiteral("N-1"));
    EXPECT_EQ(dialog->payeeText(), QStringLiteral("Harbour"));
    QLineEdit* field = dialog->field()->field();
    // The dialog gives its field the focus by itself; typing before that has happened would lose
    // keys.
    ASSERT_TRUE(testing_support::waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("65432"));
    settle();
    EXPECT_TRUE(server.requestsTo(kWebPayRoute).isEmpty()) << "five characters send nothing";
    QTest::keyClicks(field, QStringLiteral("1"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_FALSE(field->hasFocus());

    // Deleting a digit and typing it again while the answer is on its way.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("1"));
    // Setting the text from code takes another way in than the keyboard, and it passes from five
    // to six characters once more. Neither way may start a second payment.
    dialog->field()->setText(QStringLiteral("65432"));
    dialog->field()->setText(QStringLiteral("654321"));
    settle();
    EXPECT_EQ(server.requestsTo(kWebPayRoute).size(), 1);

    server.releaseHeld(ApiAnswer::success());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page.scripts().isEmpty(); }));
    // The go-back script runs as soon as the payment succeeds, while the reload waits for the
    // dialog to close after its delay. Hence zero reloads here and one further down.
    EXPECT_EQ(page.scripts(), QStringList{app::localStorageScript(QStringLiteral("goBack"), QStringLiteral("1"))});
    EXPECT_EQ(page.reloads(), 0);
    EXPECT_NE(open<ZavezozorPaymentDialog>(), nullptr) << "open until 200 ms after the answer";
    timers.advance(ZavezozorPaymentDialog::kCloseDelayMs);
    settle();
    EXPECT_EQ(open<ZavezozorPaymentDialog>(), nullptr);
    EXPECT_EQ(page.reloads(), 1);
    EXPECT_TRUE(window->findChild<app::SuccessWidget*>() != nullptr) << "the success notice follows";
    EXPECT_EQ(server.requestsTo(kWebPayRoute).size(), 1);
    // The payer is identified by the uuid, not by the auto id that the bind request sends. The
    // store id is empty because the order has none.
    EXPECT_EQ(server.requestsTo(kWebPayRoute).front().body,
              R"({"send_uuid":"uuid-42","pass_word":"654321","store_id":"","ciphertext":"order+c","sign":"sign o"})");
    expectNoSecretLogged();
}

TEST_F(WebWalletTest, EachPaymentOutcomeReachesThePageAsItShould) {
    struct Case {
        const char* name;
        qint64 orderType;
        ApiAnswer answer;
        bool goBack;
        bool notice;
        bool wrongPasswordPrompt;
        std::optional<QString> laterToast;
    };
    // Order type 2 is paid without the go-back script that type 1 gets. Code 20004 is told in the
    // wallet's own words, 90001 by the prompt, and other failures with the server's message as it
    // came.
    const Case cases[] = {
        {"paid, type 2", 2, ApiAnswer::success(), false, true, false, std::nullopt},
        {"balance too low", 1, ApiAnswer::failure(20004, QStringLiteral("insufficient balance")), false, false, false,
         shown("balance_not_enough")},
        {"wrong PIN", 1, ApiAnswer::failure(90001, QStringLiteral("wrong password")), false, false, true,
         std::nullopt},
        {"another failure", 1, ApiAnswer::failure(30002, QStringLiteral("order expired")), false, false, false,
         QStringLiteral("order expired")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->dismissAll();
        host->clearToasts();
        page.events.clear();
        server.on(kWebPayRoute, c.answer);
        payFor(webWalletOrder(12.5, c.orderType));
        auto* dialog = open<ZavezozorPaymentDialog>();
        ASSERT_NE(dialog, nullptr);
        // A failure can close and delete the dialog while the test still waits, so the wait below
        // looks through a guarded pointer that turns null on deletion.
        QPointer<ZavezozorPaymentDialog> guard(dialog);
        dialog->field()->setText(QStringLiteral("654321"));
        // A failure's notice closes the dialog at once; the payment is over either way.
        ASSERT_TRUE(testing_support::waitUntil([&] { return !guard || !guard->controller().paying.value(); }));
        settle();
        const bool failed = !c.notice;
        EXPECT_EQ(qobject_cast<app::TextToastView*>(host->visibleToast()) != nullptr, failed)
            << "the runner's notice of a failure";
        // The runner's notice first, the wallet's own half a second later.
        timers.advance(app::PaymentController::kToastDelayMs - 1);
        testing_support::spin();
        EXPECT_EQ(qobject_cast<app::WalletToastView*>(host->visibleToast()), nullptr);
        timers.advance(ZavezozorPaymentDialog::kCloseDelayMs);
        settle();
        EXPECT_EQ(open<ZavezozorPaymentDialog>(), nullptr);
        EXPECT_EQ(page.reloads(), 1) << "the closed dialog reloads the page";
        EXPECT_EQ(page.scripts().contains(app::localStorageScript(QStringLiteral("goBack"), QStringLiteral("1"))),
                  c.goBack);
        EXPECT_EQ(promptText().contains(shown("password_error_tip")), c.wrongPasswordPrompt);
        EXPECT_EQ(window->findChild<app::SuccessWidget*>() != nullptr, c.notice);
        const QStringList toasts = walletToasts();
        if (c.laterToast) {
            EXPECT_TRUE(toasts.contains(*c.laterToast)) << qPrintable(toasts.join(QLatin1Char('|')));
        } else {
            EXPECT_TRUE(toasts.isEmpty()) << qPrintable(toasts.join(QLatin1Char('|')));
        }
        // Clears away the success notice of a paid case, or the search for one in the next case
        // could find it.
        host->dismissAll();
        settle();
    }
    expectNoSecretLogged();
}

TEST_F(WebWalletTest, TheCurrencyRowOpensTheEmptyChooserAboveThePayment) {
    payFor(webWalletOrder(12, 1, "EUR"));
    auto* dialog = open<ZavezozorPaymentDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currencyText(), QStringLiteral("EUR"));
    tap(dialog->currencyButton());
    auto* currency = open<app::ZavezozorCurrencyDialog>();
    ASSERT_NE(currency, nullptr);
    EXPECT_EQ(currency->height(), app::ZavezozorCurrencyDialog::kHeight);
    EXPECT_NE(currency->findChild<app::ZavezozorSelectCurrency*>(), nullptr);
    tap(currency->closeButton());
    settle();
    EXPECT_EQ(open<app::ZavezozorCurrencyDialog>(), nullptr);
    EXPECT_NE(open<ZavezozorPaymentDialog>(), nullptr) << "only the chooser closed";
    // Closing the payment dialog is what reloads the page, so closing the chooser above it must
    // leave the page alone.
    EXPECT_EQ(page.reloads(), 0);
}

// ---- Setting a password ----------------------------------------------------------------------------------

TEST_F(WebWalletTest, TheSetPasswordDialogChecksTheCodeAndChangesNothing) {
    // With no e-mail the dialog names the phone, built from area code and number as "+1 5550100".
    app::UserData::instance().setEmail(QString());
    // The dialog comes straight from the factory and not through the bridge, so the test puts it
    // on the overlay itself. The argument picks the title: true for changing a password, false for
    // setting the first one.
    auto* dialog = qobject_cast<app::ZavezozorSetPaymentDialog*>(
        app::WalletWebDialogs().setPaymentDialog(true));
    ASSERT_NE(dialog, nullptr);
    host->showOverlay(dialog);
    settle();
    EXPECT_EQ(dialog->title(), shown("modify_payment_pwd_tips"));
    EXPECT_EQ(dialog->contactText(), QStringLiteral("+1 5550100"));
    // The check returns the complaint to show, or nothing when the code is acceptable. An empty
    // code gets a complaint, and two digits are enough to pass.
    EXPECT_EQ(dialog->controller().codeVerify(QString()), shown("login_pwd_tips"));
    EXPECT_EQ(dialog->codeButtonText(), shown("get_code_value"));

    QLineEdit* field = dialog->codeBox()->formField()->field();
    EXPECT_FALSE(dialog->codeBox()->clearButton()->isVisible());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("42"));
    settle();
    EXPECT_TRUE(dialog->codeBox()->clearButton()->isVisible()) << "focus and text";
    EXPECT_EQ(dialog->controller().codeVerify(QStringLiteral("42")), std::nullopt);
    field->clearFocus();
    settle();
    EXPECT_FALSE(dialog->codeBox()->clearButton()->isVisible()) << "text without focus";

    // Drops earlier requests so that the empty list below speaks for the two taps alone. Asking
    // for a code starts the 60-second countdown, yet no request goes out.
    server.clearRequests();
    tap(dialog->nextButton());
    tap(dialog->codeBox()->codeButton());
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(dialog->controller().codeCountdown.value(), 60);
    EXPECT_EQ(dialog->controller().codeInput.value(), QStringLiteral("42"));
    EXPECT_EQ(host->idOf(dialog) != 0, true) << "next_step leaves the dialog open";
    tap(dialog->cancelButton());
    settle();
    EXPECT_EQ(host->idOf(dialog), 0u);

    // This second dialog is never shown, so no host takes it over and the test deletes it.
    auto* first = qobject_cast<app::ZavezozorSetPaymentDialog*>(app::WalletWebDialogs().setPaymentDialog(false));
    EXPECT_EQ(first->title(), shown("set_payment_pwd_tips"));
    delete first;
}

// ---- The wallet's toast --------------------------------------------------------------------------------

TEST_F(WebWalletTest, TheToastBoxFollowsItsTextUpToThreeLines) {
    QFont font;
    font.setPixelSize(app::ToastTool::kFontSize);
    const QFontMetrics metrics(font);
    const QString shortText = QStringLiteral("Done");
    const QSize small = app::ToastTool::boxSize(shortText);
    // The box adds 28 pixels to the text's width and 14 to its height, but is at least 30 high.
    // The tolerance of 2 leaves room for rounding in text measurement.
    EXPECT_NEAR(small.width(), metrics.horizontalAdvance(shortText) + 28, 2);
    EXPECT_EQ(small.height(), std::max(30, app::ToastTool::textSize(shortText).height() + 14));

    const QString longText = QStringLiteral("This balance is not enough for the order, please top up the wallet and "
                                            "then try again once more, or pay with another account of yours today");
    const QSize large = app::ToastTool::boxSize(longText);
    // The text wraps at 200 pixels, so with the 28 of padding the box is at most 228 wide. Past
    // three lines more text no longer makes it grow, which doubling the text shows.
    EXPECT_LE(large.width(), 200 + 28);
    EXPECT_NEAR(large.height(), 3 * metrics.height() + 14, 3) << "at most three lines";
    EXPECT_EQ(app::ToastTool::boxSize(longText + longText), large) << "more text, still three lines";

    app::ToastTool::showToast(shortText);
    auto* toast = qobject_cast<app::WalletToastView*>(host->visibleToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->boxRect().size(), small);
    EXPECT_EQ(toast->size(), small + QSize(100, 100)) << "50 of margin around the box";
    EXPECT_GT(toast->geometry().center().y(), window->height() / 2) << "at the bottom on a desktop";
    // One second on screen, a fade at each end, and 50 ms to spare, so the toast is past its end
    // when checked.
    timers.advance(1000 + 2 * app::kToastFadeMs + 50);
    testing_support::spin();
    EXPECT_EQ(host->visibleToast(), nullptr) << "for one second";
}

} // namespace
