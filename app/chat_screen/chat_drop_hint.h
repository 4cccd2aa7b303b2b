#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace app {

class MessageBody;

// The veil over a conversation page while files are dragged over it: T("drag_drop_to_tip") and the
// conversation's name, centred. The desktop chat area and the newer page draw it in their own colours and size.
class ChatDropHint final : public QWidget {
public:
    ChatDropHint(QColor veil, QColor textColor, int pixelSize, QWidget* parent);

    // The text names the conversation the files would go to (none: the tip alone).
    void showConversation(const MessageBody* conversation);
    [[nodiscard]] QLabel* text() const { return m_text; }

private:
    QLabel* m_text = nullptr;
};

} // namespace app
