#pragma once

#include "app/service/http/network_status.h"
#include "framework/rx.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace app {

// The kinds of network interface the platform reports as up.
enum class InterfaceKind { wifi, ethernet, mobile, vpn, bluetooth, other, none };

// Where the interface kinds come from. query() answers on a later turn of the event loop through
// answered(); kindsChanged() reports every later change.
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void query() = 0;

Q_SIGNALS:
    void answered(const QList<app::InterfaceKind>& kinds);
    void kindsChanged(const QList<app::InterfaceKind>& kinds);
};

// The platform's connectivity: Qt's network information backend when one loads, together with the list of
// running interfaces, which also serves where no backend exists (headless machines without NetworkManager).
class SystemConnectivity final : public ConnectivitySource {
    Q_OBJECT
public:
    explicit SystemConnectivity(QObject* parent = nullptr);
    void query() override;
    [[nodiscard]] static QList<InterfaceKind> currentKinds();

private:
    void poll();
    QTimer m_poll;
    QList<InterfaceKind> m_last;
};

struct NetworkCheckDelays {
    std::chrono::milliseconds change{100}; // a burst of changes within this time is evaluated once
    std::chrono::milliseconds recheck{1000};
};

// Whether the device has a network connection, as one app-wide observable of three states fed by the
// platform's interface kinds (not by reaching the server). Every state but connected counts as offline.
class CheckNetWork final : public QObject {
    Q_OBJECT
public:
    using Delays = NetworkCheckDelays;

    // The process-wide instance over the system's connectivity; creating it starts checkNetWorkStatus.
    static CheckNetWork& instance();

    explicit CheckNetWork(std::unique_ptr<ConnectivitySource> source, Delays delays = {},
                          QObject* parent = nullptr);
    ~CheckNetWork() override;

    framework::Rx<NetworkStatus> status{NetworkStatus::connecting};

    // Asks once for the current kinds (evaluated at once) and subscribes to their changes.
    void checkNetWorkStatus();
    // Back to connecting, drops the subscription, and checks again after the re-check delay.
    void reCheckNetWorkStatus();

    [[nodiscard]] static bool countsAsConnection(const QList<InterfaceKind>& kinds);

private:
    void evaluate(QList<InterfaceKind> kinds, std::chrono::milliseconds delay);

    std::unique_ptr<ConnectivitySource> m_source;
    Delays m_delays;
    QMetaObject::Connection m_answer;
    QMetaObject::Connection m_subscription;
    QPointer<QTimer> m_pending;
    QPointer<QTimer> m_recheck;
};

} // namespace app
