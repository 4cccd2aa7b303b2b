#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace app {

// The title bars' default back action: the app's navigator, when there is one, goes back one route.
void navigateBack();

// Lays a title bar's actions out from the right edge leftwards, each at its size hint (never higher than
// the bar) and centred up and down; answers the width they take.
int placeBarActions(const QList<QWidget*>& actions, int right, int height);

// The back-arrow mark of the title bars: the vector icon "arrow-left" tinted with colour, or a drawn
// arrow when the asset is missing, drawn at iconSize from the given left offset, centred up and down.
class BackArrowIcon final : public QWidget {
    Q_OBJECT
public:
    BackArrowIcon(QSizeF iconSize, QColor color, int left = 0, QWidget* parent = nullptr);
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] QSizeF iconSize() const { return m_iconSize; }
    [[nodiscard]] int left() const { return m_left; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF m_iconSize;
    QColor m_color;
    int m_left;
};

// The named settings of an IMAppBar.
struct IMAppBarOptions {
    // Centred title; taken over by the bar.
    QWidget* title = nullptr;
    // Left control; null gives the default back button. A page that wants nothing there passes an empty
    // widget.
    QWidget* leading = nullptr;
    // Right-hand controls, taken over by the bar.
    QList<QWidget*> actions;
    // Accepted for its callers; the bar looks the same whatever it is.
    QColor beginColor = Qt::transparent;
    // What the default back button does; the default goes back one route.
    std::function<void()> onBack;
};

// The transparent title bar of the newer-layout pages: leading control, centred title, actions, 56 high
// (the toolkit's toolbar height). The default back button is the white "arrow-left" icon, 18.67 square,
// 22 from the left edge, in a throttled opaque button. The status and navigation bar styles it asks for
// belong to phone systems and mean nothing to a desktop window.
class IMAppBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 56;

    explicit IMAppBar(IMAppBarOptions options = {}, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* leading() const { return m_leading; }
    // The default back button, or null when a leading control was given.
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QWidget* title() const { return m_title; }
    [[nodiscard]] const QList<QWidget*>& actions() const { return m_actions; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_leading = nullptr;
    QWidget* m_back = nullptr;
    QWidget* m_title = nullptr;
    QList<QWidget*> m_actions;
};

// The named settings of appBar.
struct AppBarOptions {
    QColor color = QColor::fromRgba(0xFF6715FF);
    // Preferred height and toolbar height; none reserves 29.33 and keeps a 56-high toolbar.
    std::optional<qreal> height;
    // Left control, taken over by the bar.
    QWidget* leading = nullptr;
    // Right-hand controls, taken over by the bar.
    QList<QWidget*> list;
    // Without leading: a black back arrow that pops the navigator.
    bool showBack = true;
    QColor titleColor = QColor::fromRgba(0xFFFDFAFF);
    // What the back arrow does; the default pops the app's navigator.
    std::function<void()> onBack;
};

// The coloured title bar that appBar returns. The toolbar sits at the bottom of the reserved height and
// is clipped by it, so a toolbar taller than the bar shows only its lower part.
class AppBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDefaultHeight = 29.33;
    static constexpr int kDefaultToolbarHeight = 56;
    // The title is at most the window's width less this.
    static constexpr int kTitleAllowance = 180;

    AppBar(const QString& title, AppBarOptions options, QWidget* parent = nullptr);

    [[nodiscard]] int preferredHeight() const;
    [[nodiscard]] int toolbarHeight() const;
    [[nodiscard]] QColor color() const { return m_options.color; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    // The title as shown now: cut to fit the width the window allows.
    [[nodiscard]] QString shownTitle() const;
    [[nodiscard]] QWidget* leading() const { return m_leading; }
    [[nodiscard]] QWidget* toolbar() const { return m_toolbar; }
    [[nodiscard]] const QList<QWidget*>& actions() const { return m_options.list; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();
    void fitTitle();

    AppBarOptions m_options;
    QString m_fullTitle;
    QWidget* m_toolbar = nullptr;
    QWidget* m_leading = nullptr;
    QLabel* m_title = nullptr;
    QPointer<QWidget> m_watchedWindow;
};

// The title bar of the desktop pages: the title text of the page, for its context (the page the bar goes
// to, which becomes its parent), with the settings above.
[[nodiscard]] AppBar* appBar(const QString& title, QWidget* context, AppBarOptions options = {});

} // namespace app
