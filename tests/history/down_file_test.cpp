// The download page and the chat's receive-file dialog against files served over HTTPS on loopback: the
// ring and the percent, the message's new text, the failure that can be retried, the names from outside.
#include "history_fixture.h"

#include "app/chat_screen/chat_dialog_mixin.h"
#include "app/conversation/chat_show_events.h"
#include "app/history/logic/down_file_controller.h"
#include "app/history/logic/down_file_view.h"
#include "app/messaging/messaging_events.h"
#include "app/service/app_file_utils.h"
#include "app/service/files/file_store.h"
#include "app/ui_kit/common_button.h"
#include "platform/clipboard_files.h"
#include "tests/fakes/https_server.h"

#include <QShortcut>

namespace {

using namespace history_test;
using app::DownFileController;

// Files by name; each request waits until the test answers it.
class HeldFiles final : public fakes::HttpsServer {
public:
    // The last path segment is independent of the message's file name: the tests ask for "f" while
    // the message says, for example, notes.txt, so a mix-up of the two shows.
    [[nodiscard]] QString url(const QString& name) const {
        return QStringLiteral("https://%1/files/%2").arg(origin(), name);
    }
    // Oldest request first. Holding the reply here keeps it alive while the download is still
    // unanswered.
    std::vector<std::pair<fakes::HttpRequest, fakes::HttpReplyPtr>> waiting;

protected:
    // Returns without responding, which keeps a download in its running state for as long as a
    // test wants to look at it.
    void handle(const fakes::HttpRequest& request, fakes::HttpReplyPtr reply) override {
        waiting.emplace_back(request, std::move(reply));
    }
};

class DownFileTest : public HistoryTest {
protected:
    // The base fixture comes first. The TLS configuration has to be in place before any download
    // starts, because the server's certificate is made for this run, and the cache path sends
    // saved files into the fixture's own folder.
    void SetUp() override {
        HistoryTest::SetUp();
        app::TransferSettings::instance().sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        app::AppFileUtils::setLocalCachePath(folder.filePath(QStringLiteral("cache")));
        views = app::IMEventBus::instance().on<app::ChatListEvent>([this](const app::ChatListEvent& event) {
            if (event.type == app::ChatListEventType::updateView) {
                ++updateViews;
            }
        });
    }
    // The cache path is set through a static call and would outlive this fixture, so it is cleared
    // for the next test.
    void TearDown() override {
        app::AppFileUtils::setLocalCachePath(QString());
        HistoryTest::TearDown();
    }

    // A received file message of the open conversation.
    ChatMessagePtr fileMessage(const QString& name, qint64 token) {
        // The size of 3 matches the three-byte bodies the tests send. The text starts empty, so
        // whatever is found there after a download was written by it.
        return stored(peer,
                      {{"mType", "file"},
                       {"fileName", name.toStdString()},
                       {"path", files.url(QStringLiteral("f")).toStdString()},
                       {"size", 3},
                       {"text", ""}},
                      token);
    }
    // Name and token must equal those given to fileMessage, since they tie the controller to that
    // message. The token is a number there and a string here.
    QVariantMap argumentsOf(const QString& name, qint64 token) {
        return {{QStringLiteral("fileName"), name},
                {QStringLiteral("filePath"), files.url(QStringLiteral("f"))},
                {QStringLiteral("fileSize"), 3},
                {QStringLiteral("timeToken"), QString::number(token)}};
    }
    // Waits for the oldest request and hands over its reply. After a timeout it records a failure
    // and returns null; ASSERT_TRUE can't be used because the function returns a value.
    fakes::HttpReplyPtr nextRequest() {
        EXPECT_TRUE(waitUntil([&] { return !files.waiting.empty(); }));
        if (files.waiting.empty()) {
            return nullptr;
        }
        // The pointer is copied out before the erase, which destroys the pair that front() refers
        // to.
        fakes::HttpReplyPtr reply = files.waiting.front().second;
        files.waiting.erase(files.waiting.begin());
        return reply;
    }
    // A file that can't be opened reads as empty, so compare with non-empty bytes to prove that it
    // exists.
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A null button ends only this helper, not the test that called it.
    static void press(QWidget* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    }

