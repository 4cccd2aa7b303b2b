/*
 * Drives page requests through WebViewUtil to their effects: stored preferences, overlay dialogs,
 * and scripts or reloads in the page. WebViewUtil is one shared instance, so the fixture gives it
 * dialogs, user data, a password check and a host before a test and takes them away afterwards. A
 * typical test serves an address, lets queued work run, answers a recorded dialog callback by hand
 * and moves a manual clock through the delays. It then reads what the recording window, the
 * dialogs, the store and the overlay host have kept.
 */
#include "app/core/console_log.h"
#include "app/service/http/app_exception.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "app/web/web_view_util.h"
#include "engine/uncaught_error.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::WebViewUtil;

// A web-view window that records what the bridge did to it; scripts answer at once.
class RecordingWindow final : public QObject, public app::BridgeWindow {
public:
    // Gives the flow an object whose destruction can be noticed; one test destroys its window in
    // the middle of a payment.
    QObject* object() override { return this; }
    void closeWindow() override { ++closes; }
    void reloadPage() override { ++reloads; }
    // The callback runs before this returns, with an empty result, so whatever follows a script
    // happens within the same call.
    void runScript(const QString& script, std::function<void(const QString&)> done) override {
        scripts.append(script);
        if (done) {
            done(QString());
        }
    }

    int closes = 0;
    int reloads = 0;
    QStringList scripts;
};

// Wallet dialogs as plain labels; the test answers in their place.
class RecordingDialogs final : public app::WebWalletDialogs {
public:
    // The label has no parent, so the caller has to take it over. The same goes for the other two
    // dialogs.
    QWidget* setPaymentDialog(bool wrongPassword) override {
        setPasswordFlags.append(wrongPassword);
        return new QLabel(QStringLiteral("set password"));
    }
    // Keeping the callback lets a test decide when and how the user answers. The answer is "-1"
    // for closing, "0" for a wrong password, or else the id of the bound user.
    QWidget* bindDialog(const app::ClubUserModel& user, std::function<void(const QString&)> answer) override {
        boundUser = user;
        bindAnswer = std::move(answer);
        return new QLabel(QStringLiteral("bind"));
    }
    // True means paid, false means the payment password was wrong.
    QWidget* paymentDialog(const app::OrderModel& order, std::function<void(bool)> answer) override {
        paidOrder = order;
        payAnswer = std::move(answer);
        return new QLabel(QStringLiteral("pay"));
    }

    // One entry per opening: false when a first password is set, true when it is changed after a
    // wrong one.
    QList<bool> setPasswordFlags;
    // Empty until the dialog is opened, which is how tests prove that a flow stopped earlier.
    std::optional<app::ClubUserModel> boundUser;
    std::optional<app::OrderModel> paidOrder;
    std::function<void(const QString&)> bindAnswer;
    std::function<void(bool)> payAnswer;
};

// Tests change these fields before serving a request; calls also counts checks that fail.
struct PasswordState {
    bool exists = true;
    bool fail = false;
    int calls = 0;
};

// The exception is kept in the task and comes out where the task is awaited, just as a failed
// server call would.
QCoro::Task<bool> answerPasswordExist(PasswordState* state) {
    ++state->calls;
    if (state->fail) {
        throw app::AppException(90001, QStringLiteral("server says no"));
    }
    co_return state->exists;
}

const QString kUser = QStringLiteral(R"({"nickname":"Ann","ciphertext":"c%2B1","sign":"s"})");
const QString kOrderType1 = QStringLiteral(R"({"order_no":"N1","order_type":1,"ciphertext":"c","sign":"s"})");
const QString kOrderType2 = QStringLiteral(R"({"order_no":"N2","order_type":2,"ciphertext":"c","sign":"s"})");

// Coding the value protects the quotes and percent signs of the JSON. The c%2B1 in kUser travels
// as c%252B1, becomes c%2B1 again when the query is decoded, and c+1 once the record is read. The
// prefix must not contain a query of its own.
QString withValue(const char* prefix, const char* key, const QString& value) {
    return QString::fromLatin1(prefix) + QLatin1Char('?') + QString::fromLatin1(key) + QLatin1Char('=') +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
}

class WebViewUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Neither the folder nor the file exists in the fresh directory, so loading has to accept
        // a missing file.
        ASSERT_TRUE(store.load(dir.filePath(QStringLiteral("prefs/preferences.json"))));
        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(1066, 772);
        mainWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
        host = app::OverlayHost::install(mainWindow.get());

        auto made = std::make_unique<RecordingDialogs>();
        // The pointer is taken before ownership moves to the util, and it is valid only as long as
        // the util keeps these dialogs.
        dialogs = made.get();
        util().setWalletDialogs(std::move(made));
        util().setUserData(&userData);
        // The lambda captures the address of a fixture member and hands it to the coroutine as a
        // parameter, so the coroutine does not depend on the lambda's own lifetime.
        util().setPasswordExistSource([state = &password] { return answerPasswordExist(state); });
        util().setWebServiceHost(QStringLiteral("web.murvel.app"));
        engine::setUncaughtErrorHandler(
            [this](const QString& error, const QString&) { errors.append(error); });
    }

    // The util and the error handler outlive the fixture, so whatever points into it must be
    // withdrawn before its members are destroyed.
    void TearDown() override {
        util().setWalletDialogs(nullptr);
        util().setUserData(nullptr);
        util().setPasswordExistSource(nullptr);
        util().setWebServiceHost(QString());
        engine::setUncaughtErrorHandler({});
        mainWindow.reset();
        // Runs pending deleteLater calls now, while the timers and the store that the deleted
        // objects may still use exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static WebViewUtil& util() { return WebViewUtil::instance(); }

    // Enters behind the origin check; handleNavigation, which applies it, has a test of its own.
    // Processing events lets work queued by the request finish before the test looks.
    void serve(const QString& url) {
        util().serviceManage(page, url);
        QCoreApplication::processEvents();
    }

    // Delays pass only when a test asks for it, so no test waits in real time and limits can be
    // checked to the millisecond.
    void advance(int ms) {
        timers.advance(ms);
        QCoreApplication::processEvents();
    }

    QString text(const char* key) { return store.getString(QString::fromLatin1(key)); }
    // Asks for the key itself, so a removed setting is told apart from one stored as empty text.
    bool has(const char* key) const { return store.contains(QString::fromLatin1(key)); }

    // The confirm box on top of the overlay, or null.
    app::CommonConfirmBox* confirmBox() const {
        return qobject_cast<app::CommonConfirmBox*>(host->topContent());
    }
    // Joins the text of the labels, because a test looks for a message key without knowing which
    // label shows it.
    QString confirmText() const {
        auto* box = confirmBox();
        if (!box) {
            return {};
        }
        QStringList texts;
        for (auto* label : box->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        return texts.join(QLatin1Char('|'));
    }

    // Members are destroyed in reverse order, so the order here matters: userData goes before the
    // store it points to, scope before its timers, and the directory last.
    QTemporaryDir dir;
    app::PreferencesStore store;
    app::UserData userData{&store};
    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    std::unique_ptr<QWidget> mainWindow;
    app::OverlayHost* host = nullptr;
    RecordingDialogs* dialogs = nullptr;
    PasswordState password;
    RecordingWindow page;
    QStringList errors;
};

TEST_F(WebViewUtilTest, CloseClosesTheWindowOfThePage) {
    serve(QStringLiteral("sw://close"));
    // The longer address still begins with the close prefix, and the recorded window survives
    // closing, so the count reaches two.
    serve(QStringLiteral("sw://close/now?x=1"));
    EXPECT_EQ(page.closes, 2);
}

TEST_F(WebViewUtilTest, TokensAndSettingsAreStoredOrRemoved) {
    serve(QStringLiteral("sw://login/success?token=svc-1"));
    EXPECT_EQ(userData.serviceToken(), QStringLiteral("svc-1"));
    // A request without its parameter removes the stored value instead of keeping the old one.
    serve(QStringLiteral("sw://login/success"));
    EXPECT_FALSE(has(app::prefs::kServiceToken));

    serve(QStringLiteral("sw://cms/loginOut")); // nothing stored yet: still fine
    EXPECT_FALSE(has(app::prefs::kCmsToken));
    serve(QStringLiteral("sw://cms/login/success?token=cms-1"));
    EXPECT_EQ(userData.cmsToken(), QStringLiteral("cms-1"));
    serve(QStringLiteral("sw://cms/loginOut"));
    EXPECT_FALSE(has(app::prefs::kCmsToken));

    serve(QStringLiteral("sw://cms/isSave?data=1"));
    EXPECT_TRUE(userData.cmsIsSaveLoginName());
    // Just the text 1 switches the setting on; true is not accepted as a synonym.
    serve(QStringLiteral("sw://cms/isSave?data=true"));
    EXPECT_FALSE(userData.cmsIsSaveLoginName());
    // Switched on again first, so that the next request is seen to switch it off.
    serve(QStringLiteral("sw://cms/isSave?data=1"));
    serve(QStringLiteral("sw://cms/isSave"));
    EXPECT_FALSE(userData.cmsIsSaveLoginName());

    serve(QStringLiteral("sw://cms/saveName?data=Ann+Lee"));
    EXPECT_EQ(userData.cmsLoginName(), QStringLiteral("Ann Lee"));
    serve(QStringLiteral("sw://cms/saveName"));
    EXPECT_FALSE(has(app::prefs::kCmsLoginName));

    serve(QStringLiteral("sw://cms/language?data=ru_RU"));
    EXPECT_EQ(userData.cmsLanguage(), QStringLiteral("ru_RU"));

    EXPECT_EQ(page.closes + page.reloads, 0);
    EXPECT_EQ(password.calls, 0);
}

TEST_F(WebViewUtilTest, TheWebTokensAreNotKeptInTheClear) {
    serve(QStringLiteral("sw://login/success?token=plain-service-token"));
    serve(QStringLiteral("sw://cms/login/success?token=plain-cms-token"));
    // Reads the file directly, since userData returns the tokens in readable form.
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("plain-service-token"));
    EXPECT_FALSE(content.contains("plain-cms-token"));
}

