// The viewer's road from a tapped picture: its list from the per-user database, the main window's state
// around it, the record of what is shown, its actions and the burn-after-reading overlays.
#include "tests/media_preview/preview_fixture.h"

#include "app/history/preview/im_preview_data.h"
#include "app/history/preview/medium_preview_image_view.h"
#include "app/history/preview/medium_preview_page.h"
#include "app/history/preview/preview_zoom.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>

namespace {

using namespace media_preview_test;
using app::ImPreviewData;
using app::MediumPreviewImageModel;

// Above 2^53, where a double no longer tells neighbours apart, and with decimal texts that sort otherwise.
constexpr qint64 kFirst = 9'007'199'254'740'993;
constexpr qint64 kSecond = 9'007'199'254'740'995;
constexpr qint64 kThird = 10'000'000'000'000'001;

std::vector<qint64> tokensOf(const std::vector<ChatMessagePtr>& messages) {
    std::vector<qint64> tokens;
    for (const ChatMessagePtr& m : messages) {
        tokens.push_back(m->timetoken);
    }
    return tokens;
}

const MediumPreviewImageModel* imageItem(const app::MediumPreviewModels& models, std::size_t index) {
    return index < models.size() ? dynamic_cast<const MediumPreviewImageModel*>(models[index].get()) : nullptr;
}

using PreviewData = PreviewTest;

TEST_F(PreviewData, TheListHoldsTheStoredPicturesAscendingByTimeToken) {
    const ChatMessagePtr third = stored(peer, picture("https://cdn.example/p/third.png"), kThird);
    Json reply{{"mType", "reply"}, {"replyType", "image"}, {"path", "https://cdn.example/p/quoted.png"},
               {"text", Json{{"originUrl", "https://cdn.example/p/quoted.png"}}.dump()}};
    const ChatMessagePtr first = stored(peer, reply, kFirst);
    stored(peer, Json{{"mType", "video"}, {"path", "https://cdn.example/v/clip.mp4"}}, kSecond - 1);
    stored(peer, Json{{"mType", "text"}, {"text", "hello"}}, kSecond + 1);
    const ChatMessagePtr second = stored(peer, picture("https://cdn.example/p/second.png"), kSecond);
    // The local path lives in memory only; the list carries it over from the listed message.
    const QString local = writePng(folder.filePath(QStringLiteral("own/second.png")));
    second->localPath = local;

    const app::PreviewList list = testing_support::await(ImPreviewData::loadAllMediaMessage(peer, second));
    EXPECT_EQ(tokensOf(list.dataList), (std::vector<qint64>{kFirst, kSecond, kThird}));
    ASSERT_EQ(list.modelList.size(), 3u);
    EXPECT_EQ(list.initIndex, 1);
    EXPECT_EQ(list.dataList[1]->localPath, std::optional<QString>(local));
    const MediumPreviewImageModel* shown = imageItem(list.modelList, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isLocal);
    EXPECT_TRUE(shown->hideForward);
    EXPECT_EQ(shown->url, local);
    const MediumPreviewImageModel* network = imageItem(list.modelList, 2);
    ASSERT_NE(network, nullptr);
    EXPECT_FALSE(network->isLocal);
    EXPECT_EQ(network->url, QStringLiteral("https://cdn.example/p/third.png"));
    ASSERT_TRUE(network->userInfo.has_value());
    EXPECT_EQ(network->userInfo->timeToken, kThird);
    (void)first;
    (void)third;
}

TEST_F(PreviewData, ABurningMessageShowsAloneAndAnUnstoredOneStartsAtTheOldest) {
    stored(peer, picture("https://cdn.example/p/a.png"), kFirst);
    stored(peer, picture("https://cdn.example/p/b.png"), kSecond);
    Json burning = picture("https://cdn.example/p/secret.png", "burning");
    burning["replyType"] = "image";
    const ChatMessagePtr secret = unstored(burning, kThird);
    const app::PreviewList alone = testing_support::await(ImPreviewData::loadAllMediaMessage(peer, secret));
    EXPECT_EQ(tokensOf(alone.dataList), std::vector<qint64>{kThird});
    EXPECT_EQ(alone.initIndex, 0);

    // Opened on a picture that is not stored: the oldest item shows, with its own picture.
    const ChatMessagePtr fresh = unstored(picture("https://cdn.example/p/fresh.png"), kThird + 5);
    app::ImPreviewController* shown = open(fresh, peer);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->initIndex, 0);
    EXPECT_EQ(tokensOf(shown->dataList), (std::vector<qint64>{kFirst, kSecond}));
    ASSERT_NE(view(), nullptr);
    const app::MediumPreviewModelPtr oldest = view()->page()->itemAt(0);
    EXPECT_EQ(oldest->url, QStringLiteral("https://cdn.example/p/a.png"));

