#pragma once

#include "app/messaging/call_models.h"
#include "framework/rx.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace app {

// The incoming-call banner: over the whole overlay, a box at the top centre that slides down from one
// banner height above in 300 ms, eased out, holding a scrollable list with the call's card. The card shows
// the caller, the hint of a one-to-one or group call, the decline and answer buttons and, for a group
// call, who is in the room already. A tap on the card opens the call, and so does an upward drag, once.
// Every action runs its callback with the banner's avatar and name and then closes the banner; once
// closing, nothing acts.
class VoiceCallOverlay final : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& avatarUrl, const QString& nickName)>;

    static constexpr int kSlideMs = 300;
    static constexpr qreal kBannerHeight = 380.0 / 3;
    // The list's offset beyond which the box keeps its full height.
    static constexpr qreal kShrinkOffset = 100.0 / 3;
    static constexpr int kGroupRowHeight = 16;
    static constexpr int kCardWidth = 360;

    struct Setup {
        QString avatar;
        std::optional<QString> nickName;
        bool isGroup = false;
        const framework::RxList<ChatUserModel>* roomUsers = nullptr;
        Callback onAccept;
        Callback onReject;
        Callback onOpen;
    };

    explicit VoiceCallOverlay(Setup setup, QWidget* parent = nullptr);
    ~VoiceCallOverlay() override;

    [[nodiscard]] qreal visibleHeight() const { return m_visibleHeight; }
    [[nodiscard]] bool isClosing() const { return m_closing; }
    [[nodiscard]] QWidget* card() const { return m_card; }
    [[nodiscard]] QWidget* box() const { return m_box; }
    [[nodiscard]] QScrollArea* list() const { return m_list; }
    // The slide's progress: 0 one banner height above, 1 in place.
    [[nodiscard]] qreal slide() const { return m_slide; }

    // Follows the overlay layer it was placed on: the whole of it, the box's place its only input area.
    void watchLayer();
    [[nodiscard]] QSize sizeHint() const override;

    // Starts the slide-out, once.
    void handleClose();
    // A drag update's vertical movement: upwards opens the call, as a tap does.
    void handleSwipeUp(qreal deltaY);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildVoiceCall();
    QWidget* buildOtherVoiceCall(QWidget* parent);
    void fillRoomUsers(const QList<ChatUserModel>& users);
    void act(const Callback& callback);
    void onScrolled(int offset);
    void placeBox();

    Setup m_setup;
    QWidget* m_box = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_card = nullptr;
    QLabel* m_roomLine = nullptr;
    QWidget* m_roomAvatars = nullptr;
    QVariantAnimation* m_animation = nullptr;
    qreal m_visibleHeight = kBannerHeight;
    qreal m_slide = 0;
    bool m_closing = false;
    bool m_pressed = false;
    QPointF m_lastDrag;
};

} // namespace app
