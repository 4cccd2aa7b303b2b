/*
 * Lays out a contact's nickname, IM number and avatar on a fixed-size widget and paints the card
 * and its shadow behind them. The record is read only in the constructor; paintEvent needs nothing
 * but the widget's size. Layout margins and cardRect both start from kShadowMargin, so content and
 * painted frame stay aligned only while they share it.
 */
#include "app/shell/pc_person_info_dialogue.h"

#include "app/core/config.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {
// Rounds to the nearest pixel: at a scale of 2 the card's 672 by 308 becomes 336 by 154. The scale
// must not be zero.
int scaled(qreal designUnits) { return static_cast<int>(std::lround(designUnits / Config::scale)); }
} // namespace

PcPersonInfoDialogue::PcPersonInfoDialogue(const FriendList& record, bool fromMainPage, QWidget* parent)
    : QWidget(parent)
    , m_own(fromMainPage)
{
    setObjectName(QStringLiteral("pcPersonInfoDialogue"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget is larger than the card by the shadow's room on both sides: at a scale of 2 it is
    // 368 by 186.
    setFixedSize(scaled(kDesignWidth) + 2 * kShadowMargin, scaled(kDesignHeight) + 2 * kShadowMargin);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kShadowMargin + 24, kShadowMargin + scaled(kDesignTop), kShadowMargin + 24,
                            kShadowMargin + scaled(kDesignBottom));
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_nickName = makePlainLabel(record.nickName.value_or(QString()), uiFont(21.33, 500), QColor(0xFF312B3E),
                                Qt::AlignLeft, this);
    m_nickName->setObjectName(QStringLiteral("personNickName"));
    texts->addWidget(m_nickName);
    const QString number = record.randomNo.value_or(QString());
    // An absent or empty number shows as "0", whereas an absent nickname leaves its label empty.
    m_imNumber = makePlainLabel(framework::translate(QStringLiteral("user_im")) + QStringLiteral(":  ") +
                                    (number.isEmpty() ? QStringLiteral("0") : number),
                                uiFont(18.67), QColor(0xFF918F99), Qt::AlignLeft, this);
    m_imNumber->setObjectName(QStringLiteral("personImNumber"));
    texts->addWidget(m_imNumber);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    ImageLoadOptions avatar;
    avatar.width = 80;
    avatar.height = 80;
    avatar.radius = 20;
    // From the main page the card shows the user's own record; a contact's address is never opened as a file.
    avatar.ownFile = fromMainPage;
    m_avatar = new ImageLoad(record.avatar.value_or(QString()), avatar, this);
    m_avatar->setObjectName(QStringLiteral("personAvatar"));
    row->addWidget(m_avatar, 0, Qt::AlignTop);
}

QRect PcPersonInfoDialogue::cardRect() const
{
    return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

void PcPersonInfoDialogue::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // A soft shadow: 10 % black, blurred about 10 and spread 5, 3 down, drawn as fading rings.
    const QRectF shadow = card.adjusted(-5, -5 + 3, 5, 5 + 3);
    // Rings are painted from the widest inwards and overlap, so the black builds up towards the
    // card. The widest adds 5 to the shadow's rectangle, reaching 13 below the card, which still
    // fits the margin of 16; a larger blur or offset would be cut off at the widget's edge.
    for (int ring = 10; ring >= 1; --ring) {
        QColor colour(0, 0, 0);
        colour.setAlphaF(0.10 * (1.0 - ring / 11.0) / 3.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(shadow.adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5), 10 + ring * 0.5,
                                10 + ring * 0.5);
    }
    // The opaque fill hides the part of the shadow that lies under the card, so it has to come
    // after the rings.
    painter.setBrush(QColor(0xFFF7F7F7));
    painter.setPen(QPen(QColor(0xFFDDDDDF), 1));
    // The half-pixel inset centres the 1-wide pen on whole pixels, keeping the border crisp and
    // inside the card.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace app
