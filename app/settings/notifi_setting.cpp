#include "app/settings/notifi_setting.h"

#include "app/core/user_notices.h"
#include "app/messaging/message_sync.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "platform/desktop_notifications.h"
#include "platform/private_files.h"

#include <QDBusConnection>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

NotificationPermission& installedPermission() {
    static NotificationPermission permission;
    return permission;
}

// The settings programs of the common desktops, with the argument that opens their notification pane.
void openDesktopNotificationSettings() {
    const std::pair<const char*, const char*> programs[] = {
        {"gnome-control-center", "notifications"},
        {"systemsettings", "kcm_notifications"},
        {"xfce4-notifyd-config", nullptr},
    };
    for (const auto& [program, argument] : programs) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (found.isEmpty()) {
            continue;
        }
        const QStringList arguments = argument ? QStringList{QString::fromLatin1(argument)} : QStringList{};
        platform::startAsUser([&] { return QProcess::startDetached(found, arguments); });
        return;
    }
    // No settings program on this desktop: the switch says where the setting lives instead of doing nothing.
    UserNotices::toastTextCenter(keyText("notification_settings_unavailable"));
}

bool storedFlag(const char* key, bool fallback) {
    return PreferencesStore::instance().getBool(QString::fromLatin1(key), fallback);
}

CommonSettingsItem* switchRow(const char* key, const QString& icon, std::function<void(bool)> onSwitch,
                              QWidget* parent) {
    CommonSettingsItemOptions options;
    options.iconLeft = icon;
    options.isShowLeftIcon = true;
    options.isShowRightSwitchButton = true;
    options.height = 36;
    options.onSwitch = std::move(onSwitch);
    // A tap beside the switch does nothing.
    options.onItemTap = [] {};
    auto* row = new CommonSettingsItem(keyText(key), options, parent);
    row->setObjectName(QString::fromLatin1(key));
    return row;
}

QLabel* sectionHeading(const char* key, QWidget* parent) {
    QLabel* heading = makePlainLabel(keyText(key), uiFont(12), QColor(0xFF918F99), Qt::AlignLeft | Qt::AlignVCenter,
                                     parent);
    heading->setObjectName(QString::fromLatin1(key));
    heading->setContentsMargins(18, 12, 18, 6);
    return heading;
}

void setSwitch(CommonSettingsItem* row, bool value) {
    if (row && row->switchButton()) {
        row->switchButton()->setValue(value);
    }
}

} // namespace

void NotifiSettingController::setDefaultPermission(NotificationPermission permission) {
    installedPermission() = std::move(permission);
}

NotificationPermission NotifiSettingController::permission() {
    NotificationPermission chosen = installedPermission();
    if (!chosen.askGranted) {
        chosen.askGranted = [](std::function<void(bool)> answer) {
            platform::DesktopNotifications::askServiceAnswers(QDBusConnection::sessionBus(), std::move(answer));
        };
    }
    if (!chosen.openSettings) {
        chosen.openSettings = openDesktopNotificationSettings;
    }
    return chosen;
}

NotifiSettingController::NotifiSettingController() = default;

NotifiSettingController::NotifiSettingController(RepositoryImpl& repository)
    : BaseController(repository) {}

void NotifiSettingController::onInit() {
    BaseController::onInit();
    receiveSound = storedFlag(prefs::kFloatingSound, true);
    vibration = storedFlag(prefs::kFloatingShock, false);
    displayDetail = storedFlag(prefs::kNotificationDisplayDetail, false);
    sendSound = storedFlag(prefs::kSendSound, true);
    getNotificationStatus();
    framework::startTask(reqeustPushConfig(), QStringLiteral("push options"));
}

void NotifiSettingController::getNotificationStatus() {
    QPointer<NotifiSettingController> self(this);
    permission().askGranted([self](bool granted) {
        if (!self || self->isClosed()) {
            return;
        }
        self->notificationEnabled = granted;
        emit self->updated();
    });
}

QCoro::Task<> NotifiSettingController::reqeustPushConfig() {
    const framework::LifeGuard alive = guard();
    CallOptions<RepositoryImpl::Json> options;
    options.showLoad = false;
    const std::function<void(const RepositoryImpl::Json&)> none;
    auto reading = callDataService<RepositoryImpl::Json>(repository().getPushConfig(), none, options);
    const std::optional<RepositoryImpl::Json> read = co_await std::move(reading);
    if (!alive || !read) {
        co_return;
    }
    applyPushConfig(NotificationConfigModel::fromJson(read->is_object() ? *read : RepositoryImpl::Json::object()));
}

void NotifiSettingController::applyPushConfig(const NotificationConfigModel& config) {
    for (const NotificationConfigElement& element : config.elements()) {
        if (element.configType == 1) {
            setDisplayDetail(element.configValue == 1);
        }
    }
}

void NotifiSettingController::setDisplayDetail(bool value) {
    displayDetail = value;
    UserData::instance().setNotificationDisplayDetail(value);
    emit updated();
}

void NotifiSettingController::onChangeNotificationDisplayDetailSwitch(bool value) {
    setDisplayDetail(value);
    framework::startTask(requestSettingPushConfig(value), QStringLiteral("display details"));
}

