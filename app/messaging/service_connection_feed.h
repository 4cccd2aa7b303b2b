#pragma once

#include "app/ui_kit/connection_banner.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace app {

// The connection state the banners show: the network's while the real-time service can be used, and
// disconnected for the whole run when it cannot (a deployment whose cipher key is not a key publishes
// nothing), so the user sees why nothing goes out.
class ServiceConnectionFeed final : public ConnectionFeed {
    Q_OBJECT
public:
    // serviceUsable is asked once, at the first look: the deployment settings hold for the run.
    ServiceConnectionFeed(ConnectionFeed& network, std::function<bool()> serviceUsable,
                          QObject* parent = nullptr);
    [[nodiscard]] bool isConnected() const override;

private:
    [[nodiscard]] bool usable() const;

    QPointer<ConnectionFeed> m_network;
    std::function<bool()> m_usable;
    mutable std::optional<bool> m_isUsable;
};

// The feed over the process-wide network status and this run's real-time settings; the program installs it.
ConnectionFeed* serviceConnectionFeed();

} // namespace app
