/*
 * Describes three SQLite tables as data: each column's name paired with its SQL declaration, plus
 * the columns that can be added to a message table lacking them. The lists are built on the first
 * call and handed out by reference, so callers share one copy for the rest of the program. A name
 * lookup over such a list tells whether it holds a given column.
 */
#include "app/service/database/row_forms.h"

#include <algorithm>

namespace app {

// Looks through the list from the front and compares exactly, case included: "timetoken" does not
// find "timeToken", although SQLite itself would take the two for the same column. An empty list
// gives false.
bool hasField(const TableFields& fields, std::string_view name) {
    return std::any_of(fields.begin(), fields.end(), [&](const TableField& f) { return f.name == name; });
}

// The key is text, so SQLite orders it character by character: "10" comes before "9", and only
// tokens of equal length sort by their number. Four values have two columns each, such as
// tradeStatus and trade_status; the underscore makes them separate columns to SQLite, so writing
// one leaves the other as it was.
const TableFields& MessageRow::tableFields() {
    static const TableFields fields{
        {"timeToken", "TEXT PRIMARY KEY"},
        {"channel", "TEXT"},
        {"nickName", "Text"},
        {"uuid", "TEXT"},
        {"avatar", "TEXT"},
        {"position", "INT"},
        {"text", "TEXT"},
        {"mType", "TEXT"},
        {"path", "TEXT"},
        {"size", "INTEGER"},
        {"fileName", "TEXT"},
        {"cardAvatar", "TEXT"},
        {"fName", "TEXT"},
        {"id", "TEXT"},
        {"isRead", "INT"},
        {"timeLength", "INT"},
        {"isOpen", "INT"},
        {"device", "INT"},
        {"url", "TEXT"},
        {"userList", "TEXT"},
        {"fUserId", "INT"},
        {"isTop", "INT"},
        {"replyType", "TEXT"},
        {"replyTimeToken", "TEXT"},
        {"isSendType", "INT"},
        {"isNotifyMessage", "INT"},
        {"isCancelAccountMessage", "INT"},
        {"messageId", "INT"},
        {"deleteStatue", "INT"},
        {"continuousStatue", "INT"},
        {"descriptionText", "TEXT"},
        {"isEdit", "INT"},
        {"editTime", "INT"},
        {"amountTrensfered", "INT"},
        {"transactionID", "INT"},
        {"tradeStatus", "INT"},
        {"isIncrease", "INT"},
        {"sendTimeToken", "TEXT"},
        {"isKeep", "TEXT"},
        {"keepMessageToken", "TEXT"},
        {"amount_trensfered", "INT"},
        {"is_increase", "INT"},
        {"trade_status", "INT"},
        {"transaction_id", "INT"},
        {"extraInfo", "TEXT"},
    };
    return fields;
}

// Each step repeats a column of tableFields() with the same type, so a widened table and a new one
// agree on it; change both lists together. SQLite appends an added column at the end of the table:
// isNotifyMessage, 26th of the 45 columns above, would come last in an older table. Read columns
// by name, therefore, not by their place in this list.
const std::vector<MessageRow::Widening>& MessageRow::widenings() {
    // Static and declared before the steps, these shared texts are built first and destroyed last,
    // so they outlast the list that uses them.
    static const std::string plainAdded = "value ===== 000";
    static const std::string plainFailed = "error == 000";
    static const std::vector<Widening> steps{
        {"isNotifyMessage", "INT", plainAdded, plainFailed, false},
        {"amount_trensfered", "INT", "add - amount_trensfered", "error == amount_trensfered", true},
        // The failure text of this add is the editTime one; kept as the console has always shown it.
        {"is_increase", "INT", "add - is_increase", "error == addEditTime", true},
        {"trade_status", "INT", "add - trade_status", "error == trade_status", true},
        {"transaction_id", "INT", "add - transaction_id", "error == transaction_id", true},
        {"continuousStatue", "INT", "add - continuousStatue", "error == continuousStatue", false},
        {"isEdit", "INT", "add - isEdit", "error == isEdit", false},
        {"editTime", "INT", "add - addEditTime", "error == addEditTime", false},
        {"descriptionText", "TEXT", "add - descriptionText", "error == descriptionText", false},
        {"deleteStatue", "INT", "add - deleteStatue", "error == deleteStatue", false},
        {"messageId", "INT", "add - messageId", "error == messageId", false},
        {"isCancelAccountMessage", "INT", plainAdded, plainFailed, false},
        {"amountTrensfered", "INT", plainAdded, plainFailed, false},
        {"transactionID", "INT", plainAdded, plainFailed, false},
        {"tradeStatus", "INT", plainAdded, plainFailed, false},
        {"isIncrease", "INT", plainAdded, plainFailed, false},
        {"sendTimeToken", "TEXT", plainAdded, plainFailed, false},
        {"isKeep", "TEXT", plainAdded, plainFailed, false},
        {"keepMessageToken", "TEXT", plainAdded, plainFailed, false},
        {"extraInfo", "TEXT", plainAdded, plainFailed, false},
    };
    return steps;
}

// The key is userId; id is an ordinary column here and may repeat. The name desc is also an SQL
// keyword, so statements that spell it out must quote it.
const TableFields& FriendRow::tableFields() {
    static const TableFields fields{
        {"userId", "INT PRIMARY KEY"},
        {"random_uid", "INT"},
        {"id", "INT"},
        {"userUUid", "TEXT"},
        {"nickName", "TEXT"},
        {"randomNo", "TEXT"},
        {"avatar", "TEXT"},
        {"sex", "INT"},
        {"desc", "TEXT"},
        {"selfChannelName", "TEXT"},
        {"chatChannelName", "TEXT"},
        {"friendRemark", "TEXT"},
        {"isBlackState", "INT"},
        {"isBlackStatedBy", "INT"},
        {"is_friend", "INT"},
        {"latestTimeToken", "INT"},
        {"create_time_long", "INT"},
        {"isCancelAccount", "INT"},
        {"type", "INT"},
        {"status", "INT"},
        {"timed_msg_long", "INT"},
        {"createTime", "TEXT"},
        {"open_wallet", "INT"},
        {"official_verify", "INT"},
    };
    return fields;
}

// Here id itself is the key. Declared INT and not INTEGER, it does not become SQLite's rowid, so
// an insert that omits it gets NULL instead of a generated number.
const TableFields& GroupRow::tableFields() {
    static const TableFields fields{
        {"id", "INT PRIMARY KEY"},
        {"chatGroupName", "TEXT"},
        {"description", "TEXT"},
        {"groupType", "INT"},
        {"groupPwd", "TEXT"},
        {"groupPwdOn", "INT"},
        {"isAllowInvite", "INT"},
        {"groupAvatar", "TEXT"},
        {"memberCount", "INT"},
        {"status", "INT"},
        {"creatorId", "INT"},
        {"groupChannelName", "TEXT"},
        {"createTime", "TEXT"},
        {"updateTime", "TEXT"},
        {"latestTimeToken", "INT"},
        {"updateTimeLong", "INT"},
        {"current_member_join_time", "INT"},
        {"current_member_type", "INT"},
        {"is_voice", "INT"},
        {"list", "TEXT"},
        {"timed_msg_long", "INT"},
        {"is_timed_manager", "INT"},
        {"is_timed_member", "INT"},
    };
    return fields;
}

} // namespace app
