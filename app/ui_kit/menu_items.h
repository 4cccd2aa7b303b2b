#pragma once

#include "app/ui_kit/throttle_button.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// One entry of the desktop message menu: the icon (vector asset iconName, 18 by 18, tinted 0xFF6715FF)
// above the name, as a throttled opaque button with the hand cursor.
class PCMenuItem : public ThrottleButton {
    Q_OBJECT
public:
    PCMenuItem(const QString& name, const QString& iconName, Callback onTap, QWidget* parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString iconName() const { return m_iconName; }

private:
    QString m_name;
    QString m_iconName;
};

// One entry of the forward menu: the title, free space and trailingIcon (owned), tinted purple at alpha 20
// while the mouse is over it; a throttled opaque button with the hand cursor.
class PCTransmitMenuItem : public ThrottleButton {
    Q_OBJECT
public:
    PCTransmitMenuItem(QWidget* trailingIcon, const QString& title, Callback onTap, QWidget* parent = nullptr);

    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] QColor backgroundColor() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace app
