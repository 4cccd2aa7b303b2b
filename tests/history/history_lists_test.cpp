// The lists by kind over a real conversation table: groups by month and by day, the week rule, the loads,
// the selection and its bar, deleting, saving, and the roads of opening a file.
#include "history_fixture.h"

#include "app/service/files/download_strategies.h"
#include "framework/navigator.h"

namespace {

using namespace history_test;
using app::ChatMenu;

class HistoryListsTest : public HistoryTest {
protected:
    template <typename T> std::unique_ptr<T> made(std::unique_ptr<T> list) {
        list->chatController = controller.get();
        return list;
    }
    static Json picture(const char* name) {
        const std::string url = std::string("https://cdn.example/") + name;
        return Json{{"mType", "image"}, {"path", url}, {"text", Json{{"originUrl", url}}.dump()}};
    }
};

TEST_F(HistoryListsTest, MonthGroupsFollowTheTablesOrder) {
    const qint64 april1 = tokenOn(2024, 4, 3);
    const qint64 march = tokenOn(2024, 3, 20);
    const qint64 april2 = tokenOn(2024, 4, 9);
    row(picture("a.png"), april1);
    row(picture("b.png"), march);
    row(picture("c.png"), april2);
    row({{"mType", "video"}, {"path", "https://cdn.example/v.mp4"}}, tokenOn(2024, 4, 10));

    auto pictures = made(std::make_unique<app::PictureListHistoryController>(peer));
    testing_support::await(pictures->getSearchData());
    using Groups = std::vector<std::pair<QString, std::vector<qint64>>>;
    EXPECT_EQ(groupsOf(pictures->searchTimeList.value()),
              (Groups{{QStringLiteral("4/2024"), {april1, april2}}, {QStringLiteral("3/2024"), {march}}}));
    EXPECT_TRUE(pictures->isLoaded.value());
    EXPECT_EQ(pictures->selectedMap.size(), 3);
    EXPECT_FALSE(pictures->hasSelected());
}

TEST_F(HistoryListsTest, TheWeekOfTheYearCountsFromTheFirstMonday) {
    // 2024 starts on a Monday; the first Monday of 2023 is 2 January.
    struct Case {
        QDateTime at;
        int week;
    };
    const std::vector<Case> cases{
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1},
        {QDateTime(QDate(2024, 1, 7), QTime(23, 59)), 1},
        {QDateTime(QDate(2024, 1, 8), QTime(0, 0)), 2},
        {QDateTime(QDate(2023, 1, 1), QTime(0, 0)), 0},
        {QDateTime(QDate(2023, 1, 1), QTime(12, 0)), 1},
        {QDateTime(QDate(2023, 1, 2), QTime(0, 0)), 1},
        {QDateTime(QDate(2023, 1, 9), QTime(0, 0)), 2},
        {QDateTime(QDate(2023, 12, 31), QTime(12, 0)), 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(app::getWeekOfYear(c.at), c.week);
    }
    const QDateTime now(QDate(2024, 5, 15), QTime(10, 0));
    EXPECT_EQ(app::historyDayLabel(tokenOn(2024, 5, 13), now), QStringLiteral("This week"));
    EXPECT_EQ(app::historyDayLabel(tokenOn(2024, 5, 12), now), QStringLiteral("12/5/2024"));
    // The same week number of last year is labelled by its day.
    EXPECT_EQ(app::historyDayLabel(tokenOn(2023, 5, 16), now), QStringLiteral("16/5/2023"));
}

TEST_F(HistoryListsTest, PicturesLoad350MsAfterReadyAndTypeTwoListsOnlyVideos) {
    row(picture("a.png"), tokenOn(2024, 4, 3));
    const qint64 video = tokenOn(2024, 4, 4);
    row({{"mType", "video"}, {"path", "https://cdn.example/v.mp4"}}, video);

    auto pictures = made(std::make_unique<app::PictureListHistoryController>(peer));
    pictures->start();
    drain();
    timers.advance(349);
    drain();
    EXPECT_FALSE(pictures->isLoaded.value());
    timers.advance(1);
    ASSERT_TRUE(waitUntil([&] { return pictures->isLoaded.value(); }));
    EXPECT_EQ(pictures->searchList.size(), 1);

    auto both = made(std::make_unique<app::ImageVideoHistoryController>(peer, 2));
    testing_support::await(both->getHistoryData());
    EXPECT_EQ(tokensOf(both->searchList), std::vector<qint64>{video});
    EXPECT_EQ(app::ImageVideoHistoryController::mediaTypeOf(QStringLiteral("2")), 2);
    EXPECT_EQ(app::ImageVideoHistoryController::mediaTypeOf(QStringLiteral("x")), 0);
    both->mediaType.setValue(0);
    testing_support::await(both->getHistoryData());
    EXPECT_EQ(both->searchList.size(), 2);
}

TEST_F(HistoryListsTest, TheBottomBarCancelsOrDeletesAndDeletedMessagesLeaveTheSelection) {
    ChatMessagePtr first = stored(peer, picture("a.png"), tokenOn(2024, 4, 3));
    ChatMessagePtr second = stored(peer, picture("b.png"), tokenOn(2024, 4, 4));
    auto pictures = made(std::make_unique<app::PictureListHistoryController>(peer));
    testing_support::await(pictures->getSearchData());
    ASSERT_EQ(pictures->searchList.size(), 2);

    pictures->clickMenu(ChatMenu::multiple, first, alert);
    EXPECT_TRUE(pictures->isMultiSelect.value());
    pictures->selectedMap.insert(first->timetoken, true);
    pictures->clickBottomItem(app::ChatHistoryBottomClickType::cancel, alert);
    EXPECT_FALSE(pictures->isMultiSelect.value());
    EXPECT_FALSE(pictures->hasSelected());
    EXPECT_TRUE(asked.empty());

    pictures->isMultiSelect.setValue(true);
    pictures->selectedMap.insert(first->timetoken, true);
    pictures->selectedMap.insert(second->timetoken, true);
    pictures->clickBottomItem(app::ChatHistoryBottomClickType::delete_, alert);
    EXPECT_FALSE(pictures->isMultiSelect.value());
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0].title, QStringLiteral("确定删除吗?"));
    asked[0].onSure();
    ASSERT_TRUE(waitUntil([&] { return pictures->searchList.isEmpty(); }));
    EXPECT_TRUE(pictures->searchTimeList.value().isEmpty()) << "an empty month is dropped";
    EXPECT_FALSE(pictures->hasSelected()) << "deleted messages are no longer selected";

    // A message without a row is not found, and the file list reports it.
    auto files = made(std::make_unique<app::FileListHistoryController>(peer));
    EXPECT_FALSE(testing_support::await(files->deleteFileMessageWithTimeToken(12345)));
}

