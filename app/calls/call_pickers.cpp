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
        if (!navigator) {
            co_return std::nullopt;
        }
        auto opened = navigator->openForResult(QStringLiteral("/invite_friends"), arguments);
        const std::optional<QVariant> result = co_await std::move(opened);
        // The page closes with the people chosen; leaving it any other way chooses nobody.
        if (!result || !result->canConvert<QList<ChatUserModel>>()) {
            co_return std::nullopt;
        }
        co_return result->value<QList<ChatUserModel>>();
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
