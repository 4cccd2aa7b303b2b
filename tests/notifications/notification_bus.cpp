/*
 * Runs a dbus-daemon as a child process, takes its address from the first non-empty line it
 * prints, and opens named connections to that address. The fake service exports itself on one such
 * connection and keeps what clients send. The address must be known before connect() is of use, so
 * callers check running() first. On destruction the named connections are closed before the daemon
 * is stopped.
 */
#include "notification_bus.h"

#include <QDBusConnectionInterface>

namespace notification_test {

PrivateBus::PrivateBus() {
    m_daemon.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(5000)) {
        return;
    }
    // A blank line leaves the address empty and the loop reads again; five silent seconds or the
    // daemon's exit end it with running() still false.
    while (m_address.isEmpty() && m_daemon.state() == QProcess::Running) {
        if (m_daemon.canReadLine() || m_daemon.waitForReadyRead(5000)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        } else {
            break;
        }
    }
}

PrivateBus::~PrivateBus() {
    for (const QString& name : m_names) {
        QDBusConnection::disconnectFromBus(name);
    }
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name) {
    m_names << name;
    return QDBusConnection::connectToBus(m_address, name);
}

bool FakeNotificationService::registerOn(QDBusConnection bus) {
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& /*appIcon*/,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int /*timeout*/) {
    notices.push_back({appName, summary, body, actions, hints, replacesId});
    // The size after the push is the id: the third notice sits at index 2 and gets id 3.
    return uint(notices.size());
}

} // namespace notification_test
