#include "app/shell/pc_person_info_dialogue.h"

#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app {

PcPersonInfoDialogue::PcPersonInfoDialogue(const FriendList& record, bool fromMainPage, QWidget* parent)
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
    ImageLoadOptions avatar;
    avatar.width = 80;
    avatar.height = 80;
    avatar.radius = 80;
    // From the main page the card shows the user's own record; a contact's address is never opened as a file.
    avatar.ownFile = fromMainPage;
    head->addWidget(new ImageLoad(record.avatar.value_or(QString()), avatar, this));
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
