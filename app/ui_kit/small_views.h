#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/ui_kit/emoji_records.h"
#include "app/ui_kit/ui_timers.h"

#include <functional>
#include <optional>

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

// The transfer ring over an image or video message while it is sent or received: a 32-pixel circle of
// black at 40 %, a ring of radius 12 and width 1.67 whose arc covers the progress (0 to 1) in white over
// white at 50 %, and the image "br_video_pause" (6.67 by 8) in the middle. The page sets the progress as
// the message's value changes.
class MediumProgressView final : public QWidget {
    Q_OBJECT
public:
    explicit MediumProgressView(qreal progress = 0, QWidget* parent = nullptr);
    [[nodiscard]] qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    // The arc drawn, in degrees: 0 for no progress, 360 for all.
    [[nodiscard]] qreal sweepDegrees() const { return 360.0 * m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_progress = 0;
    QPixmap m_pause;
};

// The triangle decoration: a right-angled grey (0xFF9E9E9E) triangle with 5-long legs in the bottom-right
// corner of box, the right angle at the corner.
void paintTriangleDecoration(QPainter& painter, const QRectF& box);

// What the emoji picker hands to its view: the categories in display order and the handler a cell calls
// with its category and emoji.
struct EmojiViewState {
    QList<CategoryEmoji> categories;
    std::function<void(Category, const Emoji&)> onEmojiSelected;
};

// The emoji picker. Its shell shows an empty box (the configuration's loading view) until its emoji data
// is loaded, then whatever its view builder returns; rebuild() asks the builder again.
//
// Made with a configuration it loads its categories at once: the recents (only with showRecents, read
// from the preference "recent") and the built-in smileys; a stored text it cannot read ends the load on
// the loading view. A choice made in the view reaches the embedder's callback at once; with showRecents it
// is also counted among the recents on the next turn, which redraws the view unless the choice came from
// the recents themselves (so they do not reorder under the pointer). A configuration equal to the current
// one changes nothing; another one loads again.
class EmojiPicker final : public QWidget {
    Q_OBJECT
public:
    using ViewBuilder = std::function<QWidget*(QWidget* parent)>;
    using ConfigViewBuilder =
        std::function<QWidget*(const emoji::Config& config, const EmojiViewState& state, QWidget* parent)>;
    using OnEmojiSelected = std::function<void(Category, const Emoji&)>;

    explicit EmojiPicker(ViewBuilder builder, QWidget* parent = nullptr);
    EmojiPicker(ConfigViewBuilder view, OnEmojiSelected onEmojiSelected,
                std::function<void()> onBackspacePressed, emoji::Config config, QWidget* parent = nullptr);

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // Loaded shows the builder's view; unloaded shows the loading view again.
    void setLoaded(bool loaded);
    void rebuild();
    // The builder's view on screen, or null while unloaded.
    [[nodiscard]] QWidget* view() const { return m_view; }
    // The loading view on screen, or null.
    [[nodiscard]] QWidget* loadingView() const { return m_loadingWidget; }

    [[nodiscard]] const emoji::Config& config() const { return m_config; }
    void setConfig(emoji::Config config);
    [[nodiscard]] const QList<CategoryEmoji>& categories() const { return m_categories; }
    [[nodiscard]] const QList<RecentEmoji>& recents() const { return m_recents; }
    [[nodiscard]] const EmojiViewState& state() const { return m_state; }
    // Carried for the view; the picker never calls it.
    [[nodiscard]] const std::function<void()>& onBackspacePressed() const { return m_onBackspacePressed; }
    // Takes a new recents list into the first category; redraws when refresh is set.
    void updateRecentEmoji(const QList<RecentEmoji>& list, bool refresh);

private:
    void loadEmojis();
    void emojiSelected(Category category, const Emoji& emoji);

    ViewBuilder m_builder;
    bool m_loaded = false;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_loadingWidget;
    std::optional<ConfigView> m_loadingView;

    ConfigViewBuilder m_configView;
    OnEmojiSelected m_onEmojiSelected;
    std::function<void()> m_onBackspacePressed;
    emoji::Config m_config;
    QList<CategoryEmoji> m_categories;
    QList<RecentEmoji> m_recents;
    EmojiViewState m_state;
    EmojiPickerInternalUtils m_utils;
};

// One emoji cell: the glyph centred at font size 28 whatever the cell's size, in a button with press
// feedback. A tap calls the selection callback with the cell's category and emoji; a long press (held
// longer than the platform's press-and-hold time) does nothing.
class EmojiCell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlyphSize = 28;

    EmojiCell(Emoji emoji, qreal size, CategoryEmoji categoryEmoji, ButtonMode buttonMode,
              bool skinTonesEnabled, QRgb skinToneIndicatorColor,
              EmojiPicker::OnEmojiSelected onEmojiSelected, QWidget* parent = nullptr);

    [[nodiscard]] const Emoji& emoji() const { return m_emoji; }
    [[nodiscard]] QFont glyphFont() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Emoji m_emoji;
    CategoryEmoji m_category;
    EmojiPicker::OnEmojiSelected m_onEmojiSelected;
    bool m_pressed = false;
    qint64 m_pressedAt = 0;
};

// The decoration of a box with a small grey right triangle in its bottom-right corner.
struct TriangleDecoration {
    static constexpr qreal kSize = 5;
    static constexpr QRgb kColor = 0xFF9E9E9E;
    void paint(QPainter& painter, const QRectF& box) const { paintTriangleDecoration(painter, box); }
};

} // namespace app
