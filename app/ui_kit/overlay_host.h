#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace framework {
class Navigator;
}

namespace app {

class OverlayLayer;
class ToastLayer;

// The translucent black behind overlays.
inline constexpr QRgb kOverlayMaskColor = 0x75000000;
// The barrier behind dialog routes.
inline constexpr QRgb kDialogBarrierColor = 0x8A000000;
// A toast's default display time and alignment.
inline constexpr int kDefaultToastSeconds = 2;
inline constexpr int kToastFadeMs = 200;

// How an overlay is shown.
struct OverlayOptions {
    // Optional name by which the overlay can be found or closed ("new_version").
    QString tag;
    // A click on the mask closes the overlay (without any of the content's callbacks).
    bool clickMaskDismiss = true;
    // dismiss() passes a permanent overlay by; only a close by its id or tag removes it.
    bool permanent = false;
    QColor maskColor = QColor::fromRgba(kOverlayMaskColor);
    Qt::Alignment alignment = Qt::AlignCenter;
    // When given, the content's top-left corner in window coordinates (kept inside the window); with
    // extendLeft its top-right corner.
    std::optional<QPoint> position;
    bool extendLeft = false;
    // Runs once when the overlay closes, however it closes.
    std::function<void()> onDismiss;
};

// A toast request. The builder draws the content for the text; the layer keeps it 15 px clear of the
// window's left and right edges.
struct ToastRequest {
    QString text;
    Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignBottom;
    int seconds = kDefaultToastSeconds;
    std::function<QWidget*(const QString& text, QWidget* parent)> builder;
};

// Overlays, dialog routes and toasts of one window, drawn as child widgets over it.
//
// Overlays and dialog routes share one stack, newest on top. dismiss() closes the top-most overlay;
// backFromDialog() closes the top-most dialog route (the "back" of a dialog route); a closed entry's
// widgets are deleted on a later turn, so a button may close its own box from its click.
//
// A dialog route stands on the page it was opened over: a page that the window's navigator pushes later
// covers it (the dialog hides) until the navigator is back at that page. Overlays stay above every page.
//
// Toasts never take input. One is visible at a time: it fades in, stays for its whole seconds, fades
// out for kToastFadeMs, and then the next request in first-in, first-out order is shown. Times run on
// the UI kit's timers (UiTimers).
class OverlayHost : public QObject {
    Q_OBJECT
public:
    using Id = std::uint64_t;

    // The host of window, made on first use and owned by the window.
    static OverlayHost* install(QWidget* window);
    // The host the app's overlays go to: the last installed one, else one on the engine's view; null when
    // there is no window at all.
    static OverlayHost* current();
    // current(), reporting an error that names what was to be shown when there is no window.
    static OverlayHost* currentFor(const char* what);

    QWidget* window() const { return m_window; }

    // Shows content (taking ownership) in an overlay over a mask.
    Id showOverlay(QWidget* content, OverlayOptions options = {});
    // Shows content as a dialog route over a barrier; barrierDismissible false lets only its own buttons
    // (or a back) close it.
    Id showDialog(QWidget* content, bool barrierDismissible = false, std::function<void()> onDismiss = {});

    // A floating panel anchored at a screen point (the message menus open at the pointer): the content's
    // top-left corner at globalPoint (its top-right corner with extendLeft), moved inside the window where
    // it would leave it, over no mask; a press beside it closes it.
    Id showPanelAt(QWidget* content, QPoint globalPoint, std::function<void()> onDismiss = {},
                   bool extendLeft = false);

    // The loading indicator: at most one is shown, so content takes the place of an open one (whose onDismiss
    // runs). It is a dialog entry over a barrier that a tap outside does not close.
    Id showLoading(QWidget* content, std::function<void()> onDismiss = {});
    // The id of the loading indicator on screen, 0 when none is.
    [[nodiscard]] Id loadingId() const { return m_loadingId; }