    HeldFiles files;
    int updateViews = 0;
    app::IMEventSubscription views;
};

TEST_F(DownFileTest, ThePercentTextKeepsOneDecimalAtLeast) {
    struct Case {
        double fraction;
        const char* text;
    };
    // 1/3 gives 33.33, cut to two decimals; 12.5 gets no padding zero, and whole values keep their
    // ".0".
    for (const Case& c : std::vector<Case>{{0.125, "12.5"}, {1.0 / 3.0, "33.33"}, {1.0, "100.0"}, {0.0, "0.0"}}) {
        EXPECT_EQ(DownFileController::percentTextOf(c.fraction), QString::fromLatin1(c.text));
    }
    // Only the part after the last dot counts, a name without a dot is its own label, and no name
    // at all gives "unknown".
    EXPECT_EQ(app::DownFileView::typeLabelOf(QStringLiteral("report.final.pdf")), QStringLiteral("pdf"));
    EXPECT_EQ(app::DownFileView::typeLabelOf(QStringLiteral("README")), QStringLiteral("README"));
    EXPECT_EQ(app::DownFileView::typeLabelOf(QString()), QStringLiteral("unknown"));
}

TEST_F(DownFileTest, ThePageDownloadsWithItsRingUpdatesTheMessageAndCopiesTheSavedFile) {
    const qint64 token = 17'400'000'000'001'234;
    ChatMessagePtr message = fileMessage(QStringLiteral("notes.txt"), token);
    DownFileController down(argumentsOf(QStringLiteral("notes.txt"), token));
    down.chatController = controller.get();
    down.start();
    auto* page = new app::DownFileView(argumentsOf(QStringLiteral("notes.txt"), token), &down, window.get());
    page->resize(600, 600);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("3.00 B"));
    EXPECT_FALSE(page->savePathLabel()->isVisible());
    ASSERT_NE(page->copyShortcut(), nullptr);

    // Before the download Ctrl+C copies nothing.
    page->copySavedFile();
    EXPECT_TRUE(platform::clipboardFiles().isEmpty());

    // The status is 1 as soon as the click returns, before the server has answered. The values
    // seen in these tests are 0 for not running, 1 for running and 2 for done.
    press(page->actionButton());
    EXPECT_EQ(down.downloadStatus.value(), 1);
    ASSERT_NE(page->progressRing(), nullptr);
    EXPECT_TRUE(message->isDownload);
    fakes::HttpReplyPtr reply = nextRequest();
    ASSERT_NE(reply, nullptr);
    reply->respond(200, "abc", "application/octet-stream");
    ASSERT_TRUE(waitUntil([&] { return down.downloadStatus.value() == 2; }));
    const QString target = app::LocalFiles::getLocalPathByFileName(QStringLiteral("notes.txt"), QString::number(token));
    EXPECT_EQ(down.saveFileLocalFullPath.value(), target);
    EXPECT_EQ(contentOf(target), QByteArray("abc"));
    EXPECT_EQ(down.percentText.value(), QStringLiteral("100.0"));
    EXPECT_FALSE(message->isDownload);
    EXPECT_EQ(message->localPath.value_or(QString()), target);
    // The local file name is "f", the last part of the URL, and not notes.txt.
    EXPECT_EQ(Json::parse(message->map->at("text").get<std::string>()),
              (Json{{"phonePath", ""}, {"localfileName", "f"}}));
    EXPECT_TRUE(waitUntil([&] { return updateViews >= 1; }));
    EXPECT_TRUE(page->savePathLabel()->isVisible());
    ASSERT_NE(page->actionButton(), nullptr);
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("Open file"));

    // Emptied so that the exact comparison below sees only the toast of the copy.
    toasts.clear();
    // The key goes to the window and not to the page, so the shortcut has to catch it from there.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(platform::clipboardFiles(), QStringList{target});
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Copied")});

    press(page->actionButton());
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.back(), QDir::toNativeSeparators(target));
    // The page holds a pointer to the local controller. Left to its parent window, it would
    // outlive that controller.
    delete page;
}

TEST_F(DownFileTest, AFailedDownloadBringsTheButtonBack) {
    const qint64 token = 17'400'000'000'002'222;
    ChatMessagePtr message = fileMessage(QStringLiteral("gone.pdf"), token);
    DownFileController down;
    down.chatController = controller.get();
    down.startDownFile(files.url(QStringLiteral("f")), QStringLiteral("gone.pdf"), QString::number(token));
    EXPECT_TRUE(message->isDownload);
    // The error takes the status from 1 back to 0 and resets the progress; the body "missing" must
    // not end up as the saved file.
    nextRequest()->respond(404, "missing", "text/plain");
    ASSERT_TRUE(waitUntil([&] { return down.downloadStatus.value() == 0; }));
    EXPECT_EQ(down.downloadProgress.value(), 0.0);
    EXPECT_FALSE(message->isDownload);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("operation failed")});
    EXPECT_FALSE(QFileInfo::exists(app::LocalFiles::getLocalPathByFileName(QStringLiteral("gone.pdf"), QString::number(token))));
}

