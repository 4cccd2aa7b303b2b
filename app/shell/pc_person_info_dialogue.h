#pragma once

#include "app/service/records/contact_records.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace app {

// The person card of the desktop layout: a light grey card with a thin border and a soft shadow, the
// contact's nickname and IM number on the left and the avatar on the right, sized in design units divided
// by the display scale. It has no actions; the main page shows it for the signed-in user.
class PcPersonInfoDialogue final : public QWidget {
    Q_OBJECT
public:
    // Design units: the card's size and the room above and below its content.
    static constexpr qreal kDesignWidth = 672;
    static constexpr qreal kDesignHeight = 308;
    static constexpr qreal kDesignTop = 96;
    static constexpr qreal kDesignBottom = 60;
    // The shadow's room around the card.
    static constexpr int kShadowMargin = 16;

    PcPersonInfoDialogue(const FriendList& record, bool fromMainPage, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* nickName() const { return m_nickName; }
    [[nodiscard]] QLabel* imNumber() const { return m_imNumber; }
    [[nodiscard]] QWidget* avatar() const { return m_avatar; }
    [[nodiscard]] bool isOwnCard() const { return m_own; }
    // The card without its shadow room.
    [[nodiscard]] QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_nickName = nullptr;
    QLabel* m_imNumber = nullptr;
    QWidget* m_avatar = nullptr;
    bool m_own = false;
};

} // namespace app
