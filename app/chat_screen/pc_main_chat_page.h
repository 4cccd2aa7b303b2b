#pragma once

#include "app/messaging/chat_pane_link.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;

namespace platform {
class WindowManager;
}

namespace app {

class ChatNewView;
class PcMainChatController;

// The divider between the conversation list and the right pane: the resize cursor while the pointer is
// over it, and a drag that widens or narrows the list.
class ChatAreaDivider final : public QWidget {
    Q_OBJECT
public:
    explicit ChatAreaDivider(QWidget* parent = nullptr);

signals:
    void dragged(double dx);
    void dragEnded();
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    double m_lastX = 0;
};

// The conversations destination of the desktop main page: the conversation list, the divider and the
// right pane (nothing opened yet, the open conversation, or a wallet page the chat led to).
class PcMainChatPage final : public QWidget {
    Q_OBJECT
public:
    explicit PcMainChatPage(QWidget* parent = nullptr);
    ~PcMainChatPage() override;

    [[nodiscard]] PcMainChatController& controller() const { return *m_controller; }
    [[nodiscard]] QWidget* listBox() const { return m_listBox; }
    // The desktop conversation list ("/pc_message"); null when no page is registered under that route.
    [[nodiscard]] QWidget* conversationList() const { return m_list; }
    [[nodiscard]] ChatAreaDivider* divider() const { return m_divider; }
    [[nodiscard]] QStackedWidget* rightPane() const { return m_right; }
    [[nodiscard]] ChatNewView* conversationPage() const { return m_chat; }
    [[nodiscard]] QWidget* defaultView() const { return m_default; }
    // The page of a wallet mode (1 to 4) once the pane has shown it; null before.
    [[nodiscard]] QWidget* walletPane(int mode) const { return m_walletPanes.value(mode); }

private:
    void refreshRightPane();
    // Shows the registered page of a wallet mode, built on first use; false when it has none or is not ready.
    bool showWalletPane(int mode);
    void dragEnded();
    [[nodiscard]] platform::WindowManager* windowManager();

    PcMainChatController* m_controller = nullptr;
    QWidget* m_listBox = nullptr;
    QWidget* m_list = nullptr;
    ChatAreaDivider* m_divider = nullptr;
    QStackedWidget* m_right = nullptr;
    QWidget* m_default = nullptr;
    ChatNewView* m_chat = nullptr;
    QHash<int, QWidget*> m_walletPanes;
    std::unique_ptr<ChatPaneLink> m_pane;
    std::unique_ptr<platform::WindowManager> m_ownWindowManager;
};

} // namespace app
