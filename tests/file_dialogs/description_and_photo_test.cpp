#include "dialog_fixture.h"

#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/send_image_dialog.h"
#include "app/ui_kit/text_span_controllers.h"
#include "app/ui_kit/throttle_button.h"

#include "framework/translations.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <algorithm>

#include <gtest/gtest.h>

using namespace app;
using file_dialogs::DialogFixture;
using testing_support::waitUntil;

namespace {

const QString kInputText = QStringLiteral("hi @Ann @Bob ok");

AtMention mention(int start, const QString& name, qint64 userId)
{
    FriendList member;
    member.userId = userId;
    member.nickName = name;
    return {start, start + int(name.size()) + 1, QString::number(userId), name, member};
}

// Every mention lies on its own "@name" in the text: what the send path of that input relies on.
void expectConsistent(const AtTextSpanController& controller, const char* who)
{
    const QString text = controller.text.value();
    for (const AtMention& m : controller.atList) {
        ASSERT_TRUE(m.start >= 0 && m.start < m.end && m.end <= text.size()) << who;
        EXPECT_EQ(text.mid(m.start, m.end - m.start), "@" + m.name) << who;
    }
}

class DescriptionTest : public testing::Test, public DialogFixture {
protected:
    void SetUp() override
    {
        // The conversation input of a group with two members mentioned, as its controller holds them.
        input.isAtEnabled = true;
        input.setValue(kInputText, int(kInputText.size()));
        input.atList = {mention(3, "Ann", 11), mention(8, "Bob", 12)};
        input.cachedText = kInputText;
        input.oldIndex = int(kInputText.size());
        input.currentIndex = int(kInputText.size());
        input.onAtTyped = [this] { ++inputAtTyped; };
        input.onShortened = [this] { ++inputShortened; };
        files.assign({writeFile("a.txt", "x")});
    }

    SendFileDialog* open()
    {
        SendFileDialogParams params;
        params.conversation = {"Design team", {}, true, QString()};
        params.files = &files;
        params.chatInput = &input;
        params.chat.setInputText = [this](const QString& text) { inputTexts << text; };
        SendFileDialog* dialog = SendFileDialog::show(std::move(params));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    AtTextSpanController input;
    framework::RxList<QString> files;
    QStringList inputTexts;
    int inputAtTyped = 0;
    int inputShortened = 0;
};

TEST_F(DescriptionTest, StartsWithTheInputsTextAndMentionsButNotItsHandlers)
{
    SendFileDialog* dialog = open();
    AtTextSpanController* description = dialog->descriptionController();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text.value(), kInputText);
    EXPECT_EQ(dialog->descriptionInput()->toPlainText(), kInputText);
    ASSERT_EQ(description->atList.size(), 2u);
    EXPECT_EQ(description->atList[0].start, 3);
    EXPECT_EQ(description->atList[0].userId, "11");
    EXPECT_EQ(description->atList[1].start, 8);
    EXPECT_EQ(description->atList[1].name, "Bob");
    EXPECT_TRUE(description->isAtEnabled);
    EXPECT_EQ(description->cachedText, kInputText);
    EXPECT_EQ(description->oldIndex, kInputText.size());
    EXPECT_FALSE(description->onAtTyped) << "the input's handlers stay with the input";
    EXPECT_FALSE(description->onShortened);
    EXPECT_FALSE(description->justInserted);

