#include "chat_area_fixture.h"
#include "app/core/translation_service.h"

#include "app/service/records/message_values.h"
#include "framework/translations.h"

namespace {

using namespace chat_area_test;
using app::message_values::textAt;

class DropFilesTest : public ChatAreaTest {};

TEST_F(DropFilesTest, EachDropIsCheckedWholeBeforeItReachesTheDialog) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, qint64>> files;
        QString toast;    // empty: no refusal
        int pendingAfter; // files waiting in the dialog
    };
    const std::vector<Case> cases = {
        {"empty drop", {}, app::text("file_send_empty_tip"), 0},
        {"unsupported kind",
         {{"tool.EXE", 10}},
         QStringLiteral("Files of type .exe cannot be sent"),
         0},
        {"one file over the limit refuses the batch",
         {{"a.txt", 10}, {"b.pdf", app::Config::maxSendFileSize + 1}, {"c.png", 10}},
         app::text("file_send_too_large_tip"),
         0},
        {"a video over its limit",
         {{"clip.mp4", app::Config::maxSendVideoFileSize + 1}},
         app::text("video_max_size"),
         0},
        {"a batch at the limits opens the dialog",
         {{"d.txt", app::Config::maxSendFileSize}, {"e.png", 20}},
         QString(),
         2},
    };
    for (const Case& c : cases) {
        QStringList paths;
        for (const auto& [name, size] : c.files) {
            paths << sparseFile(QString::fromLatin1(name), size);
        }
        toasts.clear();
        app::onDragEntered(*chat);
        EXPECT_EQ(chat->dragState.value(), 1) << c.name;
        app::onDragDone(*chat, peer, paths);
        drain();
        EXPECT_EQ(chat->dragState.value(), 0) << c.name;
        EXPECT_EQ(toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast}) << c.name;
        EXPECT_EQ(chat->pendingFiles.size(), c.pendingAfter) << c.name;
        EXPECT_EQ(openDialog() != nullptr, c.pendingAfter > 0) << c.name;
        EXPECT_EQ(chat->isSendingFiles, c.pendingAfter > 0) << c.name;
    }
}

// The refusal of a kind that cannot be sent reads as a sentence in the built-in languages; a language file
// whose text has no place for the extension still gets the extension and the word "file" after its text.
TEST_F(DropFilesTest, AnUnsupportedKindIsRefusedWithASentence) {
    struct Case {
        const char* name;
        const char* language;
        const char* country;
        framework::Translations::Table loaded; // a language file's table of that locale; empty: none
        QString toast;
    };
    const std::vector<Case> cases = {
        {"English", "en", "US", {}, QStringLiteral("Files of type .exe cannot be sent")},
        {"Chinese", "zh", "TW", {}, QStringLiteral("不支持發送 .exe 文件")},
        {"a language file without the place",
         "en",
         "GB",
         {{QStringLiteral("file_send_not_support_tip"), QStringLiteral("Cannot send this kind: ")},
          {QStringLiteral("file"), QStringLiteral(" file")}},
         QStringLiteral("Cannot send this kind: exe file")},
    };
    framework::Translations& translations = framework::Translations::instance();
    for (const Case& c : cases) {
        if (!c.loaded.isEmpty()) {
            const QString locale =
                QString::fromLatin1(c.language) + QLatin1Char('_') + QString::fromLatin1(c.country);
            translations.addTable(locale, c.loaded);
        }
        translations.setLocale(QString::fromLatin1(c.language), QString::fromLatin1(c.country));
        toasts.clear();
        app::onDragDone(*chat, peer, {sparseFile(QStringLiteral("setup.exe"), 10)});
        drain();
        EXPECT_EQ(toasts, QStringList{c.toast}) << c.name;
        EXPECT_EQ(openDialog(), nullptr) << c.name;
    }
    // Back to the built-in tables in English, as the fixture left them.
    translations.clear();
    app::TranslationService::installBuiltInTables();
    translations.setLocale(QStringLiteral("en"), QStringLiteral("US"));
}

TEST_F(DropFilesTest, ASecondDropJoinsTheOpenDialog) {
    const QString first = sparseFile(QStringLiteral("one.txt"), 5);
    const QString second = sparseFile(QStringLiteral("two.pdf"), 7);
    app::onDragDone(*chat, peer, {first});
    drain();
    app::SendFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->rows().size(), 1);
    app::onDragDone(*chat, peer, {second});
    drain();
    EXPECT_EQ(openDialog(), dialog) << "no second dialog";
    EXPECT_EQ(chat->pendingFiles.value(), (QStringList{first, second}));
    EXPECT_EQ(dialog->rows().size(), 2) << "the dialog was rebuilt with the added file";
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 1);
}

TEST_F(DropFilesTest, ACancelledDropLeavesNothingWaitingAndEnterSendsTheText) {
    app::onDragDone(*chat, peer, {sparseFile(QStringLiteral("cancelled.txt"), 3)});
    drain();
    app::SendFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(chat->isSendingFiles);
    EXPECT_TRUE(chat->pendingFiles.isEmpty());
    EXPECT_FALSE(app::ChatDropFiles::of(*chat).pendingSendFiles);
    EXPECT_FALSE(app::ChatDropFiles::of(*chat).dialogAddFiles);
    typeText(QStringLiteral("after the cancel"));
    QTest::keyClick(box(), Qt::Key_Return);
    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sentTexts(), QStringList{QStringLiteral("after the cancel")});
}

TEST_F(DropFilesTest, EnterWhileTheDialogWaitsSendsTheFilesAndKeepsTheTypedText) {
    const QString file = sparseFile(QStringLiteral("notes.txt"), 12);
    app::onDragDone(*chat, peer, {file});
    drain();
    ASSERT_NE(openDialog(), nullptr);
    typeText(QStringLiteral("still typing"));
    QTest::keyClick(box(), Qt::Key_Return);
    drain();
    const std::vector<ChatMessagePtr> listed = ownListed(peer);
    ASSERT_EQ(listed.size(), 1u) << "the waiting file went out as a message";
    EXPECT_EQ(textAt(*listed.front()->map, "mType"), QStringLiteral("file"));
    EXPECT_EQ(textAt(*listed.front()->map, "fileName"), QStringLiteral("notes.txt"));
    // The typed text is not sent with them and stays in the box.
    EXPECT_EQ(textAt(*listed.front()->map, "descriptionText"), QString());
    EXPECT_EQ(chat->iController().contentController.text.value(), QStringLiteral("still typing"));
    EXPECT_EQ(peer->inputText, QStringLiteral("still typing")) << "the draft keeps it too";
    EXPECT_FALSE(chat->isSendingFiles);
    EXPECT_TRUE(chat->pendingFiles.isEmpty());
}

} // namespace
