#pragma once

#include "app/service/records/contact_records.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// Operations of the messaging core that the desktop panels of several subsystems share. One instance for
// the process, without state: it reads the registered repository and the own id at every call.
class IMCommonUtil final {
public:
    static IMCommonUtil& instance();

    // The console line that starts every failed remark save.
    static constexpr char kRemarkFailureLine[] = "修改好友备注失败：";

    // Saves the remark (the empty one too) for the friend on the server. Accepted: "save_success", the
    // stored friend and his conversation's name take it, the user's other clients hear of it ("edit_mark",
    // not awaited) and ChangeRemarkEvent carries the friend; true. Any failure: "save_failure" and one
    // console line, nothing else changed; false.
    QCoro::Task<bool> pcChangeRemark(std::optional<FriendList> friend_, QString remark);

private:
    IMCommonUtil() = default;
};

} // namespace app
