#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// Whether a popup menu's panel is open. Every showMenu and hideMenu notifies, also when nothing changes.
class CustomPopupMenuController final : public QObject {
    Q_OBJECT
public:
    explicit CustomPopupMenuController(QObject* parent = nullptr);
    [[nodiscard]] bool menuShowing() const { return m_menuShowing; }
    void showMenu();
    void hideMenu();

signals:
    void changed();

private:
    bool m_menuShowing = false;
};

enum class PreferredPosition { top, bottom };
enum class MenuPosition { bottomLeft, bottomCenter, bottomRight, topLeft, topCenter, topRight };

// The placement of one panel in its layout area (AW by AH; the area starts horizontalMargin from the
// window's left edge): the content's rectangle and where each arrow goes. The arrow not in use is parked
// at (-100, 0).
struct MenuLayout {
    MenuPosition position = MenuPosition::bottomCenter;
    QRectF content;
    QPointF arrow;
    QPointF downArrow;
};

// Lays a panel out around its anchor: above when told so, or, with no preference, when the anchor's
// bottom edge lies below half the area's height; centred on the anchor, else flush with the edge it
// would run past; the arrow centred on the anchor, 0.1 into the content. Records the content's rectangle
// as the process-wide menu rectangle.
class MenuLayoutDelegate {
public:
    MenuLayoutDelegate(QSizeF anchorSize, QPointF anchorOffset, qreal verticalMargin,
                       std::optional<PreferredPosition> position);
    [[nodiscard]] MenuLayout layout(QSizeF area, QSizeF content, QSizeF arrow, QSizeF downArrow) const;

private:
    QSizeF m_anchorSize;
    QPointF m_anchorOffset;
    qreal m_verticalMargin;
    std::optional<PreferredPosition> m_position;
};

// The last laid-out panel content, in layout-area coordinates: one value shared by every popup menu of
// the process (the last layout wins); the zero rectangle before any.
[[nodiscard]] QRectF menuRect();

class PopupPanelLayer;

// The settings of a CustomPopupMenu.
struct CustomPopupMenuOptions {
    QColor barrierColor = Qt::transparent; // fully transparent: no barrier layer
    QColor arrowColor = QColor(0xFF4C4C4C);
    qreal arrowSize = 10;
    qreal horizontalMargin = 10;
    qreal verticalMargin = 10;
    std::optional<PreferredPosition> position;
    bool showArrow = true;
};

// Shows anchor in place and attaches a floating panel to it, drawn over the whole window. A single click
// on the anchor (while taps are enabled) asks the controller to show the panel; the controller opens and
// closes it. A press outside the panel's content closes it and still reaches the control beneath, and
// keeps anchor clicks off for 300 ms, so the press that closes the panel over its anchor does not reopen
// it. The panel also closes when the menu is hidden (its page popped) or destroyed (its anchor gone). At
// most one panel per menu is open: a second show request replaces the open one.
class CustomPopupMenu final : public QWidget {
    Q_OBJECT
public:
    CustomPopupMenu(QWidget* anchor, std::function<QWidget*()> contentBuilder, CustomPopupMenuController* controller,
                    CustomPopupMenuOptions options, QWidget* parent = nullptr);
    ~CustomPopupMenu() override;

    [[nodiscard]] bool tapEnabled() const { return m_tapEnabled; }
    [[nodiscard]] bool isPanelOpen() const { return m_layer != nullptr; }
    // The open panel's content, or null.
    [[nodiscard]] QWidget* panelContent() const;
    [[nodiscard]] PopupPanelLayer* panelLayer() const { return m_layer; }
    [[nodiscard]] QWidget* anchor() const { return m_anchor; }

    static constexpr int kTapGuardMs = 300;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateView();
    void showPanel();
    void hidePanel();
    void outsidePress();

    QPointer<QWidget> m_anchor;
    std::function<QWidget*()> m_contentBuilder;
    QPointer<CustomPopupMenuController> m_controller;
    CustomPopupMenuOptions m_options;
    QPointer<PopupPanelLayer> m_layer;
    bool m_tapEnabled = true;
    bool m_down = false;
    struct PressMark {
        const void* event = nullptr;
        quint64 timestamp = 0;
        QPointF global;
        bool operator==(const PressMark&) const = default;
    };
    PressMark m_lastPress;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The open panel over the window: the barrier and the arrow (never taking input) and the content above
// them, laid out again whenever the window changes size.
class PopupPanelLayer final : public QWidget {
    Q_OBJECT
public:
    PopupPanelLayer(QWidget* window, QWidget* content, QRectF anchorInWindow, const CustomPopupMenuOptions& options);
    ~PopupPanelLayer() override;
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] const MenuLayout& lastLayout() const { return m_layout; }
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_content;
    QRectF m_anchor;
    CustomPopupMenuOptions m_options;
    MenuLayout m_layout;
};

} // namespace app
