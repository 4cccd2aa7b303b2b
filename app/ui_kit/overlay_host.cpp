/*
 * Stacks overlays and dialogs over a window and shows toasts one at a time above them. Each
 * overlay is a window-sized OverlayLayer with an entry in m_stack, newest last; push() adds
 * entries and close() is where they are removed, so the close signal and callback run from one
 * place. Toasts wait in a queue and share a single ToastLayer, with timers moving from one to the
 * next. The host filters the window's events to lay everything out again on a resize.
 * FloatingPanelController sits on top and tracks one panel by its id.
 */
#include "app/ui_kit/overlay_host.h"

#include "app/ui_kit/ui_timers.h"
#include "engine/engine.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace app {

namespace {

constexpr int kToastSideMargin = 15;
// Also the distance from the top for a toast aligned to the top.
constexpr int kToastBottomMargin = 60;

QPointer<OverlayHost>& installedHost()
{
    // The pointer clears itself when the host dies with its window, so current() can then look for
    // another.
    static QPointer<OverlayHost> host;
    return host;
}

// Centres on each axis unless an edge is asked for. A 200 by 40 toast at the bottom centre of an
// 800 by 600 area lands at x = 300, y = 600 - 40 - 60 = 500.
QPoint alignedPosition(const QSize& area, const QSize& size, Qt::Alignment alignment, int sideMargin,
                       int bottomMargin)
{
    int x = (area.width() - size.width()) / 2;
    if (alignment & Qt::AlignLeft) {
        x = sideMargin;
    } else if (alignment & Qt::AlignRight) {
        x = area.width() - size.width() - sideMargin;
    }
    int y = (area.height() - size.height()) / 2;
    if (alignment & Qt::AlignTop) {
        y = bottomMargin;
    } else if (alignment & Qt::AlignBottom) {
        y = area.height() - size.height() - bottomMargin;
    }
    return {x, y};
}

void fade(QWidget* widget, qreal from, qreal to)
{
    // Reuses the effect of an earlier fade, since installing a new one would delete the old one
    // while an animation might still be driving it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // Set before the animation starts, so a toast fading in does not flash at full opacity first.
    effect->setOpacity(from);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(kToastFadeMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The size a content widget asks for, within the width it may take.
QSize contentSize(QWidget* content, int maxWidth)
{
    content->adjustSize();
    QSize size = content->size();
    if (size.width() > maxWidth) {
        size.setWidth(maxWidth);
        // Text that wraps grows taller when narrowed, so the height has to be asked for again at
        // the reduced width.
        if (content->hasHeightForWidth()) {
            size.setHeight(content->heightForWidth(maxWidth));
        }
    }
    return size;
}

} // namespace

// Holds the toast on screen; never takes input.
class ToastLayer : public QWidget {
public:
    explicit ToastLayer(QWidget* window)
        : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
    }

    // Takes ownership of content, which must not be null, and drops the toast shown before.
    void setToast(QWidget* content, Qt::Alignment alignment)
    {
        clear();
        m_content = content;
        // The saved limit belonged to the previous content; place() reads the new one.
        m_ownMaximumWidth.reset();
        m_alignment = alignment;
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        place();
        content->show();
        raise();
        show();
    }

    void clear()
    {
        if (m_content) {
            m_content->hide();
            // Deferred deletion lets a toast be cleared from code it is itself running.
            m_content->deleteLater();
        }
        m_content = nullptr;
        hide();
    }

    QWidget* content() const { return m_content; }

    void place()
    {
        if (!m_content) {
            return;
        }
        // A toast with a fixed size keeps it; others may not come closer than the margin to the edges.
        if (!m_ownMaximumWidth) {
            // Saved once per toast, because the limit set below overwrites it. Without the saved
            // value a toast squeezed to 370 in a 400-wide window could not widen to 770 when the
            // window grows to 800.
            m_ownMaximumWidth = m_content->maximumWidth();
        }
        const int maxWidth = std::max(1, std::min(*m_ownMaximumWidth, width() - 2 * kToastSideMargin));
        m_content->setMaximumWidth(maxWidth);
        const QSize size = contentSize(m_content, maxWidth);
        m_content->setGeometry(QRect(alignedPosition(this->size(), size, m_alignment, kToastSideMargin,
                                                     kToastBottomMargin),
                                     size));
    }

private:
    QPointer<QWidget> m_content;
    std::optional<int> m_ownMaximumWidth;
    Qt::Alignment m_alignment = Qt::AlignCenter;
};

// Becomes the parent of content, so deleting the layer deletes the content too.
OverlayLayer::OverlayLayer(QWidget* window, QWidget* content, OverlayOptions options)
    : QWidget(window)
    , m_content(content)
    , m_options(std::move(options))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    if (content) {
        content->setParent(this);
        // Clicks inside the box stay inside it: only the mask around it may close the overlay.
        content->setAttribute(Qt::WA_NoMousePropagation);
        content->show();
    }
    place();
}

