#include "app/shell/pc_person_info_dialogue.h"

#include "app/service/files/image_utils.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

QPixmap roundPixmap(const QImage& picture, int side)
{
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(clip);
    if (picture.isNull()) {
        painter.fillPath(clip, QColor(0xFF44445A));
        const QPixmap fallback = uiAssetPixmap(QStringLiteral("default_avatar"), QSize(side, side));
        if (!fallback.isNull()) {
            painter.drawPixmap(0, 0, fallback);
        }
        return out;
    }
    // Cover: fill the circle, cut what lies outside.
    const QImage scaled = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(QPoint((side - scaled.width()) / 2, (side - scaled.height()) / 2), scaled);
    return out;
}

} // namespace

QWidget* makeRoundAvatar(const QString& url, int side, QWidget* parent)
{
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        NetworkImageLook look;
        look.look.fit = ImageFit::cover;
        look.look.width = side;
        look.look.height = side;
        look.radius = side / 2.0;
        look.placeholder = [side] {
            auto* waiting = new QLabel;
            waiting->setPixmap(roundPixmap(QImage(), side));
            return waiting;
        };
        look.errorWidget = look.placeholder;
        QWidget* image = ImageUtils::lowMemoryNetworkImage(url, look, parent);
        image->setFixedSize(side, side);
        return image;
    }
    QImage picture;
    if (!url.isEmpty() && url != QLatin1String("null") && QFileInfo(url).isFile()) {
        picture.load(url);
    }
    auto* label = new QLabel(parent);
    label->setFixedSize(side, side);
    label->setPixmap(roundPixmap(picture, side));
    return label;
}

PcPersonInfoDialogue::PcPersonInfoDialogue(const FriendList& record, bool /*fromMainPage*/, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcPersonInfoDialogue"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#pcPersonInfoDialogue { background:white; border-radius:12px; }"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    m_nickName = makePlainLabel(record.nickName.value_or(QString()), uiFont(18, 700), QColor(0xFF1A1A1A), Qt::AlignLeft,
                                this);
    m_nickName->setObjectName(QStringLiteral("personNickName"));
    texts->addWidget(m_nickName);
    m_imNumber = makePlainLabel(framework::translate(QStringLiteral("user_im")) + QStringLiteral(": ") +
                                        record.randomNo.value_or(QStringLiteral("0")),
                                uiFont(13), QColor(0xFF918F99), Qt::AlignLeft, this);
    m_imNumber->setObjectName(QStringLiteral("personImNumber"));
    texts->addWidget(m_imNumber);
    texts->addStretch(1);
    head->addLayout(texts, 1);
    head->addWidget(makeRoundAvatar(record.avatar.value_or(QString()), 80, this));
    column->addLayout(head);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(makePlainLabel(framework::translate(QStringLiteral("user_remark")), uiFont(14),
                                        QColor(0xFF1A1A1A), Qt::AlignLeft, this));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("personRemark"));
    m_remark->setPlaceholderText(framework::translate(QStringLiteral("Click_to_edit_notes")));
    m_remark->setText(record.friendRemark.value_or(QString()));
    m_remark->setFrame(false);
    // Changing a remark goes through the contacts subsystem once it provides it.
    remarkRow->addWidget(m_remark, 1);
    column->addLayout(remarkRow);
}

} // namespace app
