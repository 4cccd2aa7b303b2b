/*
 * Feeds pictures to the scan page through a replaced image picker, then checks which route the app
 * ends on, what text is handed back and which search requests reached the test server. The picker
 * and the result handler are static on the controller, so they outlive a test object: SetUp and
 * the test bodies install them and TearDown empties them. A test first installs its picker, then
 * opens the page, and only then clicks the gallery button. The table tests restart the fixture for
 * each row, so one row's route, answers and requests cannot leak into the next.
 */
#include "tests/account/scan_login_fixture.h"

#include "app/account/scan_qr_code.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/qr_card.h"

#include <QTest>

namespace {

using namespace scan_login_tests;

class ScanQrCodeTest : public ScanLoginFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines below already use what it provides, such
        // as the navigator.
        ScanLoginFixture::SetUp();
        app::PreferencesStore& store = app::PreferencesStore::instance();
        store.setString(QStringLiteral("userId"), QStringLiteral("7"));
        // This id differs from the one inside the desktop codes, so a check can tell which of the
        // two was passed on.
        store.setString(QStringLiteral("uuId"), QStringLiteral("own-uuid-7"));
        // The table tests call SetUp again on the same object, so texts from the row before are
        // still here.
        handedBack.clear();
        // The handler captures this, so TearDown has to take it out before the fixture is
        // destroyed.
        app::ScanQRCodeController::setResultHandler([this](const QString& text) { handedBack << text; });
        // The scan page is opened on top of this route; a code that is handed back must end here
        // again.
        navigator->open(QStringLiteral("/me"));
        ASSERT_TRUE(waitForRoute(QStringLiteral("/me")));
    }

    void TearDown() override
    {
        app::ScanQRCodeController::setImagePicker({});
        app::ScanQRCodeController::setResultHandler({});
        ScanLoginFixture::TearDown();
    }

    // A picture of the code of text, as a second client's page would show it.
    QString pictureOf(const QString& text)
    {
        // The counter is not reset by SetUp, so a table test writes code_1.png, code_2.png and so
        // on, never the same name twice.
        const QString path = folder.filePath(QStringLiteral("code_%1.png").arg(++pictures));
        EXPECT_TRUE(app::qrCodeImage(text, 300, 20).save(path));
        return path;
    }

    // Opens the scan page over the current route and returns the live widget. The reference is
    // good only until the page closes, which a successful scan causes.
    app::ScanQRCodePage& openPage()
    {
        navigator->open(QStringLiteral("/scan-qr-code-login"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/scan-qr-code-login")));
        auto* page = qobject_cast<app::ScanQRCodePage*>(navigator->view()->currentWidget());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    QStringList handedBack;
    int pictures = 0;
};

// Runs one picture per row through the whole path. A code leads somewhere only with exactly two
// parts around the colon: "a:b:c" has three and "just text" has one, so both are handed back. Two
// parts are not enough by themselves: "a,b*:2f1c-uuid" fails on its channel and "dev_pc_login_3:"
// on its empty second part.
TEST_F(ScanQrCodeTest, EachKindOfCodeGoesWhereItLeads)
{
    struct Case {
        const char* name;
        QString code;
        ApiAnswer search; // for a user card
        QString route;    // where the app ends
        bool handsBack;
    };
    // The two records differ in is_friend alone, so that field decides between the contact's page
    // for 1 and the add page for 0.
    const Json friendRecord{{"userId", 9}, {"nickName", "Bo"}, {"is_friend", 1}};
    const Json strangerRecord{{"userId", 9}, {"nickName", "Bo"}, {"is_friend", 0}};
    const Case cases[] = {
        {"three parts", QStringLiteral("a:b:c"), ApiAnswer::success(), QStringLiteral("/me"), true},
        {"no colon", QStringLiteral("just text"), ApiAnswer::success(), QStringLiteral("/me"), true},
        {"friend card", QStringLiteral("Torlim:123456"), ApiAnswer::success(friendRecord),
         QStringLiteral("/contacts-deatils"), false},
        {"stranger card", QStringLiteral("Torlim:123456"), ApiAnswer::success(strangerRecord),
         QStringLiteral("/add-channel"), false},
        {"desktop code", QStringLiteral("dev_pc_login_3:2f1c-uuid"), ApiAnswer::success(),
         QStringLiteral("/pc-login-autor"), false},
        {"desktop code with a hostile channel", QStringLiteral("a,b*:2f1c-uuid"), ApiAnswer::success(),
         QStringLiteral("/me"), true},
        {"desktop code without its second part", QStringLiteral("dev_pc_login_3:"), ApiAnswer::success(),
         QStringLiteral("/me"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already called SetUp for the first row and calls TearDown after the last,
        // so tearing down first keeps the calls paired.
        TearDown();
        SetUp();
        server.on(kSearch, c.search);
        const QString picture = pictureOf(c.code);
        app::ScanQRCodeController::setImagePicker([picture] { return std::optional<QString>(picture); });
        app::ScanQRCodePage& page = openPage();
        QTest::mouseClick(page.galleryButton(), Qt::LeftButton);
        // Leaving the scan page is only the first step; the final route is awaited separately
        // further down.
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return navigator->currentName() != QLatin1String("/scan-qr-code-login"); }));
        // A desktop code opens its page on the next turn, after the scan page has gone.
        testing_support::spin(std::chrono::milliseconds(50));
        timers.advance(0);
        ASSERT_TRUE(waitForRoute(c.route));
        // Comparing whole lists also catches a text that is handed back twice, or one that is
        // handed back besides opening a page.
        EXPECT_EQ(handedBack, c.handsBack ? QStringList{c.code} : QStringList());
        const QList<ApiRequest> searches = server.requestsTo(kSearch);
        if (c.code.startsWith(QLatin1String("Torlim:"))) {
            ASSERT_EQ(searches.size(), 1);
            // The prefix and the colon are cut off: "Torlim:123456" searches for "123456".
            EXPECT_EQ(searches.first().json().value("search", ""), "123456");
            // The record that was found travels on as the route's arguments, for friends and
            // strangers alike.
            EXPECT_EQ(navigator->arguments().toMap().value(QStringLiteral("nickName")).toString(),
                      QStringLiteral("Bo"));
        } else {
            EXPECT_TRUE(searches.isEmpty());
        }
        if (c.route == QLatin1String("/pc-login-autor")) {
            const QVariantMap arguments = navigator->arguments().toMap();
            // The channel is the code's first part, while the uuid checked next comes from the
            // preferences written in SetUp.
            EXPECT_EQ(arguments.value(QStringLiteral("channel")).toString(), QStringLiteral("dev_pc_login_3"));
            EXPECT_EQ(arguments.value(QStringLiteral("uuid")).toString(), QStringLiteral("own-uuid-7"))
                << "the scanning user's own uuid";
            EXPECT_EQ(arguments.value(QStringLiteral("status")), QVariant(true));
            // The exact stack matters: with the scan page still in between, going back would land
            // on the camera view and not on /me.
            EXPECT_EQ(navigator->stackNames(), (QStringList{QStringLiteral("/me"), QStringLiteral("/pc-login-autor")}))
                << "the scan page closed first";
        }
    }
}

// Shows how the toast is chosen when the search is refused. Status 40401 has no text of its own
// here, so it shows the server's message, or operation_failure when that is empty; 90004 without a
// message shows no_exit.
TEST_F(ScanQrCodeTest, ARefusedUserCardSaysWhyOrThatTheOperationFailed)
{
    struct Case {
        const char* name;
        ApiAnswer search;
        QString toast;
    };
    const Case cases[] = {
        {"a refusal without a message", ApiAnswer::failure(40401, QString()), app::text("operation_failure")},
        {"a refusal with its message", ApiAnswer::failure(40401, QStringLiteral("No such user")),
         QStringLiteral("No such user")},
        {"a refusal of a known status", ApiAnswer::failure(90004, QString()), app::text("no_exit")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.on(kSearch, c.search);
        const QString picture = pictureOf(QStringLiteral("Torlim:123456"));
        app::ScanQRCodeController::setImagePicker([picture] { return std::optional<QString>(picture); });
        app::ScanQRCodePage& page = openPage();
        QTest::mouseClick(page.galleryButton(), Qt::LeftButton);
        // The route does not change on a refusal, so the toast is the sign that the answer has
        // been handled.
        ASSERT_TRUE(testing_support::waitUntil([&] { return !visibleToast().isEmpty(); }));
        EXPECT_EQ(visibleToast(), c.toast);
        // A refusal is not retried by itself.
        EXPECT_EQ(server.requestsTo(kSearch).size(), 1);
        EXPECT_EQ(navigator->currentName(), QStringLiteral("/scan-qr-code-login")) << "the page stays for another try";
        EXPECT_TRUE(handedBack.isEmpty());
    }
}

// Separates two failures: picking nothing toasts "error", while a file that cannot be read as a
// picture hands nothing back. Both leave the page open.
TEST_F(ScanQrCodeTest, NoPickedPictureToastsErrorAndKeepsThePage)
{
    app::ScanQRCodeController::setImagePicker([] { return std::optional<QString>(); });
    app::ScanQRCodePage& page = openPage();
    EXPECT_FALSE(page.frame()->hasCamera()) << "no camera here: the dimmed frame alone";
    QTest::mouseClick(page.galleryButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return visibleToast() == QStringLiteral("error"); }));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/scan-qr-code-login"));

    // A file that is no picture: a console line, the page stays.
    const QString broken = folder.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    app::ScanQRCodeController::setImagePicker([broken] { return std::optional<QString>(broken); });
    // Starts the scan directly on the controller of the page that is already open, with the second
    // picker in place.
    framework::startTask(page.controller()->scanImage(), QStringLiteral("scan"));
    // This failure has no visible sign to wait for, so the event loop runs for a while before the
    // checks that nothing happened.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/scan-qr-code-login"));
    EXPECT_TRUE(handedBack.isEmpty());
}

} // namespace