void OverlayLayer::place()
{
    if (!m_content) {
        return;
    }
    const QSize size = contentSize(m_content, width());
    QPoint at = alignedPosition(this->size(), size, m_options.alignment, 0, 0);
    // A given position replaces the alignment. With extendLeft the point marks the right edge of
    // the box. In an 800-wide window a 200-wide box at x = 790 goes to 590 with extendLeft;
    // without it, it is pulled back to 600.
    if (m_options.position) {
        at = *m_options.position;
        if (m_options.extendLeft) {
            at.rx() -= size.width();
        }
        // The inner max keeps the upper bound from dropping below 0 when the content is larger
        // than the window, which std::clamp does not allow.
        at.setX(std::clamp(at.x(), 0, std::max(0, width() - size.width())));
        at.setY(std::clamp(at.y(), 0, std::max(0, height() - size.height())));
    }
    m_content->setGeometry(QRect(at, size));
}

void OverlayLayer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_options.maskColor);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event)
{
    // A click needs both press and release of the left button. Accepting the events keeps them
    // from passing on to the window underneath.
    m_maskPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool clicked = m_maskPressed && event->button() == Qt::LeftButton;
    // Reset before the signal, whose handler may close this layer.
    m_maskPressed = false;
    if (clicked && m_options.clickMaskDismiss) {
        emit maskClicked();
    }
}

OverlayHost::OverlayHost(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

// One host per window: a second call returns the existing one. The window installed last is the
// one current() answers with.
OverlayHost* OverlayHost::install(QWidget* window)
{
    if (!window) {
        return nullptr;
    }
    OverlayHost* host = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly);
    if (!host) {
        host = new OverlayHost(window);
    }
    installedHost() = host;
    return host;
}

OverlayHost* OverlayHost::current()
{
    if (installedHost()) {
        return installedHost();
    }
    // Without an installed host, the engine's view gets one on demand; null comes back only if
    // there is no view either.
    if (auto* engine = engine::Engine::current(); engine && engine->view()) {
        return install(engine->view());
    }
    return nullptr;
}

OverlayHost* OverlayHost::currentFor(const char* what)
{
    OverlayHost* host = current();
    if (!host) {
        framework::reportError(QStringLiteral("No window to show %1 on").arg(QLatin1String(what)));
    }
    return host;
}

OverlayHost::Id OverlayHost::showOverlay(QWidget* content, OverlayOptions options)
{
    return push(content, false, std::move(options));
}

OverlayHost::Id OverlayHost::showDialog(QWidget* content, bool barrierDismissible, std::function<void()> onDismiss)
{
    OverlayOptions options;
    options.clickMaskDismiss = barrierDismissible;
    options.maskColor = QColor::fromRgba(kDialogBarrierColor);
    options.onDismiss = std::move(onDismiss);
    return push(content, true, std::move(options));
}

