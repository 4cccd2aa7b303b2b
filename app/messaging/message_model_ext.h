#pragma once

#include "app/messaging/message_body.h"

#include <QCoroTask>

#include <functional>

// The operations on a conversation's messages: insertion with de-duplication, day separators and the
// unread line, the row in the conversation's table, look-ups, removal and re-keying, and keep notices.
// Asynchronous operations hold their conversation and message, and stop when the conversation's guard
// says the store let go of it.
namespace app::MessageModelExt {

using Test = std::function<bool(const qint64& timeToken, const ChatMessagePtr& message)>;
using MessageTest = std::function<bool(const ChatMessagePtr& message)>;

// Lists a message newest first and stores it. Left out: a message without a text "mType", a deleted one,
// one whose time token is listed, a keep notice that is not shown, and a duplicate among the first 100
// entries listed (same "messageId", same "sendTimeToken", or time tokens at most 1 apart with equal kind
// and text). Control kinds are stored but not listed. A new local day gets its separator; a second
// unread line replaces the first. An unread received message is counted in unReadChatList, and the open
// conversation marks it read at once. isSave false lists without storing. While the list stops short of the
// newest messages (list_window.h), a newer message is stored and kept as the newest, not listed.
QCoro::Task<> insertMessage(MessageBodyPtr conversation, ChatMessagePtr message, bool fromPubnub = false,
                            bool isSave = true);
// Writes the message's row when its time token has none (with the desktop notification unless the
// conversation is muted); else raises the row's continuity to 3 when the message has it, and writes the
// send state.
QCoro::Task<> insertMessageDataBase(MessageBodyPtr conversation, ChatMessagePtr message);
// Listed, or stored in the conversation's table.
QCoro::Task<bool> containsMessageOrLocal(MessageBodyPtr conversation, qint64 timeToken);
// Moves a message to a new time token (its old row deleted, inserted again under the new key); the message,
// or null when the old key was not listed.
ChatMessagePtr updateTimeToken(const MessageBodyPtr& conversation, qint64 oldTimeToken, qint64 newTimeToken);
// Removes a message with the day separator or unread line it leaves alone, and marks its row deleted. The
// unread counters go down only for a message that was counted unread.
void removeMessageByTimeToken(const MessageBodyPtr& conversation, qint64 timeToken);
void removeMessageWhere(MessageBody& conversation, const Test& test);
void removeUnReadMessage(MessageBody& conversation);
void messagesClear(MessageBody& conversation);

ChatMessagePtr getChatMessageByTimeToken(const MessageBody& conversation, qint64 timeToken);
// 0 is the newest entry.
ChatMessagePtr getChatMessageByIndex(const MessageBody& conversation, int position);
int indexByTimeToken(const MessageBody& conversation, qint64 timeToken);
// The conversation's newest entry: kept beside the list while the list stops short of it.
ChatMessagePtr firstChatMessage(const MessageBody& conversation);
int messagesLength(const MessageBody& conversation);
bool isNotEmptyMessage(const MessageBody& conversation);
// The newest, respectively oldest, entry that passes.
ChatMessagePtr firstMessageWhereOrNull(const MessageBody& conversation, const MessageTest& test);
ChatMessagePtr lastMessageWhereOrNull(const MessageBody& conversation, const MessageTest& test);
std::vector<ChatMessagePtr> getChatMessageList(const MessageBody& conversation);

// Keep notices ("notification" with the text "keepMessage"): the notice is applied to the kept message
// first; it is shown only when another user keeps one of the user's own messages (or one not stored).
QCoro::Task<bool> isNeedIgnoreKeepMessageNotification(MessageBodyPtr conversation, ChatMessagePtr message);
// Applies a keep notice to the kept message, once: a notice not newer than the one applied last changes
// nothing.
void updateMessageKeepStatus(const MessageBodyPtr& conversation, const ChatMessagePtr& message);

} // namespace app::MessageModelExt
