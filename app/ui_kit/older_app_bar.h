#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace app {

// The named settings of imAppBar.
struct ImAppBarOptions {
    // Only picks the status-bar style; the bar itself stays white.
    std::optional<QColor> color;
    // Right-hand controls, taken over by the bar.
    QList<QWidget*> list;
    // What the back arrow does instead of going back one route.
    std::function<void()> onBack;
};

// The title bar of the older pages: 80 high and white, the "arrow-left" icon in a 32 by 25 box 12 from
// the left edge, tinted with the theme's divider colour at 50 %, the title centred in the divider colour
// (19, bold), and the controls of list at the right.
class ImAppBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 80;

    ImAppBar(const QString& title, ImAppBarOptions options, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] const QList<QWidget*>& actions() const { return m_options.list; }
    [[nodiscard]] QColor barColor() const { return Qt::white; }
    // The status-bar style the colour asks for: dark icons without a colour and for white, transparent and
    // 0xFFF5F5F5, light ones otherwise. A desktop window has no status bar to apply it to.
    [[nodiscard]] bool darkStatusBar() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    ImAppBarOptions m_options;
    QWidget* m_back = nullptr;
    QLabel* m_title = nullptr;
};

// The bar for the page given as context (which becomes its parent).
[[nodiscard]] ImAppBar* imAppBar(const QString& title, QWidget* context, ImAppBarOptions options = {});

} // namespace app
