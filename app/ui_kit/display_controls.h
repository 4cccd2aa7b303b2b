#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

// The unread pill of a tab: hidden (taking no space) at 0 or less; else 18 high, radius 9, in the badge
// colour, the count up to 99 and "..." from 100, white, weight 700. With autoWidth the pill follows its
// text (2 in left and right, at least 18 wide); without it the pill is exactly 18 wide.
class UnreadCountView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 18;

    UnreadCountView(QColor badgeColor, int count, bool autoWidth, QWidget* parent = nullptr);
    [[nodiscard]] int count() const { return m_count; }
    void setCount(int count);
    // What the pill shows: empty while hidden.
    [[nodiscard]] QString text() const { return textFor(m_count); }
    [[nodiscard]] static QString textFor(int count);
    [[nodiscard]] QColor badgeColor() const { return m_color; }
    [[nodiscard]] bool autoWidth() const { return m_autoWidth; }
    [[nodiscard]] QFont textFont() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_count = 0;
    bool m_autoWidth = false;
};

// A box around child: margin, padding, the given size (absent: as large as the parent allows), the colour
// (absent: 0xFFF5F5F5) and the corner radius (0: square). Redrawn when the theme changes.
class MContainer final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QColor> color;
        std::optional<int> width;
        std::optional<int> height;
        qreal radius = 0;
        QMargins margin;
        QMargins padding;
    };
    static constexpr QRgb kDefaultColor = 0xFFF5F5F5;

    MContainer(QWidget* child, Options options, QWidget* parent = nullptr);
    [[nodiscard]] QColor fillColor() const;
    [[nodiscard]] qreal radius() const { return m_options.radius; }
    [[nodiscard]] QWidget* child() const { return m_child; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Options m_options;
    QPointer<QWidget> m_child;
};

// The empty state of the desktop lists: "dark_logo" 167 square, 32 free, the translated "no_data" in
// 0xFF918F99 at 24 (weight 500 with emphasis, else 400); every size in design units through SizeFit::px.
class NoDataView final : public QWidget {
    Q_OBJECT
public:
    explicit NoDataView(bool emphasis = false, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* label() const { return m_label; }

private:
    QLabel* m_label = nullptr;
};

// The empty right pane of the desktop layout: 0xFFF7F4FD with "dark_logo" centred, 200 / Config::scale
// square, smaller when the pane is.
class PcRightDefaultView final : public QWidget {
    Q_OBJECT
public:
    explicit PcRightDefaultView(QWidget* parent = nullptr);
    static constexpr QRgb kColor = 0xFFF7F4FD;
    [[nodiscard]] QRectF logoRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A vertical list of its children that always scrolls, without padding, clipped to its bounds.
class CommonListView final : public QScrollArea {
    Q_OBJECT
public:
    explicit CommonListView(QList<QWidget*> children, QWidget* parent = nullptr);
    [[nodiscard]] QList<QWidget*> items() const { return m_children; }

private:
    QList<QWidget*> m_children;
};

// A text in the kit's font ("PingFang SC", 15) with the given colour, weight, alignment and at most
// maxLines lines, cut with an ellipsis.
class AssetText final : public QWidget {
    Q_OBJECT
public:
    AssetText(QString text, QColor color, int weight = 400, Qt::Alignment alignment = Qt::AlignLeft,
              int maxLines = 1, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QFont textFont() const { return m_font; }
    // The lines drawn at the current width, the last one cut with an ellipsis when the text runs longer.
    [[nodiscard]] QStringList shownLines() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(int width) const;

    QString m_text;
    QColor m_color;
    QFont m_font;
    Qt::Alignment m_alignment;
    int m_maxLines;
};

namespace library {
// The check box of the pickers: "ic_selected_box" or "ic_unselected_box" at 13.33 square; a tap reports to
// the handler and leaves the look alone (the page draws it again with the new flag).
class CustomCheckBox final : public QWidget {
    Q_OBJECT
public:
    CustomCheckBox(std::function<void()> onTap, bool checked, QWidget* parent = nullptr);
    [[nodiscard]] bool checked() const { return m_checked; }
    [[nodiscard]] QString asset() const;
    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onTap;
    bool m_checked;
};
} // namespace library

namespace desktop {
// The check box of the desktop menus: the same icons at their natural size; taps pass to the row around it.
class CustomCheckBox final : public QWidget {
    Q_OBJECT
public:
    explicit CustomCheckBox(bool checked, QWidget* parent = nullptr);
    [[nodiscard]] bool checked() const { return m_checked; }
    [[nodiscard]] QString asset() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_checked;
};
} // namespace desktop

// A rounded group of rows: full width, 15 free left and right, radius 10, the colour, the children in a
// column centred vertically.
class ItemsContainer final : public QWidget {
    Q_OBJECT
public:
    ItemsContainer(QList<QWidget*> children, QColor color, QWidget* parent = nullptr);
    [[nodiscard]] QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace app
