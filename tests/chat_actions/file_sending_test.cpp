/*
 * Runs the controller's picture and file sending and judges it by the listed message, the toasts
 * and what is published on the peer's channel. Tests of new messages first clear the resend entry,
 * so they look at the built message alone. Tests of edit mode set editingMessage and isEdit, let a
 * scripted upload answer come back, and compare the edited message's map with the published edit.
 * The upload ends after the send call has returned, so those tests wait for a publish, a toast or
 * an idle pool before they drain and assert.
 */
#include "chat_actions_fixture.h"

#include "app/messaging/pub_service.h"
#include "app/service/records/message_values.h"

#include <QImage>

#if MURVEL_TEST_LIBHEIF
#include "tests/support/heic_writer.h"
#endif

namespace {

using namespace chat_actions_test;
using app::message_values::textAt;

// The API fake's answers are registered by endpoint. Picture replacements go up through the first
// and file replacements through the second, so a test has to script the one its send uses.
const QString kImageUpload = QStringLiteral("imoss/upload/image");
const QString kBigFileUpload = QStringLiteral("imoss/upload/big/file");

class FileSendingTest : public ChatActionsTest {
protected:
    // The builders alone: nothing is handed to the resend entry, so no attachment goes up.
    void withoutHandOver() {
        // Changes a copy of the installed parts and installs the whole set again, so every part
        // but resend stays as it was. Call it before the send.
        app::MessagingParts parts = app::messagingParts();
        parts.resend = nullptr;
        app::installMessagingParts(std::move(parts));
    }

    // A file of the size inside the app's file folder, where no copy is made of it.
    QString fileInFolder(const QString& name, qint64 size) {
        // The folder is made first because QFile::open() does not create missing directories.
        // resize() sets the length without the test writing any content, which keeps the cases of
        // 300 MB cheap.
        const QString path = app::LocalFiles::fileDirectory() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    // Takes the width before the height, while sendImageFirstStep takes the height, then a flag,
    // then the width. Both are plain ints, so the compiler would not notice a swap. The step is
    // awaited and the loop drained, so callers can read the listed message straight away.
    void sendPicture(const QString& path, int width = 40, int height = 30) {
        testing_support::await(controller->sendImageFirstStep(peer, path, QFileInfo(path).fileName(),
                                                              QString(), height, true, width));
        drain();
    }
};

// One byte decides each outcome: a picture over its bound is still sent, but as a file, while a
// file over its bound is not listed at all and raises a toast.
TEST_F(FileSendingTest, PicturesAndFilesKeepTheirSizeBoundsToTheByte) {
    withoutHandOver();
    struct Case {
        const char* name;
        qint64 size;
        bool picture;
        const char* kind; // the listed message's mType; null when nothing is listed
    };
    // The bounds themselves still pass: 10 * 1024 * 1024 = 10485760 for a picture and 300 * 1024 *
    // 1024 = 314572800 for a file. The second and fourth cases are each one byte more.
    const std::vector<Case> cases = {
        {"at-limit.png", 10485760, true, "image"},
        {"over-limit.png", 10485761, true, "file"},
        {"big-at-limit.bin", 314572800, false, "file"},
        {"big-over-limit.bin", 314572801, false, nullptr},
    };
    for (const Case& c : cases) {
        // The checks below compare the complete toast list, so a toast left from an earlier case
        // would fail a later one.
        toasts.clear();
        const QString path = fileInFolder(QString::fromLatin1(c.name), c.size);
        // Messages of earlier cases stay listed in the same conversation, so each case compares
        // with the count taken just before its own send.
        const std::size_t before = ownListed(peer).size();
        if (c.picture) {
            sendPicture(path);
        } else {
            controller->sendFileToPubnub(peer, path, QString::fromLatin1(c.name), c.size, QString());
            drain();
        }
        const std::vector<ChatMessagePtr> listed = ownListed(peer);
        if (!c.kind) {
            EXPECT_EQ(listed.size(), before) << c.name;
            EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("file_send_too_large_tip"))})
                << c.name;
            continue;
        }
        ASSERT_EQ(listed.size(), before + 1) << c.name;
        const ChatMessagePtr sent = newestOwn(peer);
        ASSERT_TRUE(sent) << c.name;
        EXPECT_EQ(textAt(*sent->map, "mType"), QString::fromLatin1(c.kind)) << c.name;
        EXPECT_EQ(textAt(*sent->map, "path"), path) << c.name << ": sent from its own place";
        EXPECT_TRUE(toasts.isEmpty()) << c.name;
        QFile::remove(path);
    }
}