TEST_F(DownFileTest, NamesFromOutsideStayInsideAndAStalePartialFileIsNotKept) {
    const qint64 token = 17'400'000'000'003'333;
    // What an interrupted download of that name left behind.
    const QString stale = app::LocalFiles::joinInside(*app::LocalFiles::getTempDir(), QStringLiteral("evil.sh"));
    QDir().mkpath(QFileInfo(stale).path());
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Longer than the reply on purpose: writing "new" over it without truncating would leave
        // "newle bytes that are longer", and appending would keep the old text in front.
        file.write("stale bytes that are longer");
    }
    DownFileController down; // no open chat: the message updates are skipped
    down.startDownFile(files.url(QStringLiteral("f")), QStringLiteral("../../evil.sh"), QString::number(token));
    // The reply has no length: the ring turns and the percent stays.
    nextRequest()->respondUntilClose(200, "new");
    ASSERT_TRUE(waitUntil([&] { return down.downloadStatus.value() == 2; }));
    const QString target = down.saveFileLocalFullPath.value();
    EXPECT_TRUE(app::LocalFiles::liesInside(app::LocalFiles::fileDirectory(), target)) << target.toStdString();
    // The "../../" is gone, and the last four digits of the token, 3333, stand before the suffix.
    EXPECT_EQ(QFileInfo(target).fileName(), QStringLiteral("evil_3333.sh"));
    EXPECT_EQ(contentOf(target), QByteArray("new"));
    EXPECT_EQ(updateViews, 0);

    // Opening without an open chat opens the copy.
    std::vector<QUrl> launched;
    // A script is shown in the file manager, never run.
    QStringList shown;
    // The first callback receives URLs to launch, the second paths to show. Both capture locals by
    // reference, so the launcher is replaced before the test ends.
    app::setFileLauncher({[&](const QUrl& url) {
                              launched.push_back(url);
                              return true;
                          },
                          [&](const QString& path) {
                              shown << path;
                              return true;
                          }});
    down.openFile(files.url(QStringLiteral("f")), QStringLiteral("../../evil.sh"), 3, QString::number(token), false);
    app::setFileLauncher({});
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(shown, QStringList{target});
}

TEST_F(DownFileTest, ThePageFollowsADownloadThatRunsAlready) {
    const qint64 token = 17'400'000'000'004'444;
    ChatMessagePtr message = fileMessage(QStringLiteral("a.txt"), token);
    // Set before start(), which takes over the state it finds: progress 0.5 becomes status 1 and
    // "50.0".
    message->isDownload = true;
    message->setSendProgress(0.5);
    DownFileController down(argumentsOf(QStringLiteral("a.txt"), token));
    down.chatController = controller.get();
    down.start();
    EXPECT_EQ(down.downloadStatus.value(), 1);
    EXPECT_EQ(down.percentText.value(), QStringLiteral("50.0"));
    // Full progress on the message alone moves the controller to 2, at once and without the event
    // loop.
    message->setSendProgress(1.0);
    EXPECT_EQ(down.downloadStatus.value(), 2);
}

TEST_F(DownFileTest, TheReceiveFileDialogDownloadsThroughTheSameControllerAndThenOpens) {
    const qint64 token = 17'400'000'000'005'555;
    ChatMessagePtr message = fileMessage(QStringLiteral("sheet.xlsx"), token);
    app::ShowReceiveFileDialogEvent event;
    event.fileName = QStringLiteral("sheet.xlsx");
    event.fileUrl = files.url(QStringLiteral("f"));
    event.fileSize = 3;
    event.timeToken = QString::number(token);
    app::openReceiveFileDialog(event);
    auto* dialog = qobject_cast<app::ReceiveFileDialog*>(host->topContent());
    ASSERT_NE(dialog, nullptr);
    auto* down = dynamic_cast<DownFileController*>(dialog->controller());
    ASSERT_NE(down, nullptr);
    // The fixture's chat is not registered: the dialog's controller is pointed at it.
    down->chatController = controller.get();
    // The first press downloads and the second, once the status is 2, opens the file.
    press(dialog->actionButton());
    EXPECT_TRUE(message->isDownload);
    nextRequest()->respond(200, "xyz", "application/octet-stream");
    ASSERT_TRUE(waitUntil([&] { return down->downloadStatus.value() == 2; }));
    // Lets queued events run, so that the second press meets the dialog in its finished state.
    QCoreApplication::processEvents();
    press(dialog->actionButton());
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    // Reading through the opened path shows that the downloaded copy was opened, not the URL.
    EXPECT_EQ(contentOf(opened.back()), QByteArray("xyz"));
}

} // namespace
