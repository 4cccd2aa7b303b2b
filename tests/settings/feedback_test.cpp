/*
 * Checks how a feedback report is put together, sent and cleaned up after, both on the page opened
 * over the main page and on the desktop pane. Typed text goes into the controller's description;
 * submitting adds the stored log and a platform line and posts the result to the fake server. The
 * tests read the posted body, then compare the log store, the form, the loading box and the
 * navigator after success or failure. The log store is shared state: entries are written before or
 * during a report, and what remains afterwards shows which ones were taken.
 */
#include "tests/settings/settings_fixture.h"

#include "app/settings/feedback_controller.h"
#include "app/settings/feedback_views.h"

#include <QPlainTextEdit>

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

using namespace settings_tests;

const QString kReportRoute = QStringLiteral("manage/chatfile/app/report");
// Ends both the description and the log content in the expected bodies. The comparison is exact,
// including the two spaces before app-version and the one after the equals sign.
const QString kPlatformLine = QStringLiteral("Platform = windows  app-version= ") + QStringLiteral(MURVEL_VERSION_NAME);

class FeedbackTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        signIn(QStringLiteral("42"));
        // Only what a test writes: the header record of the store's opening goes.
        documents().deleteLog();
    }

    void TearDown() override
    {
        delete pane.data();
        SettingsFixture::TearDown();
    }

    // Opens the page through the navigator together with its binding, so the controller's life is
    // tied to the route. The returned reference is good only while the page is open, and a
    // successful submit closes it.
    app::ZavezozorFeedbackView& openPage()
    {
        auto* page = openOverMainPage<app::ZavezozorFeedbackView>(QStringLiteral("/user-feedback"),
                                                                  std::make_shared<app::FeedbackBinding>());
        return *page;
    }

    // No route is involved here, so the binding is run by hand before the pane is made. Calling
    // this twice keeps the existing controller and its text. Delete the earlier pane first, since
    // assigning to the QPointer does not destroy the old widget.
    app::PCFeedbackView& showPane()
    {
        app::FeedbackBinding().dependencies();
        pane = new app::PCFeedbackView;
        pane->resize(700, 600);
        pane->show();
        return *pane;
    }

    static app::FeedbackController& controller() { return framework::find<app::FeedbackController>(); }

    void type(QPlainTextEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
        testing_support::spin();
    }

    // The assertion on a null button ends this helper but not the test that called it.
    void press(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
        testing_support::spin();
    }

    // Looks for a loading box below the test window that is really visible, so one that exists but
    // is hidden does not count.
    bool indicatorShown() const
    {
        for (app::LoadingBox* box : window->findChildren<app::LoadingBox*>()) {
            if (box->isVisible()) {
                return true;
            }
        }
        return false;
    }

    // Gives a null value when fewer requests have arrived than the index asks for. Wait for the
    // request before reading keys from the result.
    Json sentReport(int index = 0) const
    {
        const QList<fakes::ApiRequest> sent = server.requestsTo(kReportRoute);
        return index < sent.size() ? sent.at(index).json() : Json();
    }

    QPointer<app::PCFeedbackView> pane;
};

// With two entries the content is a line break, the first entry, a break, the second, a break and
// the platform line. The description joins the typed text and the platform line with a single
// dash. The user id is a JSON number although the sign-in used the text "42".
TEST_F(FeedbackTest, TheReportCarriesTheUserTheDescribedTextAndTheLogInStoreOrder)
{
    const app::LogEntry first = documents().addLog(QStringLiteral("first entry"));
    const app::LogEntry second = documents().addLog(QStringLiteral("second entry"));
    server.on(kReportRoute, ApiAnswer::success());
    app::ZavezozorFeedbackView& page = openPage();
    type(page.field(), QStringLiteral("the send button hides"));
    press(page.submitButton());
    // Sending is asynchronous, so the body can be read only once the request has been recorded.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kReportRoute).size() == 1; }));
    const Json body = sentReport();
    EXPECT_EQ(body.value("user_id", Json()), Json(42)) << "an integer";
    EXPECT_EQ(QString::fromStdString(body.value("description", std::string())),
              QStringLiteral("the send button hides-") + kPlatformLine);
    EXPECT_EQ(body.value("log_url", std::string()), "fileUrl");
    EXPECT_EQ(QString::fromStdString(body.value("content", std::string())),
              QStringLiteral("\n") + first.text() + QStringLiteral("\n") + second.text() + QStringLiteral("\n") +
                  kPlatformLine);
}

