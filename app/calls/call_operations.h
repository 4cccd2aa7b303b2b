#pragma once

#include "app/messaging/call_models.h"
#include "app/service/records/agora_token.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

namespace app {

// The server side of an incoming call as the main pages use it. The app's default goes through the
// repository; tests may install their own.
class CallOperations {
public:
    virtual ~CallOperations() = default;

    // The call's participants (its engine channel), the own user included; empty when the reply's status
    // is not 0. A failed request throws.
    virtual QCoro::Task<QList<ChatUserModel>> getRoomUserListData(ChatMessageModel model) = 0;
    // Declines a call that arrived while another one rings or runs (operate type 6); the user's other
    // devices are told once the server took it.
    virtual QCoro::Task<> onRejectRequest(ChatMessageModel model) = 0;
    // The user declined on the banner (operate type 2).
    virtual QCoro::Task<> onUserRefuseRequest(QString channel) = 0;
    // The user answered (accept true: the room is joined first) or opened the call without joining: the
    // call token, the participants, then the call page.
    virtual QCoro::Task<> onSingleTapJoin(bool accept, ChatMessageModel model) = 0;
};

// The installed operations (the repository's by default); null restores the default.
CallOperations& callOperations();
void setCallOperations(CallOperations* operations);

// The loading box of the call steps (shown only where the dialogs are installed) and its dismissal.
void showCallLoading();
void dismissCallLoading();

// The participants as the call page's "friedModel" argument.
[[nodiscard]] QVariantList participantArgument(const QList<ChatUserModel>& users);

// The arguments of the call page for an answered (or opened) incoming call.
[[nodiscard]] QVariantMap incomingCallArguments(const ChatMessageModel& signal, const AgoraToken& token,
                                                const QList<ChatUserModel>& participants);

} // namespace app
