#include "dialog_fixture.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/receive_file_dialog.h"
#include "app/ui_kit/throttle_button.h"

#include "framework/translations.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;
using file_dialogs::DialogFixture;

namespace {

struct NameCase {
    const char* name;
    const char* fileName;
    const char* shown;
    const char* icon;
};

class ReceiveNames : public testing::TestWithParam<NameCase> {};

TEST_P(ReceiveNames, ShortenedNameAndIcon)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(getFileNameWithExtension(c.fileName), c.shown);
    EXPECT_EQ(receiveFileIconName(c.fileName), c.icon);

    ReceiveFileDialogParams params;
    params.fileName = c.fileName;
    ReceiveFileDialog dialog(params);
    EXPECT_EQ(dialog.shownName(), c.shown);
    EXPECT_EQ(dialog.iconName(), c.icon);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReceiveNames,
    testing::Values(NameCase{"CapitalExtension", "Report.PDF", "Report... .PDF", "icon_file_type_pdf"},
                    NameCase{"NothingCutStillMarked", "contract.pdf", "contract... .pdf", "icon_file_type_pdf"},
                    NameCase{"InnerDotsKept", "a.b.c.docx", "a.b.c... .docx", "icon_file_type_word"},
                    NameCase{"LongBaseCutTo15", "abcdefghijklmnopqrst.txt", "abcdefghijklmno... .txt",
                             "icon_file_type_txt"},
                    NameCase{"ExactlyFifteenKept", "abcdefghijklmno.png", "abcdefghijklmno... .png",
                             "icon_file_type_png"},
                    NameCase{"NoDotShownWhole", "Makefile", "Makefile", "icon_file_type_unknown"},
                    NameCase{"Empty", "", "", "icon_file_type_unknown"},
                    NameCase{"HiddenFile", ".profile", "... .profile", "icon_file_type_unknown"}),
    [](const testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

TEST(ReceiveNamesLocal, TheTranslatedUnknownGetsTheUnknownIcon)
{
    EXPECT_EQ(receiveFileIconName(framework::translate("unknown")), "icon_file_type_unknown");
}

// The download the dialog drives: it records the calls and lets the test move the state as the files
// layer would.
class RecordingDownload final : public ReceiveFileDownload {
public:
    struct Calls {
        QStringList started;
        QStringList opened;
    };
    explicit RecordingDownload(Calls& calls)
        : m_calls(calls)
    {
    }
    void startDownFile(const QString& url, const QString& fileName, const QString& timeToken) override
    {
        m_calls.started << url + "|" + fileName + "|" + timeToken;
        saveFilePath = "/home/user/Documents/file";
        status = downloading;
    }
    void openFile(const QString& url, const QString& fileName, qint64 size, const QString& timeToken,
                  bool burning) override
    {
        m_calls.opened << url + "|" + fileName + "|" + QString::number(size) + "|" + timeToken + "|" +
                              (burning ? "burn" : "keep");
    }

private:
    Calls& m_calls;
};

class ReceiveFileDialogTest : public testing::Test, public DialogFixture {
protected:
    ReceiveFileDialogParams params()
    {
        ReceiveFileDialogParams p;
        p.fileName = "quarterly-results-final.pdf";
        p.url = "https://files.example/q.pdf";
        p.size = 1536;
        p.timeToken = "17040000000000000";
        p.burning = true;
        p.onClose = [this] { ++closes; };
        p.download = [this] {
            ++made;
            return std::make_unique<RecordingDownload>(calls);
        };
        return p;
    }
    RecordingDownload::Calls calls;
    int closes = 0;
    int made = 0;
};

TEST_F(ReceiveFileDialogTest, FollowsTheDownloadFromButtonThroughRingToOpen)
{
    ReceiveFileDialog dialog(params());
    dialog.show();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(dialog.sizeLine(), framework::translate("file_size") + "1.50 KB");
    EXPECT_EQ(dialog.savePathLabel(), nullptr);
    ASSERT_NE(dialog.actionButton(), nullptr);
    EXPECT_EQ(dialog.actionButton()->text(), framework::translate("re_file"));

    click(dialog.actionButton());
    EXPECT_EQ(calls.started, QStringList({"https://files.example/q.pdf|quarterly-results-final.pdf|17040000000000000"}));
    EXPECT_EQ(dialog.actionButton(), nullptr) << "no button while downloading";
    ASSERT_NE(dialog.progressRing(), nullptr);
    EXPECT_TRUE(dialog.progressRing()->testAttribute(Qt::WA_TransparentForMouseEvents));
    dialog.controller()->progress = 0.4;
    EXPECT_DOUBLE_EQ(dialog.progressRing()->progress(), 0.4);
    EXPECT_EQ(dialog.savePathLabel(), nullptr) << "the saved-path line waits for a rebuild of the whole dialog";

    dialog.rebuild();
    ASSERT_NE(dialog.savePathLabel(), nullptr);
    EXPECT_EQ(dialog.savePathLabel()->text(), framework::translate("file_local_path") + " /home/user/Documents/file");
    EXPECT_EQ(dialog.savePathLabel()->textFormat(), Qt::PlainText);
    dialog.controller()->saveFilePath = "/home/user/Documents/file/done";
    EXPECT_TRUE(dialog.savePathLabel()->text().endsWith(" /home/user/Documents/file/done"));

    dialog.controller()->status = ReceiveFileDownload::downloaded;
    EXPECT_EQ(dialog.progressRing(), nullptr);
    ASSERT_NE(dialog.actionButton(), nullptr);
    EXPECT_EQ(dialog.actionButton()->text(), framework::translate("open_file"));
    click(dialog.actionButton());
    EXPECT_EQ(calls.opened,
              QStringList({"https://files.example/q.pdf|quarterly-results-final.pdf|1536|17040000000000000|burn"}));
}

struct OfficeCase {
    const char* fileName;
    const char* icon;
};

class OfficeKinds : public testing::TestWithParam<OfficeCase> {};

// The office kinds go by both of their usual extensions in any case.
TEST_P(OfficeKinds, GetTheirIconWhateverTheCase)
{
    EXPECT_EQ(receiveFileIconName(GetParam().fileName), GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(Table, OfficeKinds,
                         testing::Values(OfficeCase{"report.XLSX", "icon_file_type_excel"},
                                         OfficeCase{"old.xls", "icon_file_type_excel"},
                                         OfficeCase{"Letter.DOC", "icon_file_type_word"},
                                         OfficeCase{"letter.docx", "icon_file_type_word"},
                                         OfficeCase{"Slides.PPTX", "icon_file_type_ppt"},
                                         OfficeCase{"slides.ppt", "icon_file_type_ppt"},
                                         OfficeCase{"sheet.xlsm", "icon_file_type_unknown"},
                                         OfficeCase{"xlsx", "icon_file_type_excel"}));

TEST_F(ReceiveFileDialogTest, AReceivedXlsxShowsTheExcelIcon)
{
    ReceiveFileDialogParams p = params();
    p.fileName = "report.XLSX";
    ReceiveFileDialog dialog(p);
    dialog.show();
    EXPECT_EQ(dialog.iconName(), "icon_file_type_excel");
}

// A message may name its file with a path: it is shown and saved as one safe name, never joined as a path.
TEST_F(ReceiveFileDialogTest, APathInTheNameIsShownAndSavedUnderItsSafeName)
{
    ReceiveFileDialogParams p = params();
    p.fileName = "../../x.desktop";
    ReceiveFileDialog dialog(p);
    dialog.show();
    EXPECT_EQ(dialog.safeName(), "x.desktop");
    EXPECT_EQ(dialog.shownName(), getFileNameWithExtension("x.desktop"));
    EXPECT_FALSE(dialog.shownName().contains('/'));

    click(dialog.actionButton());
    EXPECT_EQ(calls.started, QStringList({"https://files.example/q.pdf|x.desktop|17040000000000000"}));
    dialog.controller()->status = ReceiveFileDownload::downloaded;
    click(dialog.actionButton());
    ASSERT_EQ(calls.opened.size(), 1);
    EXPECT_TRUE(calls.opened.first().startsWith("https://files.example/q.pdf|x.desktop|"));
}

TEST_F(ReceiveFileDialogTest, CloseCallsOnCloseOnceAndReopeningStartsAfresh)
{
    {
        ReceiveFileDialog dialog(params());
        click(dialog.closeButton());
        EXPECT_EQ(closes, 1);
        click(dialog.actionButton());
    }
    ReceiveFileDialog again(params());
    EXPECT_EQ(made, 2);
    EXPECT_EQ(again.controller()->status.value(), ReceiveFileDownload::notDownloaded);
    EXPECT_EQ(again.actionButton()->text(), framework::translate("re_file"));
}

} // namespace
