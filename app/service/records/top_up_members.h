#pragma once

#include <QString>

#include <optional>

namespace app {

// A club member picked for a top-up or withdraw request, as the top-up flow hands it to the chat.
struct ClubMemberModel {
    std::optional<QString> thUserAvatar;
    std::optional<QString> thUserName;
    std::optional<qint64> thUserRandomId;
};

// A member of a sent top-up or withdraw request, as the request message carries him; handleStatus 1 once
// his payment was confirmed.
struct ClubMemberMessageModel {
    QString avatar;
    QString nickName;
    QString userId;
    int handleStatus = 0;
};

// Which way a request moves the members' gold: isIncrease 1 for a top-up, 2 for a withdraw.
enum class TransactionType { topup, withdraw };

} // namespace app
