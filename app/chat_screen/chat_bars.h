#pragma once

#include "app/chat_screen/chat_reply_body.h"
#include "app/conversation/chat_top_pins.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace app {

class ChatMessageList;
class ChatNewController;
class ThrottleButton;

// The reply bar over the input: the answered message's sender and preview; its icon jumps to the message,
// its close button ends reply mode.
class MessageReplyWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    MessageReplyWidget(ChatMessagePtr message, std::optional<QString> controllerTag = std::nullopt,
                       QWidget* parent = nullptr);

    [[nodiscard]] QString getMessageText() const;
    [[nodiscard]] QuoteThumb getMessageImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] ChatNewController* controller() const;
    ChatMessagePtr m_message;
    std::optional<QString> m_tag;
    QWidget* m_thumb = nullptr;
};

// The edit bar over the input: the edited message's preview; closing it ends edit mode and empties the
// input (and its mentions).
class MessageEditWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    MessageEditWidget(ChatMessagePtr message, ChatNewController* controller, QWidget* parent = nullptr);

    [[nodiscard]] QString getMessageText() const;
    // Ends edit mode as the close button does.
    void close();

private:
    ChatMessagePtr m_message;
    QPointer<ChatNewController> m_controller;
};

// The one-line text of a pin on the pinned bar.
[[nodiscard]] QString getTopMessageText(const TopMessage& pin);
// What the bar's picture shows for a pin.
[[nodiscard]] QuoteThumb pinThumbOf(const TopMessage& pin);

// The pinned bar: the shown pin with the server's count; a click goes to the pin and moves the bar to the
// next one, the pin button opens the pinned list. Hidden while there is no pin.
class TopMessageWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    explicit TopMessageWidget(std::optional<QString> controllerTag = std::nullopt, QWidget* parent = nullptr);

    // Reads the controller's pins again.
    void refresh();
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] ThrottleButton* pinButton() const { return m_pin; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] ChatNewController* controller() const;
    std::optional<QString> m_tag;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_thumb = nullptr;
    ThrottleButton* m_pin = nullptr;
    QuoteThumb m_shownThumb;
    qint64 m_lastClick = 0;
};

// The pinned list laid over the conversation: the title with the server's total, a back button and the
// pins as message rows.
class ChatTopPinMessagesView final : public QWidget {
    Q_OBJECT
public:
    explicit ChatTopPinMessagesView(std::optional<QString> controllerTag = std::nullopt, QWidget* parent = nullptr);

    // Watches the registered list controller (a fresh one after every opening).
    void bind();
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] ChatMessageList* list() const { return m_list; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }

private:
    void fill();
    std::optional<QString> m_tag;
    QLabel* m_title = nullptr;
    QWidget* m_back = nullptr;
    ChatMessageList* m_list = nullptr;
    MessageBodyPtr m_rows;
    QPointer<ChatTopPinMessageController> m_bound;
    QList<QMetaObject::Connection> m_watches;
};

// Registers the list controller of "/chat-pin-list", made on first use.
struct ChatTopPinMessagesBinding {
    static void dependencies();
};

} // namespace app
