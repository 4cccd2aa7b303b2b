#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace app {

// The newer pages' title bar: transparent, the centred title (black, 11.33, medium) and the black
// "br_back" arrow (18.67 square, 22 from the left) in a throttled opaque button that goes back.
class BrAppbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    explicit BrAppbar(const QString& title, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QWidget* m_back = nullptr;
};

// A bar of one content row, 44 high, of unbounded width.
class BrCustomAppbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    explicit BrCustomAppbar(QWidget* row, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// What the desktop wallet bar's default back does: the desktop wallet shows its first pane. The wallet
// installs it; until then the default back does nothing.
void setWalletPaneReset(std::function<void()> reset);
void resetWalletPane();

// The desktop title bar of the forgotten-password, security-question and payment-password panes: an
// 82-high bar (20 in left and right, the content 42 further in) with the leading control or a 25 by 25
// back button, 10 free, the title (20, bold, the divider colour at 80 %), then a 1-high divider.
class WalletAppbarPc final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 82;
    WalletAppbarPc(const QString& title, QWidget* leading = nullptr, std::function<void()> onBack = {},
                   bool dark = false, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QColor dividerColor() const { return m_divider; }
    // Centres the title in the bar instead of setting it after the leading control.
    void centreTitle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_back = nullptr;
    QLabel* m_title = nullptr;
    QColor m_divider;
};

} // namespace app
