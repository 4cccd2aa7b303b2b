/*
 * Builds the drag veil as a background with one centred label; it starts hidden and its text is
 * set apart from its visibility, so a page calls showConversation and then shows it.
 */
#include "app/chat_screen/chat_drop_hint.h"

#include "app/messaging/message_body.h"
#include "app/ui_kit/layout_utils.h"
#include "framework/translations.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

ChatDropHint::ChatDropHint(QColor veil, QColor textColor, int pixelSize, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dropHint"));
    fillBackground(this, veil);
    auto* column = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("dropHintText"));
    // Plain text keeps a conversation name that contains markup characters from being rendered as
    // rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    QFont font = m_text->font();
    font.setPixelSize(pixelSize);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4);")
                              .arg(textColor.red())
                              .arg(textColor.green())
                              .arg(textColor.blue())
                              .arg(textColor.alphaF()));
    column->addWidget(m_text);
    hide();
}

// The tip and the name are joined by a space, which stays at the end when there is no
// conversation.
void ChatDropHint::showConversation(const MessageBody* conversation) {
    m_text->setText(framework::translate(QStringLiteral("drag_drop_to_tip")) + QStringLiteral(" ") +
                    (conversation ? conversation->messageBodyName() : QString()));
}

} // namespace app