OverlayHost::Id OverlayHost::showPanelAt(QWidget* content, QPoint globalPoint,
                                         std::function<void()> onDismiss, bool extendLeft) {
    OverlayOptions options;
    options.extendLeft = extendLeft;
    options.maskColor = Qt::transparent;
    options.clickMaskDismiss = true;
    options.onDismiss = std::move(onDismiss);
    if (m_window) {
        // Each layer covers the window from its origin, so window coordinates serve as layer
        // coordinates.
        options.position = m_window->mapFromGlobal(globalPoint);
    }
    return push(content, false, std::move(options));
}

void FloatingPanelController::show(QWidget* content, QPoint globalPoint, PanelSide side) {
    // Closing the old panel first means its listener hears false before it hears true for the new
    // one.
    hide();
    m_host = OverlayHost::current();
    if (!m_host) {
        // The caller has given content away, so it is freed even when it cannot be shown.
        delete content;
        return;
    }
    // The listener of the moment the panel closes, however it closes (a press beside it, hide()).
    std::weak_ptr<ShownListener> listener = m_listener;
    // Holds the listener only weakly: the panel can outlive this controller, and a close after
    // that finds nothing to call.
    const auto closed = [listener] {
        if (const auto held = listener.lock(); held && *held) {
            (*held)(false);
        }
    };
    m_id = m_host->showPanelAt(content, globalPoint, closed, side == PanelSide::left);
    tell(true);
}

void FloatingPanelController::hide() {
    // Dismissing runs the close callback, which tells the listener. For a panel already closed the
    // id is no longer found and nothing happens.
    if (m_host && m_id) {
        m_host->dismissId(m_id);
    }
    m_id = 0;
}

// Replaces the function inside the shared holder, so a panel already open reports its closing to
// the new listener.
void FloatingPanelController::setShownListener(ShownListener listener) {
    *m_listener = std::move(listener);
}

void FloatingPanelController::tell(bool shown) {
    if (*m_listener) {
        (*m_listener)(shown);
    }
}

bool FloatingPanelController::isShowing() const {
    // A press on the mask closes the panel without touching m_id, so a non-zero id is not enough
    // and the host is asked.
    return m_host && m_id && m_host->isOpen(m_id);
}

QWidget* FloatingPanelController::content() const {
    if (!isShowing()) {
        return nullptr;
    }
    auto* layer = qobject_cast<OverlayLayer*>(m_host->layerOf(m_id));
    return layer ? layer->content() : nullptr;
}

OverlayHost::Id OverlayHost::push(QWidget* content, bool dialog, OverlayOptions options)
{
    const Id id = m_nextId++;
    // The id returned here belongs to no entry: isOpen() is false for it and onDismiss does not
    // run.
    if (!m_window) {
        delete content;
        return id;
    }
    // Taken out now, because options is moved into the layer below.
    auto onDismiss = std::move(options.onDismiss);
    const QString tag = options.tag;
    const bool permanent = options.permanent;
    auto* layer = new OverlayLayer(m_window, content, std::move(options));
    connect(layer, &OverlayLayer::maskClicked, this, [this, id] { dismissId(id); });
    const int routeDepth = dialog ? followedRouteDepth() : -1;
    m_stack.push_back(Entry{id, dialog, tag, layer, std::move(onDismiss), permanent, routeDepth});
    layer->show();
    layer->raise();
    // The new layer was just raised to the top, so the toast layer has to go above it again.
    if (m_toastLayer) {
        m_toastLayer->raise();
    }
    if (content) {
        content->setFocus();
    }
    return id;
}

// Gives the depth a dialog is opened at, or -1 if the navigator's view is not inside this window;
// such dialogs are left alone when routes change. It also connects to the navigator once, and
// drops the previous one if it was replaced.
int OverlayHost::followedRouteDepth()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || !navigator->view() || !m_window || !m_window->isAncestorOf(navigator->view())) {
        return -1;
    }
    if (m_followedNavigator != navigator) {
        if (m_followedNavigator) {
            disconnect(m_followedNavigator, nullptr, this, nullptr);
        }
        m_followedNavigator = navigator;
        connect(navigator, &framework::Navigator::routeChanged, this, &OverlayHost::coverDialogs);
    }
    return navigator->depth();
}

