#include "app/ui_kit/small_views.h"

#include "app/ui_kit/ui_assets.h"

#include "app/core/file_utils.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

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

MediumProgressView::MediumProgressView(qreal progress, QWidget* parent)
    : QWidget(parent)
    , m_pause(uiAssetPixmap(QStringLiteral("br_video_pause"), QSize(7, 8))) {
    setFixedSize(32, 32);
    setProgress(progress);
}

void MediumProgressView::setProgress(qreal progress) {
    m_progress = std::clamp<qreal>(progress, 0, 1);
    update();
}

void MediumProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 102));
    painter.drawEllipse(QRectF(rect()));
    const QRectF ring(16 - 12, 16 - 12, 24, 24);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 128), 1.67));
    painter.drawEllipse(ring);
    if (m_progress > 0) {
        painter.setPen(QPen(Qt::white, 1.67, Qt::SolidLine, Qt::FlatCap));
        // From the top, clockwise.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(sweepDegrees() * 16)));
    }
    if (!m_pause.isNull()) {
        painter.drawPixmap(QPointF(16 - 6.67 / 2, 12), m_pause);
    }
}

void paintTriangleDecoration(QPainter& painter, const QRectF& box) {
    QPainterPath triangle;
    triangle.moveTo(box.right(), box.bottom() - 5);
    triangle.lineTo(box.right() - 5, box.bottom());
    triangle.lineTo(box.right(), box.bottom());
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(0xFF9E9E9E));
}

EmojiPicker::EmojiPicker(ViewBuilder builder, QWidget* parent)
    : QWidget(parent)
    , m_builder(std::move(builder))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

EmojiPicker::EmojiPicker(ConfigViewBuilder view, OnEmojiSelected onEmojiSelected,
                         std::function<void()> onBackspacePressed, emoji::Config config, QWidget* parent)
    : EmojiPicker(ViewBuilder(), parent) {
    m_configView = std::move(view);
    m_onEmojiSelected = std::move(onEmojiSelected);
    m_onBackspacePressed = std::move(onBackspacePressed);
    m_config = std::move(config);
    m_builder = [this](QWidget* viewParent) {
        return m_configView ? m_configView(m_config, m_state, viewParent) : nullptr;
    };
    m_state.onEmojiSelected = [this](Category category, const Emoji& emoji) {
        emojiSelected(category, emoji);
    };
    loadEmojis();
}

void EmojiPicker::setLoaded(bool loaded)
{
    m_loaded = loaded;
    rebuild();
}

void EmojiPicker::rebuild()
{
    delete m_view;
    delete m_loadingWidget;
    if (!m_loaded) {
        if (m_loadingView) {
            m_loadingWidget = m_loadingView->build(this);
            layout()->addWidget(m_loadingWidget);
        }
        return;
    }
    if (!m_builder) {
        return;
    }
    m_view = m_builder(this);
    if (m_view) {
        layout()->addWidget(m_view);
    }
}

void EmojiPicker::setConfig(emoji::Config config) {
    if (config == m_config) {
        return;
    }
    m_config = std::move(config);
    loadEmojis();
}

void EmojiPicker::loadEmojis() {
    m_loadingView = m_config.loadingView;
    setLoaded(false);
    m_categories.clear();
    m_state.categories.clear();
    try {
        if (m_config.showRecents) {
            m_recents = m_utils.getRecentEmojis();
            QList<Emoji> recent;
            for (const RecentEmoji& entry : m_recents) {
                recent.append(entry.emoji);
            }
            m_categories.append(CategoryEmoji{Category::RECENT, recent});
        }
        m_categories +=
            m_config.checkSupport ? m_utils.filterUnsupported() : QList<CategoryEmoji>{builtInSmileys()};
    } catch (const EmojiFormatError& error) {
        // The stored recents are unreadable: the picker stays on its loading view.
        m_categories.clear();
        FileUtils::writeToLogFile(QStringLiteral("emoji picker: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    m_state.categories = m_categories;
    setLoaded(true);
}

void EmojiPicker::emojiSelected(Category category, const Emoji& emoji) {
    if (m_config.showRecents) {
        QPointer<EmojiPicker> self(this);
        uiTimers().start(
            0,
            [self, category, emoji] {
                if (!self) {
                    return;
                }
                try {
                    const QList<RecentEmoji> list =
                        self->m_utils.addEmojiToRecentlyUsed(self->m_config, emoji);
                    self->updateRecentEmoji(list, category != Category::RECENT);
                } catch (const EmojiFormatError& error) {
                    FileUtils::writeToLogFile(
                        QStringLiteral("emoji picker: %1").arg(QString::fromUtf8(error.what())));
                }
            },
            this);
    }
    if (m_onEmojiSelected) {
        m_onEmojiSelected(category, emoji);
    }
}

void EmojiPicker::updateRecentEmoji(const QList<RecentEmoji>& list, bool refresh) {
    m_recents = list;
    if (!m_categories.isEmpty()) {
        QList<Emoji> emojis;
        for (const RecentEmoji& entry : list) {
            emojis.append(entry.emoji);
        }
        m_categories[0] = m_categories[0].copyWith(emojis);
        m_state.categories = m_categories;
    }
    if (refresh) {
        rebuild();
    }
}

EmojiCell::EmojiCell(Emoji emoji, qreal size, CategoryEmoji categoryEmoji, ButtonMode /*buttonMode*/,
                     bool /*skinTonesEnabled*/, QRgb /*skinToneIndicatorColor*/,
                     EmojiPicker::OnEmojiSelected onEmojiSelected, QWidget* parent)
    : QWidget(parent)
    , m_emoji(std::move(emoji))
    , m_category(std::move(categoryEmoji))
    , m_onEmojiSelected(std::move(onEmojiSelected)) {
    const int side = std::max(1, static_cast<int>(std::lround(size)));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_emoji.name);
    setAccessibleName(m_emoji.emoji);
}

QFont EmojiCell::glyphFont() const {
    QFont font = this->font();
    // A colour emoji font first where one is installed; the usual font otherwise.
    font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"), font.family()});
    font.setPixelSize(kGlyphSize);
    return font;
}

void EmojiCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressedAt = uiTimers().nowMs();
        update();
    }
    event->accept();
}

void EmojiCell::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool tapped =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    const qint64 held = uiTimers().nowMs() - m_pressedAt;
    m_pressed = false;
    update();
    // A press held past the press-and-hold time is a long press, which does nothing.
    if (tapped && held < QGuiApplication::styleHints()->mousePressAndHoldInterval() && m_onEmojiSelected) {
        m_onEmojiSelected(m_category.category, m_emoji);
    }
}

void EmojiCell::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_pressed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawEllipse(QRectF(rect()));
    }
    painter.setFont(glyphFont());
    painter.drawText(rect(), Qt::AlignCenter, m_emoji.emoji);
}

} // namespace app
