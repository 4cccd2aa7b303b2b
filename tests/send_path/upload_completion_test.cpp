#include "send_path_fixture.h"


#include <QFileInfo>

namespace {

using namespace send_path_test;

class UploadCompletionTest : public UploadingSendPathTest {
protected:
    app::UpFileData uploaded(const char* url, qint64 size) {
        app::UpFileData data;
        data.fileUrl = QString::fromLatin1(url);
        data.fileSize = size;
        return data;
    }
};

TEST_F(UploadCompletionTest, AFailedVideoUploadIsMarkedFailedAndKeptInTheFileStore) {
    const QString picked = localFile(QStringLiteral("clip.mp4"));
    const ChatMessagePtr video = listedMessage(
        peer,
        Json{{"mType", "video"}, {"path", picked.toStdString()}, {"fileName", "clip.mp4"}, {"text", ""}});
    const qint64 local = video->timetoken;
    manager->videoCompletion()(kPeerChannel, video, app::UpFileData::error(), Json::object());
    ASSERT_TRUE(waitUntil([&] { return video->sendType() == SendType::sendFailed && !toasts.isEmpty(); }));
    settle();
    EXPECT_EQ(video->sendProgress(), 1.0);
    EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("send_fail_net_error"))});
    ASSERT_TRUE(video->localPath);
    EXPECT_NE(*video->localPath, picked);
    EXPECT_TRUE(video->localPath->startsWith(app::LocalFiles::fileDirectory()));
    EXPECT_TRUE(QFileInfo::exists(*video->localPath));
    EXPECT_EQ(video->map->at("path"), video->localPath->toStdString());
    EXPECT_EQ(failures.notified, std::vector<qint64>{local});
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

TEST_F(UploadCompletionTest, AFileUploadFillsItsFieldsAndIsPublished) {
    const ChatMessagePtr file = listedMessage(
        peer,
        Json{{"mType", "file"}, {"path", "/home/u/report.pdf"}, {"fileName", "report.pdf"}, {"text", ""}});
    const Json extras{{"phonePath", "/home/u/report.pdf"}, {"pushTitle", "t"}, {"pushBody", "b"}};
    testing_support::await(manager->uploadFileComplete(
        kPeerChannel, file, uploaded("https://files.example/f/report.pdf", 1234), extras));
    settle();
    EXPECT_EQ(file->sendType(), SendType::sendSuccess);
    EXPECT_EQ(file->map->at("path"), "https://files.example/f/report.pdf");
    EXPECT_EQ(file->map->at("size"), 1234);
    EXPECT_EQ(file->map->at("text"), R"({"phonePath":"/home/u/report.pdf","localfileName":"report.pdf"})");
    EXPECT_EQ(file->localPath, QStringLiteral("/home/u/report.pdf"));
    ASSERT_EQ(publishedOn(kPeerChannel).size(), 1u);
    EXPECT_EQ(publishedOn(kPeerChannel).front().at("path"), "https://files.example/f/report.pdf");
}

TEST_F(UploadCompletionTest, AVideoUploadFillsItsTextInItsKeyOrder) {
    const QString picked = localFile(QStringLiteral("clip.mp4"));
    const ChatMessagePtr video = listedMessage(
        peer,
        Json{{"mType", "video"}, {"path", picked.toStdString()}, {"fileName", "clip.mp4"}, {"text", ""}});
    app::UpFileData result = uploaded("https://files.example/v/clip.mp4", 99);
    result.vmUrl = QStringLiteral("https://files.example/v/cover.jpg");
    result.smfileUrl = QStringLiteral("https://files.example/v/small.jpg");
    testing_support::await(manager->uploadVideoComplete(kPeerChannel, video, result, Json::object()));
    settle();
    EXPECT_EQ(video->sendType(), SendType::sendSuccess);
    EXPECT_EQ(video->map->at("url"), "https://files.example/v/cover.jpg");
    const Json text = Json::parse(video->map->at("text").get<std::string>());
    std::vector<std::string> keys;
    for (const auto& [key, value] : text.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"smallUrl", "originUrl", "fileSize", "phonePath",
                                              "originFileName", "isOrigin", "fileUrlSize", "smallBigUrlSize",
                                              "vmUrlSize", "localSize"}));
    EXPECT_EQ(text.at("phonePath"), picked.toStdString());
    EXPECT_EQ(text.at("originFileName"), "clip.mp4");
    EXPECT_EQ(text.at("localSize").at("width"), 320.0);
}

