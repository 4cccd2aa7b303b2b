#include "app/calls/call_pickers.h"

#include "app/calls/share/screen_sharing_logic.h"
#include "app/calls/share/share_dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/navigator.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace app {

namespace {

using Invitees = std::optional<QList<ChatUserModel>>;

class AppCallPickers final : public CallPickers {
public:
    QCoro::Task<Invitees> pickInvitees(QVariantMap arguments) override
    {
        framework::Navigator* navigator = framework::Navigator::instance();
        if (!navigator || !navigator->tryOpen(QStringLiteral("/invite_friends"), arguments) ||
            !navigator->current()) {
            co_return std::nullopt;
        }
        const framework::Registry::RouteId route = navigator->current()->id;
        // The first answer counts: the people chosen, or none once the picker left the stack without a choice.
        auto answer = std::make_shared<QPromise<Invitees>>();
        answer->start();
        const auto settle = [answer](Invitees chosen) {
            if (!answer->future().isFinished()) {
                answer->addResult(std::move(chosen));
                answer->finish();
            }
        };
        InviteFriendsOutcome& outcome = InviteFriendsOutcome::instance();
        const QMetaObject::Connection chosen = QObject::connect(
            &outcome, &InviteFriendsOutcome::finished, &outcome,
            [settle] { settle(InviteFriendsOutcome::instance().chosen()); });
        QPointer<framework::Navigator> watched(navigator);
        const QMetaObject::Connection left =
            QObject::connect(navigator, &framework::Navigator::routeChanged, &outcome, [watched, route, settle] {
                for (int index = 0; watched && index < watched->depth(); ++index) {
                    if (watched->routeAt(index)->id == route) {
                        return;
                    }
                }
                settle(std::nullopt);
            });
        QFuture<Invitees> future = answer->future();
        co_await future;
        QObject::disconnect(chosen);
        QObject::disconnect(left);
        co_return future.result();
    }

    // The picker over the main window, on the room's controller (registered without a tag).
    QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> chooseScreenSource(ScreenSharingLogic&) override
    {
        auto choosing = ScreenShareLiseView::open(OverlayHost::current());
        co_return co_await std::move(choosing);
    }
};

CallPickers* gInstalledPickers = nullptr;

} // namespace

CallPickers& callPickers()
{
    static AppCallPickers pickers;
    return gInstalledPickers ? *gInstalledPickers : pickers;
}

void setCallPickers(CallPickers* pickers) { gInstalledPickers = pickers; }

InviteFriendsOutcome& InviteFriendsOutcome::instance()
{
    static InviteFriendsOutcome outcome;
    return outcome;
}

void InviteFriendsOutcome::finish(QList<ChatUserModel> chosen)
{
    m_chosen = std::move(chosen);
    emit finished();
}

} // namespace app
