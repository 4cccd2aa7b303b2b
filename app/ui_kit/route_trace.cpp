#include "app/ui_kit/route_trace.h"

#include "app/core/console_log.h"

#include <QTimer>

namespace app {

ThrottledDebugConsole& ThrottledDebugConsole::instance()
{
    static ThrottledDebugConsole console;
    return console;
}

ThrottledDebugConsole::ThrottledDebugConsole() = default;

void ThrottledDebugConsole::setSink(std::function<void(const QString& line)> sink)
{
    m_sink = std::move(sink);
}

void ThrottledDebugConsole::print(const QString& line)
{
    if (!ConsoleLog::isDevelopmentBuild()) {
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer();
        m_timer->setInterval(kTickMs);
        QObject::connect(m_timer, &QTimer::timeout, [this] { tick(); });
    }
    if (m_queue.empty() && m_budget > 0) {
        --m_budget;
        write(line);
    } else {
        m_queue.push_back(line);
    }
    if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void ThrottledDebugConsole::write(const QString& line)
{
    if (m_sink) {
        m_sink(line);
    } else {
        ConsoleLog::write(line);
    }
}

void ThrottledDebugConsole::drain()
{
    while (m_budget > 0 && !m_queue.empty()) {
        --m_budget;
        const QString line = m_queue.front();
        m_queue.pop_front();
        write(line);
    }
}

void ThrottledDebugConsole::tick()
{
    const bool quiet = m_budget == kLinesPerTick && m_queue.empty();
    m_budget = kLinesPerTick;
    drain();
    if (quiet && m_timer) {
        m_timer->stop();
    }
}

void ThrottledDebugConsole::flush()
{
    while (!m_queue.empty()) {
        write(m_queue.front());
        m_queue.pop_front();
    }
}

void Analytics::pageChange(const QString& event, const Entries& entries)
{
    QStringList parts;
    for (const auto& [key, value] : entries) {
        parts.append(key + QStringLiteral(": ") + value);
    }
    ThrottledDebugConsole::instance().print(QStringLiteral("Analytics-pageChange- ") + event +
                                            QStringLiteral(" -{") + parts.join(QStringLiteral(", ")) +
                                            QLatin1Char('}'));
}

void Analytics::click(const QString& name)
{
    ThrottledDebugConsole::instance().print(QStringLiteral("Analytics-click- ") + name +
                                            QStringLiteral(" -null"));
}

void Analytics::screenView(const QString& name)
{
    ThrottledDebugConsole::instance().print(QStringLiteral("Analytics-screenView- ") + name +
                                            QStringLiteral(" -null"));
}

void Analytics::selectItem(const QString& name)
{
    ThrottledDebugConsole::instance().print(QStringLiteral("Analytics-selectItem- ") + name +
                                            QStringLiteral(" -null-null"));
}

ImRouteObserver& ImRouteObserver::observer()
{
    static ImRouteObserver shared;
    return shared;
}

QString ImRouteObserver::routeName(const framework::Route* route)
{
    if (!route) {
        return {};
    }
    // Parameters are appended to the name as a query; the trace keeps the page's name only.
    const qsizetype query = route->name.indexOf(QLatin1Char('?'));
    return query < 0 ? route->name : route->name.left(query);
}

void ImRouteObserver::didPush(const framework::Route& route, const framework::Route* previous)
{
    Analytics::pageChange(QStringLiteral("push"), {{QStringLiteral("toRoute"), routeName(&route)},
                                                   {QStringLiteral("previousRoute"), routeName(previous)}});
}

void ImRouteObserver::didPop(const framework::Route& route, const framework::Route* previous)
{
    Analytics::pageChange(QStringLiteral("pop"), {{QStringLiteral("backToRoute"), routeName(previous)},
                                                  {QStringLiteral("previousRoute"), routeName(&route)}});
}

void ImRouteObserver::didReplace(const framework::Route& route, const framework::Route* old)
{
    Analytics::pageChange(QStringLiteral("replace"), {{QStringLiteral("newRoute"), routeName(&route)},
                                                      {QStringLiteral("oldRoute"), routeName(old)}});
}

void ImRouteObserver::didRemove(const framework::Route& route, const framework::Route* previous)
{
    Analytics::pageChange(QStringLiteral("remove"), {{QStringLiteral("route"), routeName(&route)},
                                                     {QStringLiteral("previousRoute"), routeName(previous)}});
}

} // namespace app
