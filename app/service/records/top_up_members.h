#pragma once

#include "app/service/records/record_json.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// A club member picked for a top-up or withdraw request, as the top-up flow hands it to the chat.
struct ClubMemberModel {
    std::optional<QString> thUserAvatar;
    std::optional<QString> thUserName;
    std::optional<qint64> thUserRandomId;
};

// A member of a sent top-up or withdraw request, as the request message carries him ("avatar",
// "nick_name", "user_id", "handle_status"); handleStatus 0 not handled, 1 confirmed, 2 expired.
struct ClubMemberMessageModel {
    // What a member read from a message without a readable "handle_status" holds.
    static constexpr int kNoStatus = -1;

    QString avatar;
    QString nickName;
    QString userId;
    int handleStatus = 0;
    bool operator==(const ClubMemberMessageModel&) const = default;

    // The texts come from the message's sender: a value that is no text reads as empty, except a numeric
    // user id, which reads as its digits; "trade_status" is read and dropped.
    [[nodiscard]] static ClubMemberMessageModel fromJson(const records::Json& map);
};

// The members of a "members" array; entries that are no objects are skipped, anything but an array gives
// none.
[[nodiscard]] QList<ClubMemberMessageModel> clubMemberFromJson(const records::Json& list);

// Which way a request moves the members' gold: isIncrease 1 for a top-up, 2 for a withdraw.
enum class TransactionType { topup, withdraw };

} // namespace app