TEST_F(FileSendingTest, APictureFromTheNetOrAFailedConversionBuildsNothing) {
    withoutHandOver();
    // The stub reports a failed conversion by returning no path. install() must follow, since it
    // is what hands the changed services over before the send.
    services.heicToPng = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    install();
    // QFileInfo still yields the ordinary name "p.png" for this address, so only the path tells
    // that the picture is not a local file.
    sendPicture(QStringLiteral("https://cdn.example/p.png"));
    sendPicture(localFile(QStringLiteral("undecodable.heic")));
    EXPECT_TRUE(ownListed(peer).empty());
}

TEST_F(FileSendingTest, APictureShowsFittedIntoThreeHundredSquare) {
    withoutHandOver();
    struct Case {
        int width, height;
        double shownWidth, shownHeight;
    };
    // The scale is the smaller of 300/width and 300/height, and never more than 1. For 4000x3000
    // it is 0.075, giving 300x225; for 1000x2000 it is 0.15, giving 150x300; 200x100 already fits
    // and is not enlarged.
    const std::vector<Case> cases = {{4000, 3000, 300, 225}, {200, 100, 200, 100}, {1000, 2000, 150, 300}};
    for (const Case& c : cases) {
        sendPicture(localFile(QStringLiteral("p%1x%2.png").arg(c.width).arg(c.height)), c.width, c.height);
        const ChatMessagePtr sent = newestOwn(peer);
        ASSERT_TRUE(sent) << c.width << "x" << c.height;
        EXPECT_EQ(sent->imageWidth, c.shownWidth) << c.width << "x" << c.height;
        EXPECT_EQ(sent->imageHeight, c.shownHeight) << c.width << "x" << c.height;
        // textAt() gives an optional, and an empty optional does not equal an empty string, so
        // this fails if the key is missing.
        EXPECT_EQ(textAt(*sent->map, "descriptionText"), QString()) << "present although empty";
        EXPECT_EQ((*sent->map)["isOrigin"], false) << "compressed";
    }
}

#if MURVEL_TEST_LIBHEIF
// The suffix comparison is neither fully case-sensitive nor case-insensitive: "HEIC" and "heic"
// are converted, "Heic" goes out under its own name. The picture has to be a real HEIC file
// because the conversion used here decodes it.
TEST_F(FileSendingTest, OnlyTheTwoCameraSpellingsOfHeicAreConvertedToPng) {
    withoutHandOver();
    // The native side's own conversion, as the method channel answers it.
    services.heicToPng = [](QString path) -> QCoro::Task<std::optional<QString>> {
        co_return app::PubService::pngCopyOf(path);
    };
    install();
    const QDir tempImages(*app::LocalFiles::tempImagesFolder());
    struct Case {
        const char* name;
        bool converted;
    };
    const std::vector<Case> cases = {{"upper.HEIC", true}, {"lower.heic", true}, {"mixed.Heic", false}};
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("picked/") + QString::fromLatin1(c.name));
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(testing_support::writeHeic(path, 64, 48)) << c.name;
        sendPicture(path, 64, 48);
        const ChatMessagePtr sent = newestOwn(peer);
        ASSERT_TRUE(sent) << c.name;
        const QString sentName = textAt(*sent->map, "fileName").value_or(QString());
        if (c.converted) {
            // The converted copy keeps the base name, so "upper.HEIC" is sent as "upper.png".
            EXPECT_EQ(sentName,
                      QFileInfo(QString::fromLatin1(c.name)).completeBaseName() + QStringLiteral(".png"));
            const QString png = tempImages.filePath(sentName);
            // A QImage that cannot be loaded has the size 0x0, so this one check covers a missing
            // file, an undecodable one and a wrong size.
            const QImage decoded(png);
            EXPECT_EQ(decoded.size(), QSize(64, 48)) << c.name;
        } else {
            EXPECT_EQ(sentName, QString::fromLatin1(c.name)) << "sent as it is";
        }
    }
}
#endif

