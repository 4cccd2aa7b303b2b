// The image, video, voice, file and reply bodies of the newer page: sizes, sources, overlays, the landscape
// rules, labels and the rows.
#include "newer_rows_fixture.h"

#include "app/chat_screen/chat_reply_body.h"
#include "app/conversation/chat_media_download.h"
#include "app/core/file_utils.h"
#include "app/message_views/newer_media_bodies.h"

#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace newer_rows_test;
using Body = newer::ChatBodyItem::Body;
namespace ImageBody = newer::ChatImageBody;
namespace VideoBody = newer::ChatVideoBody;
using Picture = ImageBody::Picture;
using Overlay = ImageBody::Overlay;

ChatMessagePtr mediaMessage(Json map, bool own = false, SendType state = SendType::sendSuccess) {
    app::ChatMessage::Options options;
    options.position = own;
    auto made =
        std::make_shared<ChatMessage>(16'000'000'000'000'000LL, std::make_shared<Json>(std::move(map)),
                                      QString(), QStringLiteral("Ann"), static_cast<int>(state), options);
    made->sendType.setValue(state);
    return made;
}

std::string sized(double width, double height, const char* origin = "https://h.example/a.jpg") {
    return Json{{"originUrl", origin}, {"fileUrlSize", {{"width", width}, {"height", height}}}}.dump();
}

