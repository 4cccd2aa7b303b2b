#pragma once

// The messages the benchmarks fill a conversation table with: a realistic mix of kinds, one every 10
// time-token units from kBase.
#include "app/service/database/row_values.h"

#include <QtGlobal>

#include <string>

namespace bench_messages {

using app::Row;

constexpr qint64 kBase = 17000000000000000;

// Every 50th message mentions two members; every 10th is someone else's reply; the rest are texts.
inline Row message(qint64 index, const char* channel = "chgpbench0001") {
    Row row = {{"timeToken", std::to_string(kBase + index * 10)},
               {"channel", channel},
               {"nickName", "member"},
               {"uuid", "u-" + std::to_string(index % 200)},
               {"position", index % 3 == 0 ? 1 : 0},
               {"isRead", true},
               {"isSendType", 1},
               {"messageId", 900000000000LL + index}};
    if (index % 50 == 0) {
        row["mType"] = "@";
        row["text"] = "see ~`and ~`about the plan " + std::to_string(index);
        row["userList"] = R"({"index":0,"userId":501,"name":"Ann"}~{"index":1,"userId":502,"name":"Carl"})";
    } else if (index % 10 == 0) {
        row["mType"] = "reply";
        row["replyType"] = "text";
        row["text"] = "agreed on item " + std::to_string(index);
    } else {
        row["mType"] = "text";
        row["text"] = "message number " + std::to_string(index) + " of the long conversation";
    }
    return row;
}

} // namespace bench_messages
