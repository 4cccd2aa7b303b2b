#pragma once

#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_send_manager.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/send_message.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/file_upload_api.h"
#include "app/service/database/database_tool.h"
#include "app/service/local_files.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/service/version_check.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/fakes/random_keys.h"
#include "tests/http/http_fixture.h"
#include "tests/support/database_settle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace send_path_test {

using Json = app::MessageMap;
using app::ChatMessage;
using app::ChatMessagePtr;
using app::MessageBody;
using app::MessageBodyPtr;
using app::SendType;
using fakes::ApiAnswer;
using fakes::FakeRealtimeServer;
using testing_support::waitUntil;

inline const QString kOwnUuid = QStringLiteral("own-uuid");
inline const QString kOwnChannel = QStringLiteral("chself0001");
inline const QString kPeerChannel = QStringLiteral("chpeer0001");
inline const QString kGroupChannel = QStringLiteral("chgp0042");
inline const QString kSavePath = QStringLiteral("manage/chatfile/save/message");
inline const QString kDeletePath = QStringLiteral("manage/chatfile/delete/message");

// The conversation store: the conversations the test made, none created on demand.
struct Store final : app::ConversationStoreLink {
    std::map<QString, MessageBodyPtr> conversations;
    int total = 0;
    QString currentChannelId() const override { return {}; }
    int allUnReadNumber() const override { return total; }
    void setAllUnReadNumber(int value) override { total = value; }
    QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel) override {
        const auto found = conversations.find(channel);
        co_return found == conversations.end() ? MessageBodyPtr() : found->second;
    }
};

struct Contacts final : app::ContactStoreLink {
    std::map<QString, app::FriendList> partners;
    std::map<QString, app::GroupModel> groups;
    std::optional<app::FriendList> getfriendByUuid(const QString&) const override { return std::nullopt; }
    std::optional<app::GroupModel> groupByChannel(const QString& channel) const override {
        const auto found = groups.find(channel);
        return found == groups.end() ? std::nullopt : std::optional(found->second);
    }
    void updateModelLastTime(const MessageBodyPtr&) override {}
    std::optional<app::FriendList> findFriendByChannel(const QString& channel) const override {
        const auto found = partners.find(channel);
        return found == partners.end() ? std::nullopt : std::optional(found->second);
    }
};

struct Extensions final : app::ExtensionMessageLink {
    std::vector<QStringList> unreadRequests;
    std::vector<std::pair<std::vector<qint64>, QString>> removals;
    void getUnReadCount(const QStringList& channels) override { unreadRequests.push_back(channels); }
    void deleteSingleMessageOperation(const std::vector<qint64>& timeTokens,
                                      const QString& channel) override {
        removals.emplace_back(timeTokens, channel);
    }
};

struct Failures final : app::FailedMessagesLink {
    std::vector<qint64> notified;
    void sendErrorNotification(const QString&, const QString&, const ChatMessagePtr& message,
                               const QString&) override {
        notified.push_back(message->timetoken);
    }
};

struct OpenConversation final : app::OpenConversationLink {
    bool registered = true;
    int editsEnded = 0;
    QString inputText;
    std::vector<app::AtMention> mentions;
    bool isRegistered() const override { return registered; }
    void setListRead() override {}
    void clearMessageInEdit() override { ++editsEnded; }
    QString mentionInputText() const override { return inputText; }
    std::vector<app::AtMention> mentionInputMentions() const override { return mentions; }
    void clearMentionInput() override { mentions.clear(); }
};

struct Host final : app::PubServiceHost {
    // What the subscription handed over: channel and message.
    std::vector<std::pair<QString, ChatMessagePtr>> arrived;
    void addMessageForChannel(const ChatMessagePtr& message, const QString& channel) override {
        arrived.emplace_back(channel, message);
    }
};

