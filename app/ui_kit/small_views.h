#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/ui_kit/ui_timers.h"

#include <functional>

namespace app {

// A value running between 0 and 1 over a duration, in frames on the UI kit's timers, so tests move it
// with ManualUiTimers instead of waiting. forward() runs to 1, reverse() to 0, repeat() loops 0 to 1.
class UiAnimationController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    explicit UiAnimationController(int durationMs, QObject* parent = nullptr);
    ~UiAnimationController() override;

    [[nodiscard]] qreal value() const { return m_value; }
    void setValue(qreal value);
    void forward();
    void reverse();
    void repeat();
    void stop();
    [[nodiscard]] bool isAnimating() const { return m_target >= 0; }

Q_SIGNALS:
    void valueChanged(qreal value);
    // A forward or reverse run reached its end.
    void completed(qreal value);

private:
    void run(qreal target);
    void tick();
    [[nodiscard]] int nextFrameMs() const;

    int m_duration;
    qreal m_value = 0;
    qreal m_target = -1; // -1 when still
    bool m_repeat = false;
    qint64 m_lastMs = 0;
    UiTimers::TimerId m_timer = 0;
};

// The right-arrow mark of list rows: the asset "zavezozor_right" at 20 by 20 (a drawn chevron without it).
class RightArrow final : public QWidget {
    Q_OBJECT
public:
    explicit RightArrow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
};

// An image turned by an endless animation, one turn per second: the "sending" mark of message rows.
class IMAniRotationTransition final : public QWidget {
    Q_OBJECT
public:
    explicit IMAniRotationTransition(QPixmap image, QWidget* parent = nullptr);
    // The current turn, 0 to 1.
    [[nodiscard]] qreal turns() const { return m_animation->value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    UiAnimationController* m_animation;
};

// The triangle decoration: a right-angled grey (0xFF9E9E9E) triangle with 5-long legs in the bottom-right
// corner of box, the right angle at the corner.
void paintTriangleDecoration(class QPainter& painter, const QRectF& box);

// One emoji: its glyph (possibly followed by a skin-tone modifier), English name and whether it takes a
// skin tone.
struct Emoji {
    QString emoji;
    QString name;
    bool hasSkinTone = false;
    friend bool operator==(const Emoji&, const Emoji&) = default;
};

// One entry of the recently used emojis: the emoji and how often it was chosen.
struct RecentEmoji {
    Emoji emoji;
    int counter = 0;
    friend bool operator==(const RecentEmoji&, const RecentEmoji&) = default;
};

inline constexpr int kRecentEmojiLimit = 28;

// A copy of emoji without the first skin-tone modifier (U+1F3FB to U+1F3FF) of its glyph.
[[nodiscard]] Emoji removeSkinTone(const Emoji& emoji);

// The recents after emoji was chosen: its entry (by exact glyph, without skin tone when it takes one)
// counts one more, or a new entry with 1 is appended; then the list is sorted by count, highest first,
// equal counts keeping their order, and cut to limit. A full list so takes no new emoji.
[[nodiscard]] QList<RecentEmoji> addEmojiToRecentlyUsed(QList<RecentEmoji> recents, const Emoji& emoji,
                                                        int limit = kRecentEmojiLimit);

// The outer shell of the emoji picker: an empty box until its emoji data is loaded, then whatever its
// view builder returns; rebuild() asks the builder again.
class EmojiPicker final : public QWidget {
    Q_OBJECT
public:
    using ViewBuilder = std::function<QWidget*(QWidget* parent)>;

    explicit EmojiPicker(ViewBuilder builder, QWidget* parent = nullptr);

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // Loaded shows the builder's view; unloaded shows the empty box again.
    void setLoaded(bool loaded);
    void rebuild();
    // The builder's view on screen, or null while unloaded.
    [[nodiscard]] QWidget* view() const { return m_view; }

private:
    ViewBuilder m_builder;
    bool m_loaded = false;
    QPointer<QWidget> m_view;
};

} // namespace app
