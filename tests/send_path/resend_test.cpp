#include "send_path_fixture.h"

#include "app/messaging/resend_message.h"

#include <QFileInfo>

namespace {

using namespace send_path_test;

const QString kImageUpload = QStringLiteral("imoss/upload/image");

class ResendTest : public UploadingSendPathTest {
protected:
    void SetUp() override {
        UploadingSendPathTest::SetUp();
        app::ResendMessage::Options resendOptions;
        resendOptions.networkStatus = [this] { return network; };
        resendOptions.fileManager = fileManager.get();
        resendOptions.takePending = [this](qint64 timetoken) { pub->takePending(timetoken); };
        resend = std::make_unique<app::ResendMessage>(*manager, *sender, resendOptions);
    }

    void TearDown() override {
        settle();
        resend.reset();
        UploadingSendPathTest::TearDown();
    }

    void partnerRefuses(bool blocked, bool closed) {
        app::FriendList partner;
        partner.chatChannelName = kPeerChannel;
        partner.isBlackStatedBy = blocked;
        partner.isCancelAccount = closed;
        contacts.partners[kPeerChannel] = partner;
    }

    std::unique_ptr<app::ResendMessage> resend;
    app::NetworkStatus network = app::NetworkStatus::connected;
};

TEST_F(ResendTest, OfflineANewTextStaysPlanned) {
    network = app::NetworkStatus::notConnect;
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "later"}});
    testing_support::await(resend->sendUnsendMessage(peer, text));
    settle();
    EXPECT_EQ(text->sendType(), SendType::planSend);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

TEST_F(ResendTest, ATextIsStoredAndGoesOutOnce) {
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "now"}});
    testing_support::await(resend->sendUnsendMessage(peer, text));
    ASSERT_TRUE(waitUntil([&] { return text->sendType() == SendType::sendSuccess; }));
    settle();
    EXPECT_EQ(publishedOn(kPeerChannel).size(), 1u);
    EXPECT_EQ(pub->pendingCount(), 0);
}

TEST_F(ResendTest, AResentMessageWhoseEarlierPublishIsParkedGoesOutOnce) {
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "twice?"}});
    // Both attempts of the first publish are swallowed, so it fails and waits for the connection's return.
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 2,
                             FakeRealtimeServer::Fault::holdUnstored);
    auto first = start(sender->sendChatMessage(kPeerChannel, text));
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->publishRequests() == 1; }));
    passWait(std::chrono::seconds(10));
    passWait(std::chrono::seconds(1));
    passWait(std::chrono::seconds(20));
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->publishRequests() == 2; }));
    passWait(std::chrono::seconds(20));
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
    settle();
    ASSERT_EQ(pub->pendingCount(), 1);
    realtimeServer->releaseHeld();

    // The user resends it before the connection returns: the parked publish is taken back.
    testing_support::await(resend->sendUnsendMessage(peer, text));
    EXPECT_EQ(pub->pendingCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->published(kPeerChannel).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return text->sendType() == SendType::sendSuccess; }));
    pub->mayNeedToReconnect();
    settle();
    testing_support::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(realtimeServer->published(kPeerChannel).size(), 1u);
}

TEST_F(ResendTest, ARefusingPartnerGetsNoPublish) {
    struct Refusal {
        const char* name;
        bool blocked;
        bool closed;
    };
    for (const Refusal refusal : {Refusal{"blocked", true, false}, Refusal{"closed account", false, true}}) {
        partnerRefuses(refusal.blocked, refusal.closed);
        const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "hi"}});
        testing_support::await(resend->sendUnsendMessage(peer, text));
        settle();
        EXPECT_EQ(text->sendType(), SendType::sendFailed) << refusal.name;
        int markers = 0;
        for (const ChatMessagePtr& entry : app::MessageModelExt::getChatMessageList(*peer)) {
            markers += entry->isCancelAccountMessage ? 1 : 0;
        }
        EXPECT_EQ(markers, refusal.closed ? 1 : 0) << refusal.name;
    }
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    EXPECT_TRUE(server.requestsTo(kSavePath).empty());
}

TEST_F(ResendTest, AnImageWhoseUploadFailsIsKeptMarkedNotifiedAndToasted) {
    server.on(kImageUpload, ApiAnswer::failure(500, QStringLiteral("no space")));
    const QString picked = localFile(QStringLiteral("photo.png"));
    const ChatMessagePtr image =
        listedMessage(peer, Json{{"mType", "image"}, {"path", picked.toStdString()}});
    testing_support::await(resend->sendUnsendMessage(peer, image));
    ASSERT_TRUE(waitUntil([&] { return image->sendType() == SendType::sendFailed; }));
    settle();
    EXPECT_EQ(server.requestsTo(kImageUpload).size(), 1u);
    ASSERT_TRUE(image->localPath);
    EXPECT_TRUE(image->localPath->startsWith(app::LocalFiles::fileDirectory()));
    EXPECT_TRUE(QFileInfo::exists(*image->localPath));
    EXPECT_EQ(image->map->at("path"), image->localPath->toStdString());
    EXPECT_EQ(failures.notified, std::vector<qint64>{image->timetoken});
    EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("send_fail_net_error"))});
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    EXPECT_TRUE(appLog.join('\n').contains(QStringLiteral("sendImage: >>>>>>>上传失败")));
}

TEST_F(ResendTest, AnImageOnTheServerAlreadyIsPublishedWithoutUpload) {
    const ChatMessagePtr image = listedMessage(
        peer,
        Json{{"mType", "reply"}, {"replyType", "image"}, {"path", "https://files.example.com/i/1.png"}});
    testing_support::await(resend->sendUnsendMessage(peer, image));
    ASSERT_TRUE(waitUntil([&] { return image->sendType() == SendType::sendSuccess; }));
    EXPECT_TRUE(server.requestsTo(kImageUpload).empty());
    EXPECT_EQ(publishedOn(kPeerChannel).size(), 1u);
}

TEST_F(ResendTest, AMissingLocalFileIsToldAndChangesNothing) {
    for (const char* kind : {"image", "video", "file", "voice"}) {
        toasts.clear();
        const ChatMessagePtr gone = listedMessage(
            peer, Json{{"mType", kind}, {"path", "/nowhere/gone.bin"}, {"fileName", "gone.bin"}});
        testing_support::await(resend->sendUnsendMessage(peer, gone));
        settle();
        EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("file_no_exit"))}) << kind;
        EXPECT_EQ(gone->sendType(), SendType::planSend) << kind;
    }
    EXPECT_TRUE(server.requestsTo(kImageUpload).empty());
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

TEST_F(ResendTest, ResendByTimeTokenFindsTheListedMessage) {
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "again"}});
    testing_support::await(resend->sendUnsendMessageByTimeToken(peer, QStringLiteral("12345")));
    settle();
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    testing_support::await(resend->sendUnsendMessageByTimeToken(peer, QString::number(text->timetoken)));
    ASSERT_TRUE(waitUntil([&] { return text->sendType() == SendType::sendSuccess; }));
}

} // namespace