TEST(NewerImageSize, FitsInto220WithTheAspectKeptAndRefusesSidesThatAreNotPositive) {
    struct Case {
        double width;
        double height;
        std::optional<QSizeF> shown;
    };
    const Case cases[] = {
        {1000, 500, QSizeF(220, 110)},
        {100, 400, QSizeF(55, 220)},
        {100, 100, QSizeF(100, 100)},
        {220, 220, QSizeF(220, 220)},
        {300, 290, QSizeF(220, 220 * 290.0 / 300)},
        {0, 100, std::nullopt},
        {100, 0, std::nullopt},
        {-50, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QSizeF> size = ImageBody::computeImageSize(c.width, c.height);
        ASSERT_EQ(size.has_value(), c.shown.has_value()) << c.width << "x" << c.height;
        if (size) {
            EXPECT_NEAR(size->width(), c.shown->width(), 1e-9) << c.width << "x" << c.height;
            EXPECT_NEAR(size->height(), c.shown->height(), 1e-9) << c.width << "x" << c.height;
        }
    }
}

TEST(NewerImageBody, SourcePictureSizeAndOverlayFollowTheMessage) {
    QTemporaryDir folder;
    const QString ownFile = folder.filePath(QStringLiteral("mine.png"));
    QImage(4, 4, QImage::Format_RGB32).save(ownFile);
    struct Case {
        const char* name;
        ChatMessagePtr message;
        bool saving;
        QString source;
        Picture picture;
        Overlay overlay;
        QSizeF frame;
    };
    const auto own = [](Json map, SendType state = SendType::sendSuccess) {
        return mediaMessage(std::move(map), true, state);
    };
    const Case cases[] = {
        {"sized",
         mediaMessage({{"mType", "image"}, {"path", "https://h.example/p.jpg"}, {"text", sized(1000, 500)}}),
         false, "https://h.example/p.jpg", Picture::network, Overlay::none, QSizeF(220, 110)},
        {"upper-case gif",
         mediaMessage({{"mType", "image"},
                       {"path", "https://h.example/p.jpg"},
                       {"text", sized(100, 100, "https://h.example/a.GIF")}}),
         false, "https://h.example/a.GIF", Picture::network, Overlay::none, QSizeF(100, 100)},
        {"no gif",
         mediaMessage({{"mType", "image"}, {"path", "https://h.example/p.jpg"}, {"text", sized(10, 10)}}),
         false, "https://h.example/p.jpg", Picture::network, Overlay::none, QSizeF(10, 10)},
        {"unsized",
         mediaMessage({{"mType", "image"}, {"path", "https://h.example/p.jpg"}, {"text", "not json"}}), false,
         "https://h.example/p.jpg", Picture::network, Overlay::none, QSizeF(200, 150)},
        {"zero size",
         mediaMessage({{"mType", "image"}, {"path", "https://h.example/p.jpg"}, {"text", sized(0, 0)}}),
         false, "https://h.example/p.jpg", Picture::network, Overlay::none, QSizeF(200, 150)},
        {"received burning",
         mediaMessage({{"mType", "burning"},
                       {"replyType", "image"},
                       {"path", "https://h.example/p.jpg"},
                       {"text", sized(1000, 500)}}),
         false, "https://h.example/p.jpg", Picture::burnReceived, Overlay::none, QSizeF(80, 60)},
        {"own burning",
         own({{"mType", "burning"}, {"replyType", "image"}, {"path", "https://h.example/p.jpg"}}), false,
         "https://h.example/p.jpg", Picture::burnOwn, Overlay::none, QSizeF(80, 56)},
        // A path a peer names is never read from this computer.
        {"received local path", mediaMessage({{"mType", "image"}, {"path", "/etc/hosts"}}), false,
         "/etc/hosts", Picture::placeholder, Overlay::none, QSizeF(200, 150)},
        {"received fifo-like path", mediaMessage({{"mType", "image"}, {"path", "/dev/zero"}}), false,
         "/dev/zero", Picture::placeholder, Overlay::none, QSizeF(200, 150)},
        {"own local file", own({{"mType", "image"}, {"path", ownFile.toStdString()}}), false, ownFile,
         Picture::local, Overlay::none, QSizeF(200, 150)},
        {"received while saving", mediaMessage({{"mType", "image"}, {"path", "https://h.example/p.jpg"}}),
         true, "https://h.example/p.jpg", Picture::network, Overlay::saveRing, QSizeF(200, 150)},
        {"own uploading", own({{"mType", "image"}, {"path", ownFile.toStdString()}}, SendType::uploading),
         false, ownFile, Picture::local, Overlay::sendProgress, QSizeF(200, 150)},
        {"own planned", own({{"mType", "image"}, {"path", ownFile.toStdString()}}, SendType::planSend), false,
         ownFile, Picture::local, Overlay::sendProgress, QSizeF(200, 150)},
        {"own failed", own({{"mType", "image"}, {"path", ownFile.toStdString()}}, SendType::uploadFailed),
         false, ownFile, Picture::local, Overlay::sendFailed, QSizeF(200, 150)},
    };
    for (const Case& c : cases) {
        const ImageBody::Content content = ImageBody::content(*c.message, c.saving);
        EXPECT_EQ(content.source, c.source) << c.name;
        EXPECT_EQ(content.picture, c.picture) << c.name;
        EXPECT_EQ(content.overlay, c.overlay) << c.name;
        EXPECT_EQ(ImageBody::frame(content), c.frame) << c.name;
        EXPECT_EQ(content.placeholder, QStringLiteral("zavezozor_image_default")) << c.name;
    }
}

TEST(NewerImageBody, AnOwnImageUnderWayTakesItsStoredSizeAndItsLocalFileAsPlaceholder) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("sent.png"));
    QImage(4, 4, QImage::Format_RGB32).save(file);
    const ChatMessagePtr sending =
        mediaMessage({{"mType", "image"}, {"path", file.toStdString()}}, true, SendType::sending);
    sending->imageWidth = 800;
    sending->imageHeight = 400;
    sending->localPath = file;
    ImageBody::Content content = ImageBody::content(*sending, false);
    EXPECT_EQ(ImageBody::frame(content), QSizeF(220, 110));
    EXPECT_EQ(content.placeholder, file);
    // Once sent the stored size no longer counts.
    sending->sendType.setValue(SendType::sendSuccess);
    content = ImageBody::content(*sending, false);
    EXPECT_EQ(ImageBody::frame(content), QSizeF(200, 150));
    EXPECT_EQ(content.overlay, Overlay::none);
    // Another user's local file is no placeholder.
    const ChatMessagePtr received = mediaMessage({{"mType", "image"}}, false);
    received->localPath = QStringLiteral("/etc/hosts");
    EXPECT_EQ(ImageBody::content(*received, false).placeholder, QStringLiteral("zavezozor_image_default"));
}

