#include "app/ui_kit/small_views.h"

#include "app/ui_kit/ui_assets.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

UiAnimationController::UiAnimationController(int durationMs, QObject* parent)
    : QObject(parent)
    , m_duration(std::max(1, durationMs))
{
}

UiAnimationController::~UiAnimationController() { stop(); }

void UiAnimationController::setValue(qreal value)
{
    value = std::clamp<qreal>(value, 0, 1);
    if (value == m_value) {
        return;
    }
    m_value = value;
    emit valueChanged(m_value);
}

void UiAnimationController::forward()
{
    m_repeat = false;
    run(1);
}

void UiAnimationController::reverse()
{
    m_repeat = false;
    run(0);
}

void UiAnimationController::repeat()
{
    m_repeat = true;
    run(1);
}

void UiAnimationController::stop()
{
    if (m_timer) {
        uiTimers().cancel(m_timer);
        m_timer = 0;
    }
    m_target = -1;
}

void UiAnimationController::run(qreal target)
{
    stop();
    if (m_value == target && !m_repeat) {
        emit completed(m_value);
        return;
    }
    m_target = target;
    m_lastMs = uiTimers().nowMs();
    m_timer = uiTimers().start(nextFrameMs(), [this] { tick(); }, this);
}

void UiAnimationController::tick()
{
    m_timer = 0;
    const qint64 now = uiTimers().nowMs();
    const qreal step = static_cast<qreal>(now - m_lastMs) / m_duration;
    m_lastMs = now;
    qreal next = m_target > m_value ? std::min(m_target, m_value + step) : std::max(m_target, m_value - step);
    if (m_repeat && next >= 1) {
        next = 0; // restarts at once
    }
    setValue(next);
    if (!m_repeat && m_value == m_target) {
        m_target = -1;
        emit completed(m_value);
        return;
    }
    m_timer = uiTimers().start(nextFrameMs(), [this] { tick(); }, this);
}

int UiAnimationController::nextFrameMs() const
{
    // The last frame lands exactly at the end, so a run lasts its duration and not up to a frame more.
    const qreal end = m_repeat ? 1 : m_target;
    const int remaining = static_cast<int>(std::ceil(std::abs(end - m_value) * m_duration - 1e-6));
    return std::clamp(remaining, 1, kFrameMs);
}

// ---------------------------------------------------------------------------------------------------------

RightArrow::RightArrow(QWidget* parent)
    : QWidget(parent)
    , m_pixmap(uiAssetPixmap(QStringLiteral("zavezozor_right"), QSize(20, 20)))
{
    setFixedSize(20, 20);
}

void RightArrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_pixmap.isNull()) {
        painter.drawPixmap(rect(), m_pixmap);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFF9E9E9E), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(8, 5), QPointF(13, 10), QPointF(8, 15)}));
}

IMAniRotationTransition::IMAniRotationTransition(QPixmap image, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_animation(new UiAnimationController(1000, this))
{
    setFixedSize(m_image.deviceIndependentSize().toSize());
    connect(m_animation, &UiAnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_animation->repeat();
}

void IMAniRotationTransition::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(360.0 * m_animation->value());
    painter.translate(-width() / 2.0, -height() / 2.0);
    painter.drawPixmap(0, 0, m_image);
}

void paintTriangleDecoration(QPainter& painter, const QRectF& box)
{
    QPainterPath triangle;
    triangle.moveTo(box.right(), box.bottom() - 5);
    triangle.lineTo(box.right() - 5, box.bottom());
    triangle.lineTo(box.right(), box.bottom());
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(0xFF9E9E9E));
}

Emoji removeSkinTone(const Emoji& emoji)
{
    Emoji plain = emoji;
    // The modifiers U+1F3FB..U+1F3FF are the surrogate pair D83C DFFB..DFFF.
    for (qsizetype i = 0; i + 1 < plain.emoji.size(); ++i) {
        const char16_t high = plain.emoji.at(i).unicode();
        const char16_t low = plain.emoji.at(i + 1).unicode();
        if (high == 0xD83C && low >= 0xDFFB && low <= 0xDFFF) {
            plain.emoji.remove(i, 2);
            break;
        }
    }
    return plain;
}

QList<RecentEmoji> addEmojiToRecentlyUsed(QList<RecentEmoji> recents, const Emoji& emoji, int limit)
{
    const Emoji chosen = emoji.hasSkinTone ? removeSkinTone(emoji) : emoji;
    const auto found = std::find_if(recents.begin(), recents.end(),
                                    [&](const RecentEmoji& entry) { return entry.emoji.emoji == chosen.emoji; });
    if (found != recents.end()) {
        ++found->counter;
    } else {
        recents.append(RecentEmoji{chosen, 1});
    }
    std::stable_sort(recents.begin(), recents.end(),
                     [](const RecentEmoji& a, const RecentEmoji& b) { return a.counter > b.counter; });
    if (recents.size() > limit) {
        recents.resize(std::max(0, limit));
    }
    return recents;
}

EmojiPicker::EmojiPicker(ViewBuilder builder, QWidget* parent)
    : QWidget(parent)
    , m_builder(std::move(builder))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EmojiPicker::setLoaded(bool loaded)
{
    m_loaded = loaded;
    rebuild();
}

void EmojiPicker::rebuild()
{
    delete m_view;
    if (!m_loaded || !m_builder) {
        return;
    }
    m_view = m_builder(this);
    if (m_view) {
        layout()->addWidget(m_view);
    }
}

} // namespace app