TEST_F(UploadCompletionTest, APartnerWhoClosedTheAccountGetsNoPublishAndOneMarker) {
    app::FriendList partner;
    partner.isCancelAccount = true;
    contacts.partners[kPeerChannel] = partner;
    std::vector<ChatMessagePtr> sent;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ChatMessagePtr file = listedMessage(
            peer, Json{{"mType", "file"}, {"path", "/home/u/a.pdf"}, {"fileName", "a.pdf"}, {"text", ""}});
        testing_support::await(manager->uploadFileComplete(
            kPeerChannel, file, uploaded("https://files.example/a.pdf", 1), Json::object()));
        EXPECT_EQ(file->sendType(), SendType::sendFailed);
        sent.push_back(file);
    }
    settle();
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    int markers = 0;
    for (const ChatMessagePtr& entry : app::MessageModelExt::getChatMessageList(*peer)) {
        markers += entry->isCancelAccountMessage ? 1 : 0;
    }
    EXPECT_EQ(markers, 1);
    const ChatMessagePtr newest = app::MessageModelExt::getChatMessageByIndex(*peer, 0);
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->isCancelAccountMessage);
    EXPECT_GT(newest->timetoken, sent.back()->timetoken);
}

TEST_F(UploadCompletionTest, APartnerWhoBlockedTheUserGetsTheNoticeInstead) {
    app::FriendList partner;
    partner.isBlackStatedBy = true;
    contacts.partners[kPeerChannel] = partner;
    const ChatMessagePtr file = listedMessage(
        peer, Json{{"mType", "file"}, {"path", "/home/u/a.pdf"}, {"fileName", "a.pdf"}, {"text", ""}});
    testing_support::await(manager->uploadFileComplete(
        kPeerChannel, file, uploaded("https://files.example/a.pdf", 1), Json::object()));
    settle();
    EXPECT_EQ(file->sendType(), SendType::sendFailed);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    const ChatMessagePtr newest = app::MessageModelExt::getChatMessageByIndex(*peer, 0);
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->isNotifyMessage);
    EXPECT_EQ(newest->map->at("mType"), "isInBlackList");
    EXPECT_EQ(newest->map->at("text"),
              Json({{"name", ""},
                    {"nickName", framework::translate(QStringLiteral("you")).toStdString()},
                    {"mType", "isInBlackList"}})
                  .dump());
}

TEST_F(UploadCompletionTest, AVoiceNoteAlreadyOnTheServerIsNotUploadedAgain) {
    const ChatMessagePtr voice =
        listedMessage(peer, Json{{"mType", "voice"}, {"path", "http://files.example/v.aac"}});
    EXPECT_FALSE(testing_support::await(manager->loadVoiceToService(
        QStringLiteral("http://files.example/v.aac"), QStringLiteral("v.aac"), voice)));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(voice->map->at("path"), "http://files.example/v.aac");
}

