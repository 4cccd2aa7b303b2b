#pragma once

#include "app/conversation/chat_top_pins.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace app {

class ChatNewController;
class ThrottleButton;

// The leading picture of a pinned message on the banner.
struct ZavezozorPinPicture {
    enum class Kind { none, thumbnail, fileBox, voiceBox, videoBox, card, replyFile, replyVideo };
    Kind kind = Kind::none;
    QString address;
    double radius = 0;
    bool operator==(const ZavezozorPinPicture&) const = default;
};

// The one-line text of a pinned message by its type (a reply by the type it quotes); mentions by the
// contacts' names.
[[nodiscard]] QString zavezozorPinText(const TopMessage& pin);
[[nodiscard]] ZavezozorPinPicture zavezozorPinPicture(const TopMessage& pin);

// The pinned banner above the newer conversation list: nothing without pins, else a 64-high box with the
// pin at the controller's current position (0 when none), the title with the total and the pin button. A
// tap shows that pin and steps to the next; the pin button opens the pinned-messages list.
class ZavezozorTopMessageWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit ZavezozorTopMessageWidget(ChatNewController* chat, QWidget* parent = nullptr);
    ~ZavezozorTopMessageWidget() override;

    // Reads the pin page and the position again.
    void refresh();
    [[nodiscard]] bool hasPins() const { return m_hasPins; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] ZavezozorPinPicture shownPicture() const { return m_picture; }
    [[nodiscard]] ThrottleButton* bannerButton() const { return m_banner; }
    [[nodiscard]] ThrottleButton* pinButton() const { return m_pin; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ChatNewController> m_chat;
    ThrottleButton* m_banner = nullptr;
    ThrottleButton* m_pin = nullptr;
    QWidget* m_pictureSlot = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    ZavezozorPinPicture m_picture;
    bool m_hasPins = false;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace app
