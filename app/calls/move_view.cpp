#include "app/calls/move_view.h"

#include "app/calls/call_preferences.h"
#include "app/calls/video_room_layout.h"
#include "app/core/console_log.h"
#include "app/service/files/image_utils.h"
#include "app/service/preference_keys.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace app {

namespace {

namespace cardLayout = room_layout;

// How far the pointer moves before a press becomes a drag.
constexpr qreal kDragThreshold = 4;
constexpr int kCell = 88;
constexpr int kCellRadius = 8;

struct FloatState {
    bool showing = false;
    std::optional<QPointF> position; // none: the default corner
    QPointer<MoveView> card;
    std::function<void()> onTap;
};

FloatState& floatState()
{
    static FloatState state;
    return state;
}

ImageLoad* cellPicture(const QString& address, int left, int width, QWidget* parent)
{
    ImageLoadOptions look;
    look.width = width;
    look.height = kCell;
    look.radius = kCellRadius;
    auto* picture = new ImageLoad(address, look, parent);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setGeometry(left, 0, width, kCell);
    return picture;
}

} // namespace

// ---- FloatChatDialog ----

bool FloatChatDialog::isShowing() { return floatState().showing; }

QPointF FloatChatDialog::lastPosition(QSizeF window)
{
    const FloatState& state = floatState();
    return state.position.value_or(
        QPointF(window.width() - cardLayout::kCardRestInset.x(), window.height() - cardLayout::kCardRestInset.y()));
}

MoveView* FloatChatDialog::card() { return floatState().card; }

void FloatChatDialog::show(std::function<void()> onTap)
{
    FloatState& state = floatState();
    if (state.showing) {
        return;
    }
    OverlayHost* host = OverlayHost::current();
    QWidget* window = host ? host->window() : nullptr;
    if (!window) {
        ConsoleLog::write(QStringLiteral("FloatChatDialog: no overlay context is available to show the call bubble"));
        return;
    }
    state.onTap = std::move(onTap);
    state.card = new MoveView(
        lastPosition(QSizeF(window->size())), [](QPointF position) { floatState().position = position; },
        [] { FloatChatDialog::tap(); }, window);
    state.card->raise();
    state.card->show();
    state.showing = true;
}

void FloatChatDialog::hide()
{
    FloatState& state = floatState();
    if (!state.showing) {
        return;
    }
    if (state.card) {
        state.card->hide();
        state.card->deleteLater();
    }
    state.card = nullptr;
    state.showing = false;
}

void FloatChatDialog::tap()
{
    // The action may replace itself (a restored room minimised again): run a copy.
    const std::function<void()> action = floatState().onTap;
    if (floatState().showing && action) {
        action();
    }
}

void FloatChatDialog::close()
{
    hide();
    floatState().position.reset();
    floatState().onTap = {};
}

// ---- MoveView ----

MoveView::MoveView(QPointF initialPosition, std::function<void(QPointF)> onPositionChanged,
                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_position(initialPosition)
    , m_onPositionChanged(std::move(onPositionChanged))
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("floatCallCard"));
    setCursor(Qt::PointingHandCursor);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8);
    setGraphicsEffect(shadow);
    framework::Registry& registry = framework::Registry::instance();
    if (registry.isRegistered<VideoRoomLogic>()) {
        m_room = &registry.find<VideoRoomLogic>();
        VideoRoomState& state = m_room->state;
        const auto again = [this](const auto&) { rebuild(); };
        state.isInCall.listen(this, again);
        state.speakingUser.listen(this, again);
        state.isMicMuted.listen(this, again);
        state.userList.listen(this, again);
    }
    if (parent) {
        parent->installEventFilter(this);
    }
    rebuild();
}

QWidget* MoveView::badge() const { return findChild<QWidget*>(QStringLiteral("floatBadge")); }

void MoveView::rebuild()
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->setProperty("dropped", true);
        child->hide();
        child->deleteLater();
    }
    delete layout();
    if (!m_room) {
        setFixedSize(0, 0);
        return;
    }
    const VideoRoomState& state = m_room->state;
    const bool inCall = state.isInCall.value();
    const int members = int(state.userList.size());
    const QSize card = cardLayout::cardSize(inCall, members).toSize();
    setFixedSize(card);
    if (inCall) {
        const QString own = userPreferenceText(prefs::kFaceUrl);
        if (card.width() > kCell) {
            // The left picture reaches under the right one, so that only the card's outer corners are round.
            cellPicture(own, 0, kCell + kCellRadius, this)->setObjectName(QStringLiteral("floatOwnAvatar"));
            const std::optional<ChatUserModel>& speaking = state.speakingUser.value();
            if (speaking) {
                cellPicture(speaking->avatar, kCell, kCell, this)->setObjectName(QStringLiteral("floatSpeaker"));
            }
        } else {
            cellPicture(own, 0, card.width(), this)->setObjectName(QStringLiteral("floatOwnAvatar"));
        }
        if (members > 2) {
            auto* badge = makePlainLabel(QStringLiteral("+") + QString::number(members - 2), uiFont(12), Qt::white,
                                         Qt::AlignCenter, this);
            badge->setObjectName(QStringLiteral("floatBadge"));
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            badge->setStyleSheet(QStringLiteral("background: rgba(0,0,0,102); border-radius: 10px; padding: 2px 8px;"));
            badge->adjustSize();
            badge->move(card.width() - 8 - badge->width(), card.height() - 8 - badge->height());
        }
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(2, 10, 2, 10);
        column->setSpacing(4);
        auto* icon = new QLabel(this);
        icon->setFixedSize(20, 20);
        icon->setPixmap(QPixmap(ImageUtils::assetFile(QStringLiteral("assets/images/chat/float_ball_icon.png")))
                            .scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* text = makePlainLabel(framework::translate(QStringLiteral("await_accept")), uiFont(10, 500), Qt::black,
                                    Qt::AlignCenter, this);
        text->setObjectName(QStringLiteral("floatWaiting"));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->property("dropped").toBool()) {
            child->show();
        }
    }
    place();
}

void MoveView::place()
{
    if (!parentWidget()) {
        return;
    }
    const qreal left = cardLayout::cardLeft(m_position.x(), parentWidget()->width(), width());
    move(qRound(left), qRound(m_position.y()));
    raise();
}

void MoveView::dropAt(QPointF drop)
{
    const QSizeF window = parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF(size());
    m_position = cardLayout::snappedCardPosition(drop, width(), window);
    if (m_onPositionChanged) {
        m_onPositionChanged(m_position);
    }
    place();
}

void MoveView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_dragging = false;
    m_grab = event->position();
    m_pressAt = event->scenePosition();
}

void MoveView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !parentWidget()) {
        return;
    }
    if (!m_dragging && (event->scenePosition() - m_pressAt).manhattanLength() < kDragThreshold) {
        return;
    }
    m_dragging = true;
    // The card follows the pointer with the pointer's place inside it kept.
    const QPointF inWindow = parentWidget()->mapFromGlobal(event->globalPosition()) - m_grab;
    move(inWindow.toPoint());
}

void MoveView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        dropAt(QPointF(pos()));
        return;
    }
    if (rect().contains(event->position().toPoint()) && m_onTap) {
        const auto tap = m_onTap;
        tap();
    }
}

void MoveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), kCellRadius, kCellRadius);
}

bool MoveView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
