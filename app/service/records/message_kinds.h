#pragma once

#include "app/service/database/database_tool.h"

#include <QString>

namespace app {

// The display type of a message body. Never stored or sent: only comparisons and the mapping from "mType"
// matter.
enum class MessageBodyType {
    text,
    link,
    image,
    file,
    voice,
    video,
    card,
    at,
    reply,
    burning,
    notification,
    date,
    service,
    topUpWithdraw,
    voiceCall,
    videoCall,
    financeOrder,
    financeNotify,
    financeFn,
    transfer,
    financeReview,
    none,
};

// The body type of an "mType": an exact, whole-text match ("@" is at); anything else, "" included, is none.
[[nodiscard]] MessageBodyType getType(const QString& mType);

// The paging direction of message loads: up to newer messages, down to older ones. The database pages
// take it as it is.
using Direction = PageDirection;
// "up" or "down", as the history requests send it.
[[nodiscard]] QString directionText(Direction direction);

// The bottom bar of the picture and video history pages while items are selected.
enum class ChatHistoryBottomClickType { delete_ = 0, cancel = 1 };
// The bar tells its actions apart by index: 0 deletes, any other index cancels.
[[nodiscard]] ChatHistoryBottomClickType chatHistoryBottomClickTypeFromIndex(int index);
// The translation key of the action's label.
[[nodiscard]] QString labelKey(ChatHistoryBottomClickType type);

} // namespace app