void NotifiSettingController::onChangeReviceSoundSwitch(bool value) {
    receiveSound = value;
    UserData::instance().setFloatingSound(value);
    emit updated();
}

void NotifiSettingController::onChangeSendSoundSwitch(bool value) {
    sendSound = value;
    UserData::instance().setSendSound(value);
    emit updated();
}

void NotifiSettingController::onChangeVibrationSwitch(bool value) {
    // A desktop cannot vibrate: the switch is only kept for the messaging core's sound rules.
    vibration = value;
    UserData::instance().setFloatingShock(value);
    emit updated();
}

QCoro::Task<> NotifiSettingController::requestSettingPushConfig(bool value) {
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    const std::function<void(const ApiResponse&)> none;
    auto saving = callDataService<ApiResponse>(repository().settingPushConfig(value ? 1 : 2), none, options);
    const std::optional<ApiResponse> saved = co_await std::move(saving);
    if (!alive) {
        co_return;
    }
    if (!saved || !saved->isSuccess()) {
        setDisplayDetail(!value);
    }
}

NotifiSettingView::NotifiSettingView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("notifiSettingView"));
    fillBackground(this, Qt::white);
    m_controller = &framework::Registry::instance().find<NotifiSettingController>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrAppbar(keyText("message_reminding"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    auto* list = new QWidget(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QPointer<NotifiSettingController> controller = m_controller;
    rows->addWidget(sectionHeading("notification_push_title", list));
    m_permissionRow = switchRow(
        "notification_title", QStringLiteral("ic_sms"), [this](bool value) { onChangeNotificationSwitch(value); }, list);
    rows->addWidget(m_permissionRow);
    m_detailRow = switchRow(
        "Notifications_display_details", QStringLiteral("ic_dmd"),
        [controller](bool value) {
            if (controller) {
                controller->onChangeNotificationDisplayDetailSwitch(value);
            }
        },
        list);
    rows->addWidget(m_detailRow);
    rows->addWidget(sectionHeading("Sound_and_vibration", list));
    m_receiveRow = switchRow(
        "notification_sound", QStringLiteral("ic_st"),
        [controller](bool value) {
            if (controller) {
                controller->onChangeReviceSoundSwitch(value);
            }
        },
        list);
    rows->addWidget(m_receiveRow);
    m_sendRow = switchRow(
        "Send_beep", QStringLiteral("ic_vibration"),
        [controller](bool value) {
            if (controller) {
                controller->onChangeSendSoundSwitch(value);
            }
        },
        list);
    rows->addWidget(m_sendRow);
    m_vibrationRow = switchRow(
        "notification_vibration", QStringLiteral("ic_vibration"),
        [controller](bool value) {
            if (controller) {
                controller->onChangeVibrationSwitch(value);
            }
        },
        list);
    rows->addWidget(m_vibrationRow);
    rows->addStretch(1);
    column->addWidget(list, 1);

    connect(m_controller, &NotifiSettingController::updated, this, &NotifiSettingView::refresh);
    // The permission changes outside the program: read it again whenever the program comes back to the
    // foreground while the page is shown.
    AppState::instance().state.listen(this, [controller](const AppLifecycleState& state) {
        if (controller && state == AppLifecycleState::resumed) {
            controller->getNotificationStatus();
        }
    });
    refresh();
}

NotifiSettingView::~NotifiSettingView() = default;

void NotifiSettingView::refresh() {
    if (!m_controller) {
        return;
    }
    setSwitch(m_permissionRow, m_controller->notificationEnabled);
    setSwitch(m_detailRow, m_controller->displayDetail);
    setSwitch(m_receiveRow, m_controller->receiveSound);
    setSwitch(m_sendRow, m_controller->sendSound);
    setSwitch(m_vibrationRow, m_controller->vibration);
}

void NotifiSettingView::onChangeNotificationSwitch(bool value) {
    // The switch never changes the permission itself: it shows the permission until it is read again.
    refresh();
    if (value) {
        NotifiSettingController::permission().openSettings();
        return;
    }
    auto popUp = std::make_shared<OverlayHost::Id>(0);
    *popUp = showMyPopUp(keyText("Disable_notifications"), keyText("cancel"), keyText("prompt"),
                         keyText("off_notifications_tip"), [popUp] {
                             if (OverlayHost* host = OverlayHost::current()) {
                                 host->dismissId(*popUp);
                             }
                             NotifiSettingController::permission().openSettings();
                         });
}

namespace {

class NotifiSettingBinding final : public framework::Binding {
public:
    void dependencies() override {
        framework::Registry& registry = framework::Registry::instance();
        if (!registry.isRegistered<NotifiSettingController>()) {
            registry.lazyPut<NotifiSettingController>([] { return std::make_unique<NotifiSettingController>(); });
        }
    }
};

const bool kNotifiSettingRegistered = PageSources::registerPage(
    QStringLiteral("/notification_setting"),
    {[]() -> QWidget* { return new NotifiSettingView; }, std::make_shared<NotifiSettingBinding>()});

} // namespace

} // namespace app