    // Opened on a stored picture: its item is replaced by one of its "originUrl", without a sender line.
    host->dismissAll();
    drain();
    const ChatMessagePtr second = app::MessageModelExt::getChatMessageByTimeToken(*peer, kSecond);
    ASSERT_NE(open(second, peer), nullptr);
    const auto* replaced = dynamic_cast<const MediumPreviewImageModel*>(view()->page()->itemAt(1).get());
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->url, QStringLiteral("https://cdn.example/p/b.png"));
    EXPECT_FALSE(replaced->userInfo.has_value());
}

using PreviewOpening = PreviewTest;

TEST_F(PreviewOpening, TheWindowIsMaximisedAroundTheViewerAndRestoredAfter) {
    const ChatMessagePtr shown = stored(peer, picture("https://cdn.example/p/a.png"), kFirst);
    ASSERT_NE(open(shown, peer), nullptr);
    EXPECT_EQ(windowCalls, std::vector<QString>{QStringLiteral("maximize with 0 dialogs")});
    EXPECT_EQ(host->dialogCount(), 1);
    const app::PreviewStatueSingleton& record = app::PreviewStatueSingleton::instance();
    EXPECT_TRUE(record.isShowPreview(peer, QString::number(kFirst)));
    EXPECT_FALSE(record.isShowPreview(peer, QString::number(kFirst + 2)));
    // The same channel in another conversation object is not the conversation shown.
    const MessageBodyPtr copy = app::MessageBody::create(0, kPeerChannel);
    EXPECT_FALSE(record.isShowPreview(copy, QString::number(kFirst)));

    ASSERT_TRUE(app::previewState().close);
    app::previewState().close();
    drain();
    EXPECT_EQ(windowCalls, (std::vector<QString>{QStringLiteral("maximize with 0 dialogs"), QStringLiteral("unmaximize")}));
    EXPECT_FALSE(record.isShow());
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::ImPreviewController>());
    EXPECT_EQ(host->dialogCount(), 0);

    // A window the user had maximised stays maximised.
    windowCalls.clear();
    maximized = true;
    ASSERT_NE(open(shown, peer), nullptr);
    host->dismissAll();
    drain();
    EXPECT_TRUE(windowCalls.empty());
    EXPECT_TRUE(maximized);
}

TEST_F(PreviewOpening, AConversationWithoutPicturesOpensNothing) {
    const ChatMessagePtr text = stored(peer, Json{{"mType", "text"}, {"text", "hi"}}, kFirst);
    EXPECT_EQ(open(text, peer), nullptr);
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_TRUE(windowCalls.empty());
    EXPECT_FALSE(app::PreviewStatueSingleton::instance().isShow());
}

TEST_F(PreviewOpening, TheChatsPictureTapReachesTheViewer) {
    app::installMediaPreview();
    ASSERT_TRUE(app::messageActionServices().showPreview);
    const ChatMessagePtr shown = stored(peer, picture("https://cdn.example/p/a.png"), kFirst);
    app::messageActionServices().showPreview(shown, app::ImPreviewFromType::chat, peer);
    EXPECT_TRUE(waitUntil([this] { return host->dialogCount() == 1 && view(); }));
}

using PreviewActions = PreviewTest;

TEST_F(PreviewActions, CopyPutsOnlyAnExistingFileOnTheClipboard) {
    const std::string origin = "https://cdn.example/p/copied.png";
    const QString copy = writePng(app::LocalFiles::getLocalPathByUrl(QString::fromStdString(origin)));
    stored(peer, picture(origin), kFirst);
    // A peer's local path, and a network picture that cannot be fetched.
    stored(peer, picture(folder.filePath(QStringLiteral("secret.txt")).toStdString()), kSecond);
    stored(peer, picture("https://127.0.0.1:9/gone.png"), kThird);
    QFile secret(folder.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not for the clipboard");
    secret.close();
    app::ImPreviewController* shown = open(app::MessageModelExt::getChatMessageByTimeToken(*peer, kFirst), peer);
    ASSERT_NE(shown, nullptr);

    shown->handleCopyAtIndex(0);
    ASSERT_TRUE(waitUntil([this] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.last(), framework::translate(QStringLiteral("copied")));
    EXPECT_EQ(platform::clipboardFiles(), QStringList{copy});

    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        platform::writeClipboardText(QStringLiteral("before"));
        toasts.clear();
        shown->handleCopyAtIndex(index);
        ASSERT_TRUE(waitUntil([this] { return !toasts.isEmpty(); }));
        EXPECT_EQ(toasts.last(), framework::translate(QStringLiteral("operation_failure")));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_TRUE(platform::clipboardFiles().isEmpty());
    }
    // The page of the peer's local path shows its placeholder only: nothing of this machine is read.
    view()->page()->pager()->jumpToPage(1);
    auto* page = qobject_cast<app::MediumPreviewImageView*>(view()->page()->pageWidget(1));
    ASSERT_NE(page, nullptr);
    drain();
    EXPECT_FALSE(page->zoomImage()->hasPicture());
    EXPECT_EQ(page->placeholder(), nullptr);
}

QStringList debugLines;
void keepDebugLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    debugLines << text;
}

