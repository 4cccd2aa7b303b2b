#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_types.h"
#include "app/service/database/row_values.h"

#include <QCoroTask>

#include <vector>

// Merging pages of messages into a conversation: pages from the server (the latest messages, the history
// pages of the open conversation) and pages of the conversation's own rows.
namespace app::MessageToolController {

// Continuity marks of a message: 0 arrived live, 3 part of a page fetched from the server history, 2 and 1
// the up and down ends of such a page when the stored row beyond them is not part of a page.
inline constexpr int kLive = 0;
inline constexpr int kPageDownEdge = 1;
inline constexpr int kPageUpEdge = 2;
inline constexpr int kHistoryPage = 3;

// Merges server messages, in their order: control messages are executed instead of listed, a message the
// conversation holds is left alone (except on a history page, where its read, deleted and continuity
// states follow the server's), a message whose row exists is listed without storing it again (and not at
// all when the row was deleted), any other is listed and stored. False for an empty page.
QCoro::Task<bool> setNetMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr conversation,
                                int continuousStatue = kLive);
// Marks the edge message of a history page (up: the first, mark 2; down: the last, mark 1) unless the
// stored row beyond it belongs to a page too.
QCoro::Task<> updateMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr conversation,
                            PageDirection direction);
// Lists stored rows without storing them again; a malformed row is skipped.
QCoro::Task<> setLocalMessage(Rows rows, MessageBodyPtr conversation);

} // namespace app::MessageToolController

namespace app {

// The merge as the open conversation reaches it: a stored page arrives as the query result {"list": rows}.
class HistoryMerge final : public HistoryMergeLink {
public:
    QCoro::Task<bool> setNetMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr conversation,
                                    int continuousStatue) override;
    QCoro::Task<> setLocalMessage(MessageMap result, MessageBodyPtr conversation) override;
};

} // namespace app
