/*
 * Reads the desktop's dark or light preference and reports when it changes. On Windows the answer
 * comes from a registry value, elsewhere from a blocking D-Bus call to the desktop portal. The
 * watcher subscribes to the portal's change signal and emits changed() without a value, so a
 * listener calls systemPrefersDark again to learn the new state.
 */
#include "platform/system_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {
#ifndef _WIN32
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Peels one layer per pass: a variant holding a variant holding 1 takes two passes and yields
    // the plain 1. A value that is not wrapped comes back as it is.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}
#endif
} // namespace

std::optional<bool> systemPrefersDark()
{
#ifdef _WIN32
    DWORD value = 0;
    // In bytes: the call reads it as the room available in value. The type flag makes it fail for
    // anything but a DWORD.
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The value tells whether apps use the light theme, so 0 means dark.
    return value == 0;
#else
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    auto call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    // Blocks the calling thread for at most 500 ms, so a portal that hangs cannot hold the program
    // up for long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // ok turns false when the unwrapped value is no number, which keeps an unreadable reply apart
    // from a real 0.
    const uint scheme = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // 0 no preference, 1 dark, 2 light.
    return scheme == 1;
#endif
}

SystemThemeWatcher::SystemThemeWatcher(QObject* parent)
    : QObject(parent)
{
#ifndef _WIN32
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The signal also carries the new value as a third argument; Qt lets a slot take fewer,
        // and this one needs only group and key.
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString)));
    }
#endif
}

void SystemThemeWatcher::onSettingChanged(const QString& group, const QString& key)
{
#ifndef _WIN32
    // The portal sends this signal for its other settings too.
    if (group == kAppearance && key == kColorScheme) {
        emit changed();
    }
#else
    Q_UNUSED(group)
    Q_UNUSED(key)
#endif
}

} // namespace platform
