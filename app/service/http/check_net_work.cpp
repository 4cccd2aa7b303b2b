/*
 * Turns the platform's network interfaces into one observable connection state. A source builds a
 * list of interface kinds from Qt's network information and the running interfaces, and reports
 * later changes when a backend signal or a timer tick finds the list different. The checker
 * connects to the source before asking for a first answer, then passes that answer and later
 * changes through a single-shot timer that sets the status. Answers, polls and evaluations all
 * need a running event loop.
 */
#include "app/service/http/check_net_work.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace app {

namespace {
constexpr std::chrono::seconds kPollInterval{5};

void addOnce(QList<InterfaceKind>& kinds, InterfaceKind kind)
{
    if (!kinds.contains(kind)) {
        kinds.append(kind);
    }
}
} // namespace

SystemConnectivity::SystemConnectivity(QObject* parent)
    : ConnectivitySource(parent)
{
    if (QNetworkInformation::loadDefaultBackend()) {
        if (auto* information = QNetworkInformation::instance()) {
            connect(information, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivity::poll);
            connect(information, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivity::poll);
        }
    }
    // Interfaces coming and going are not reported by every backend, and not at all without one.
    m_poll.setInterval(kPollInterval);
    connect(&m_poll, &QTimer::timeout, this, &SystemConnectivity::poll);
    m_poll.start();
    // Taken as the baseline, so the first poll reports only what changed since construction.
    m_last = currentKinds();
}

void SystemConnectivity::query()
{
    // Queued so that the answer arrives after the caller has returned; it is dropped if this
    // object is destroyed first. Refreshing m_last keeps the next poll from reporting the same
    // list again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_last = currentKinds();
            Q_EMIT answered(m_last);
        },
        Qt::QueuedConnection);
}

void SystemConnectivity::poll()
{
    const QList<InterfaceKind> kinds = currentKinds();
    // The comparison depends on order: the same kinds in another order count as a change.
    if (kinds != m_last) {
        m_last = kinds;
        Q_EMIT kindsChanged(kinds);
    }
}

QList<InterfaceKind> SystemConnectivity::currentKinds()
{
    QList<InterfaceKind> kinds;
    if (const auto* information = QNetworkInformation::instance()) {
        // Disconnected wins over interfaces that are still up: the result is none alone, and the
        // interface list is not read.
        if (information->reachability() == QNetworkInformation::Reachability::Disconnected) {
            return {InterfaceKind::none};
        }
        switch (information->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            addOnce(kinds, InterfaceKind::ethernet);
            break;
        case QNetworkInformation::TransportMedium::WiFi:
            addOnce(kinds, InterfaceKind::wifi);
            break;
        case QNetworkInformation::TransportMedium::Cellular:
            addOnce(kinds, InterfaceKind::mobile);
            break;
        case QNetworkInformation::TransportMedium::Bluetooth:
            addOnce(kinds, InterfaceKind::bluetooth);
            break;
        case QNetworkInformation::TransportMedium::Unknown:
            break;
        }
    }
    // Adds to the backend's medium rather than replacing it: Wi-Fi plus a running virtual
    // interface gives {wifi, vpn}.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        switch (interface.type()) {
        case QNetworkInterface::Ethernet:
            addOnce(kinds, InterfaceKind::ethernet);
            break;
        case QNetworkInterface::Wifi:
        case QNetworkInterface::Ieee80216:
            addOnce(kinds, InterfaceKind::wifi);
            break;
        case QNetworkInterface::Virtual:
        case QNetworkInterface::Ppp:
        case QNetworkInterface::Slip:
            addOnce(kinds, InterfaceKind::vpn);
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee802154:
        case QNetworkInterface::SixLoWPAN:
            addOnce(kinds, InterfaceKind::mobile);
            break;
        case QNetworkInterface::Ieee1394:
        case QNetworkInterface::CanBus:
        case QNetworkInterface::Fddi:
        case QNetworkInterface::Unknown:
        case QNetworkInterface::Loopback:
            addOnce(kinds, InterfaceKind::other);
            break;
        }
    }
    // The result is never empty; finding nothing is expressed as the single entry none.
    if (kinds.isEmpty()) {
        kinds.append(InterfaceKind::none);
    }
    return kinds;
}

CheckNetWork& CheckNetWork::instance()
{
    // Allocated and never deleted, so no destructor runs during static destruction, when the Qt
    // application may already be gone.
    static CheckNetWork* instance = new CheckNetWork(std::make_unique<SystemConnectivity>());
    return *instance;
}

CheckNetWork::CheckNetWork(std::unique_ptr<ConnectivitySource> source, Delays delays, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_delays(delays)
{
    checkNetWorkStatus();
}

CheckNetWork::~CheckNetWork()
{
    // m_source is destroyed before the QObject base would drop these connections, so they are cut
    // first to keep their lambdas off a half-destroyed object.
    disconnect(m_answer);
    disconnect(m_subscription);
}

bool CheckNetWork::countsAsConnection(const QList<InterfaceKind>& kinds)
{
    // Bluetooth or other alone therefore ends as notConnect.
    return kinds.contains(InterfaceKind::wifi) || kinds.contains(InterfaceKind::ethernet) ||
           kinds.contains(InterfaceKind::mobile) || kinds.contains(InterfaceKind::vpn);
}

void CheckNetWork::checkNetWorkStatus()
{
    disconnect(m_answer);
    // The first answer is evaluated without delay: cache-first requests made before it count as offline.
    m_answer = connect(
        m_source.get(), &ConnectivitySource::answered, this,
        [this](const QList<InterfaceKind>& kinds) {
            disconnect(m_answer);
            evaluate(kinds, std::chrono::milliseconds(0));
        });
    // Replaced rather than added to, so repeated calls do not evaluate one change twice.
    disconnect(m_subscription);
    m_subscription = connect(m_source.get(), &ConnectivitySource::kindsChanged, this,
                             [this](const QList<InterfaceKind>& kinds) { evaluate(kinds, m_delays.change); });
    m_source->query();
}

void CheckNetWork::reCheckNetWorkStatus()
{
    status = NetworkStatus::connecting;
    disconnect(m_subscription);
    m_subscription = {};
    // A repeated call restarts the wait: with a delay of 1000 ms, calls at 0 and 600 ms lead to
    // one check at about 1600 ms.
    if (m_recheck) {
        m_recheck->deleteLater();
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        checkNetWorkStatus();
    });
    m_recheck = timer;
    timer->start(m_delays.recheck);
}

void CheckNetWork::evaluate(QList<InterfaceKind> kinds, std::chrono::milliseconds delay)
{
    // Only the newest list of a burst is evaluated.
    if (m_pending) {
        // deleteLater() acts on a later loop turn, so stop() is what keeps the old timer from
        // firing. With a delay of 100 ms, lists arriving at 0 and 60 ms leave one evaluation at
        // about 160 ms, using the second list.
        m_pending->stop();
        m_pending->deleteLater();
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, kinds = std::move(kinds)] {
        timer->deleteLater();
        status = countsAsConnection(kinds) ? NetworkStatus::connected : NetworkStatus::notConnect;
    });
    m_pending = timer;
    // Even a delay of 0 goes through the event loop, so status is not yet updated when this
    // returns.
    timer->start(delay);
}

} // namespace app
