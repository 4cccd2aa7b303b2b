#pragma once

#include "framework/navigator.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QTimer;

namespace app {

// The console's debug output for bursts: at most kLinesPerTick lines go out per kTickMs, the rest wait in
// order, so a burst is spread out, never dropped. Only development builds print.
class ThrottledDebugConsole final {
public:
    static constexpr int kLinesPerTick = 10;
    static constexpr int kTickMs = 20;

    static ThrottledDebugConsole& instance();

    void print(const QString& line);
    // Where lines go (the console by default); tests read them here.
    void setSink(std::function<void(const QString& line)> sink);
    [[nodiscard]] int pending() const { return static_cast<int>(m_queue.size()); }
    // Prints everything queued now.
    void flush();

private:
    ThrottledDebugConsole();
    void drain();

    void write(const QString& line);
    void tick();

    std::deque<QString> m_queue;
    std::function<void(const QString& line)> m_sink;
    QTimer* m_timer = nullptr;
    // Lines still allowed in the current tick.
    int m_budget = kLinesPerTick;
};

// The usage hooks: debug lines only, nothing is stored or sent.
class Analytics final {
public:
    using Entries = QList<QPair<QString, QString>>;

    // "Analytics-pageChange- " + event + " -" + {key: value, ...} in the order given.
    static void pageChange(const QString& event, const Entries& entries);
    static void click(const QString& name);
    static void screenView(const QString& name);
    static void selectItem(const QString& name);
};

// Reports every page change of the navigator it watches. Only route names are written: arguments and
// parameters may carry passwords.
class ImRouteObserver final : public framework::NavigatorObserver {
public:
    static ImRouteObserver& observer();

    void didPush(const framework::Route& route, const framework::Route* previous) override;
    void didPop(const framework::Route& route, const framework::Route* previous) override;
    void didRemove(const framework::Route& route, const framework::Route* previous) override;
    void didReplace(const framework::Route& route, const framework::Route* old) override;

    // The route's name without its parameters; "" for no route.
    [[nodiscard]] static QString routeName(const framework::Route* route);
};

} // namespace app
