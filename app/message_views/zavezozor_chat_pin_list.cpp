/*
 * Builds the page that lists a conversation's pinned messages and keeps it in step with the pin
 * controller. A change of the pinned total or of the loaded pins runs fill(), which rewrites the
 * title and hands the list a newly made conversation holding just the pins. The controller is
 * looked up once, at construction, so it has to be registered before the page is made; without it
 * the page shows a total of 0 and no rows.
 */
#include "app/message_views/zavezozor_chat_pin_list.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/message_views/newer_rows_view.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

// The light panel with rounded top corners under the title bar.
class PinListPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The rectangle reaches 20 pixels below the widget, so its lower rounded corners are
        // clipped away and only the upper two show.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
        painter.fillPath(path, QColor(0xFFF4F3F8));
    }
};

} // namespace

ZavezozorChatTopPinMessagesView::ZavezozorChatTopPinMessagesView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("zavezozorChatTopPinMessagesView"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = imAppBar(QString(), this);
    column->addWidget(m_bar);
    auto* panel = new PinListPanel(this);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 12, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(new PubnubNetStatusAniView(nullptr, panel));
    m_list = new newer::RowsView(panel);
    inner->addWidget(m_list, 1);
    column->addWidget(panel, 1);

    m_pins = framework::Registry::instance().tryFind<ChatTopPinMessageController>();
    if (m_pins) {
        // Links the pin controller to the conversation only if nothing has done so yet; an
        // existing link is kept.
        if (!m_pins->chatController) {
            m_pins->chatController = framework::Registry::instance().tryFind<ChatNewController>();
        }
        // Both values are watched because the total and the loaded messages are separate and can
        // change one without the other.
        m_watches << m_pins->pinCount.listen(this, [this](const int&) { fill(); })
                  << m_pins->chatMessages.listen(this, [this](const auto&) { fill(); });
    }
    fill();
}

ZavezozorChatTopPinMessagesView::~ZavezozorChatTopPinMessagesView() {
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
}

QString ZavezozorChatTopPinMessagesView::titleText() const {
    return m_bar->titleLabel()->text();
}

int ZavezozorChatTopPinMessagesView::rowCount() const {
    return m_list->model()->rowCount();
}

void ZavezozorChatTopPinMessagesView::fill() {
    // The total comes from the controller and not from the rows: with pinCount 12 and 10 loaded
    // messages the title ends in "(12)" while the list has 10 rows.
    const int total = m_pins ? m_pins->pinCount.value() : 0;
    m_bar->titleLabel()->setText(framework::translate(QStringLiteral("chat_top_messages")) +
                                 QStringLiteral("(") + QString::number(total) + QStringLiteral(")"));
    // The pins are rows of a conversation of their own, never stored: they are not listed messages.
    ChatNewController* chat = framework::Registry::instance().tryFind<ChatNewController>();
    const QString channel = chat && chat->messageBody ? chat->messageBody->sendChannel : QString();
    // A new record for each fill means that a message no longer pinned drops out without being
    // searched for and removed. The fixed channel name stands in when no conversation is open.
    m_rows = MessageBody::create(0, channel.isEmpty() ? QStringLiteral("chpinned") : channel);
    if (m_pins) {
        for (const ChatMessagePtr& message : m_pins->chatMessages.value()) {
            if (message) {
                // Rows are filed under their timetoken in descending order, whatever order the
                // controller holds them in.
                m_rows->messages.add(message->timetoken, message, Order::desc);
            }
        }
    }
    m_list->setConversation(m_rows);
    m_list->model()->sync();
}

} // namespace app
