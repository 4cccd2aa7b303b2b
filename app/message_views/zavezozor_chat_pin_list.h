#pragma once

#include "app/messaging/message_body.h"

#include <QPointer>
#include <QWidget>

namespace app {

class ChatTopPinMessageController;
class ImAppBar;
class ZavezozorTopMessageWidget;

namespace newer {
class RowsView;
}

// The pinned-messages page of the open conversation in the newer layout ("/chat-pin-list"): the title with
// the pinned total, which follows it, the connection banner and the pins as the newer page's message rows
// (no list index). Bound to the registered ChatTopPinMessageController and the untagged conversation
// controller.
class ZavezozorChatTopPinMessagesView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorChatTopPinMessagesView(QWidget* parent = nullptr);
    ~ZavezozorChatTopPinMessagesView() override;

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] newer::RowsView* list() const { return m_list; }
    [[nodiscard]] int rowCount() const;

private:
    void fill();

    ImAppBar* m_bar = nullptr;
    newer::RowsView* m_list = nullptr;
    MessageBodyPtr m_rows;
    QPointer<ChatTopPinMessageController> m_pins;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace app