    dialog->descriptionInput()->redrawNow();
    const auto& spans = dialog->descriptionInput()->spans();
    EXPECT_EQ(std::count_if(spans.begin(), spans.end(),
                            [](const TextSpanPart& p) { return p.style == TextSpanPart::Style::mention; }),
              2);
}

TEST_F(DescriptionTest, EditingAMentionInTheDescriptionLeavesTheInputConsistent)
{
    SendFileDialog* dialog = open();
    AtTextSpanController* description = dialog->descriptionController();
    AtTextEdit* edit = dialog->descriptionInput();
    edit->redrawNow();

    // Backspace at the end of "@Ann", as the user would in the description.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(7);
    edit->setTextCursor(cursor);
    edit->redrawNow();
    QTest::keyClick(edit, Qt::Key_Backspace);
    edit->redrawNow();

    EXPECT_NE(description->text.value(), kInputText);
    ASSERT_EQ(description->atList.size(), 1u) << "the mention is removed whole";
    expectConsistent(*description, "description");

    // The conversation input keeps its own text with its own two mentions: its next send reads them right.
    EXPECT_EQ(input.text.value(), kInputText);
    ASSERT_EQ(input.atList.size(), 2u);
    expectConsistent(input, "conversation input");
    EXPECT_EQ(inputAtTyped, 0);
    EXPECT_EQ(inputShortened, 0);
    ASSERT_FALSE(inputTexts.isEmpty());
    EXPECT_EQ(inputTexts.last(), description->text.value()) << "the typed text is still the conversation's";
}

struct SizeCase {
    const char* name;
    const char* file;   // empty: no file at all
    int bytes;          // -1: the file is missing when the row reads it
    const char* shown;  // a translation key, or the literal size
};

class FileSizes : public testing::TestWithParam<SizeCase>, public DialogFixture {};

TEST_P(FileSizes, AreReadAfterTheRowIsShown)
{
    const SizeCase& c = GetParam();
    QString path;
    if (*c.file) {
        path = c.bytes < 0 ? dir.filePath(c.file) : writeFile(c.file, QByteArray(c.bytes, 'x'));
    }
    SendFileRow row(path, 0, {}, {}, {});
    EXPECT_EQ(row.sizeText(), "") << "read on a worker, after the row is shown";
    bool read = false;
    QObject::connect(&row, &SendFileRow::sizeRead, [&] { read = true; });
    ASSERT_TRUE(waitUntil([&] { return read; }));
    const QString expected = QString::fromUtf8(c.shown) == "unknown" ? framework::translate("unknown")
                                                                     : QString::fromUtf8(c.shown);
    EXPECT_EQ(row.sizeText(), expected);
    EXPECT_EQ(row.length(), c.bytes < 0 ? -1 : c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, FileSizes,
                         testing::Values(SizeCase{"Empty", "empty.txt", 0, "unknown"},
                                         SizeCase{"NoFile", "", 0, "unknown"},
                                         SizeCase{"Missing", "gone.txt", -1, ""},
                                         SizeCase{"Kilobytes", "k.bin", 1536, "1.50 KB"}),
                         [](const testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

class PhotoDialogTest : public testing::Test, public DialogFixture {
protected:
    SendImageDialog* open()
    {
        SendImageDialog* dialog = sendImageDialog({"Ann", {}, false, {}}, writePicture("photo.png", {640, 480}),
                                                  [this](const QString& text) { sent << text; });
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    QStringList sent;
};

TEST_F(PhotoDialogTest, SendClosesFirstAndPassesTheDescriptionEvenEmpty)
{
    for (const QString& typed : {QString(), QStringLiteral("on the beach")}) {
        sent.clear();
        SendImageDialog* dialog = open();
        ASSERT_TRUE(dialog->picture()->hasPicture());
        EXPECT_EQ(dialog->picture()->height(), 120);
        EXPECT_LE(dialog->width(), SendImageDialog::kMaxWidth);
        EXPECT_EQ(dialog->descriptionInput()->placeholderText(), framework::translate("add_text_description"));
        QTest::keyClicks(dialog->descriptionInput(), typed);
        int sentWhenClosed = -1;
        QObject::connect(dialog, &SendImageDialog::closed, [&] { sentWhenClosed = int(sent.size()); });
        click(dialog->sendButton());
        EXPECT_EQ(sent, QStringList({typed}));
        EXPECT_EQ(sentWhenClosed, 0) << "closed before the callback";
        EXPECT_EQ(host->overlayCount(), 0);
    }
}

TEST_F(PhotoDialogTest, CancelAndATapOutsideSendNothing)
{
    SendImageDialog* dialog = open();
    QTest::keyClicks(dialog->descriptionInput(), "not this one");
    QSignalSpy closed(dialog, &SendImageDialog::closed);
    ASSERT_TRUE(dialog->overlayId().has_value());
    QWidget* mask = host->layerOf(*dialog->overlayId());
    ASSERT_NE(mask, nullptr);
    QTest::mouseClick(mask, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(sent.isEmpty());

    dialog = open();
    click(dialog->cancelButton());
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_TRUE(sent.isEmpty());
}

} // namespace
