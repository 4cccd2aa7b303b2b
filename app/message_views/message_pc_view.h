#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/message_search_controller.h"
#include "framework/navigator.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class MessageController;
class PcChatSearchWidget;

// What one conversation row shows, read from the conversation and the store's open channel.
struct ConversationRowFacts {
    // The open conversation or a pinned one.
    bool tinted = false;
    bool isGroup = false;
    QString avatar;
    // Empty for 0, "..." above 99; shown while unread is above 0.
    int unread = 0;
    QString badge;
    // The partner is no friend (any more).
    bool stranger = false;
    QString name;
    QString time;
    // "ic_seen" or "ic_markk".
    QString readMark;
    // "[" + "Draft" + "] " and the draft while there is one; else the preview.
    QString draftLabel;
    QString text;
    bool muted = false;
    bool mentioned = false;
    bool pinned = false;
};
[[nodiscard]] ConversationRowFacts conversationRowFacts(MessageBody& conversation, const QString& openChannel);
// The badge's text for an unread count.
[[nodiscard]] QString unreadBadgeText(int unread);

// The shown conversations as a thin list model: one row per conversation, nothing else kept. The row whose
// context menu is open is the selected one.
class ConversationListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setConversations(std::vector<MessageBodyPtr> conversations);
    [[nodiscard]] const std::vector<MessageBodyPtr>& conversations() const { return m_conversations; }
    [[nodiscard]] MessageBodyPtr conversationAt(int row) const;
    [[nodiscard]] int rowOf(const QString& channel) const;

    void setSelectedChannel(const QString& channel);
    [[nodiscard]] const QString& selectedChannel() const { return m_selected; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<MessageBodyPtr> m_conversations;
    QString m_selected;
};

// The one painter of the conversation rows (BuildMessageItemWidget): a rounded card 72 high inset 13.33,
// tinted for the open and the pinned conversation, with a purple border while its menu is open; the
// avatar with its badge and stranger mark, the name and time, the read mark and the draft or preview, and
// the mute, "@" and pin marks.
class BuildMessageItemWidget final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 72;
    static constexpr double kInset = 13.33;
    static constexpr int kAvatarSide = 50;
    static constexpr int kBadgeSide = 18;

    explicit BuildMessageItemWidget(ConversationListModel* model, QObject* parent = nullptr);

    // The open conversation's channel, read at each paint.
    std::function<QString()> openChannel;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void avatarReady();

private:
    QPixmap avatarOf(const QString& address, bool group) const;

    ConversationListModel* m_model;
    mutable QHash<QString, QPixmap> m_avatars;
    mutable QSet<QString> m_loading;
};

// The conversation list: the shown conversations of the registered MessageController in its order,
// rebuilt when its refresh counter changes; "no_message" 200 below the top when there are none, whose tap
// returns the contacts pane to its plain list. Nothing without a registered MessageController.
class BuildMessageWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEmptyTop = 200;
    static constexpr int kSecondRefreshMs = 1500;

    explicit BuildMessageWidget(QWidget* parent = nullptr);

    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] ConversationListModel* model() const { return m_model; }
    [[nodiscard]] QLabel* emptyText() const { return m_empty; }
    // The rect of a row in the list's viewport.
    [[nodiscard]] QRect rowRect(int row) const;

    void rebuild();
    // A tap on a row: at most one per 300 ms, ignored while another conversation is being opened.
    bool tapRow(int row);
    // The right press on a row at a point of the screen: the row selected and its menu there, the
    // refresh counter raised at once and again 1.5 s later.
    void pressRowMenu(int row, QPoint globalPosition);
    // The empty text's tap.
    void tapEmpty();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    [[nodiscard]] MessageController* controller() const;

    QPointer<MessageController> m_attached;
    ConversationListModel* m_model = nullptr;
    BuildMessageItemWidget* m_delegate = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_emptyBox = nullptr;
};

// The search results of the conversation list: the "my_friends", "my_group_chats" and
// "my_service_accounts" sections and "message", each only when it has results; "search_members" when
// there are none. The hits arrive in batches while the search runs: each change keeps the rows that stay
// (and with them the scroll position and the hovered row) and makes only the new ones; a new keyword
// starts from an empty list.
class ChatSearchListWidget final : public QWidget {
    Q_OBJECT
public:
    explicit ChatSearchListWidget(QWidget* parent = nullptr);

    // The rows in order: headers as "#" + their text, conversations by name, hits as name and text.
    [[nodiscard]] QStringList rowTexts() const;
    // Whether the search holds results or hits (the list's place is then the results').
    [[nodiscard]] static bool hasResults(const MessageSearchController* search);
    // Follows the registered search controller (it may be registered after the view was made).
    void attach();

signals:
    void resultsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a row shows, which tells whether a row already made can stay: a section's header (by its
    // place), a conversation, a found message, or the "none" text.
    struct RowKey {
        int kind = 0;
        const void* first = nullptr;
        const void* second = nullptr;
        friend bool operator==(const RowKey&, const RowKey&) = default;
        friend size_t qHash(const RowKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.kind, key.first, key.second);
        }
    };
    struct ShownRow {
        RowKey key;
        QWidget* widget = nullptr;
    };

    void rebuild();

    QPointer<MessageSearchController> m_attached;
    QVBoxLayout* m_rows = nullptr;
    // The rows in the layout's order (the stretch after them is not one), and the keyword they were made for.
    std::vector<ShownRow> m_shown;
    QString m_shownKey;
};

// The desktop conversation list ("/pc_message", and the chat area's left pane): the title, the search box
// with the create-group button, and the list or, while the search has results, the results.
class MessagePcView final : public QWidget {
    Q_OBJECT
public:
    explicit MessagePcView(QWidget* parent = nullptr);

    [[nodiscard]] PcChatSearchWidget* searchBox() const { return m_search; }
    [[nodiscard]] QWidget* createGroupButton() const { return m_createGroup; }
    [[nodiscard]] BuildMessageWidget* conversations() const { return m_conversations; }
    [[nodiscard]] ChatSearchListWidget* searchResults() const { return m_results; }
    // Whether the results show in the list's place.
    [[nodiscard]] bool showsResults() const;
    // The create-group button's action: the usage code, then the member picker in a large dialog.
    static void createGroup();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshContent();

    PcChatSearchWidget* m_search = nullptr;
    QWidget* m_createGroup = nullptr;
    QStackedWidget* m_content = nullptr;
    BuildMessageWidget* m_conversations = nullptr;
    ChatSearchListWidget* m_results = nullptr;
};

// The binding of "/pc_message": MessageController, made on the first look-up.
class MessageBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
