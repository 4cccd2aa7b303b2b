#pragma once

#include "app/conversation/chat_list_view.h"
#include "app/conversation/chat_new_controller.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/history_merge.h"
#include "app/messaging/message_router.h"
#include "app/messaging/message_send_manager.h"
#include "app/messaging/net_message.h"
#include "app/messaging/received_changes.h"
#include "app/messaging/resend_message.h"
#include "app/messaging/send_message.h"
#include "app/service/http/concurrent_pool.h"
#include "app/ui_kit/ui_timers.h"
#include "tests/conversation_store/store_fixture.h"
#include "tests/fakes/manual_scheduler.h"

#include <QHash>

#include <map>
#include <memory>
#include <vector>

namespace open_conversation_test {

using app::ChatMessagePtr;
using app::MessageBodyPtr;
using store_test::ApiAnswer;
using store_test::ApiRequest;
using store_test::Json;
using store_test::kOwnChannel;
using store_test::kOwnUserId;
using store_test::kOwnUuid;

inline const QString kPeerChannel = QStringLiteral("chpeer2001");
inline const QString kPeerUuid = QStringLiteral("uuid-2001");
inline constexpr qint64 kPeerUserId = 2001;

inline const QString kLatestPath = QStringLiteral("manage/chatfile/get/history/latest/one/message/v2");
inline const QString kUnreadPath = QStringLiteral("manage/chatfile/get/history/latest/unread/count/v2");
inline const QString kRefreshPath = QStringLiteral("manage/chatfile/get/history/latest/one/message");
inline const QString kSavePath = QStringLiteral("manage/chatfile/save/message");
inline const QString kHistoryPath = QStringLiteral("manage/chatfile/get/history/message/list/by/time");
inline const QString kHeartbeatPath = QStringLiteral("manage/heartbeat/record");
inline const QString kVoiceRoomPath = QStringLiteral("agora/v1/channel/room/user/list");

// The API's side of the one-to-one conversation: its messages in the server copy's form (the partner's, the
// user's copies of what he sent, read receipts among them), the unread count of the user and, when the
// server is told of reads, his read point.
struct ConversationServer {
    bool lowersUnreadOnReceipts = true;
    std::vector<Json> entries; // oldest first
    qint64 readPoint = 0;

    void add(Json entry);
    [[nodiscard]] qint64 unread() const;
    [[nodiscard]] Json summary(bool withLatest) const;
    [[nodiscard]] Json page(qint64 start, bool up, qint64 size) const;
};

// The list of the open conversation as the chat area lays it out: the newest rows on screen.
struct ShownRows final : app::ItemPositionsListener {
    std::vector<int> itemPositions() const override { return {0, 1, 2, 3, 4}; }
};

// The messaging core as the program wires it, over the real parts: the conversation store and contact store,
// the server summaries and their polling, the send path and the real-time client against the fake service,
// the dispatcher of control messages and the changes they make, the history merge, the router of arriving
// messages and the open conversation's controller; the API is the fake, on a virtual clock that the UI timers
// follow.
class OpenConversationTest : public store_test::StoreTest {
protected:
    // Out of line: the waits of the store fixture's inline members then live in one translation unit.
    OpenConversationTest();
    ~OpenConversationTest() override;
    void SetUp() override;
    void TearDown() override;

    // The server's conversation with count unread texts of the partner, a minute apart, the newest a minute
    // ago; the polling started and its first answers merged, so the list holds the conversation.
    void signInWithUnread(int count);
    // The conversation on screen, as the desktop list opens it.
    void openConversation();
    // Moves both clocks on a second at a time, letting the network and the database answer after each.
    void runFor(std::chrono::seconds span);
    // A text of the partner, published as his client does and kept by the server.
    void partnerSays(const QString& text);

    // The read receipts the user published on the conversation's channel, oldest first.
    [[nodiscard]] std::vector<Json> receipts() const;
    [[nodiscard]] QHash<QString, int> requestsByPath() const;
    [[nodiscard]] MessageBodyPtr conversation();

    ConversationServer server;
    fakes::ManualScheduler clock;
    app::ManualUiTimers timers{clock.nowMs()};
    std::unique_ptr<app::ScopedUiTimers> scopedTimers;
    app::ConcurrentPool pool{[](const QString&) {}};
    std::unique_ptr<app::SendMessage> sendPath;
    std::unique_ptr<app::MessageSendManager> manager;
    std::unique_ptr<app::ResendMessage> resend;
    std::unique_ptr<app::NetMessage> summaries;
    std::unique_ptr<app::ReceivedChanges> changes;
    std::unique_ptr<app::ExtensionMessage> controls;
    app::HistoryMerge merge;
    app::MessageRouter router;
    std::unique_ptr<app::ChatNewController> chat;
    std::shared_ptr<ShownRows> shown = std::make_shared<ShownRows>();
    int peerTexts = 0;
};

} // namespace open_conversation_test
