#pragma once

#include "app/messaging/message_body.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class ChatListItem;
class ConnectionFeed;
class MessageController;
class MessageManagementService;
class PcLiveFeed;
class ThrottleButton;

// The conversations the newer list shows: the store's order, those with at least one message (an unread
// counter alone shows none).
[[nodiscard]] std::vector<MessageBodyPtr> chatListConversations(const MessageManagementService& store);

// The conversation list of the newer layout: the "message" tab of the newer main page and the page of
// "/message". The title says "message" once connected and synced ("connecting" before), the buttons
// create a group and open the scan page, then the connection banner, the desktop-login strip, the search
// field that opens the global search, and the rows. With no conversation to show and all contacts loaded,
// only the empty state. A press on the page and every scroll of the list close the open row.
class ChatListPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDividerIndent = 90;
    static constexpr int kButtonMs = 300;

    // Looks MessageController up in the registry (registered by the page's binding or the main page).
    explicit ChatListPage(QWidget* parent = nullptr);
    ~ChatListPage() override;

    [[nodiscard]] QLabel* title() const { return m_title; }
    [[nodiscard]] ThrottleButton* createGroupButton() const { return m_createGroup; }
    [[nodiscard]] ThrottleButton* scanButton() const { return m_scan; }
    [[nodiscard]] ThrottleButton* searchField() const { return m_search; }
    [[nodiscard]] QScrollArea* list() const { return m_list; }
    // The empty state while it shows, else null.
    [[nodiscard]] QWidget* emptyState() const { return m_empty; }
    [[nodiscard]] QWidget* banner() const { return m_banner; }
    [[nodiscard]] QWidget* desktopLoginBar() const { return m_pcOnline; }
    [[nodiscard]] QList<ChatListItem*> rows() const { return m_rows; }

    // The title's key: "message" when connected and synced, else "connecting".
    [[nodiscard]] QString titleKey() const;
    void rebuildContent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildPage();
    void updateTitle();
    void clearContent();
    [[nodiscard]] MessageManagementService& store() const;

    QPointer<MessageController> m_controller;
    QPointer<ConnectionFeed> m_connection;
    QPointer<PcLiveFeed> m_pcLive;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    ThrottleButton* m_createGroup = nullptr;
    ThrottleButton* m_scan = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_pcOnline = nullptr;
    ThrottleButton* m_search = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_empty = nullptr;
    QList<ChatListItem*> m_rows;
};

} // namespace app
