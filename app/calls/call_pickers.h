#pragma once

#include "app/messaging/call_models.h"
#include "rtc/rtc_engine.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace app {

class ScreenSharingLogic;

// The pickers a voice room waits on: the people to invite and the screen or window to share. The app's
// own open their pages; tests install others.
class CallPickers {
public:
    virtual ~CallPickers() = default;

    // Opens "/invite_friends" with the arguments and answers the participants chosen, in the order chosen;
    // none when the picker closed without a choice.
    virtual QCoro::Task<std::optional<QList<ChatUserModel>>> pickInvitees(QVariantMap arguments) = 0;
    // The capture-source picker over the registered ScreenSharingLogic: the source chosen, none when the
    // picker was closed without one.
    virtual QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> chooseScreenSource(ScreenSharingLogic& logic) = 0;
};

// The installed pickers (the app's unless a test installed others); null restores the app's.
CallPickers& callPickers();
void setCallPickers(CallPickers* pickers);

// What the invite picker's page closed with: the participants chosen. One per process, for the rooms that
// wait on the picker; the page calls finish before it goes back.
class InviteFriendsOutcome final : public QObject {
    Q_OBJECT
public:
    static InviteFriendsOutcome& instance();

    [[nodiscard]] const QList<ChatUserModel>& chosen() const { return m_chosen; }
    void finish(QList<ChatUserModel> chosen);

signals:
    void finished();

private:
    QList<ChatUserModel> m_chosen;
};

} // namespace app