TEST_F(UploadCompletionTest, AVoiceNoteTakesTheUploadedAddressOrKeepsACopyWhenTheUploadFails) {
    const QString recorded = localFile(QStringLiteral("note.aac"));
    const QString address = server.baseUrl() + QStringLiteral("files/note.aac");
    server.on(QStringLiteral("imoss/upload/audio"),
              ApiAnswer::success({{"fileUrl", address.toStdString()}, {"fileSize", 2000}}));
    const ChatMessagePtr sent =
        listedMessage(peer, Json{{"mType", "voice"}, {"path", recorded.toStdString()}});
    EXPECT_FALSE(
        testing_support::await(manager->loadVoiceToService(recorded, QStringLiteral("note.aac"), sent)));
    EXPECT_EQ(sent->map->at("path"), address.toStdString());
    EXPECT_EQ(sent->map->at("size"), 2000);

    server.on(QStringLiteral("imoss/upload/audio"), ApiAnswer::failure(1001, QStringLiteral("refused")));
    const ChatMessagePtr failed =
        listedMessage(peer, Json{{"mType", "voice"}, {"path", recorded.toStdString()}});
    EXPECT_TRUE(
        testing_support::await(manager->loadVoiceToService(recorded, QStringLiteral("note.aac"), failed)));
    ASSERT_TRUE(failed->localPath);
    EXPECT_TRUE(failed->localPath->startsWith(app::LocalFiles::fileDirectory()));
    EXPECT_TRUE(QFileInfo::exists(*failed->localPath));
    EXPECT_EQ(failed->map->at("path"), failed->localPath->toStdString());
}

} // namespace

namespace {

using namespace send_path_test;

TEST_F(UploadCompletionTest, ACompletionAfterTheConversationWasLeftFindsItAgainByChannel) {
    auto file = std::make_shared<ChatMessage>(app::newLocalTimeToken(),
                                              std::make_shared<Json>(Json{{"mType", "file"},
                                                                          {"path", "/home/u/late.pdf"},
                                                                          {"fileName", "late.pdf"},
                                                                          {"text", ""},
                                                                          {"uuid", kOwnUuid.toStdString()}}),
                                              QString(), QString(), static_cast<int>(SendType::uploading));
    const qint64 local = file->timetoken;
    std::weak_ptr<ChatMessage> watched = file;
    // The conversation the upload started in is gone; the store has a new one for the channel.
    store.conversations.erase(kPeerChannel);
    peer.reset();
    const MessageBodyPtr again = conversation(kPeerChannel);

    app::UpFileData result;
    result.fileUrl = QStringLiteral("https://files.example/late.pdf");
    result.fileSize = 5;
    manager->fileCompletion()(kPeerChannel, file, result, Json::object());
    file.reset(); // only the completion holds it now
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->published(kPeerChannel).size() == 1; }));
    settle();
    EXPECT_EQ(publishedOn(kPeerChannel).front().at("path"), "https://files.example/late.pdf");
    EXPECT_EQ(rowsOf(kPeerChannel, local).size(), 1u) << "not listed there, so it keeps its local token";
    EXPECT_EQ(rowsOf(kPeerChannel, local).front().at("isSendType"), 0);
    // The completion's last steps (its row written) may still run after the publish on a loaded machine.
    EXPECT_TRUE(waitUntil([&] { return watched.expired(); })) << "released once the completion ran";
}

} // namespace

namespace {

using namespace send_path_test;

TEST_F(UploadCompletionTest, AFileWhoseUploadFailsIsNotifiedAndSaved) {
    const ChatMessagePtr file = listedMessage(
        peer, Json{{"mType", "file"}, {"path", "/home/u/b.pdf"}, {"fileName", "b.pdf"}, {"text", ""}});
    testing_support::await(
        manager->uploadFileComplete(kPeerChannel, file, app::UpFileData::error(), Json::object()));
    settle();
    EXPECT_EQ(file->sendType(), SendType::sendFailed);
    EXPECT_EQ(file->sendProgress(), 1.0);
    EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("send_fail_net_error"))});
    EXPECT_EQ(failures.notified, std::vector<qint64>{file->timetoken});
    EXPECT_EQ(rowsOf(kPeerChannel, file->timetoken).size(), 1u);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

} // namespace