TEST(NewerVideoBody, TheLandscapeRulesInTheirFourCasesLogUndecodableText) {
    QStringList logged;
    app::FileUtils::setStore({[&](const QString& text) { logged << text; }, [] {}});
    struct Case {
        const char* name;
        Json map;
        bool landscape;
        bool logs;
    };
    const Json tall = {{"width", 100}, {"height", 300}};
    const Case cases[] = {
        {"vmUrlSize wide",
         {{"text", Json{{"vmUrlSize", {{"width", 300}, {"height", 100}}}}.dump()}},
         true,
         false},
        {"vmUrlSize tall",
         {{"text", Json{{"vmUrlSize", tall}}.dump()}, {"width", 900}, {"height", 1}},
         false,
         false},
        {"vmUrlSize square",
         {{"text", Json{{"vmUrlSize", {{"width", 5}, {"height", 5}}}}.dump()}},
         true,
         false},
        {"vmUrlSize without height", {{"text", Json{{"vmUrlSize", {{"width", 5}}}}.dump()}}, true, false},
        {"no text, own sizes tall", {{"width", 100}, {"height", 300}}, false, false},
        {"no text, no sizes", Json::object(), true, false},
        {"empty object, own sizes tall", {{"text", "{}"}, {"width", 100}, {"height", 300}}, false, false},
        {"empty vmUrlSize, own sizes tall",
         {{"text", Json{{"vmUrlSize", Json::object()}}.dump()}, {"width", 100}, {"height", 300}},
         false,
         false},
        {"empty text", {{"text", ""}, {"width", 100}, {"height", 300}}, true, false},
        {"text not a text", {{"text", 12}, {"width", 100}, {"height", 300}}, true, false},
        {"undecodable", {{"text", "{broken"}, {"width", 100}, {"height", 300}}, true, true},
        {"an array", {{"text", "[1,2]"}, {"width", 100}, {"height", 300}}, true, true},
    };
    for (const Case& c : cases) {
        logged.clear();
        Json map = c.map;
        map["mType"] = "video";
        EXPECT_EQ(VideoBody::isLandscape(*mediaMessage(map)), c.landscape) << c.name;
        EXPECT_EQ(logged.contains(QStringLiteral("VideoBody -- VideoBody")), c.logs) << c.name;
    }
    app::FileUtils::setStore({});
}

TEST(NewerVideoBody, ThumbnailMarkAndProgressByOwnerAndDownloadState) {
    EXPECT_EQ(VideoBody::thumbnailSource(*mediaMessage({{"url", "u"}, {"localImage", "l"}, {"path", "p"}})),
              "u");
    EXPECT_EQ(VideoBody::thumbnailSource(*mediaMessage({{"localImage", "l"}, {"path", "p"}})), "l");
    EXPECT_EQ(VideoBody::thumbnailSource(*mediaMessage({{"path", "p"}})), "p");
    using Mark = VideoBody::Mark;
    using Progress = VideoBody::Progress;
    struct Case {
        const char* name;
        ChatMessagePtr message;
        int state;
        Mark mark;
        Progress progress;
    };
    const Json video = {{"mType", "video"}};
    const Json burning = {{"mType", "burning"}, {"replyType", "video"}};
    const Case cases[] = {
        {"received, not downloaded", mediaMessage(video), 0, Mark::download, Progress::none},
        {"received, downloading", mediaMessage(video), 1, Mark::none, Progress::download},
        {"received, downloaded", mediaMessage(video), 2, Mark::play, Progress::none},
        {"burning, not downloaded", mediaMessage(burning), 0, Mark::burnDownload, Progress::none},
        {"burning, downloaded", mediaMessage(burning), 2, Mark::burnPlay, Progress::none},
        {"own, sent", mediaMessage(video, true), 0, Mark::ownPlay, Progress::none},
        {"own, uploading", mediaMessage(video, true, SendType::uploading), 2, Mark::none, Progress::upload},
        {"own, failed", mediaMessage(video, true, SendType::uploadFailed), 2, Mark::none, Progress::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VideoBody::markFor(*c.message, c.state), c.mark) << c.name;
        EXPECT_EQ(VideoBody::progressFor(*c.message, c.state), c.progress) << c.name;
    }
    EXPECT_EQ(VideoBody::markAsset(Mark::play), "zavezozor_preview_play");
    EXPECT_EQ(VideoBody::markAsset(Mark::download), "zavezozor_video_download");
}

TEST(NewerVoiceBody, DurationGlyphAndBars) {
    struct Case {
        Json timeLength;
        const char* shown;
    };
    const Case cases[] = {{7, "00:07"},   {59, "00:59"},  {65, "01:05"},
                          {600, "10:00"}, {"x", "00:00"}, {-3, "00:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(
            newer::ChatVoiceBody::duration(*mediaMessage({{"mType", "voice"}, {"timeLength", c.timeLength}})),
            QString::fromLatin1(c.shown))
            << c.timeLength.dump();
    }
    EXPECT_EQ(newer::ChatVoiceBody::glyphAsset(true), "assets/images/ic_pause_.png");
    EXPECT_EQ(newer::ChatVoiceBody::glyphAsset(false), "assets/images/zavezozor_voice_play.png");
    EXPECT_DOUBLE_EQ(newer::ChatVoiceBody::barHeight(12), 8);
    // A bar never stands out of the strip.
    EXPECT_DOUBLE_EQ(newer::ChatVoiceBody::barHeight(40), newer::ChatVoiceBody::kStrip.height());
}