TEST_F(WebViewUtilTest, RequestsFromOutsideTheWebServiceAreIgnoredAndLoggedWithoutValues) {
    QStringList lines;
    app::ConsoleLog::setDevelopmentBuild(true);
    // The sink refers to a local list, so it has to be removed before the test returns.
    app::ConsoleLog::setSink([&lines](const QString& line, bool) { lines.append(line); });
    const QUrl request(QStringLiteral("sw://login/success?token=SECRET-VALUE"));

    // False means that the browser must not follow the address. It is the answer for a refused
    // request and for a served one, so the effects are checked separately below.
    EXPECT_FALSE(
        util().handleNavigation(page, request, true, QUrl(QStringLiteral("https://evil.example/x"))));
    EXPECT_FALSE(
        util().handleNavigation(page, request, false, QUrl(QStringLiteral("https://web.murvel.app/x"))));
    EXPECT_FALSE(
        util().handleNavigation(page, request, true, QUrl(QStringLiteral("http://web.murvel.app/x"))));
    EXPECT_FALSE(util().handleNavigation(page, QUrl(QStringLiteral("sw://close")), true,
                                         QUrl(QStringLiteral("https://evil.example/x"))));
    app::ConsoleLog::setSink({});
    app::ConsoleLog::setDevelopmentBuild(false);

    EXPECT_FALSE(has(app::prefs::kServiceToken));
    EXPECT_EQ(page.closes, 0);
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("SECRET")));
    // Shows that the requests did reach the log, so the missing secret is not due to an empty one.
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("sw://login/success")));

    // The same request from the web service's own page is served; ordinary addresses go on as they are.
    EXPECT_FALSE(
        util().handleNavigation(page, request, true, QUrl(QStringLiteral("https://web.murvel.app/x"))));
    EXPECT_EQ(userData.serviceToken(), QStringLiteral("SECRET-VALUE"));
    // An ordinary web address goes on even to a foreign host; the origin rule applies to bridge
    // requests. The mail address after it is neither kind and is stopped.
    EXPECT_TRUE(util().handleNavigation(page, QUrl(QStringLiteral("https://evil.example/next")), true,
                                        QUrl(QStringLiteral("https://web.murvel.app/x"))));
    EXPECT_FALSE(util().handleNavigation(page, QUrl(QStringLiteral("mailto:a@b.c")), true,
                                         QUrl(QStringLiteral("https://web.murvel.app/x"))));
}