TEST_F(FeedbackTest, AnEmptyTextSaysSoAndSpacesAloneAreSentAsTyped)
{
    server.on(kReportRoute, ApiAnswer::success());
    app::ZavezozorFeedbackView& page = openPage();
    EXPECT_FALSE(page.submitButton()->isButtonEnabled());
    // The button is disabled while the text is empty, so the controller is called directly to
    // reach its own check for empty text.
    controller().uploadLogFile();
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("feedback_empty_tip"))));
    EXPECT_FALSE(indicatorShown());
    type(page.field(), QStringLiteral("   "));
    ASSERT_TRUE(page.submitButton()->isButtonEnabled()) << "spaces count";
    press(page.submitButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kReportRoute).size() == 1; }));
    // Three spaces arrive as three spaces before the dash, so the text must not be trimmed on its
    // way out.
    EXPECT_EQ(QString::fromStdString(sentReport().value("description", std::string())),
              QStringLiteral("   -") + kPlatformLine);
    EXPECT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(QStringLiteral("manage/config/app/operate/log"))
                                                          .size() >= 1; }))
        << "the submit's usage code";
}

TEST_F(FeedbackTest, ASuccessRemovesOnlyTheReportedEntriesAndLeavesThePage)
{
    const app::LogEntry reported = documents().addLog(QStringLiteral("before the report"));
    // Holding the reply opens a gap between sending and success in which another entry can be
    // written to the store.
    server.on(kReportRoute, ApiAnswer::hold());
    app::ZavezozorFeedbackView& page = openPage();
    type(page.field(), QStringLiteral("calls drop"));
    press(page.submitButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(indicatorShown());
    // Written while the report travels: not in it, so kept for the next one.
    const app::LogEntry late = documents().addLog(QStringLiteral("while the report travels"));
    EXPECT_FALSE(QString::fromStdString(sentReport().value("content", std::string())).contains(late.content));
    server.releaseHeld(ApiAnswer::success());
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("feedback_tip_upload_success"))));
    // From here on the page may be destroyed, so nothing below reads the page reference.
    EXPECT_TRUE(testing_support::waitUntil([&] { return plain->currentName() == QLatin1String("/pcmain"); }));
    // The controller leaves after the frame in which its page went, which a loaded machine may not have ended.
    EXPECT_TRUE(testing_support::waitUntil(
        [] { return !framework::Registry::instance().isRegistered<app::FeedbackController>(); }))
        << "gone with its page";
    EXPECT_FALSE(indicatorShown());
    // Emptying the whole store on success would lose the late entry, which no report has carried
    // yet.
    EXPECT_EQ(documents().logRecords(), QStringList{late.text()});
    EXPECT_FALSE(documents().logRecords().contains(reported.text()));
}

// Here the reply's own message becomes the toast. Text, log and page all stay, so the user can
// submit again with nothing lost.
TEST_F(FeedbackTest, AServerFailureKeepsTheTextAndTheLogWithItsToast)
{
    const app::LogEntry kept = documents().addLog(QStringLiteral("kept entry"));
    server.on(kReportRoute, ApiAnswer::failure(50001, QStringLiteral("report refused")));
    app::ZavezozorFeedbackView& page = openPage();
    type(page.field(), QStringLiteral("no sound"));
    press(page.submitButton());
    EXPECT_TRUE(toastSeen(QStringLiteral("report refused")));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !indicatorShown(); }));
    EXPECT_EQ(controller().description.value(), QStringLiteral("no sound"));
    EXPECT_EQ(page.field()->toPlainText(), QStringLiteral("no sound"));
    EXPECT_EQ(documents().logRecords(), QStringList{kept.text()});
    EXPECT_EQ(plain->currentName(), QStringLiteral("/user-feedback"));
}

