/*
 * Covers the wording of the failure notification, handlers that fail on bad arguments, plain
 * notifications with their desktop entry, and showing a file in the file manager. The
 * fixture-based tests run through the messenger and the plugin to the fake service, while the file
 * manager test points the process's session bus at a private bus of its own. Locale, environment
 * variables and URL handlers belong to the whole process, so what a test changes there can reach
 * later tests; TearDown puts back the locale and the data directory. The moc include at the end is
 * needed because classes with Q_OBJECT are declared in a .cpp.
 */
#include "notification_fixture.h"

#include "app/core/translation_service.h"
#include "app/service/local_files.h"
#include "framework/translations.h"

#include <QDesktopServices>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>
#include <vector>

namespace notification_test {
namespace {

using app::ImNotification;
using app::NotificationUtil;
using app::OnNotificationModel;

class NotificationUtilTest : public NotificationBusTest {
protected:
    void SetUp() override {
        NotificationBusTest::SetUp();
        app::TranslationService::installBuiltInTables();
        // Checked before the path is used, since a failed temporary directory has no usable path
        // to put in the environment.
        ASSERT_TRUE(data.isValid());
        // Moves the user's data directory into the temporary one, so that the desktop entry
        // written by a test lands there and not in the real profile.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
    }
    void TearDown() override {
        // The translations are a singleton that outlives the fixture; without this, a test that
        // ended in "eo" would leave later tests with that language.
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        qunsetenv("XDG_DATA_HOME");
        NotificationBusTest::TearDown();
    }

    QTemporaryDir data;
};

TEST_F(NotificationUtilTest, TheFailureBodyFollowsTheLanguageWithOnlyTheFirstPlaceholderFilled) {
    struct Case {
        const char* name;
        QString language;
        QString country;
        QString body;
    };
    // A made-up table with two placeholders: the count 1 goes into the first only, so "%s el %s
    // mesaĝoj" becomes "1 el %s mesaĝoj".
    framework::Translations::instance().addTable(
        QStringLiteral("eo_EO"), {{QStringLiteral("message_send_faile_tip"), QStringLiteral("%s el %s mesaĝoj")}});
    const Case cases[] = {
        {"traditional Chinese", QStringLiteral("zh"), QStringLiteral("TW"), QStringLiteral("您有1條消息未發送")},
        {"two placeholders", QStringLiteral("eo"), QStringLiteral("EO"), QStringLiteral("1 el %s mesaĝoj")},
    };
    std::size_t made = 0;
    for (const Case& c : cases) {
        framework::Translations::instance().setLocale(c.language, c.country);
        testing_support::await(ImNotification::showSendErrorNotification({}, QStringLiteral("ch"), QStringLiteral("1")));
        // Notices pile up across the cases, so the wait is for 1 and then 2, and back() is the
        // notice of the current case.
        ASSERT_TRUE(noticesReach(++made)) << c.name;
        EXPECT_EQ(service.notices.back().body, c.body) << c.name;
    }
}

TEST_F(NotificationUtilTest, AnArgumentThatIsNoTextFailsThatCallAndTheHandlerStays) {
    std::vector<QString> tokens;
    // Both values are read before anything is stored. A missing channel fails at the first read
    // and a missing or numeric token at the second, so a failed call leaves no entry in tokens.
    const ImNotification::Handler reading = [&](const OnNotificationModel& model) {
        const QString channel = model.sendChannel();
        tokens.push_back(model.timeToken());
    };
    struct Case {
        const char* name;
        QVariantMap arguments;
        engine::MethodResponse::Kind answer;
    };
    const QString channel = QStringLiteral("sendChannel");
    const QString token = QStringLiteral("timeToken");
    // Three ways to fail and one to succeed: 17 is a number where text is needed, and an absent
    // key counts as an error too, not as an empty text.
    const Case cases[] = {
        {"a number", {{channel, QStringLiteral("ch")}, {token, 17}}, engine::MethodResponse::Kind::Error},
        {"absent", {{channel, QStringLiteral("ch")}}, engine::MethodResponse::Kind::Error},
        {"no channel", {{token, QStringLiteral("3")}}, engine::MethodResponse::Kind::Error},
        {"texts", {{channel, QStringLiteral("ch")}, {token, QStringLiteral("42")}},
         engine::MethodResponse::Kind::Success},
    };
    for (const Case& c : cases) {
        std::optional<engine::MethodResponse> answer;
        ImNotification::dispatch(engine::MethodCall{QStringLiteral("onChatNotification"), c.arguments},
                                 engine::MethodResult([&](engine::MethodResponse response) { answer = response; }),
                                 reading);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->kind, c.answer) << c.name;
        // The failure has to come back to the caller as an answer with the code "type error"; it
        // must not escape from dispatch.
        if (c.answer == engine::MethodResponse::Kind::Error) {
            EXPECT_EQ(answer->errorCode, QStringLiteral("type error")) << c.name;
        }
    }
    // Only the last call got through the reading; the first three failed inside it.
    EXPECT_EQ(tokens, (std::vector<QString>{QStringLiteral("42")}));

