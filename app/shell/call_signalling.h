#pragma once

#include "app/core/im_event_bus.h"
#include "app/messaging/call_models.h"

#include <QCoroTask>
#include <QObject>

namespace app {

class CallBannerController;

// The call signalling both main pages share: the SignalingEvent subscription, the decision to ring, ignore
// or decline an invitation, the 60-second ring and the closing of a call room. The newer layout first
// checks the room's participants and declines a second call with a shorter toast.
class CallSignalling final : public QObject {
    Q_OBJECT
public:
    enum class Layout { desktop, newer };

    explicit CallSignalling(Layout layout, QObject* parent = nullptr);

    void handle(const SignalingEvent& event);
    QCoro::Task<> onReceiveInvite(ChatMessageModel model);
    // Whether the invitation should ring: not when the own user already joined on another device, nor when
    // nobody is in the room any longer. A failed look-up still rings, after a toast.
    QCoro::Task<bool> checkRoomList(ChatMessageModel model);
    // Ends a ringing or running call room and closes the banner.
    void onCloseRoom();

    [[nodiscard]] Layout layout() const { return m_layout; }

private:
    QCoro::Task<> incomingCall(ChatMessageModel model);
    // Reloads the banner's list of the call's other participants; a failure is logged and keeps the list.
    static QCoro::Task<> getRoomUserList(ChatMessageModel model);
    static CallBannerController& callBanner();

    Layout m_layout;
    IMEventSubscription m_subscription;
};

} // namespace app
