#pragma once

#include "framework/navigator.h"

#include <QObject>
#include <QPointer>

namespace framework {

// Tells once that one route has left its navigator's stack, also when the navigator goes. It is no child
// of the navigator: a waiter resumed on a later turn must still find it then.
class RouteDeparture final : public QObject, public NavigatorObserver {
    Q_OBJECT
public:
    RouteDeparture(Navigator& navigator, Registry::RouteId route)
        : m_navigator(&navigator)
        , m_route(route)
    {
        navigator.addObserver(this);
        connect(&navigator, &QObject::destroyed, this, [this] {
            m_navigator = nullptr;
            finish();
        });
    }
    ~RouteDeparture() override
    {
        if (m_navigator) {
            m_navigator->removeObserver(this);
        }
    }

    void didPop(const Route& route, const Route*) override { check(route); }
    void didRemove(const Route& route, const Route*) override { check(route); }
    void didReplace(const Route&, const Route* old) override
    {
        if (old) {
            check(*old);
        }
    }

Q_SIGNALS:
    void left();

private:
    void check(const Route& route)
    {
        if (route.id == m_route) {
            finish();
        }
    }
    void finish()
    {
        if (!m_left) {
            m_left = true;
            Q_EMIT left();
        }
    }

    QPointer<Navigator> m_navigator;
    Registry::RouteId m_route;
    bool m_left = false;
};

} // namespace framework