TEST_F(FeedbackTest, AStoreOfMoreThanAThousandEntriesSendsTheNewestThousandAndTheSuccessClearsTheFormAndTheStore)
{
    {
        // The rows are written over a second connection to the same database file. The enclosing
        // block closes it before the report reads the store.
        SQLite::Database log((documents().folder() + QStringLiteral("/log.db")).toStdString(), SQLite::OPEN_READWRITE);
        // One transaction spares a commit for each of the 1005 inserts. Without the commit call
        // its destructor would roll them all back.
        SQLite::Transaction many(log);
        for (int i = 1; i <= 1005; ++i) {
            SQLite::Statement insert(log, "INSERT INTO log (value) VALUES (?)");
            insert.bind(1, QStringLiteral("entry %1").arg(i).toStdString());
            insert.exec();
        }
        many.commit();
    }
    server.on(kReportRoute, ApiAnswer::success());
    usePlainNavigator({"/pcmain"});
    app::PCFeedbackView& view = showPane();
    type(view.field(), QStringLiteral("slow start"));
    press(view.completeButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kReportRoute).size() == 1; }));
    const QStringList lines = QString::fromStdString(sentReport().value("content", std::string())).split(QLatin1Char('\n'));
    // Splitting gives an empty string before the leading break at index 0, the entries at 1 to
    // 1000 and the platform line at 1001. Of 1005 entries the newest thousand begin at 1005 - 1000
    // + 1 = 6.
    ASSERT_EQ(lines.size(), 1002) << "the leading break, 1000 entries and the platform line";
    EXPECT_EQ(lines.at(1), QStringLiteral("entry 6"));
    EXPECT_EQ(lines.at(1000), QStringLiteral("entry 1005"));
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("feedback_tip_upload_success"))));
    // Together with the held-report test this sets the rule for removal: everything up to the last
    // reported entry goes, even what was too old to be sent, while later entries stay.
    EXPECT_TRUE(documents().logRecords().isEmpty()) << "the skipped older ones go too";
    EXPECT_TRUE(view.field()->toPlainText().isEmpty());
    EXPECT_FALSE(controller().submitEnabled.value());
    EXPECT_FALSE(view.completeButton()->isButtonEnabled());
    EXPECT_EQ(plain->depth(), 1) << "the desktop pane stays";
}

TEST_F(FeedbackTest, AClosedLogStoreSaysSoInTheReportWhichStillGoes)
{
    server.on(kReportRoute, ApiAnswer::success());
    // A folder that cannot be made: a file stands in its place.
    QFile blocker(folder.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The new folder would lie beneath a regular file, so creating it fails and the store cannot
    // open.
    documents().setFolder(blocker.fileName() + QStringLiteral("/databases"));
    usePlainNavigator({"/pcmain"});
    app::PCFeedbackView& view = showPane();
    type(view.field(), QStringLiteral("no log"));
    press(view.completeButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kReportRoute).size() == 1; }));
    // The notice stands alone as the content, with no leading break and no platform line.
    EXPECT_EQ(QString::fromStdString(sentReport().value("content", std::string())), QStringLiteral("日志数据库未初始化"));
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("feedback_tip_upload_success"))));
}

TEST_F(FeedbackTest, TheTextSurvivesThePaneAndIsSharedWithThePage)
{
    app::PCFeedbackView& view = showPane();
    type(view.field(), QStringLiteral("kept while away"));
    // The text lives in the controller, which outlasts the pane; the new pane fills its field from
    // there and enables its button to match.
    delete pane.data();
    app::PCFeedbackView& again = showPane();
    EXPECT_EQ(again.field()->toPlainText(), QStringLiteral("kept while away"));
    EXPECT_TRUE(again.completeButton()->isButtonEnabled());
    EXPECT_EQ(again.completeButton()->size(), QSize(290, 48));
    // At most 1000 characters.
    again.field()->setPlainText(QString(1200, QLatin1Char('x')));
    testing_support::spin();
    // The limit also holds for text that is set in one go rather than typed: 1200 characters are
    // cut to 1000.
    EXPECT_EQ(controller().description.value().size(), 1000);
}

} // namespace
