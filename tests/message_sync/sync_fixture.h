#pragma once

#include "app/core/lifecycle_timer.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/net_message.h"
#include "app/messaging/received_changes.h"
#include "app/service/http/concurrent_pool.h"
#include "tests/conversation_store/store_fixture.h"
#include "tests/fakes/manual_scheduler.h"

#include <vector>

namespace sync_test {

using app::ChatMessage;
using app::ChatMessagePtr;
using app::MessageBodyPtr;
using store_test::ApiAnswer;
using store_test::ApiRequest;
using store_test::Json;
using store_test::kOwnChannel;
using store_test::kOwnUserId;
using store_test::kOwnUuid;
using testing_support::await;
using testing_support::waitUntil;

inline const QString kLatestPath = QStringLiteral("manage/chatfile/get/history/latest/one/message/v2");
inline const QString kUnreadPath = QStringLiteral("manage/chatfile/get/history/latest/unread/count/v2");
inline const QString kRefreshPath = QStringLiteral("manage/chatfile/get/history/latest/one/message");
inline const QString kPeerUuid = QStringLiteral("uuid-2001");

// What reached the control-message dispatcher.
struct Controls final : app::ControlMessagesLink {
    std::vector<std::pair<qint64, QString>> handled; // time token, channel
    QCoro::Task<> handleExtensionMessage(ChatMessagePtr message, QString channel) override {
        handled.emplace_back(message->timetoken, channel);
        co_return;
    }
    QCoro::Task<> handleNotificationMessage(ChatMessagePtr message, QString channel) override {
        handled.emplace_back(message->timetoken, channel);
        co_return;
    }
};

// The read receipts the send path was asked for.
struct Receipts final : app::SendPathLink {
    std::vector<std::pair<QString, qint64>> sent; // channel, time token
    QCoro::Task<> sendReadMessage(QString channel, qint64 timeToken, int) override {
        sent.emplace_back(channel, timeToken);
        co_return;
    }
    QCoro::Task<> sendControlMessage(QString, app::MessageMap) override { co_return; }
};

struct OpenChat final : app::OpenConversationLink {
    bool registered = true;
    bool isRegistered() const override { return registered; }
    void setListRead() override {}
};

// The conversation store and the contact store over the real parts (SQLite, the API client against the fake
// API, the document store), the summaries, the received changes and the history merge on a virtual clock.
class SyncTest : public store_test::StoreTest {
protected:
    // Out of line, with every member that waits for a task: the store fixture's inline waits then live in
    // one translation unit (g++ 12 places a coroutine frame's destroy function in the group of the inline
    // function that made it, and the linker may drop that group in one unit and keep it in another).
    SyncTest();
    ~SyncTest() override;
    void SetUp() override;
    void TearDown() override;

    void installParts();
    void settle();
    // A friend with a conversation on channel; the friend's uuid is "uuid-" + the user id.
    MessageBodyPtr friendConversation(const QString& channel, qint64 userId = 2001);
    void addFriend(const app::FriendList& contact);
    // A group with members (uuid, member type: 1 owner, 2 member, 3 administrator).
    MessageBodyPtr groupConversation(const QString& channel, std::vector<std::pair<QString, int>> members);
    // A message listed and stored in the conversation, not read.
    ChatMessagePtr listed(const MessageBodyPtr& conversation, qint64 timeToken, Json map);
    bool mergeNet(std::vector<ChatMessagePtr> list, const MessageBodyPtr& conversation, int continuousStatue);
    // A live message from a publisher (a control message or an edit).
    static ChatMessagePtr live(qint64 timeToken, Json map, const QString& channel, const QString& publisher);
    app::Row row(const QString& channel, qint64 timeToken);
    app::Rows allRows(const QString& channel);

    fakes::ManualScheduler clock;
    app::ConcurrentPool pool{[](const QString&) {}};
    std::unique_ptr<app::NetMessage> net;
    std::unique_ptr<app::ReceivedChanges> changes;
    Controls controls;
    Receipts receipts;
    OpenChat open;
    std::vector<QStringList> refreshes;
    int pinReloads = 0;
    std::vector<qint64> pinRemovals;
};

} // namespace sync_test
