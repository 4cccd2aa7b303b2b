#include "app/messaging/service_connection_feed.h"

#include "app/messaging/pub_service.h"

namespace app {

ServiceConnectionFeed::ServiceConnectionFeed(ConnectionFeed& network, std::function<bool()> serviceUsable,
                                             QObject* parent)
    : ConnectionFeed(parent)
    , m_network(&network)
    , m_usable(std::move(serviceUsable)) {
    connect(&network, &ConnectionFeed::changed, this, [this] {
        // An unusable service stays disconnected whatever the network does.
        if (usable()) {
            emit changed();
        }
    });
}

bool ServiceConnectionFeed::isConnected() const {
    return usable() && m_network && m_network->isConnected();
}

bool ServiceConnectionFeed::usable() const {
    if (!m_isUsable) {
        m_isUsable = !m_usable || m_usable();
    }
    return *m_isUsable;
}

ConnectionFeed* serviceConnectionFeed() {
    static ServiceConnectionFeed feed(*networkStatusFeed(),
                                      [] { return PubServiceSettings::fromDeployment().hasCipherKey(); });
    return &feed;
}

} // namespace app