TEST(NewerFileBody, LabelTitleSizeAndIconFromTheMessage) {
    using Icon = newer::ChatFileBody::Icon;
    const QString unknown = framework::translate(QStringLiteral("unknown"));
    struct Case {
        const char* name;
        ChatMessagePtr message;
        QString extension;
        QString title;
        QString size;
        Icon icon;
    };
    const Case cases[] = {
        {"two dots", mediaMessage({{"mType", "file"}, {"fileName", "report.final.PDF"}, {"size", 1536}}),
         "PDF", "report.final.PDF", "1.50 KB", Icon::type},
        {"no dot", mediaMessage({{"mType", "file"}, {"fileName", "README"}, {"size", 0}}), "README", "README",
         "0 B", Icon::type},
        {"no name", mediaMessage({{"mType", "file"}, {"size", 1023}}), "unknown", unknown, "1023.00 B",
         Icon::type},
        {"megabytes", mediaMessage({{"mType", "file"}, {"fileName", "a.zip"}, {"size", 1000000}}), "zip",
         "a.zip", "976.56 KB", Icon::type},
        {"received burning",
         mediaMessage({{"mType", "burning"}, {"replyType", "file"}, {"fileName", "secret.doc"}}), "doc",
         QStringLiteral("查看文件"), "0 B", Icon::burnReceived},
        {"own burning",
         mediaMessage({{"mType", "burning"}, {"replyType", "file"}, {"fileName", "s.doc"}}, true), "doc",
         QStringLiteral("查看文件"), "0 B", Icon::burnOwn},
        {"own uploading", mediaMessage({{"mType", "file"}, {"fileName", "a.txt"}}, true, SendType::uploading),
         "txt", "a.txt", "0 B", Icon::sendProgress},
        {"own stopped",
         mediaMessage({{"mType", "file"}, {"fileName", "a.txt"}}, true, SendType::stopUploading), "txt",
         "a.txt", "0 B", Icon::sendFailed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(newer::ChatFileBody::extensionLabel(*c.message), c.extension) << c.name;
        EXPECT_EQ(newer::ChatFileBody::title(*c.message), c.title) << c.name;
        EXPECT_EQ(newer::ChatFileBody::sizeText(*c.message), c.size) << c.name;
        EXPECT_EQ(newer::ChatFileBody::iconFor(*c.message), c.icon) << c.name;
    }
    EXPECT_EQ(newer::ChatFileBody::iconAsset(Icon::burnReceived), "br_chat_burning_file");
}

// ---- In the rows ----

TEST_F(NewerRowsTest, ImageAndVideoRowsPlaceTheirBodiesAsTheBubble) {
    const ChatMessagePtr image =
        add(Json{{"mType", "image"}, {"path", "https://h.example/p.jpg"}, {"text", sized(1000, 500)}});
    const ChatMessagePtr portrait = add(
        Json{{"mType", "video"}, {"path", "https://h.example/v.mp4"}, {"width", 100}, {"height", 300}}, true);
    const ChatMessagePtr square =
        add(Json{{"mType", "video"}, {"path", "https://h.example/w.mp4"}, {"width", 50}, {"height", 50}});
    const ChatMessagePtr voice = add(Json{{"mType", "voice"}, {"timeLength", 65}});
    const ChatMessagePtr file = add(Json{{"mType", "file"}, {"fileName", "a.pdf"}, {"size", 10}}, true);
    show();
    EXPECT_EQ(layoutOf(voice)->media->kind, newer::MediaBodyLayout::Kind::voice);
    EXPECT_EQ(layoutOf(voice)->media->label, QStringLiteral("01:05"));
    EXPECT_TRUE(layoutOf(voice)->bubble.contains(layoutOf(voice)->media->strip));
    EXPECT_EQ(layoutOf(file)->media->box.size(), newer::ChatFileBody::kBox);
    EXPECT_TRUE(layoutOf(file)->bubble.contains(layoutOf(file)->media->titleRect));
    EXPECT_FALSE(layoutOf(file)->allCornersRound);
    struct Case {
        ChatMessagePtr message;
        newer::MediaBodyLayout::Kind kind;
        QSizeF box;
    };
    const Case cases[] = {
        {image, newer::MediaBodyLayout::Kind::image, QSizeF(220, 110)},
        {portrait, newer::MediaBodyLayout::Kind::video, QSizeF(120, 200)},
        {square, newer::MediaBodyLayout::Kind::video, QSizeF(200, 120)},
    };
    for (const Case& c : cases) {
        const auto layout = layoutOf(c.message);
        ASSERT_TRUE(layout && layout->media);
        EXPECT_EQ(layout->body, Body::media);
        EXPECT_EQ(layout->media->kind, c.kind);
        EXPECT_EQ(layout->media->box.size(), c.box);
        // The picture fills its bubble, whose corners are all round.
        EXPECT_EQ(layout->bubble, layout->media->box);
        EXPECT_TRUE(layout->allCornersRound);
        EXPECT_EQ(layout->areaAt(layout->media->box.center()), newer::RowArea::media);
        EXPECT_TRUE(layout->status);
    }
}

TEST_F(NewerRowsTest, TwoVideosOneOnDiskAndOneNotSettleAfterOnePaint) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("clip.mp4"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not really a video");
    out.close();
    const ChatMessagePtr local = add(Json{{"mType", "video"}, {"path", file.toStdString()}}, true);
    const ChatMessagePtr remote = add(Json{{"mType", "video"}, {"path", "https://h.example/gone.mp4"}});
    show();
    view->viewport()->grab();
    const int made = view->delegate()->layoutsMade();
    for (int i = 0; i < 5; ++i) {
        view->viewport()->grab();
        QCoreApplication::processEvents();
    }
    // Painting writes no state: no layout is made again and the two download states stay as they were.
    EXPECT_EQ(view->delegate()->layoutsMade(), made);
    EXPECT_EQ(layoutOf(remote)->media->downloadState, app::ChatVideoDownloadController::stateOf(*remote));
    EXPECT_EQ(app::ChatVideoDownloadController::stateOf(*remote),
              app::ChatVideoDownloadController::notDownloaded);
    ASSERT_TRUE(layoutOf(local)->media);
}

TEST_F(NewerRowsTest, ATapOnADownloadingVideoDoesNothing) {
    const ChatMessagePtr video = add(Json{{"mType", "video"}, {"path", "https://h.example/busy.mp4"}});
    show();
    const auto download = app::ChatVideoDownloadController::forMessage(video);
    download->changeDownloadState(0.5);
    ASSERT_EQ(download->downloadState.value(), app::ChatVideoDownloadController::downloading);
    const auto layout = layoutOf(video);
    ASSERT_TRUE(layout && layout->media);
    click(video, layout->media->box.center());
    EXPECT_EQ(download->downloadState.value(), app::ChatVideoDownloadController::downloading);
    EXPECT_DOUBLE_EQ(download->progress.value(), 0.5);
}

TEST_F(NewerRowsTest, ATapOnAFileNeverOpensAPathThePeerNamesOutsideTheFileFolder) {
    const ChatMessagePtr file = add(Json{{"mType", "file"},
                                         {"fileName", "hosts"},
                                         {"size", 10},
                                         {"text", R"({"phonePath":"/etc/hosts","localfileName":"hosts"})"}});
    show();
    const auto layout = layoutOf(file);
    ASSERT_TRUE(layout && layout->media);
    EXPECT_EQ(layout->areaAt(layout->media->box.center()), newer::RowArea::media);
    click(file, layout->media->box.center());
    testing_support::spin(std::chrono::milliseconds(100));
    for (const QString& url : opened) {
        EXPECT_FALSE(url.contains(QStringLiteral("/etc/hosts"))) << url.toStdString();
    }
}

TEST_F(NewerRowsTest, AReplyShowsItsQuoteBlockOnceTheQuotedMessageIsKnown) {
    const ChatMessagePtr found =
        add(Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "ok"}, {"replyTimeToken", "123"}});
    const ChatMessagePtr badToken =
        add(Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "ok"}, {"replyTimeToken", "12x"}});
    app::ReplyQuote quote;
    quote.state = app::ReplyQuote::State::shown;
    quote.quoted = mediaMessage({{"mType", "text"}, {"text", "the question"}});
    quote.name = QStringLiteral("Ann");
    quote.preview = QStringLiteral("the question");
    app::ReplyQuotes::instance().preset(view->context().channel, found->timetoken, quote);
    show();
    const auto shown = layoutOf(found);
    ASSERT_TRUE(shown && shown->reply);
    EXPECT_EQ(shown->body, Body::reply);
    EXPECT_TRUE(shown->bubble.contains(shown->reply->quoteBox));
    EXPECT_EQ(shown->areaAt(shown->reply->quoteBox.center()), newer::RowArea::replyQuote);
    EXPECT_EQ(shown->text->text, QStringLiteral("ok"));
    // The quote sits above the reply's own text.
    EXPECT_LE(shown->reply->quoteBox.bottom(), shown->text->origin.y() + 1);
    // A token that is not decimal text finds no quote.
    EXPECT_FALSE(layoutOf(badToken)->reply);
    app::ReplyQuotes::instance().clear();
}

} // namespace