// The send path over the real pieces: the real-time client against the fake service on a virtual clock,
// the repository against the fake API, the per-user database on a temporary file; the store, contacts and
// the handlers of later parts are small fakes.
class SendPathTest : public http_tests::HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::UserData::instance().setUuid(kOwnUuid);
        app::UserData::instance().setUserChannel(kOwnChannel);
        app::UserData::instance().setUserId(QStringLiteral("7"));
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::LocalFiles::setDocumentsFolder(folder.filePath(QStringLiteral("documents")));
        app::FileUtils::setStore({[this](const QString& text) { appLog << text; }, [] {}});
        app::UserNotices::install({[this](const QString& text) { toasts << text; }, [] {}, [] {}});

        messages = std::make_unique<app::DataBaseTool>(folder.filePath(QStringLiteral("messages")),
                                                       [this](const QString& text) { appLog << text; });
        testing_support::await(messages->openDataBase(kOwnChannel, QStringLiteral("7")));
        ASSERT_TRUE(messages->isDataBaseOpen());

        keys = std::make_unique<fakes::RandomKeys>(fakes::RandomKeys::make());
        realtimeServer = std::make_unique<FakeRealtimeServer>(keys->subscribeKey, keys->publishKey);
        realtimeServer->setClock(&scheduler);
        app::PubServiceSettings settings;
        settings.subscribeKey = keys->subscribeKey;
        settings.publishKey = keys->publishKey;
        settings.cipherKeyBase64 = keys->cipherKeyBase64;
        settings.defaultOrigin = realtimeServer->origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        pub = std::make_unique<app::PubService>(settings, host, app::UserData::instance(), scheduler);
        fakes::awaitTask(pub->init());
        scheduler.advance(std::chrono::seconds(1)); // the subscribe debounce
        ASSERT_TRUE(waitUntil([&] { return realtimeServer->heldSubscribes() == 1; }));

        app::setNetworkToolRepository(repository.get());
        sender = std::make_unique<app::SendMessage>(*pub, repository.get());
        app::MessagingParts parts;
        parts.store = &store;
        parts.contacts = &contacts;
        parts.sender = sender.get();
        parts.openConversation = &open;
        parts.extensions = &extensions;
        parts.failures = &failures;
        parts.database = messages.get();
        parts.ownUuid = [] { return kOwnUuid; };
        app::installMessagingParts(std::move(parts));

        peer = conversation(kPeerChannel);
    }

    void TearDown() override {
        settle();
        manager.reset();
        sender.reset();
        pub.reset();
        app::installMessagingParts({});
        app::setNetworkToolRepository(nullptr);
        app::UserNotices::install({});
        app::FileUtils::setStore({});
        app::LocalFiles::setDocumentsFolder(QString());
        messages.reset();
        app::PreferencesStore::instance().unload();
        HttpFixture::TearDown();
    }

    MessageBodyPtr conversation(const QString& channel) {
        MessageBodyPtr made = MessageBody::create(0, channel);
        store.conversations[channel] = made;
        return made;
    }

    // Lets what was started without waiting go through the database and the network.
    void settle();

    // A message of the user's, listed and stored in state planSend as the builders leave it; its local token
    // lies before the service's clock so that the two differ.
    ChatMessagePtr listedMessage(const MessageBodyPtr& where, Json map);

    template <typename T> std::shared_ptr<std::optional<T>> start(QCoro::Task<T> task) {
        auto slot = std::make_shared<std::optional<T>>();
        framework::startTask(
            [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
                *out = co_await std::move(inner);
            }(std::move(task), slot));
        return slot;
    }

    // Walks the virtual clock to the next wait of the given length.
    void passWait(std::chrono::milliseconds delay) {
        ASSERT_TRUE(waitUntil([&] { return scheduler.hasPending(delay); })) << delay.count() << " ms wait";
        scheduler.advance(delay);
    }

    app::Rows rowsOf(const QString& channel, qint64 timetoken);
    app::Rows allRows(const QString& channel);

    // The decrypted payloads published on a channel.
    std::vector<Json> publishedOn(const QString& channel) const {
        std::vector<Json> maps;
        for (const auto& entry : realtimeServer->published(channel)) {
            maps.push_back(Json::parse(
                pub->decrypt(QString::fromStdString(entry.payload.get<std::string>())).toStdString()));
        }
        return maps;
    }
    // The decrypted bodies of the server copies.
    std::vector<Json> copies() const {
        std::vector<Json> bodies;
        for (const fakes::ApiRequest& request : server.requestsTo(kSavePath)) {
            const Json sent = request.json();
            bodies.push_back(Json::parse(
                pub->decrypt(QString::fromStdString(sent.at("text").get<std::string>())).toStdString()));
        }
        return bodies;
    }

    QStringList appLog;
    QStringList toasts;
    std::unique_ptr<app::DataBaseTool> messages;
    std::unique_ptr<fakes::RandomKeys> keys;
    fakes::ManualScheduler scheduler;
    std::unique_ptr<FakeRealtimeServer> realtimeServer;
    Host host;
    std::unique_ptr<app::PubService> pub;
    std::unique_ptr<app::SendMessage> sender;
    std::unique_ptr<app::MessageSendManager> manager;
    Store store;
    Contacts contacts;
    Extensions extensions;
    Failures failures;
    OpenConversation open;
    MessageBodyPtr peer;

    int m_made = 0;
};

// The send path with attachments: the send manager over a file manager that uploads to the fake API.
class UploadingSendPathTest : public SendPathTest {
protected:
    void SetUp() override {
        SendPathTest::SetUp();
        app::MessageSendManager::Options options;
        options.imageSize = [](QString) -> QCoro::Task<QSizeF> { co_return QSizeF(320, 180); };
        options.cacheImage = [](QString) -> QCoro::Task<> { co_return; };
        uploadApi = std::make_unique<app::ClientFileUploadApi>(*client);
        app::FileManager::Options files;
        files.api = uploadApi.get();
        fileManager = std::make_unique<app::FileManager>(files);
        options.fileManager = fileManager.get();
        manager = std::make_unique<app::MessageSendManager>(*sender, options);
    }

    void TearDown() override {
        settle();
        manager.reset();
        SendPathTest::TearDown();
        fileManager.reset();
        uploadApi.reset();
    }

    // A file the user picked, under the test's folder.
    QString localFile(const QString& name) {
        const QString path = folder.filePath(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes of the attachment");
        return path;
    }

    std::unique_ptr<app::ClientFileUploadApi> uploadApi;
    std::unique_ptr<app::FileManager> fileManager;
};

} // namespace send_path_test
