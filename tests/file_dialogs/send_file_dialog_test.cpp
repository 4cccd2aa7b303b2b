#include "dialog_fixture.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/photo_crop.h"
#include "app/ui_kit/send_file_dialog.h"

#include "framework/translations.h"

#include "tests/support/test_support.h"

#include <QApplication>
#include <QScopeGuard>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;
using file_dialogs::DialogFixture;
using testing_support::waitUntil;

namespace {

QString sendText(int count) { return framework::translate("send") + "(" + QString::number(count) + ")"; }

// What the conversation side of the dialog saw.
struct Conversation {
    framework::RxList<QString> files;
    int cancels = 0;
    QStringList sent;
    QList<bool> photoEditing;
    int focused = 0;
    QStringList inputTexts;
    std::function<void()> refresh;
    QList<std::optional<QString>> edited;
    QList<QStringList> dropped;

    SendFileDialogParams params()
    {
        SendFileDialogParams p;
        p.onRegisterRefresh = [this](std::function<void()> f) { refresh = std::move(f); };
        p.conversation = {"Design team", {}, true, "see attached"};
        p.onSend = [this](const QString& text) { sent << text; };
        p.onCancel = [this] { ++cancels; };
        p.files = &files;
        p.onPictureEdited = [this](const std::optional<QString>& path) { edited << path; };
        p.chat.setPhotoEditing = [this](bool on) { photoEditing << on; };
        p.chat.focusInput = [this] { ++focused; };
        p.chat.setInputText = [this](const QString& text) { inputTexts << text; };
        p.onDropFiles = [this](const QStringList& paths) { dropped << paths; };
        return p;
    }
};

class SendFileDialogTest : public testing::Test, public DialogFixture {
protected:
    SendFileDialog* open(SendFileDialogParams params)
    {
        SendFileDialog* dialog = SendFileDialog::show(std::move(params));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    void deleteRow(SendFileDialog* dialog, int row)
    {
        SendFileRow* target = dialog->rows().at(row);
        hover(target, true);
        ASSERT_TRUE(target->deleteButton()->isVisible()) << "the actions show while the pointer is over the row";
        click(target->deleteButton());
    }
    Conversation conversation;
};

TEST_F(SendFileDialogTest, CountInTheSendButtonFollowsRemovalsAndTheLastRemovalCancels)
{
    conversation.files.assign({writePicture("one.png", {40, 30}), writeFile("two.pdf", QByteArray(2048, 'x')),
                               writeFile("three", QByteArray(10, 'x'))});
    SendFileDialog* dialog = open(conversation.params());
    ASSERT_EQ(dialog->mode(), SendFileDialog::Mode::multiFile);
    EXPECT_EQ(dialog->sendButton()->text(), sendText(3));
    ASSERT_EQ(dialog->rows().size(), 3);
    ASSERT_TRUE(waitUntil([&] { return !dialog->rows().at(1)->sizeText().isEmpty(); }));
    EXPECT_EQ(dialog->rows().at(1)->sizeText(), "2.00 KB");

    deleteRow(dialog, 1);
    ASSERT_EQ(dialog->rows().size(), 2);
    EXPECT_EQ(dialog->sendButton()->text(), sendText(2));
    EXPECT_EQ(conversation.files.value(), QStringList({dir.filePath("one.png"), dir.filePath("three")}));

    deleteRow(dialog, 0);
    ASSERT_EQ(dialog->rows().size(), 1);
    EXPECT_EQ(dialog->sendButton()->text(), sendText(1));
    EXPECT_EQ(conversation.cancels, 0);

    QSignalSpy closed(dialog, &SendFileDialog::closed);
    deleteRow(dialog, 0);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(conversation.cancels, 1);
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(conversation.files.size(), 1) << "the last file stays for the conversation logic to drop";
}

TEST_F(SendFileDialogTest, RefreshShowsFilesTheConversationAppended)
{
    conversation.files.assign({writePicture("a.png", {10, 10}), writePicture("b.png", {10, 10})});
    SendFileDialog* dialog = open(conversation.params());
    ASSERT_TRUE(conversation.refresh);
    conversation.files.append(writeFile("c.txt", "hello"));
    conversation.refresh();
    EXPECT_EQ(dialog->rows().size(), 3);
    EXPECT_EQ(dialog->sendButton()->text(), sendText(3));
}

TEST_F(SendFileDialogTest, SendHandsOverTheChatInputTextAndLeavesClosingToItsOwner)
{
    conversation.files.assign({writeFile("a.txt", "x")});
    SendFileDialog* dialog = open(conversation.params());
    EXPECT_FALSE(dialog->descriptionInput()->isVisibleTo(dialog));
    click(dialog->sendButton());
    EXPECT_EQ(conversation.sent, QStringList({"see attached"}));
    EXPECT_EQ(host->overlayCount(), 1);

    dialog->descriptionInput()->setText("new words");
    EXPECT_EQ(conversation.inputTexts.last(), "new words");
    click(dialog->cancelButton());
    EXPECT_EQ(conversation.cancels, 1);
    EXPECT_EQ(host->overlayCount(), 0);
}

struct RowCase {
    const char* name;
    const char* file;
    const char* extension;
    bool editable;
    const char* singleIcon;
};

class FileKinds : public testing::TestWithParam<RowCase> {};

TEST_P(FileKinds, RowExtensionActionsAndSingleFileIcon)
{
    DialogFixture fixture;
    const RowCase& c = GetParam();
    EXPECT_EQ(fileRowExtension(c.file), c.extension);
    EXPECT_EQ(isEditablePicture(c.file), c.editable);
    EXPECT_EQ(singleFileIconName(c.file), c.singleIcon);

    const QString path = fixture.writeFile(c.file, "content");
    SendFileRow row(path, 0, {}, {}, {});
    EXPECT_EQ(row.extensionText(), c.extension);
    EXPECT_EQ(row.editButton() != nullptr, c.editable);
    EXPECT_EQ(row.cropButton() != nullptr, c.editable);
    EXPECT_NE(row.deleteButton(), nullptr);
    EXPECT_EQ(row.nameText(), QString(c.file).toLower());

    SendFileDialogParams single;
    single.fileName = c.file;
    single.sizeText = "7 B";
    SendFileDialog dialog(single);
    EXPECT_EQ(dialog.mode(), SendFileDialog::Mode::singleFile);
    EXPECT_EQ(dialog.singleIconName(), c.singleIcon);
    EXPECT_EQ(dialog.sendButtonText(), sendText(1));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileKinds,
    testing::Values(RowCase{"CapitalPicture", "Photo.PNG", "png", true, "icon_file_type_unknown"},
                    RowCase{"Picture", "photo.jpeg", "jpeg", true, "icon_file_type_jpeg"},
                    RowCase{"NoDot", "README", "", false, "icon_file_type_unknown"},
                    RowCase{"Document", "report.pdf", "pdf", false, "icon_file_type_pdf"},
                    RowCase{"ManyDots", "a.b.docx", "docx", false, "icon_file_type_word"},
                    RowCase{"Heic", "shot.heic", "heic", true, "icon_file_type_jpeg"}),
    [](const testing::TestParamInfo<RowCase>& param) { return std::string(param.param.name); });

TEST_F(SendFileDialogTest, TheReceiverCaptionEndsInAColonRightAfterItsWord)
{
    // In English the word carries a trailing space for a name to follow; the table is put back afterwards.
    framework::Translations& translations = framework::Translations::instance();
    const QStringList tablesBefore = translations.tableKeys();
    const QString language = translations.language();
    const QString country = translations.country();
    app::TranslationService::installBuiltInTables();
    translations.setLocale(QStringLiteral("en"), QStringLiteral("US"));
    const auto restore = qScopeGuard([&] {
        if (tablesBefore.isEmpty()) {
            translations.clear();
        }
        translations.setLocale(language, country);
    });
    ASSERT_TRUE(framework::translate("send_user").endsWith(QLatin1Char(' ')));
    conversation.files.assign({writeFile("two.pdf", QByteArray(2048, 'x'))});
    SendFileDialog* dialog = open(conversation.params());
    const QString word = framework::translate("send_user").trimmed();
    ASSERT_NE(word, QStringLiteral("send_user")) << "the caption's word is read from the language table";
    QStringList captions;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().startsWith(word)) {
            captions << label->text();
        }
    }
    EXPECT_EQ(captions, QStringList{word + QStringLiteral(":")});
}