void OverlayHost::coverDialogs()
{
    if (!m_followedNavigator) {
        return;
    }
    const int depth = m_followedNavigator->depth();
    for (const Entry& entry : m_stack) {
        if (entry.dialog && entry.routeDepth >= 0 && entry.layer) {
            // A dialog opened at depth 2 is hidden while the route depth is 3 or more and
            // reappears on return to 2. It stays open in the stack throughout.
            entry.layer->setVisible(depth <= entry.routeDepth);
        }
    }
}

OverlayHost::Id OverlayHost::showLoading(QWidget* content, std::function<void()> onDismiss)
{
    // At most one loading dialog is tracked, so the earlier one is closed first, running its
    // callback.
    if (m_loadingId) {
        dismissId(m_loadingId);
    }
    const Id id = showDialog(content, false, std::move(onDismiss));
    // Without a window push() returns an id that never opened; storing it would leave a loading id
    // pointing at nothing.
    if (isOpen(id)) {
        m_loadingId = id;
    }
    return id;
}

bool OverlayHost::dismissLoadingOrNewest()
{
    // The loading dialog goes first even if something newer covers it. After that the newest entry
    // that is not permanent is closed, dialog or not.
    if (m_loadingId && dismissId(m_loadingId)) {
        return true;
    }
    for (auto it = m_stack.end(); it != m_stack.begin();) {
        --it;
        if (!it->permanent) {
            return close(it);
        }
    }
    return false;
}

bool OverlayHost::close(std::vector<Entry>::iterator entry)
{
    // The entry is moved out and erased before anyone is told. Slots and callbacks may open or
    // close overlays, which changes m_stack and would invalidate the iterator; they also find this
    // id already closed.
    Entry closing = std::move(*entry);
    m_stack.erase(entry);
    if (closing.id == m_loadingId) {
        m_loadingId = 0;
    }
    if (closing.layer) {
        closing.layer->hide();
        // The close may come from the layer's own mouse handler, so the layer must survive until
        // control returns to the event loop.
        closing.layer->deleteLater();
    }
    emit overlayClosed(closing.id);
    if (closing.onDismiss) {
        closing.onDismiss();
    }
    return true;
}

bool OverlayHost::dismiss()
{
    for (auto it = m_stack.end(); it != m_stack.begin();) {
        --it;
        // Dialogs and permanent overlays are passed over, so an overlay beneath them may be the
        // one that closes.
        if (!it->dialog && !it->permanent) {
            return close(it);
        }
    }
    return false;
}

bool OverlayHost::dismissTag(const QString& tag)
{
    for (auto it = m_stack.end(); it != m_stack.begin();) {
        --it;
        // Closes only the newest entry with the tag. A permanent one closes as well, since it is
        // named explicitly.
        if (it->tag == tag) {
            return close(it);
        }
    }
    return false;
}

bool OverlayHost::dismissId(Id id)
{
    const auto found = std::find_if(m_stack.begin(), m_stack.end(), [id](const Entry& e) { return e.id == id; });
    return found != m_stack.end() && close(found);
}

void OverlayHost::dismissAll()
{
    // Takes permanent entries too. The stack is read afresh each round because a callback may
    // change it; one that always opens another overlay would keep this loop going.
    while (!m_stack.empty()) {
        close(std::prev(m_stack.end()));
    }
}

bool OverlayHost::backFromDialog()
{
    for (auto it = m_stack.end(); it != m_stack.begin();) {
        --it;
        // Closes the newest dialog even if its barrier does not dismiss it.
        if (it->dialog) {
            return close(it);
        }
    }
    return false;
}

bool OverlayHost::isOpen(Id id) const
{
    return std::any_of(m_stack.begin(), m_stack.end(), [id](const Entry& e) { return e.id == id; });
}

bool OverlayHost::hasTag(const QString& tag) const
{
    return std::any_of(m_stack.begin(), m_stack.end(), [&tag](const Entry& e) { return e.tag == tag; });
}

