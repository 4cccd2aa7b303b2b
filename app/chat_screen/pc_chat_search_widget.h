#pragma once

#include "app/messaging/message_body.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace app {

class LightText;
class MessageSearchController;

// Whether the conversation search box has the keyboard focus; the box registers one when none is.
class PCChatFocusController final : public framework::Controller {
    Q_OBJECT
public:
    framework::Rx<bool> hasFocus{false};
};

// The search box above the desktop conversation list: what is typed goes to the registered
// MessageSearchController, whose committed text starts each search; emptying it brings the list back.
class PcChatSearchWidget final : public QWidget {
    Q_OBJECT
public:
    explicit PcChatSearchWidget(QWidget* parent = nullptr);
    ~PcChatSearchWidget() override;

    [[nodiscard]] QLineEdit* field() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] MessageSearchController* search() const;
    void ensureFocusController();

    QLineEdit* m_field = nullptr;
};

// One found friend, group or service account: the avatar, the name with every occurrence of the keyword
// highlighted (exact case), and, when it has a remark or group name, a second line with its own name.
// A tap (at most one per 300 ms) runs onTap, or opens the conversation through the search controller.
class ChatSearchListCell final : public QWidget {
    Q_OBJECT
public:
    ChatSearchListCell(MessageBodyPtr messageBody, QString keyword, std::function<void()> onTap = {},
                       QWidget* parent = nullptr);

    [[nodiscard]] LightText* firstLine() const { return m_first; }
    // Null without a remark or group name.
    [[nodiscard]] LightText* secondLine() const { return m_second; }
    [[nodiscard]] const MessageBodyPtr& messageBody() const { return m_body; }
    // What a tap does; false when the throttle dropped it.
    bool tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MessageBodyPtr m_body;
    std::function<void()> m_onTap;
    LightText* m_first = nullptr;
    LightText* m_second = nullptr;
};

} // namespace app
