#pragma once

#include <QWidget>

namespace app {

// The box over the window while the contacts of a first start (or of a week-old list) load: 120 by 120,
// black at 80 % with round corners, a white spinner near the top and "loading..." below it.
class ContactsLoadingBox final : public QWidget {
    Q_OBJECT
public:
    explicit ContactsLoadingBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_angle = 0;
    int m_timer = 0;
};

} // namespace app
