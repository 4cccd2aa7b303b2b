#pragma once

#include "app/service/http/network_status.h"
#include "app/ui_kit/small_views.h"
#include "framework/rx.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace app {

// Whether the app has a network connection, as the banner sees it: only "connected" counts, every other
// state of the app's network status is offline.
class ConnectionFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool isConnected() const = 0;

Q_SIGNALS:
    void changed();
};

// A feed whose state is set by its owner: the adapter over the app's network status sets it, and tests.
class SettableConnectionFeed final : public ConnectionFeed {
    Q_OBJECT
public:
    explicit SettableConnectionFeed(bool connected = true, QObject* parent = nullptr);
    bool isConnected() const override { return m_connected; }
    void setConnected(bool connected);

private:
    bool m_connected;
};

// The app's network status seen as a feed: connecting (before the first report and during a re-check) and
// not connected both count as offline.
class NetworkStatusFeed final : public ConnectionFeed {
    Q_OBJECT
public:
    explicit NetworkStatusFeed(framework::Rx<NetworkStatus>& status, QObject* parent = nullptr);
    bool isConnected() const override { return m_connected; }

private:
    bool m_connected;
};

// The feed over the process-wide connectivity check, made on first use; the program installs it at start.
ConnectionFeed* networkStatusFeed();

// The feed banners use when none is given; start-up installs the one over the network status. Without
// one the app counts as connected, so no banner shows.
ConnectionFeed* defaultConnectionFeed();
void setDefaultConnectionFeed(ConnectionFeed* feed);

// The connection banner of the newer-layout pages. Offline it slides in over 500 ms in 0xFF6715FF with
// "network_unavailable" and the "network_route" link to the line dialog; back online it turns green
// (0xFF03AA64) with "connection_successful" and a check mark, stays 350 ms and slides away. A page opened
// while connected shows nothing.
class PubnubNetStatusAniView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kHoldMs = 350;

    explicit PubnubNetStatusAniView(ConnectionFeed* feed = nullptr, QWidget* parent = nullptr);
    ~PubnubNetStatusAniView() override;

    [[nodiscard]] qreal controllerValue() const { return m_animation->value(); }
    // The banner's vertical offset: −48 hidden to −1 shown.
    [[nodiscard]] qreal offset() const { return -48 + 47 * controllerValue(); }
    // None while hidden or before the first loss of connection.
    [[nodiscard]] std::optional<QColor> frameColor() const;
    [[nodiscard]] QString successTip() const { return m_successTip; }
    [[nodiscard]] bool showsOffline() const { return !m_connected; }
    [[nodiscard]] QWidget* routeLink() const { return m_routeLink; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void statusChanged();
    void relayout();

    QPointer<ConnectionFeed> m_feed;
    UiAnimationController* m_animation;
    QString m_successTip;
    bool m_connected = true;
    UiTimers::TimerId m_hold = 0;
    QWidget* m_offlineRow = nullptr;
    QWidget* m_onlineRow = nullptr;
    QWidget* m_routeLink = nullptr;
};

} // namespace app
