#include "platform/clipboard_files.h"
#include "platform/hot_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(ClipboardFiles, FilesComeInClipboardOrderFromTheFirstSourceThatNamesThem) {
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        QStringList files;
    };
    const std::vector<Case> cases = {
        {"local URLs, others skipped",
         [](QMimeData& d) {
             d.setUrls({QUrl::fromLocalFile("/tmp/b.txt"), QUrl("https://example.org/x"),
                        QUrl::fromLocalFile("/tmp/a.png")});
         },
         {"/tmp/b.txt", "/tmp/a.png"}},
        {"the file manager's list without its verb",
         [](QMimeData& d) {
             d.setData("x-special/gnome-copied-files", "copy\nfile:///tmp/one%20two.pdf\nfile:///tmp/z.doc");
         },
         {"/tmp/one two.pdf", "/tmp/z.doc"}},
        {"a URI list with a comment",
         [](QMimeData& d) { d.setData("text/uri-list", "# copied\r\nfile:///tmp/c.mp4\r\n"); },
         {"/tmp/c.mp4"}},
        {"plain text names no file", [](QMimeData& d) { d.setText("/tmp/not-a-file.txt"); }, {}},
    };
    for (const Case& c : cases) {
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(platform::filesOf(&data), c.files) << c.name;
    }
    EXPECT_TRUE(platform::filesOf(nullptr).isEmpty());
}

TEST(ClipboardFiles, AWrittenFileReadsBackAsTheOneFile) {
    platform::writeClipboardFile(QStringLiteral("/tmp/written.txt"));
    EXPECT_EQ(platform::clipboardFiles(), QStringList{QStringLiteral("/tmp/written.txt")});
    platform::writeClipboardText(QStringLiteral("just text"));
    EXPECT_TRUE(platform::clipboardFiles().isEmpty());
}

TEST(HotKeys, AKeyRunsItsHandlersOnPressAndReleaseWithExactlyItsModifiers) {
    QWidget field;
    field.setFocusPolicy(Qt::StrongFocus);
    field.show();
    QApplication::setActiveWindow(&field);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    field.setFocus();
    platform::HotKeys& keys = platform::HotKeys::instance();
    const QString id = platform::HotKeys::newId();
    EXPECT_NE(id, platform::HotKeys::newId());
    int downs = 0;
    int ups = 0;
    keys.registerKey(
        id, Qt::Key_V, Qt::ControlModifier, [&] { ++downs; }, [&] { ++ups; });
    EXPECT_TRUE(keys.isRegistered(id));

    QTest::keyPress(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0) << "the release has not come yet";
    QTest::keyRelease(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ups, 1);
    // Other modifiers, no modifier and auto-repeat do not count.
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&field, Qt::Key_V);
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(&field, &repeat);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    keys.unregisterKey(id);
    EXPECT_FALSE(keys.isRegistered(id));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ups, 1);
}

} // namespace
