#include "app/settings/message_floating.h"

#include "app/core/lifecycle_timer.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

constexpr QRgb kButtonFill = 0x8A000000; // 54 % black
constexpr QRgb kBadgeFill = 0xFFFF3B30;
// Room around the button for the badge and the dot, which stand outside it.
constexpr qreal kMarkRoom = 10;
constexpr std::chrono::milliseconds kTabThrottle{300};

QFont badgeFont() { return uiFont(8, 700); }

} // namespace

MessageFloatingController::MessageFloatingController() = default;

MessageFloatingController::MessageFloatingController(RepositoryImpl& repository)
    : BaseController(repository) {}

MessageFloatingController::~MessageFloatingController() = default;

void MessageFloatingController::onInit() {
    BaseController::onInit();
    m_startDelay = std::make_unique<LifecycleTimer>(kStartDelay, [this](LifecycleTimer&) {
        onChangeShowFloating(PreferencesStore::instance().getBool(QString::fromLatin1(prefs::kShowFloating), false));
    });
}

void MessageFloatingController::onChangeShowFloating(bool value) {
    if (value == showFloating.value()) {
        return;
    }
    showFloating.setValue(value);
    if (value) {
        startRequestTimer();
    } else {
        endRequestTimer();
    }
}

void MessageFloatingController::startRequestTimer() {
    endRequestTimer();
    framework::startTask(requestUnreadCount(true), QStringLiteral("floating unread count"));
    m_timer = LifecycleTimer::periodic(kPollInterval, [this](LifecycleTimer&) {
        framework::startTask(requestUnreadCount(false), QStringLiteral("floating unread count"));
    });
}

void MessageFloatingController::endRequestTimer() {
    if (m_timer) {
        m_timer->dispose();
    }
    m_timer.reset();
}

bool MessageFloatingController::isPolling() const { return m_timer && m_timer->isActive(); }

QCoro::Task<> MessageFloatingController::requestUnreadCount(bool first) {
    if (!showFloating.value()) {
        co_return;
    }
    // The window outlives a sign-out: without a login there is nobody to ask for, and an answer to a
    // request without a token would run the sign-out again.
    if (UserData::instance().token().isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    std::optional<qint64> count;
    try {
        auto asking = repository().queryExpandMessageUnreadCount();
        count = co_await std::move(asking);
    } catch (const std::exception&) {
        // The service layer has reacted already; the next tick asks again.
        co_return;
    }
    if (alive && count) {
        updateUnreadCount(static_cast<int>(*count), first);
    }
}

void MessageFloatingController::updateUnreadCount(int count, bool first) {
    if (count != unreadCount.value() && count > unreadCount.value() && !first) {
        // The messaging core keeps its own rules: silent when switched off or in the background.
        if (MessageSoundsLink* sounds = messagingParts().sounds) {
            sounds->playerReceiver();
        }
    }
    unreadCount.setValue(count);
}

MessageFloatingWidget::MessageFloatingWidget(MessageFloatingController* controller, QWidget* window)
    : QWidget(window)
    , m_controller(controller) {
    setObjectName(QStringLiteral("messageFloatingWidget"));
    setCursor(Qt::PointingHandCursor);
    m_x = screenWidth() - rightInset();
    if (m_controller) {
        m_controller->unreadCount.listen(this, [this](const int&) {
            place();
            update();
        });
    }
    place();
}

qreal MessageFloatingWidget::screenWidth() const { return parentWidget() ? parentWidget()->width() : 0; }

qreal MessageFloatingWidget::screenHeight() const { return parentWidget() ? parentWidget()->height() : 0; }

qreal MessageFloatingWidget::rightInset() const {
    const qreal scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return std::max(kRightInset, scrollBar + kSquare + kBadgeOverhang + 1);
}

QRectF MessageFloatingWidget::shape() const {
    if (!m_collapsed) {
        return {m_x, m_y, kSquare, kSquare};
    }
    const qreal left = m_x >= 0 ? screenWidth() - kTabWidth : 0;
    return {left, m_y, kTabWidth, kTabHeight};
}

QRectF MessageFloatingWidget::mark() const {
    const int count = m_controller ? m_controller->unreadCount.value() : 0;
    if (count < 1) {
        return {};
    }
    const QRectF button = shape();
    if (m_collapsed) {
        const qreal left = button.left() + (m_x >= 0 ? 5.33 : 2.67);
        return {left, button.top() - 3, 4, 4};
    }
    const QFontMetricsF metrics(badgeFont());
    const qreal width = std::max<qreal>(8, metrics.horizontalAdvance(QString::number(count)) + 4);
    const qreal height = std::max<qreal>(8, metrics.height());
    return {button.right() + kBadgeOverhang - width, button.top() - kBadgeOverhang, width, height};
}

void MessageFloatingWidget::place() {
    const QRectF area = shape().adjusted(-kMarkRoom, -kMarkRoom, kMarkRoom, kMarkRoom);
    setGeometry(area.toAlignedRect());
}

void MessageFloatingWidget::dragBy(QPointF delta) {
    m_x += delta.x();
    m_y += delta.y();
    // A desktop window has no safe-area insets.
    m_y = std::clamp(m_y, 0.0, std::max(0.0, screenHeight() - kSquare));
    place();
    update();
}

void MessageFloatingWidget::endDrag() {
    if (m_x < 0 || m_x > screenWidth() - kSquare) {
        m_collapsed = true;
    }
    place();
    update();
}

void MessageFloatingWidget::tapTab() {
    const auto now = std::chrono::steady_clock::now();
    if (m_lastTabTap != std::chrono::steady_clock::time_point{} && now - m_lastTabTap < kTabThrottle) {
        return;
    }
    m_lastTabTap = now;
    m_x = m_x >= 0 ? screenWidth() - rightInset() : kLeftInset;
    m_collapsed = false;
    place();
    update();
}

void MessageFloatingWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-pos());
    const QRectF button = shape();
    const QColor fill = QColor::fromRgba(kButtonFill);
    if (!m_collapsed) {
        fillRoundedRect(painter, button, 8, fill);
        const QPixmap icon = uiAssetPixmap(QStringLiteral("floating_window_icon"), QSize(16, 16));
        painter.drawPixmap(QPointF(button.center().x() - 8, button.center().y() - 8), icon);
    } else {
        // The tab's corners toward the window are rounded, those at the edge are square.
        QPainterPath path;
        const qreal r = kTabWidth;
        const bool right = m_x >= 0;
        path.addRoundedRect(right ? button.adjusted(0, 0, r, 0) : button.adjusted(-r, 0, 0, 0), r, r);
        painter.save();
        painter.setClipRect(button);
        painter.fillPath(path, fill);
        painter.restore();
        const QPixmap arrow = uiAssetPixmap(QStringLiteral("white_arrow"), QSize(8, 8));
        painter.save();
        painter.translate(button.center());
        if (!right) {
            painter.rotate(180);
        }
        painter.drawPixmap(QPointF(-4, -4), arrow);
        painter.restore();
    }
    const QRectF badge = mark();
    if (badge.isEmpty()) {
        return;
    }
    fillRoundedRect(painter, badge, m_collapsed ? 2 : 4, QColor::fromRgba(kBadgeFill));
    if (!m_collapsed) {
        painter.setPen(Qt::white);
        painter.setFont(badgeFont());
        painter.drawText(badge, Qt::AlignCenter, QString::number(m_controller->unreadCount.value()));
    }
}

void MessageFloatingWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position() + pos();
    if (event->button() != Qt::LeftButton || !shape().contains(at)) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->globalPosition();
    m_last = m_pressAt;
}

void MessageFloatingWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || m_collapsed) {
        return;
    }
    const QPointF now = event->globalPosition();
    if (!m_dragging && (now - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    m_dragging = true;
    dragBy(now - m_last);
    m_last = now;
}

void MessageFloatingWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        endDrag();
        return;
    }
    if (m_collapsed) {
        tapTab();
        return;
    }
    QTimer::singleShot(0, this, [] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->tryOpen(QStringLiteral("/notification_list"));
        }
    });
}

MessageFloatingWindow::MessageFloatingWindow(QWidget* window)
    : QObject(window)
    , m_window(window) {
    setObjectName(QStringLiteral("messageFloatingWindow"));
    framework::Registry& registry = framework::Registry::instance();
    if (MessageFloatingController* found = registry.tryFind<MessageFloatingController>()) {
        m_controller = found;
    } else {
        m_controller = &registry.put<MessageFloatingController>(std::make_unique<MessageFloatingController>(), {}, true);
    }
    m_controller->showFloating.listen(this, [this](const bool& shown) { showButton(shown); });
    if (m_window) {
        m_window->installEventFilter(this);
        // A toast that comes again raises its layer without adding a child.
        if (OverlayHost* host = m_window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
            connect(host, &OverlayHost::toastShown, this, [this] {
                if (m_button) {
                    m_button->raise();
                }
            });
        }
    }
    showButton(m_controller->showFloating.value());
}

MessageFloatingWindow::~MessageFloatingWindow() = default;

void MessageFloatingWindow::showButton(bool shown) {
    if (!shown) {
        delete m_button;
        return;
    }
    if (m_button || !m_window) {
        return;
    }
    // Made afresh each time: the position and the collapsed state start over.
    m_button = new MessageFloatingWidget(m_controller, m_window);
    m_button->show();
    m_button->raise();
}

bool MessageFloatingWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && m_button) {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
        case QEvent::ZOrderChange:
            // Overlays, dialogs and toasts are raised as they come: the button goes back above them.
            QTimer::singleShot(0, m_button, [button = m_button] {
                if (button) {
                    button->raise();
                }
            });
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