TEST_F(SendFileDialogTest, EmptyFileSizeReadsUnknown)
{
    SendFileRow row(writeFile("empty.txt", {}), 0, {}, {}, {});
    // The length is read on a worker after the row is made.
    ASSERT_TRUE(waitUntil([&] { return !row.sizeText().isEmpty(); }));
    EXPECT_EQ(row.sizeText(), framework::translate("unknown"));
}

TEST_F(SendFileDialogTest, PastedPictureCountsOneAndItsDeleteCloses)
{
    SendFileDialogParams params = conversation.params();
    params.files = nullptr;
    params.fileName = "pasted.png";
    params.picturePath = writePicture("pasted.png", {300, 200});
    SendFileDialog* dialog = open(params);
    ASSERT_EQ(dialog->mode(), SendFileDialog::Mode::picture);
    EXPECT_EQ(dialog->sendButton()->text(), sendText(1));
    EXPECT_FALSE(dialog->pictureDeleteButton()->isVisible());
    hover(dialog->pictureArea(), true);
    ASSERT_TRUE(dialog->pictureDeleteButton()->isVisible());
    click(dialog->pictureDeleteButton());
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(conversation.cancels, 1);
}

TEST_F(SendFileDialogTest, CroppingTheThirdPictureReplacesOnlyIt)
{
    conversation.files.assign({writePicture("p1.png", {120, 90}), writePicture("p2.png", {120, 90}),
                               writePicture("p3.png", {120, 90})});
    const QStringList before = conversation.files.value();
    SendFileDialog* dialog = open(conversation.params());
    SendFileRow* third = dialog->rows().at(2);
    hover(third, true);
    click(third->cropButton());
    EXPECT_EQ(conversation.photoEditing, QList<bool>({true}));
    auto* crop = qobject_cast<PCCropPhotoDialog*>(host->topContent());
    ASSERT_NE(crop, nullptr);
    ASSERT_TRUE(waitUntil([&] { return crop->editor()->isDecoded(); }));
    click(crop->doneButton());
    ASSERT_TRUE(waitUntil([&] { return conversation.files.at(2) != before.at(2); }));

    EXPECT_EQ(conversation.photoEditing, QList<bool>({true, false}));
    EXPECT_EQ(conversation.files.at(0), before.at(0));
    EXPECT_EQ(conversation.files.at(1), before.at(1));
    EXPECT_TRUE(QImageReader(conversation.files.at(2)).canRead());
    EXPECT_EQ(dialog->rows().at(2)->path(), conversation.files.at(2));
    EXPECT_EQ(dialog->sendButton()->text(), sendText(3));
}

TEST_F(SendFileDialogTest, DraggingFilesShowsTheTipAndADropGoesToTheConversation)
{
    conversation.files.assign({writeFile("a.txt", "x")});
    SendFileDialog* dialog = open(conversation.params());
    const QString dropped = writeFile("dropped.txt", "y");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});

    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    EXPECT_TRUE(dialog->isDragging());
    EXPECT_TRUE(dialog->dragTip()->isVisible());
    QDragLeaveEvent leave;
    QApplication::sendEvent(dialog, &leave);
    EXPECT_FALSE(dialog->dragTip()->isVisible());

    QApplication::sendEvent(dialog, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog, &drop);
    EXPECT_FALSE(dialog->dragTip()->isVisible());
    EXPECT_EQ(conversation.dropped, QList<QStringList>({{dropped}}));
    EXPECT_EQ(conversation.files.size(), 1) << "the dialog does not take dropped files itself";
}

} // namespace