// Saves that answer by address: a path for the ones listed, none for the others.
class ListedSaves final : public app::DownloadStrategy {
public:
    explicit ListedSaves(QStringList saved) : m_saved(std::move(saved)) {}
    QCoro::Task<QString> downloadFile(QString url, QString, Fraction, QString) override {
        co_return m_saved.contains(url) ? QStringLiteral("/saved/") + url.section(u'/', -1) : QString();
    }

private:
    QStringList m_saved;
};

TEST_F(HistoryListsTest, SavingTheSelectionTellsSuccessOnlyWhenEverySaveWorked) {
    const qint64 goodToken = tokenOn(2024, 4, 3);
    const qint64 badToken = tokenOn(2024, 4, 4);
    row(picture("good.png"), goodToken);
    row(picture("bad.png"), badToken);
    app::ChatNewController::setDownloadStrategies([](const QString&) {
        return std::make_shared<ListedSaves>(QStringList{QStringLiteral("https://cdn.example/good.png")});
    });
    auto both = made(std::make_unique<app::ImageVideoHistoryController>(peer, 1));
    testing_support::await(both->getHistoryData());
    ASSERT_EQ(both->searchList.size(), 2);
    both->selectedVideo(goodToken);
    both->selectedVideo(badToken);
    both->selectedVideo(999); // no entry: ignored
    EXPECT_FALSE(both->selectedMap.contains(999));

    testing_support::await(both->downloadSelectedImageVideos());
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("loading Saving…")});

    dialogs.clear();
    both->selectedVideo(badToken);
    testing_support::await(both->downloadSelectedImageVideos());
    EXPECT_EQ(dialogs, (QStringList{QStringLiteral("loading Saving…"), QStringLiteral("success Saved")}));
    app::ChatNewController::setDownloadStrategies({});
}

TEST_F(HistoryListsTest, OpeningAFileTakesOneOfThreeRoads) {
    const qint64 token = tokenOn(2024, 4, 3);
    ChatMessagePtr file = unstored({{"mType", "file"},
                                    {"fileName", "notes.txt"},
                                    {"path", "https://cdn.example/notes.txt"},
                                    {"size", 1536}},
                                   token);
    std::vector<app::ShowReceiveFileDialogEvent> dialogsAsked;
    auto subscription = app::IMEventBus::instance().on<app::ShowReceiveFileDialogEvent>(
        [&](const app::ShowReceiveFileDialogEvent& event) { dialogsAsked.push_back(event); });

    // With an open chat: its opening, which offers the download of a missing copy.
    auto files = made(std::make_unique<app::FileListHistoryController>(peer));
    files->openFile(file);
    ASSERT_TRUE(waitUntil([&] { return dialogsAsked.size() == 1; }));
    EXPECT_EQ(dialogsAsked[0].fileName, QStringLiteral("notes.txt"));

    // Without one and without a copy: the download page on the next loop turn.
    framework::RoutePage downPage;
    downPage.name = QStringLiteral("/down-file");
    downPage.page = [] { return new QWidget; };
    framework::Navigator navigator({downPage});
    framework::Navigator::setInstance(&navigator);
    files->chatController = nullptr;
    files->openFile(file);
    EXPECT_EQ(navigator.depth(), 0);
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));
    const QVariantMap arguments = navigator.arguments().toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("fileName")).toString(), QStringLiteral("notes.txt"));
    EXPECT_EQ(arguments.value(QStringLiteral("filePath")).toString(), QStringLiteral("https://cdn.example/notes.txt"));
    EXPECT_EQ(arguments.value(QStringLiteral("fileSize")).toLongLong(), 1536);
    EXPECT_EQ(arguments.value(QStringLiteral("timeToken")).toString(), QString::number(token));
    framework::Navigator::setInstance(nullptr);

    // Without one and with a copy: the copy opens.
    std::vector<QUrl> launched;
    app::setFileLauncher({[&](const QUrl& url) {
                              launched.push_back(url);
                              return true;
                          },
                          {}});
    const QString copy = writePng(app::LocalFiles::getLocalPathByFileName(QStringLiteral("notes.txt"), QString::number(token)));
    files->openFile(file);
    drain();
    app::setFileLauncher({});
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].toLocalFile(), copy);
}

} // namespace