TEST_F(FileSendingTest, APictureInEditModeReplacesTheEditedMessageWithoutAddingOne) {
    server.on(kImageUpload, ApiAnswer::success(Json{{"fileUrl", "https://files.example/p/new.png"},
                                                    {"smfileUrl", "https://files.example/p/new_s.png"},
                                                    {"fileSize", 23}}));
    const ChatMessagePtr edited =
        listedMessage(peer, Json{{"mType", "text"}, {"text", "before"}, {"descriptionText", "old words"}});
    // The edited message is itself listed, so it is marked as seen here; the newestOwn() check
    // below is then about an added message only.
    seen.insert(edited.get());
    controller->editingMessage = edited;
    controller->isEdit.setValue(true);
    const QString path = localFile(QStringLiteral("replacement.png"));

    // The numbers are the height, 30, and the width, 40, on either side of the flag; they come
    // back as localSize in the published edit.
    controller->sendImageSecondStep(peer, path, QStringLiteral("replacement.png"), QString(), 30, true, 40);
    const std::vector<Json> sent = published(kPeerChannel, 1);
    drain();

    EXPECT_EQ(newestOwn(peer), nullptr) << "no new message";
    ASSERT_EQ(sent.size(), 1u);
    const Json& edit = sent.front();
    EXPECT_EQ(edit.at("mType"), "edit");
    EXPECT_EQ(edit.at("timeToken"), std::to_string(edited->timetoken));
    EXPECT_EQ(edit.at("replyType"), "image");
    EXPECT_EQ(edit.at("descriptionText"), "old words") << "an empty new description keeps the old one";
    EXPECT_EQ(edit.at("path"), "https://files.example/p/new.png");
    // The edit's text is itself a JSON document stored as a string, so it needs a second parse.
    const Json picture = Json::parse(edit.at("text").get<std::string>());
    // Both sides are vectors, so the order of the keys is checked along with their presence.
    EXPECT_EQ(keysOf(picture),
              (std::vector<std::string>{"smallUrl", "originUrl", "fileSize", "phonePath", "originFileName",
                                        "smallBigUrl", "fileUrlSize", "smallBigUrlSize", "vmUrlSize",
                                        "localSize", "isOrigin"}));
    EXPECT_EQ(picture.at("localSize"), (Json{{"width", 40}, {"height", 30}}));
    // The listed message is changed in place: its map takes the new type and the edit mark, while
    // localPath keeps pointing to the picture on this device.
    EXPECT_EQ(textAt(*edited->map, "mType"), QStringLiteral("image"));
    EXPECT_EQ((*edited->map)["isEdit"], 1);
    EXPECT_EQ(edited->localPath, path);
    EXPECT_EQ(controller->editingMessage, nullptr);
}

TEST_F(FileSendingTest, AReplacementWhoseUploadFailsKeepsTheOldMessageAndSaysSo) {
    server.on(kImageUpload, ApiAnswer::failure(1001, QStringLiteral("refused")));
    const ChatMessagePtr edited = listedMessage(peer, Json{{"mType", "text"}, {"text", "before"}});
    // A copy of the map's content, not of the pointer, so any later change to the message shows as
    // a difference.
    const Json before = *edited->map;
    controller->editingMessage = edited;
    controller->isEdit.setValue(true);

    // The new description differs from anything in the old message, so it would show in the map if
    // it were applied before the upload had succeeded.
    controller->sendImageSecondStep(peer, localFile(QStringLiteral("r.png")), QStringLiteral("r.png"),
                                    QStringLiteral("new words"), 30, true, 40);
    // On failure nothing is published, so the toast is the signal to wait for. The drain after it
    // gives a wrongly sent edit the chance to appear before the checks.
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    drain();

    EXPECT_EQ(*edited->map, before);
    EXPECT_TRUE(toasts.contains(framework::translate(QStringLiteral("send_fail_net_error"))))
        << toasts.join('|').toStdString();
    EXPECT_EQ(controller->editingMessage, nullptr);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty()) << "no edit goes out";
}