    // Through the installed receiver: a bad call, then a good one reaches the same handler.
    std::vector<QString> seen;
    ImNotification::onNotification([&](const OnNotificationModel& model) { seen.push_back(model.timeToken()); });
    // For the first click to fail, the number 99 in the map must reach the handler in place of the
    // "1" passed beside it; otherwise seen would hold "1" as well.
    testing_support::await(ImNotification::showSendErrorNotification(
        {{QStringLiteral("timeToken"), 99}}, QStringLiteral("ch"), QStringLiteral("1")));
    testing_support::await(ImNotification::showSendErrorNotification({}, QStringLiteral("ch"), QStringLiteral("2")));
    ASSERT_TRUE(noticesReach(2));
    service.invokeAction(1, QStringLiteral("default"));
    service.invokeAction(2, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
    // The wait above ends at the first entry. These 100 ms leave room for a surplus one, which the
    // exact comparison would then show.
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("2")}));
}

TEST_F(NotificationUtilTest, PlainNotificationsNameTheProgramAndTheEntryWrittenOnce) {
    // Writes the desktop entry, so it has to run before the file is opened below.
    testing_support::await(NotificationUtil::initLocalNotification());
    const QString entry = platform::DesktopNotifications::desktopEntryFile();
    // Stops the test if the entry lies outside the temporary directory, because the steps below
    // append to that file.
    ASSERT_TRUE(entry.startsWith(data.path())) << entry.toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("\nExec=\"")) << written.toStdString();
    // A second start keeps what is there, even when the user changed it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("X-Edited=true\n");
    file.close();
    testing_support::await(NotificationUtil::initLocalNotification());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("X-Edited=true\n"));

    // Two equal notifications are two, and an empty title still shows the body.
    native->showNotification(QStringLiteral("Ann"), QStringLiteral("hello"));
    native->showNotification(QStringLiteral("Ann"), QStringLiteral("hello"));
    native->showNotification(QString(), QStringLiteral("no title"));
    ASSERT_TRUE(noticesReach(3));
    for (const FakeNotificationService::Notice& notice : service.notices) {
        EXPECT_EQ(notice.appName, QStringLiteral("IM"));
        // Under the notification protocol a nonzero value would overwrite an earlier notice; 0
        // makes equal texts show up twice.
        EXPECT_EQ(notice.replacesId, 0u) << "a notification never replaces another";
        EXPECT_EQ(notice.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("murvel"));
        EXPECT_EQ(notice.hints.value(QStringLiteral("sound-name")).toString(),
                  QStringLiteral("message-new-instant"));
        EXPECT_TRUE(notice.actions.isEmpty());
    }
    EXPECT_EQ(service.notices.at(2).summary, QString());
    EXPECT_EQ(service.notices.at(2).body, QStringLiteral("no title"));
}

// The desktop's file manager as far as revealing a file goes.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Filled on the serving thread and read by the test only after the blocking call has returned,
    // which is why there is no lock.
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown << uris; }
};

// Opened folders, as the desktop would be asked for them.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, "open", so it must stay an invokable slot that
    // takes one QUrl.
    void open(const QUrl& url) { opened << url; }
};

TEST(ShowInFinder, TheFileManagerGetsTheFileAddressElseTheFolderOpens) {
    // The program asks on the session bus: this test's bus stands in for it (no other test of this binary
    // uses the session bus).
    static PrivateBus session;
    ASSERT_TRUE(session.running());
    // Must be set before the first use of the session bus, because Qt reads the address when it
    // opens that connection and then keeps it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", session.address().toUtf8());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report, final 2.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    file.close();

    FolderOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    // Without a file manager on the bus the containing folder opens.
    EXPECT_TRUE(NotificationUtil::showInFinder(path));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});

    // The program waits for the file manager's answer, so the fake answers from a thread of its own.
    QThread serving;
    serving.start();
    auto* manager = new FakeFileManager;
    // Calls to an exported object run on the thread the object lives in. Left on the test's
    // thread, which is blocked inside showInFinder, the slot could not run.
    manager->moveToThread(&serving);
    QDBusConnection side = session.connect(QStringLiteral("file-manager"));
    ASSERT_TRUE(side.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(side.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    EXPECT_TRUE(NotificationUtil::showInFinder(path));
    const QStringList shown = manager->shown; // written before the service answered
    // Taken off the bus before deletion, so that no further call is directed at the object.
    side.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    // The object belongs to the serving thread, so its deletion is handed over to that thread. The
    // thread is then told to quit and joined, since destroying a running QThread aborts the
    // program.
    QMetaObject::invokeMethod(manager, &QObject::deleteLater);
    serving.quit();
    serving.wait();
    // The address goes out percent-encoded: "report, final 2.pdf" turns into
    // "report,%20final%202.pdf", with the comma kept.
    EXPECT_EQ(shown, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.front().contains(QStringLiteral("report,%20final%202.pdf"))) << shown.front().toStdString();
    // The one entry is from the first call, made before a file manager was registered.
    EXPECT_EQ(opener.opened.size(), 1) << "the folder opened only without the file manager";

    // A file that is not there opens nothing.
    EXPECT_FALSE(NotificationUtil::showInFinder(folder.filePath(QStringLiteral("gone.pdf"))));
    // The handler is registered for the whole process and points at the local opener, so it is
    // removed before opener goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace
} // namespace notification_test

#include "notification_util_test.moc"
