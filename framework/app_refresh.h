#pragma once

#include <QObject>

namespace framework {

// The one app-wide refresh: every shown page that listens re-reads its state, and every window repaints.
// A page that learns another page changed shared state without telling it asks for one.
class AppRefresh final : public QObject {
    Q_OBJECT
public:
    static AppRefresh& instance();

    // Tells the listening pages, then schedules a repaint of every top-level window.
    void forceRefresh();
    [[nodiscard]] int count() const { return m_count; }

signals:
    void refreshRequested();

private:
    AppRefresh() = default;
    int m_count = 0;
};

} // namespace framework