TEST_F(FileSendingTest, AFileReplacementWhoseUploadFailsKeepsTheOldMessageAndSaysSo) {
    server.on(kBigFileUpload, ApiAnswer::failure(1001, QStringLiteral("refused")));
    const ChatMessagePtr edited = listedMessage(peer, Json{{"mType", "text"}, {"text", "before"}});
    const Json before = *edited->map;
    controller->editingMessage = edited;
    controller->isEdit.setValue(true);

    controller->sendFileToPubnub(peer, localFile(QStringLiteral("r.pdf")), QStringLiteral("r.pdf"), 0,
                                 QStringLiteral("new words"));
    // Checked before any waiting: edit mode ends with the call itself, not with the upload's
    // answer.
    EXPECT_FALSE(controller->isEdit.value());
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    drain();

    EXPECT_EQ(*edited->map, before);
    EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("send_fail_net_error"))});
    EXPECT_EQ(controller->editingMessage, nullptr);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty()) << "no edit goes out";
}

// The target of a replacement is fixed when the file is queued. If it were read from
// editingMessage once the upload ended, the second message would receive the first one's file.
TEST_F(FileSendingTest, AFileReplacementLandsOnTheMessageItWasQueuedFor) {
    server.on(kBigFileUpload, ApiAnswer::success(Json{{"fileUrl", "https://files.example/f/new-report.pdf"},
                                                      {"fileSize", 23}}));
    const ChatMessagePtr first = listedMessage(peer, Json{{"mType", "text"}, {"text", "first"}});
    const ChatMessagePtr second = listedMessage(peer, Json{{"mType", "text"}, {"text", "second"}});
    const Json secondBefore = *second->map;
    controller->editingMessage = first;
    controller->isEdit.setValue(true);
    const QString path = localFile(QStringLiteral("new-report.pdf"));

    controller->sendFileToPubnub(peer, path, QStringLiteral("new-report.pdf"), 0, QString());
    // Another edit begins while the file goes up.
    controller->editingMessage = second;
    controller->isEdit.setValue(true);
    const std::vector<Json> sent = published(kPeerChannel, 1);
    drain();

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().at("timeToken"), std::to_string(first->timetoken));
    EXPECT_EQ(sent.front().at("replyType"), "file");
    EXPECT_EQ(sent.front().at("fileName"), "new-report.pdf");
    // The text names only the file on the device; the uploaded address goes into the message's
    // path instead.
    EXPECT_EQ(Json::parse(sent.front().at("text").get<std::string>()),
              (Json{{"phonePath", path.toStdString()}, {"localfileName", "new-report.pdf"}}));
    EXPECT_EQ(textAt(*first->map, "mType"), QStringLiteral("file"));
    EXPECT_EQ(textAt(*first->map, "path"), QStringLiteral("https://files.example/f/new-report.pdf"));
    EXPECT_EQ(*second->map, secondBefore) << "the later edit is untouched";
    // Finishing the first replacement must not clear editingMessage, which by then belongs to
    // another edit.
    EXPECT_EQ(controller->editingMessage, second) << "and still under way";
}

TEST_F(FileSendingTest, AFileReplacementOfAMessageDeletedMeanwhileIsDropped) {
    server.on(kBigFileUpload,
              ApiAnswer::success(Json{{"fileUrl", "https://files.example/f/x.pdf"}, {"fileSize", 2}}));
    const ChatMessagePtr edited = listedMessage(peer, Json{{"mType", "text"}, {"text", "gone soon"}});
    controller->editingMessage = edited;
    controller->isEdit.setValue(true);
    controller->sendFileToPubnub(peer, localFile(QStringLiteral("x.pdf")), QStringLiteral("x.pdf"), 0,
                                 QString());
    // Removed before the test waits for the upload, so the answer finds its target gone from the
    // list.
    app::MessageModelExt::removeMessageByTimeToken(peer, edited->timetoken);
    // Neither a publish nor a toast can be awaited here, so the pool's state is used. An idle pool
    // alone could also mean that the upload has not started, hence the condition that the request
    // has reached the server.
    ASSERT_TRUE(waitUntil([&] {
        return !pool->isUploading() && pool->queuedCount() == 0 &&
               !server.requestsTo(kBigFileUpload).isEmpty();
    }));
    drain();
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    EXPECT_EQ(textAt(*edited->map, "mType"), QStringLiteral("text"));
}

} // namespace