int OverlayHost::overlayCount() const
{
    return static_cast<int>(std::count_if(m_stack.begin(), m_stack.end(), [](const Entry& e) { return !e.dialog; }));
}

int OverlayHost::dialogCount() const { return static_cast<int>(m_stack.size()) - overlayCount(); }

QWidget* OverlayHost::topContent() const
{
    if (m_stack.empty() || !m_stack.back().layer) {
        return nullptr;
    }
    return m_stack.back().layer->content();
}

QWidget* OverlayHost::layerOf(Id id) const
{
    for (const auto& entry : m_stack) {
        if (entry.id == id) {
            return entry.layer;
        }
    }
    return nullptr;
}

OverlayHost::Id OverlayHost::idOf(const QWidget* content) const
{
    for (const auto& entry : m_stack) {
        // The null check keeps a null argument from matching a layer whose content is gone.
        if (content && entry.layer && entry.layer->content() == content) {
            return entry.id;
        }
    }
    return 0;
}

void OverlayHost::showToast(ToastRequest request)
{
    if (!request.builder) {
        framework::reportError(QStringLiteral("A toast was asked for without a view"));
        return;
    }
    m_toastQueue.push_back(std::move(request));
    // While a toast is up the request only waits; endToast() fetches it later.
    if (!m_toastActive) {
        showNextToast();
    }
}

QWidget* OverlayHost::visibleToast() const { return m_toastLayer ? m_toastLayer->content() : nullptr; }

void OverlayHost::clearToasts()
{
    m_toastQueue.clear();
    // Timers already running cannot be recalled here, so the new generation makes them do nothing
    // when they fire.
    ++m_toastGeneration;
    m_toastActive = false;
    if (m_toastLayer) {
        m_toastLayer->clear();
    }
}

void OverlayHost::showNextToast()
{
    if (m_toastQueue.empty() || !m_window) {
        m_toastActive = false;
        return;
    }
    ToastRequest request = std::move(m_toastQueue.front());
    m_toastQueue.pop_front();
    m_toastActive = true;
    if (!m_toastLayer) {
        m_toastLayer = new ToastLayer(m_window);
    }
    // The builder must return a widget: it is used below without a null check.
    QWidget* content = request.builder(request.text, m_toastLayer);
    m_toastLayer->setToast(content, request.alignment);
    fade(content, 0.0, 1.0);
    emit toastShown(content);

    // Each toast's timers remember its number. If toast 5 is cleared and toast 6 appears, a late
    // timer of 5 sees the mismatch and leaves 6 alone.
    const std::uint64_t generation = ++m_toastGeneration;
    // Negative times count as 0. A toast of 2 seconds starts fading out after 2000 ms and is
    // removed kToastFadeMs later, when the fade is due to finish.
    const int stayMs = std::max(0, request.seconds) * 1000;
    uiTimers().start(
        stayMs,
        [this, generation] {
            if (generation != m_toastGeneration) {
                return;
            }
            if (auto* shown = visibleToast()) {
                fade(shown, 1.0, 0.0);
            }
            uiTimers().start(
                kToastFadeMs,
                [this, generation] {
                    if (generation == m_toastGeneration) {
                        endToast();
                    }
                },
                this);
        },
        this);
}

void OverlayHost::endToast()
{
    if (m_toastLayer) {
        m_toastLayer->clear();
    }
    m_toastActive = false;
    // Shows the next waiting toast, or leaves the host idle if the queue is empty.
    showNextToast();
}

void OverlayHost::layoutAll()
{
    if (!m_window) {
        return;
    }
    for (const auto& entry : m_stack) {
        if (entry.layer) {
            // The layers are in no layout, so they are resized by hand, and before place(), which
            // measures against the layer's size.
            entry.layer->setGeometry(m_window->rect());
            entry.layer->place();
        }
    }
    if (m_toastLayer) {
        m_toastLayer->setGeometry(m_window->rect());
        m_toastLayer->place();
    }
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        layoutAll();
    }
    // The event is only observed and goes on to the window as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace app