    // Closes the top-most overlay that is not permanent; false when none is open.
    bool dismiss();
    // The close without a tag of the wallet's pages: the loading indicator when one is shown, else the
    // newest overlay or dialog that is not permanent; false when nothing is open. (dismiss() passes dialog
    // routes by and closes an overlay opened under the loading indicator: its callers keep that rule.)
    bool dismissLoadingOrNewest();
    bool dismissTag(const QString& tag);
    bool dismissId(Id id);
    void dismissAll();
    // The back navigation of a dialog route: closes the top-most dialog; false when none is open.
    bool backFromDialog();

    [[nodiscard]] bool isOpen(Id id) const;
    [[nodiscard]] bool hasTag(const QString& tag) const;
    [[nodiscard]] int overlayCount() const;
    [[nodiscard]] int dialogCount() const;
    // The content of the top-most entry of the stack (overlay or dialog), or null.
    [[nodiscard]] QWidget* topContent() const;
    // The mask widget of an open entry (what a click outside the content lands on).
    [[nodiscard]] QWidget* layerOf(Id id) const;
    // The id of the open entry that shows content, 0 when none does: a dialog closes itself by it.
    [[nodiscard]] Id idOf(const QWidget* content) const;

    void showToast(ToastRequest request);
    // The content of the toast on screen, or null.
    [[nodiscard]] QWidget* visibleToast() const;
    [[nodiscard]] int queuedToastCount() const { return static_cast<int>(m_toastQueue.size()); }
    // Removes the visible toast and every queued one.
    void clearToasts();

signals:
    void overlayClosed(Id id);
    void toastShown(QWidget* content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);

    struct Entry {
        Id id;
        bool dialog;
        QString tag;
        QPointer<OverlayLayer> layer;
        std::function<void()> onDismiss;
        bool permanent = false;
        // A dialog's count of the navigator's routes when it opened; -1 without a navigator in the window.
        int routeDepth = -1;
    };

    Id push(QWidget* content, bool dialog, OverlayOptions options);
    // The route count of the navigator whose pages this window shows (-1 when none does), followed since.
    int followedRouteDepth();
    // Hides the dialogs that pages pushed after them cover, and shows those uncovered again.
    void coverDialogs();
    bool close(std::vector<Entry>::iterator entry);
    void layoutAll();
    void showNextToast();
    void endToast();

    QPointer<QWidget> m_window;
    QPointer<framework::Navigator> m_followedNavigator;
    std::vector<Entry> m_stack;
    Id m_nextId = 1;
    Id m_loadingId = 0;

    QPointer<ToastLayer> m_toastLayer;
    std::deque<ToastRequest> m_toastQueue;
    bool m_toastActive = false;
    std::uint64_t m_toastGeneration = 0;
};

// Which way a floating panel extends from its anchor point.
enum class PanelSide { right, left };

// Shows and hides one floating panel at a screen point: a new show replaces the open panel. One listener
// hears every change of the shown state; setting another replaces it.
class FloatingPanelController final {
public:
    using ShownListener = std::function<void(bool shown)>;

    void show(QWidget* content, QPoint globalPoint, PanelSide side = PanelSide::right);
    void hide();
    [[nodiscard]] bool isShowing() const;
    [[nodiscard]] QWidget* content() const;
    void setShownListener(ShownListener listener);

private:
    void tell(bool shown);

    QPointer<OverlayHost> m_host;
    OverlayHost::Id m_id = 0;
    std::shared_ptr<ShownListener> m_listener = std::make_shared<ShownListener>();
};

// The mask layer of one overlay or dialog; closes itself on a mask click when allowed.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    OverlayLayer(QWidget* window, QWidget* content, OverlayOptions options);

    QWidget* content() const { return m_content; }
    void place();

signals:
    void maskClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_content;
    OverlayOptions m_options;
    bool m_maskPressed = false;
};

} // namespace app
