#pragma once

#include "app/ui_kit/connection_banner.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace app {

class ThrottleButton;

// The fixed warning strip at the top of the older chat body: 64 high in 0xFFFDDBE6 with the warning
// picture, "network_unavailable" and the "network_route" link to the line dialog while the feed is not
// connected; no height at all while it is.
class PubnubNetStatusWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit PubnubNetStatusWidget(ConnectionFeed* feed = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] bool showsWarning() const { return m_shown; }
    [[nodiscard]] ThrottleButton* routeLink() const { return m_routeLink; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void statusChanged();

    QPointer<ConnectionFeed> m_feed;
    bool m_shown = false;
    QWidget* m_row = nullptr;
    ThrottleButton* m_routeLink = nullptr;
};

// Whether the desktop login is live, as the conversation list's strip sees it: the desktop-login
// controller's flag once that is built; until then whoever knows sets it.
class PcLiveFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool isLive() const = 0;

Q_SIGNALS:
    void changed();
};

class SettablePcLiveFeed final : public PcLiveFeed {
    Q_OBJECT
public:
    explicit SettablePcLiveFeed(bool live = false, QObject* parent = nullptr);
    bool isLive() const override { return m_live; }
    void setLive(bool live);

private:
    bool m_live;
};

// The feed the strip uses when none is given; without an installed one the login counts as not live.
PcLiveFeed* defaultPcLiveFeed();
void setDefaultPcLiveFeed(PcLiveFeed* feed);

// The conversation list's strip that says the desktop login is active; shown only while the feed is live.
// A tap opens the desktop-login authorisation page in its exit mode on the next turn of the event loop.
class PCOnlineWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 29; // 44 / 1.5
    static constexpr const char* kRoute = "/pc-login-autor";

    explicit PCOnlineWidget(PcLiveFeed* feed = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] bool showsStrip() const { return m_shown; }
    [[nodiscard]] ThrottleButton* strip() const { return m_strip; }
    // The arguments the tap opens the route with.
    [[nodiscard]] static QVariantMap routeArguments();

private:
    void liveChanged();

    QPointer<PcLiveFeed> m_feed;
    bool m_shown = false;
    ThrottleButton* m_strip = nullptr;
};

} // namespace app