TEST_F(WebViewUtilTest, BindingWithoutPaymentPasswordAsksToSetOne) {
    password.exists = false;
    serve(withValue("sw://im/binding", "userModel", kUser));
    // The password check comes before the bind dialog, so that dialog has not been opened.
    EXPECT_FALSE(dialogs->boundUser.has_value());
    ASSERT_NE(confirmBox(), nullptr);
    EXPECT_TRUE(confirmText().contains(QStringLiteral("set_payment_pwd_tips")))
        << confirmText().toStdString();
    QTest::mouseClick(confirmBox()->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Confirming merely starts a delay; the dialog for setting a password opens when it has run
    // out.
    EXPECT_TRUE(dialogs->setPasswordFlags.isEmpty());
    advance(WebViewUtil::kSetPasswordDelayMs);
    EXPECT_EQ(dialogs->setPasswordFlags, QList<bool>{false});
}

TEST_F(WebViewUtilTest, BindingAnswersDecideWhatFollows) {
    serve(withValue("sw://im/binding", "userModel", kUser));
    ASSERT_TRUE(dialogs->boundUser.has_value());
    EXPECT_EQ(dialogs->boundUser->nickname, QStringLiteral("Ann"));
    EXPECT_EQ(dialogs->boundUser->ciphertext, QStringLiteral("c+1"));
    EXPECT_TRUE(host->hasTag(QStringLiteral("ZavezozorBindDialog")));

    // "-1": the dialog closes and the page stays as it is.
    dialogs->bindAnswer(QStringLiteral("-1"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->hasTag(QStringLiteral("ZavezozorBindDialog")));
    EXPECT_TRUE(page.scripts.isEmpty());
    EXPECT_EQ(page.reloads, 0);

    // "0": the wrong-password prompt.
    serve(withValue("sw://im/binding", "userModel", kUser));
    dialogs->bindAnswer(QStringLiteral("0"));
    QCoreApplication::processEvents();
    ASSERT_NE(confirmBox(), nullptr);
    EXPECT_TRUE(confirmText().contains(QStringLiteral("password_error_tip")));
    EXPECT_FALSE(host->hasTag(QStringLiteral("ZavezozorBindDialog")));
    QTest::mouseClick(confirmBox()->cancelButton(), Qt::LeftButton); // "update_pwd"
    QCoreApplication::processEvents();
    // Stops one millisecond short to show that the delay is kept in full, then takes the last
    // step.
    advance(WebViewUtil::kUpdatePasswordDelayMs - 1);
    EXPECT_TRUE(dialogs->setPasswordFlags.isEmpty());
    advance(1);
    EXPECT_EQ(dialogs->setPasswordFlags, QList<bool>{true});
    // Clears the password dialog so that the next round starts with an empty overlay.
    host->dismissAll();

    // Any other answer is the bound user's id: into the page's storage, then a reload.
    serve(withValue("sw://im/binding", "userModel", kUser));
    // The quotes and the line break in this id show that it passes through the escaping of
    // localStorageScript.
    dialogs->bindAnswer(QStringLiteral("u-\"42\"\n"));
    QCoreApplication::processEvents();
    ASSERT_EQ(page.scripts.size(), 1);
    EXPECT_EQ(page.scripts.first(),
              app::localStorageScript(QStringLiteral("im_user_uuid"), QStringLiteral("u-\"42\"\n")));
    EXPECT_EQ(page.reloads, 1);
}

// The first request has no userModel, the second lacks its sign. The record is read before the
// password check, so the check is never called; the order flow works the other way round.
TEST_F(WebViewUtilTest, UnusableUserModelStopsWithAnErrorReport) {
    serve(QStringLiteral("sw://im/binding"));
    serve(withValue("sw://im/binding", "userModel", QStringLiteral(R"({"ciphertext":"c"})")));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(password.calls, 0);
    EXPECT_FALSE(dialogs->boundUser.has_value());
    EXPECT_EQ(host->overlayCount(), 0);
}

// The exception's message ends up in a toast, and the flow stops before a payment dialog is
// opened.
TEST_F(WebViewUtilTest, FailedPasswordCheckShowsTheServerMessage) {
    password.fail = true;
    serve(withValue("sw://im/order", "order", kOrderType1));
    EXPECT_FALSE(dialogs->paidOrder.has_value());
    EXPECT_EQ(host->overlayCount(), 0);
    auto* toast = qobject_cast<app::TextToastView*>(host->visibleToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("server says no"));
}

// Here the password check runs first and the order is read afterwards. Without a password the
// broken order goes unnoticed behind the prompt; with one it yields an error report and no dialog.
TEST_F(WebViewUtilTest, OrderWithoutPaymentPasswordPromptsEvenWhenTheOrderIsUnusable) {
    password.exists = false;
    serve(QStringLiteral("sw://im/order?order=broken"));
    EXPECT_EQ(password.calls, 1);
    EXPECT_NE(confirmBox(), nullptr);
    EXPECT_TRUE(errors.isEmpty());

    host->dismissAll();
    password.exists = true;
    serve(QStringLiteral("sw://im/order?order=broken"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(host->overlayCount(), 0);
}

// The steps are chained: the script runs at once, the card appears after the success delay, leaves
// after its shown time, and the payment overlay closes one more success delay later. The overlay
// count therefore goes 1, 2, 1, 0.
TEST_F(WebViewUtilTest, PaidOrderOfTypeOneTellsThePageAndShowsTheSuccessCard) {
    serve(withValue("sw://im/order", "order", kOrderType1));
    ASSERT_TRUE(dialogs->paidOrder.has_value());
    EXPECT_TRUE(host->hasTag(QStringLiteral("ZavezozorPaymentDialog")));

    dialogs->payAnswer(true);
    ASSERT_EQ(page.scripts.size(), 1);
    EXPECT_EQ(page.scripts.first(), app::localStorageScript(QStringLiteral("goBack"), QStringLiteral("1")));
    EXPECT_EQ(host->overlayCount(), 1);
    advance(WebViewUtil::kSuccessDelayMs);
    ASSERT_EQ(host->overlayCount(), 2);
    EXPECT_EQ(host->topContent()->objectName(), QStringLiteral("webSuccessCard"));
    advance(WebViewUtil::kSuccessShownMs);
    EXPECT_EQ(host->overlayCount(), 1);
    EXPECT_EQ(page.reloads, 0);
    advance(WebViewUtil::kSuccessDelayMs);
    // The payment overlay closes last, and its closing reloads the page.
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(page.reloads, 1);
}

TEST_F(WebViewUtilTest, PaidOrderOfTypeTwoLeavesThePageStorageAlone) {
    serve(withValue("sw://im/order", "order", kOrderType2));
    // Calling an empty std::function would throw, so the test stops here if the dialog was never
    // opened.
    ASSERT_TRUE(dialogs->payAnswer);
    dialogs->payAnswer(true);
    // One step covers the three chained waits. The goBack entry belongs to type one, but the
    // reload follows here too.
    advance(WebViewUtil::kSuccessDelayMs + WebViewUtil::kSuccessShownMs + WebViewUtil::kSuccessDelayMs);
    EXPECT_TRUE(page.scripts.isEmpty());
    EXPECT_EQ(page.reloads, 1);
}

// The reload hangs on the closing of the payment overlay, not on a payment, so dismissing it
// unanswered reloads as well.
TEST_F(WebViewUtilTest, ClosingThePaymentWithoutPayingReloadsThePage) {
    serve(withValue("sw://im/order", "order", kOrderType1));
    ASSERT_TRUE(host->hasTag(QStringLiteral("ZavezozorPaymentDialog")));
    host->dismiss();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.reloads, 1);
    EXPECT_TRUE(page.scripts.isEmpty());
}

TEST_F(WebViewUtilTest, WrongPaymentPasswordOffersRetryAndChange) {
    serve(withValue("sw://im/order", "order", kOrderType1));
    dialogs->payAnswer(false);
    QCoreApplication::processEvents();
    ASSERT_NE(confirmBox(), nullptr);
    QTest::mouseClick(confirmBox()->confirmButton(), Qt::LeftButton); // "retry" only closes
    QCoreApplication::processEvents();
    // Letting the delay pass proves that retry did not schedule the dialog for changing the
    // password; that belongs to the cancel button.
    advance(WebViewUtil::kUpdatePasswordDelayMs);
    EXPECT_TRUE(dialogs->setPasswordFlags.isEmpty());
}

// The answer callback and the overlay's closing both outlast the window, so each must notice that
// it is gone before touching it. The test passes by getting to its end.
TEST_F(WebViewUtilTest, AFlowWhoseWindowClosedLeavesItAlone) {
    auto window = std::make_unique<RecordingWindow>();
    util().serviceManage(*window, withValue("sw://im/order", "order", kOrderType1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialogs->payAnswer);
    window.reset();
    dialogs->payAnswer(true);
    host->dismissAll(); // would reload a window that is gone
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(WebViewUtilTest, WithoutWalletDialogsNothingIsShown) {
    // The util owned the recording dialogs, so the dialogs pointer must not be used from here on.
    // Both flows then end quietly, without a prompt, a reload or an error report.
    util().setWalletDialogs(nullptr);
    serve(withValue("sw://im/binding", "userModel", kUser));
    serve(withValue("sw://im/order", "order", kOrderType1));
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(page.reloads, 0);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
