/*
 * Builds two kinds of title bar and places their children by hand instead of with a layout. Both
 * constructors choose the leading control, reparent the given widgets and end with place(), which
 * runs again on resize. In place() the leading control and the actions go first, because their
 * widths decide the room left for the title. AppBar also depends on the width of its window: it
 * filters that window's events and shortens the title again when the window resizes. The default
 * back buttons of both bars end in navigateBack().
 */
#include "app/ui_kit/app_bars.h"

#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A plain QWidget without a layout has an invalid size hint of -1, so the minimum width, which
// setFixedWidth also sets, stands in for it.
int widthOf(QWidget* widget) {
    return std::max(widget->sizeHint().width(), widget->minimumWidth());
}

} // namespace

void navigateBack() {
    if (auto* navigator = framework::Navigator::instance()) {
        navigator->maybeBack();
    }
}

// Walks the list backwards, so the last action touches the right edge and the order on screen
// matches the list. With right 400 and actions 40 and 24 wide, the second lands at x 376, the
// first at 336, and the answer is 64. No gap is added, and x may go below 0 when the actions are
// wider than the bar.
int placeBarActions(const QList<QWidget*>& actions, int right, int height) {
    int x = right;
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QWidget* action = *it;
        // Growing the hint to the minimum size also turns an invalid hint of -1 into 0, so x never
        // moves to the right.
        const QSize hint = action->sizeHint().expandedTo(action->minimumSize());
        const int h = std::min(hint.height(), height);
        x -= hint.width();
        action->setGeometry(x, (height - h) / 2, hint.width(), h);
    }
    return right - x;
}

BackArrowIcon::BackArrowIcon(QSizeF iconSize, QColor color, int left, QWidget* parent)
    : QWidget(parent)
    , m_iconSize(iconSize)
    , m_color(std::move(color))
    , m_left(left) {}

QSize BackArrowIcon::sizeHint() const {
    // Rounds up so that a fractional icon is not cut: 18.67 with a left offset of 22 gives a width
    // of 41.
    return QSize(m_left + static_cast<int>(std::ceil(m_iconSize.width())),
                 static_cast<int>(std::ceil(m_iconSize.height())));
}

void BackArrowIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(m_left, (height() - m_iconSize.height()) / 2), m_iconSize);
    // The pixmap is requested in whole pixels (18.67 becomes 19) and then drawn into the
    // fractional box.
    const QPixmap pixmap = uiAssetPixmap(QStringLiteral("arrow-left"), m_iconSize.toSize(), m_color);
    if (!pixmap.isNull()) {
        painter.drawPixmap(box, pixmap, QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()));
        return;
    }
    // Without the asset: a plain left arrow in the box.
    const qreal side = std::min(box.width(), box.height());
    // The largest centred square in the box keeps the arrow's proportions when the icon size is
    // not square; the strokes below are fractions of its side.
    const QRectF square(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(QPen(m_color, std::max(1.5, side / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal midY = square.center().y();
    painter.drawLine(QPointF(square.left() + side * 0.15, midY), QPointF(square.right() - side * 0.1, midY));
    QPainterPath head;
    head.moveTo(square.left() + side * 0.5, square.top() + side * 0.15);
    head.lineTo(square.left() + side * 0.15, midY);
    head.lineTo(square.left() + side * 0.5, square.bottom() - side * 0.15);
    painter.drawPath(head);
}

// ---------------------------------------------------------------------------------------------------------

IMAppBar::IMAppBar(IMAppBarOptions options, QWidget* parent)
    : QWidget(parent)
    , m_title(options.title)
    , m_actions(options.actions) {
    // Must come before place(), which reads height().
    setFixedHeight(kToolbarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (options.leading) {
        m_leading = options.leading;
    } else {
        auto onBack = options.onBack ? options.onBack : std::function<void()>(navigateBack);
        m_back = new ThrottleButton(std::move(onBack), new BackArrowIcon(QSizeF(18.67, 18.67), Qt::white, 22),
                                    nullptr, kThrottleInterval, HitBehavior::Opaque);
        // It shows an arrow only: named on the accessibility bus by what it does.
        m_back->setAccessibleName(framework::translate(QStringLiteral("back_arrow")));
        m_leading = m_back;
    }
    m_leading->setParent(this);
    if (m_title) {
        m_title->setParent(this);
    }
    // The entries are used unchecked here and in placeBarActions, so the list must not hold null.
    for (QWidget* action : m_actions) {
        action->setParent(this);
    }
    place();
}

void IMAppBar::resizeEvent(QResizeEvent*) {
    place();
}

// Needs m_leading to be set; the title may be null.
void IMAppBar::place() {
    const int h = height();
    // The leading slot is as wide as the toolbar is high, as the toolkit's bars have it.
    m_leading->setGeometry(0, 0, std::max(kToolbarHeight, m_leading == m_back ? 0 : widthOf(m_leading)), h);
    const int actionsWidth = placeBarActions(m_actions, width(), h);
    if (!m_title) {
        return;
    }
    // Centred in the bar as long as it clears both sides; never over the leading control or the actions.
    const int side = std::max(m_leading->width(), actionsWidth);
    // Taking the wider side twice keeps the title centred. In a bar 400 wide with a leading slot
    // of 56 and actions of 96, room is 208, so a title of 250 is squeezed to 208 at x 96, while
    // one of 100 stays whole at x 150.
    const int room = std::max(0, width() - 2 * side);
    const QSize hint = m_title->sizeHint();
    const int w = std::min(hint.width(), room);
    const int th = std::min(hint.height(), h);
    m_title->setGeometry((width() - w) / 2, (h - th) / 2, w, th);
}

// ---------------------------------------------------------------------------------------------------------

AppBar::AppBar(const QString& title, AppBarOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_fullTitle(title) {
    setFixedHeight(preferredHeight());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toolbar = new QWidget(this);
    if (m_options.leading) {
        m_leading = m_options.leading;
    } else if (m_options.showBack) {
        auto onBack = m_options.onBack ? m_options.onBack : std::function<void()>(navigateBack);
        // A plain icon button: 48 wide around a 24 icon.
        m_leading = new ThrottleButton(std::move(onBack), new BackArrowIcon(QSizeF(24, 24), Qt::black, 12),
                                       nullptr, std::chrono::milliseconds(0), HitBehavior::Opaque);
        m_leading->setFixedWidth(48);
    }
    // Still null when no leading control was given and showBack is off; place() then starts the
    // title at 0.
    if (m_leading) {
        m_leading->setParent(m_toolbar);
    }
    m_title = makePlainLabel(title, uiFont(16, 500), m_options.titleColor, Qt::AlignLeft | Qt::AlignVCenter,
                             m_toolbar);
    for (QWidget* action : m_options.list) {
        action->setParent(m_toolbar);
    }
    place();
}

int AppBar::preferredHeight() const {
    return qRound(m_options.height.value_or(kDefaultHeight));
}

int AppBar::toolbarHeight() const {
    return m_options.height ? qRound(*m_options.height) : kDefaultToolbarHeight;
}

QString AppBar::shownTitle() const {
    return m_title->text();
}

QSize AppBar::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), preferredHeight());
}

void AppBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_options.color);
}

