#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <map>

class QLabel;

namespace app {

// What the wallet panes share: their labels and small icons drawn in one colour.

// A plain label that lets clicks through to what lies under it.
QLabel* walletLabel(const QString& text, qreal size, int weight, QColor colour, QWidget* parent,
                    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The balance card of both wallet layouts: the three amount labels and the buttons by their label key, drawn
// on the wallet picture or, without it, on a gradient of the layout's two colours. Each layout lays out its
// own amounts and buttons.
class WalletBalanceCard : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] QString availableText() const;
    [[nodiscard]] QString frozenText() const;
    [[nodiscard]] QString totalText() const;
    // The button of a label key, or null.
    [[nodiscard]] QWidget* button(const QString& key) const;

protected:
    WalletBalanceCard(QColor fillFrom, QColor fillTo, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

    QLabel* m_available = nullptr;
    QLabel* m_frozen = nullptr;
    QLabel* m_total = nullptr;
    std::map<QString, QWidget*> m_buttons;

private:
    QColor m_fillFrom;
    QColor m_fillTo;
};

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
