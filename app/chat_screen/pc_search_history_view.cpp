#include "app/chat_screen/pc_search_history_view.h"

#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

PCSearchHistoryView::PCSearchHistoryView(MessageBodyPtr conversation, std::optional<FriendList> friendRecord,
                                         QWidget* parent)
    : QWidget(parent)
    , m_conversation(std::move(conversation))
    , m_friend(std::move(friendRecord)) {
    setObjectName(QStringLiteral("searchHistoryView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(12);
    column->addWidget(makePlainLabel(framework::translate(QStringLiteral("chat_history")), uiFont(18, 600),
                                     Qt::black, Qt::AlignLeft, this));
    const QString name = m_conversation ? m_conversation->messageBodyName()
                                        : (m_friend ? m_friend->name() : QString());
    column->addWidget(makePlainLabel(name, uiFont(13), QColor(0xFF8A8A99), Qt::AlignLeft, this));
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(24);
    for (const char* key : {"all", "date", "file", "picture", "video"}) {
        QLabel* tab = makePlainLabel(framework::translate(QString::fromLatin1(key)), uiFont(14), QColor(0xFF6715FF),
                                     Qt::AlignCenter, this);
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    column->addLayout(tabs);
    column->addStretch(1);
}

void PCSearchHistoryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace app
