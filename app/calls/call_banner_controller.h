#pragma once

#include "app/calls/call_room.h"
#include "app/messaging/call_models.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace app {

// The incoming-call banner of the main pages: the ring of an invitation (its sound, 1-second timer and
// countdown), the call's other participants it lists, and its answer and decline. Made on the first
// invitation and removed with the other signed-in controllers.
class CallBannerController final : public BaseController {
    Q_OBJECT
public:
    CallRing ring;
    framework::RxList<ChatUserModel> roomUsers;

    // The call's participants without the user; the list stays as it was when the request fails.
    QCoro::Task<> getRoomUserList(ChatMessageModel signal);
    QCoro::Task<QList<ChatUserModel>> getRoomUserListData(ChatMessageModel signal);
    QCoro::Task<> onSingleTapJoin(bool accept, ChatMessageModel signal);
    QCoro::Task<> onRejectRequest(ChatMessageModel signal);
    QCoro::Task<> onUserRefuseRequest(QString chatChannel);
    void cancelTimer() { ring.cancelTimer(); }

protected:
    void onClose() override;
};

} // namespace app