void AppBar::showEvent(QShowEvent*) {
    // The title's room follows the window's width.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow) {
            m_watchedWindow->removeEventFilter(this);
        }
        m_watchedWindow = window();
        if (m_watchedWindow && m_watchedWindow != this) {
            m_watchedWindow->installEventFilter(this);
        }
    }
    place();
}

bool AppBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        place();
    }
    // The event is only observed and goes on to the window as usual.
    return QWidget::eventFilter(watched, event);
}

void AppBar::resizeEvent(QResizeEvent*) {
    place();
}

// Cuts from m_fullTitle, not from the label's text, so a shortened title grows back when the
// window widens. A window 400 wide allows 220; below 180 the limit stays at 0.
void AppBar::fitTitle() {
    const int limit = std::max(0, window()->width() - kTitleAllowance);
    const QFontMetrics metrics(m_title->font());
    m_title->setText(metrics.elidedText(m_fullTitle, Qt::ElideRight, limit));
    m_title->setMaximumWidth(limit);
}

void AppBar::place() {
    const int th = toolbarHeight();
    // Bottom-aligned: the part of a taller toolbar above the bar is cut off.
    m_toolbar->setGeometry(0, preferredHeight() - th, width(), th);
    // Has to precede the title's geometry below, which uses the hint of the shortened text and the
    // maximum width set here.
    fitTitle();
    int x = 0;
    if (m_leading) {
        const int w = std::max(widthOf(m_leading), m_leading->minimumWidth());
        m_leading->setGeometry(0, 0, std::max(w, 48), th);
        // The toolkit's leading slot is as wide as a default toolbar is high.
        x = std::max(m_leading->width(), kDefaultToolbarHeight);
    }
    const int actionsWidth = placeBarActions(m_options.list, width(), th);
    const QSize hint = m_title->sizeHint();
    // The tightest of three limits wins: the text itself, the window's allowance and the space
    // between the leading slot and the actions. The last can be negative in a narrow bar, hence
    // the floor at 0.
    const int w = std::max(0, std::min({hint.width(), m_title->maximumWidth(), width() - x - actionsWidth}));
    m_title->setGeometry(x, (th - std::min(hint.height(), th)) / 2, w, std::min(hint.height(), th));
}

AppBar* appBar(const QString& title, QWidget* context, AppBarOptions options) {
    return new AppBar(title, std::move(options), context);
}

} // namespace app
