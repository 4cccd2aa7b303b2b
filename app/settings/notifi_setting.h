#pragma once

#include "app/settings/notification_records.h"
#include "app/ui_kit/base_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

class CommonSettingsItem;

// The system's side of the notification permission. On a Linux desktop the permission is the notification
// service itself: granted while it answers on the session bus. Its settings are the desktop's settings
// program, when one is installed.
struct NotificationPermission {
    // Hands the status to the callback, on a later turn.
    std::function<void(std::function<void(bool granted)>)> askGranted;
    std::function<void()> openSettings;
};

// The notification settings page's state: the system permission, the server's display-details push option
// (mirrored in "notification_display_detail") and the local sound and vibration switches. The page redraws
// on updated().
class NotifiSettingController final : public BaseController {
    Q_OBJECT
public:
    NotifiSettingController();
    explicit NotifiSettingController(RepositoryImpl& repository);

    // The permission component of every controller made later; parts left empty take the desktop's own.
    static void setDefaultPermission(NotificationPermission permission);
    [[nodiscard]] static NotificationPermission permission();

    bool notificationEnabled = false;
    bool displayDetail = false;
    bool receiveSound = false;
    bool sendSound = false;
    bool vibration = false;

    void getNotificationStatus();
    QCoro::Task<> reqeustPushConfig();
    // Applies a push-option list: every kind-1 element in order, so the last one wins.
    void applyPushConfig(const NotificationConfigModel& config);

    void onChangeNotificationDisplayDetailSwitch(bool value);
    void onChangeReviceSoundSwitch(bool value);
    void onChangeSendSoundSwitch(bool value);
    void onChangeVibrationSwitch(bool value);
    QCoro::Task<> requestSettingPushConfig(bool value);

signals:
    void updated();

protected:
    void onInit() override;

private:
    void setDisplayDetail(bool value);
};

// The page of "/notification_setting".
class NotifiSettingView final : public QWidget {
    Q_OBJECT
public:
    explicit NotifiSettingView(QWidget* parent = nullptr);
    ~NotifiSettingView() override;

    [[nodiscard]] NotifiSettingController* controller() const { return m_controller; }
    // The system-permission row's switch: on opens the system settings, off asks first.
    void onChangeNotificationSwitch(bool value);

private:
    void refresh();

    QPointer<NotifiSettingController> m_controller;
    QPointer<CommonSettingsItem> m_permissionRow;
    QPointer<CommonSettingsItem> m_detailRow;
    QPointer<CommonSettingsItem> m_receiveRow;
    QPointer<CommonSettingsItem> m_sendRow;
    QPointer<CommonSettingsItem> m_vibrationRow;
};

} // namespace app
