#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace app {

// What the wallet panes share: their labels and small icons drawn in one colour.

// A plain label that lets clicks through to what lies under it.
QLabel* walletLabel(const QString& text, qreal size, int weight, QColor colour, QWidget* parent,
                    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// A check mark in a square of the given side.
class WalletCheckMark final : public QWidget {
    Q_OBJECT
public:
    WalletCheckMark(int side, QColor colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// A notification bell in a square of the given side.
class WalletBell final : public QWidget {
    Q_OBJECT
public:
    WalletBell(int side, QColor colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// A 16-pixel chevron pointing right or down.
class WalletChevron final : public QWidget {
    Q_OBJECT
public:
    enum class Direction { right, down };
    WalletChevron(Direction direction, QColor colour, QWidget* parent = nullptr);
    [[nodiscard]] Direction direction() const { return m_direction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction m_direction;
    QColor m_colour;
};

} // namespace app