TEST_F(PreviewActions, AnIndexOutsideTheListOnlyWritesTheConsoleLine) {
    stored(peer, picture("https://cdn.example/p/a.png"), kFirst);
    app::ImPreviewController* shown = open(app::MessageModelExt::getChatMessageByTimeToken(*peer, kFirst), peer);
    ASSERT_NE(shown, nullptr);
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
    shown->handleDeleteAtIndex(5);
    shown->handleCopyAtIndex(-1);
    qInstallMessageHandler(previous);
    ASSERT_EQ(debugLines.size(), 2);
    EXPECT_TRUE(debugLines[0].startsWith(QStringLiteral("视频图片预览窗口发生异常：")));
    EXPECT_EQ(host->dialogCount(), 1);
    drain();
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(PreviewActions, DeleteClosesTheViewerFirstAndARefusalToasts) {
    // A plain member of the group deletes only his own messages.
    controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
    const ChatMessagePtr theirs = stored(group, picture("https://cdn.example/p/a.png"), kFirst);
    app::ImPreviewController* shown = nullptr;
    testing_support::await(app::PreviewUtil::showPreviewAndWait(theirs, app::ImPreviewFromType::chat, group));
    shown = framework::Registry::instance().tryFind<app::ImPreviewController>();
    ASSERT_NE(shown, nullptr);
    shown->setChatNewController(controller.get());
    toasts.clear();
    shown->handleDeleteAtIndex(0);
    EXPECT_EQ(host->dialogCount(), 0);
    ASSERT_TRUE(waitUntil([this] { return toasts.size() >= 2; }));
    EXPECT_EQ(toasts.last(), framework::translate(QStringLiteral("delete_failure")));
    EXPECT_NE(app::MessageModelExt::getChatMessageByTimeToken(*group, kFirst), nullptr);
}

using BurnOverlays = PreviewTest;

TEST_F(BurnOverlays, AReceivedBurningPictureCountsDownAndClosesTheViewer) {
    Json burning = picture("https://cdn.example/p/secret.png", "burning");
    burning["replyType"] = "image";
    const ChatMessagePtr secret = stored(peer, burning, kFirst);
    app::ImPreviewController* shown = open(secret, peer);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(view()->badge(), nullptr);
    ASSERT_NE(view()->closeButton(), nullptr);
    auto* page = qobject_cast<app::MediumPreviewImageView*>(view()->page()->pageWidget(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->forwardButton(), nullptr);
    EXPECT_EQ(page->downloadButton(), nullptr);
    EXPECT_EQ(page->moreButton(), nullptr);

    timers.advance(app::ImPreviewController::kBurnStartMs - 1);
    EXPECT_FALSE(secret->isBurningOpen.value());
    timers.advance(1 + 200);
    EXPECT_EQ(view()->badgeText()->text(), QStringLiteral("60"));
    timers.advance(10'000);
    EXPECT_EQ(view()->badgeText()->text(), QStringLiteral("50"));
    timers.advance(50'000);
    drain();
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_FALSE(app::PreviewStatueSingleton::instance().isShow());
    EXPECT_EQ(app::MessageModelExt::getChatMessageByTimeToken(*peer, kFirst), nullptr);
}

TEST_F(BurnOverlays, AReceivedBurningVideoShowsOnlyTheCloseButtonAndStaysOpen) {
    Json video{{"mType", "burning"}, {"replyType", "video"}, {"path", "https://cdn.example/v/secret.mp4"}};
    const ChatMessagePtr secret = stored(peer, video, kFirst);
    ASSERT_NE(open(secret, peer), nullptr);
    EXPECT_EQ(view()->badge(), nullptr);
    ASSERT_NE(view()->closeButton(), nullptr);
    timers.advance(61'000);
    drain();
    EXPECT_EQ(host->dialogCount(), 1);
    EXPECT_TRUE(secret->isBurningOpen.value());
    // The close button goes one step back: the viewer closes.
    QTest::mouseClick(view()->closeButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(BurnOverlays, TheUsersOwnBurningPictureShowsNoOverlayAndEveryButton) {
    Json burning = picture("https://cdn.example/p/mine.png", "burning");
    burning["replyType"] = "image";
    const ChatMessagePtr mine = stored(peer, burning, kFirst, true);
    app::ImPreviewController* shown = open(mine, peer);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isBurning());
    EXPECT_EQ(view()->badge(), nullptr);
    EXPECT_EQ(view()->closeButton(), nullptr);
    auto* page = qobject_cast<app::MediumPreviewImageView*>(view()->page()->pageWidget(0));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->forwardButton(), nullptr);
    EXPECT_NE(page->downloadButton(), nullptr);
    EXPECT_NE(page->moreButton(), nullptr);
    timers.advance(61'000);
    drain();
    EXPECT_EQ(host->dialogCount(), 1);
}

} // namespace
