#pragma once

#include "app/core/file_utils.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_tool.h"
#include "app/service/local_files.h"
#include "app/ui_kit/time_labels.h"
#include "tests/support/database_settle.h"
#include "tests/support/test_support.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace conversation_test {

using Json = app::MessageMap;
using app::ChatMessage;
using app::ChatMessagePtr;
using app::MessageBody;
using app::MessageBodyPtr;
namespace ext = app::MessageModelExt;
using testing_support::await;
using testing_support::waitUntil;

inline const QString kOwnUuid = QStringLiteral("own-uuid");
inline const QString kChannel = QStringLiteral("chpeer0001");

// A time token at a local date and time.
inline qint64 at(int year, int month, int day, int hour, int minute = 0) {
    return app::localToTimeToken(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

struct FakeStore final : app::ConversationStoreLink {
    QString current;
    int total = 0;
    QString currentChannelId() const override { return current; }
    int allUnReadNumber() const override { return total; }
    void setAllUnReadNumber(int value) override { total = value; }
};

struct FakeContacts final : app::ContactStoreLink {
    std::map<QString, app::FriendList> friends;
    std::map<QString, app::GroupModel> groups;
    std::vector<MessageBodyPtr> lastTimeUpdates;
    std::optional<app::FriendList> getfriendByUuid(const QString& uuid) const override {
        const auto found = friends.find(uuid);
        return found == friends.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<app::GroupModel> groupByChannel(const QString& channel) const override {
        const auto found = groups.find(channel);
        return found == groups.end() ? std::nullopt : std::optional(found->second);
    }
    void updateModelLastTime(const MessageBodyPtr& conversation) override {
        lastTimeUpdates.push_back(conversation);
    }
};

struct FakeSender final : app::SendPathLink {
    std::vector<std::tuple<QString, qint64, int>> receipts;
    QCoro::Task<> sendReadMessage(QString channel, qint64 timeToken, int count) override {
        receipts.emplace_back(channel, timeToken, count);
        co_return;
    }
    std::vector<std::pair<QString, Json>> sent;
    QCoro::Task<> sendControlMessage(QString channel, Json message) override {
        sent.emplace_back(channel, std::move(message));
        co_return;
    }
};

struct FakeNotices final : app::MessageNoticesLink {
    std::vector<qint64> shown;
    QString getMessageToText(const ChatMessage& message) const override {
        return QStringLiteral("preview of %1").arg(message.timetoken);
    }
    QCoro::Task<> showNotification(ChatMessagePtr message, MessageBodyPtr) override {
        shown.push_back(message->timetoken);
        co_return;
    }
};

struct FakeOpenConversation final : app::OpenConversationLink {
    bool registered = false;
    int readMarks = 0;
    bool isRegistered() const override { return registered; }
    void setListRead() override { ++readMarks; }
};

// A conversation over a real per-user database in a temporary folder, with fakes for the parts that come
// later.
class ConversationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app::LocalFiles::setDocumentsFolder(dir.filePath(QStringLiteral("documents")));
        app::FileUtils::setStore({[this](const QString& text) { logLines << text; }, [] {}});
        database = std::make_unique<app::DataBaseTool>(dir.filePath(QStringLiteral("db")),
                                                       [this](const QString& text) { logLines << text; });
        await(database->openDataBase(QStringLiteral("chself0001"), QStringLiteral("1001")));
        ASSERT_TRUE(database->isDataBaseOpen());
        app::MessagingParts parts;
        parts.store = &store;
        parts.contacts = &contacts;
        parts.sender = &sender;
        parts.notices = &notices;
        parts.openConversation = &open;
        parts.database = database.get();
        parts.ownUuid = [] { return kOwnUuid; };
        app::installMessagingParts(std::move(parts));
        conversation = MessageBody::create(0, kChannel);
        ASSERT_TRUE(conversation);
    }
    void TearDown() override {
        settle();
        app::installMessagingParts({});
        app::FileUtils::setStore({});
        app::LocalFiles::setDocumentsFolder(QString());
    }

    // Lets what was started without being awaited go through the database: each step may queue the next,
    // and a round through the queue lets every step queued before it finish.
    void settle() { testing_support::settleDatabase(*database); }

    static ChatMessagePtr message(qint64 timetoken, Json map, bool own = false, bool read = false) {
        ChatMessage::Options options;
        options.position = own;
        options.isRead = read;
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kOwnUuid.toStdString() : "peer-uuid";
        }
        return std::make_shared<ChatMessage>(timetoken, std::make_shared<Json>(std::move(map)),
                                             QStringLiteral("face"), QStringLiteral("Peer"), 0, options);
    }
    static ChatMessagePtr text(qint64 timetoken, const char* body = "hello", bool own = false) {
        return message(timetoken, Json{{"mType", "text"}, {"text", body}}, own);
    }
    void insert(const ChatMessagePtr& item, bool isSave = true) {
        await(ext::insertMessage(conversation, item, false, isSave));
    }
    // The listed entries newest first: "day" for a separator, "line" for the unread line, else the token.
    std::vector<std::string> listed() const {
        std::vector<std::string> entries;
        for (qint64 key : conversation->messages.keys()) {
            const ChatMessagePtr entry = *conversation->messages.getByKey(key);
            entries.push_back(entry->isTimeMessage  ? "day"
                              : entry->isUnReadLine ? "line"
                                                    : std::to_string(key));
        }
        return entries;
    }
    app::Rows rowsOf(qint64 timetoken) {
        return await(database->selectMessageWithTimeToken(kChannel, QString::number(timetoken)));
    }
    bool stored(qint64 timetoken) { return !rowsOf(timetoken).empty(); }

    QTemporaryDir dir;
    QStringList logLines;
    std::unique_ptr<app::DataBaseTool> database;
    FakeStore store;
    FakeContacts contacts;
    FakeSender sender;
    FakeNotices notices;
    FakeOpenConversation open;
    MessageBodyPtr conversation;
};

} // namespace conversation_test
