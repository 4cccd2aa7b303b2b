#pragma once

#include "app/core/im_event_bus.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace platform {
class WindowManager;
}

namespace app {

// The main window's manager: the engine's plug-in, unless a test hands one in (null restores the engine's).
[[nodiscard]] platform::WindowManager* mainWindowManager();
void setMainWindowManager(platform::WindowManager* manager);

// State behind both main pages: the shown destination, the contacts badge counts and the own avatar. When
// ready it runs the start-up checks of a signed-in user and fetches the control messages of the own
// channel from the last 3 minutes, again on every return to the foreground.
class MainController final : public BaseController {
    Q_OBJECT
public:
    MainController();

    framework::Rx<int> selectedIndex{0};     // 0 conversations, 1 contacts, 2 settings
    framework::Rx<int> newFriendCount{0};
    framework::Rx<int> friendApplyCount{0};
    framework::Rx<QString> avatarUrl;

    QCoro::Task<> checkServiceApi();
    // Ends the lock's time keeping and opens "/screen_lock" when the app is locked for the user or the lock
    // time has passed while the app was away.
    void checkScreenLock();
    QCoro::Task<> getAllLeaveOutMessageList();

    // The catch-up window and size of the missed-message request.
    static constexpr qint64 kCatchUpSeconds = 180;
    static constexpr int kCatchUpPageSize = 20;
    static constexpr std::chrono::milliseconds kWindowSizeDelay{200};

    // Current time in milliseconds since the epoch (tests set a fixed one; null restores the system's).
    static void setClock(std::function<qint64()> clock);

protected:
    void onReady() override;
    void onClose() override;

private:
    IMEventSubscription m_changeUserDataSubscription;
    IMEventSubscription m_ownAvatarSubscription;
    IMEventSubscription m_userActionSubscription;
    IMEventSubscription m_newFriendCountSubscription;
};

} // namespace app
