#pragma once

#include "app/calls/call_models.h"

#include <QCoroTask>
#include <QList>

namespace app {

// The server side of an incoming call as the main pages use it. The app's default goes through the
// repository; the call room installs a fuller one once it runs, tests install their own recorder.
class CallOperations {
public:
    virtual ~CallOperations() = default;

    // The call's participants (its engine channel), the own user included; empty when the reply's status
    // is not 0. A failed request throws.
    virtual QCoro::Task<QList<ChatUserModel>> getRoomUserListData(ChatMessageModel model) = 0;
    // Declines a call that arrived while another one rings or runs.
    virtual QCoro::Task<> onRejectRequest(ChatMessageModel model) = 0;
    // The user declined on the banner.
    virtual QCoro::Task<> onUserRefuseRequest(QString channel) = 0;
    // The user answered (join true) or opened the call without joining.
    virtual QCoro::Task<> onSingleTapJoin(bool join, ChatMessageModel model) = 0;
};

// The installed operations (the repository's by default); null restores the default.
CallOperations& callOperations();
void setCallOperations(CallOperations* operations);

} // namespace app
