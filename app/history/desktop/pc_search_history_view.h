#pragma once

#include "app/history/logic/history_dates.h"
#include "app/history/logic/history_lists.h"
#include "app/history/logic/search_history_home_controller.h"
#include "app/messaging/message_body.h"
#include "app/service/records/contact_records.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QEnterEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMouseEvent;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace app {

class ThrottleButton;

// ---- The by-date view ----

class PCDateListHistoryItemViewController final : public framework::Controller {
    Q_OBJECT
public:
    explicit PCDateListHistoryItemViewController(MessageBodyPtr body);

    MessageBodyPtr body;
    // The open chat, looked up when the controller is made.
    QPointer<ChatNewController> chatController;
    framework::Rx<HistoryDateIndex> date;
    framework::Rx<int> selectYearOrMonth{0};
    // Called on the next loop turn of an accepted jump, before the chat scrolls: the panel closes.
    std::function<void()> closePanel;

    QCoro::Task<> getAllMessage();
    // Only for a day with messages: on the next turn the panel closes, the search controller goes and the
    // open chat scrolls to the day, then toggles its side pane.
    void jumpToChatPage(const QString& monthKey, int day);
    [[nodiscard]] bool hasDay(const QString& monthKey, int day) const;
    // The year stepper's move from the selected month toward wanted.
    void stepYear(int wanted);

protected:
    void onReady() override;
};

class PCDateListHistoryItemView final : public QWidget {
    Q_OBJECT
public:
    explicit PCDateListHistoryItemView(PCDateListHistoryItemViewController* controller, QDate today = {},
                                       QWidget* parent = nullptr);
    [[nodiscard]] QWidget* yearStepper() const { return m_year; }
    [[nodiscard]] QWidget* monthStepper() const { return m_month; }
    [[nodiscard]] QWidget* calendar() const { return m_calendar; }

private:
    void rebuild();

    PCDateListHistoryItemViewController* m_controller;
    QDate m_today;
    QHBoxLayout* m_steppers = nullptr;
    QVBoxLayout* m_calendarColumn = nullptr;
    QWidget* m_year = nullptr;
    QWidget* m_month = nullptr;
    QWidget* m_calendar = nullptr;
};

// ---- The lists ----

// The link "view context" of a text row: every overlay closes, the open chat shows the message and the search
// controller goes.
void viewHistoryContext(SearchHistoryHomeController* home, const ChatMessagePtr& message);
// A video tile's click: its copy in the file folder opens, else it downloads there (failures are only
// logged).
void openHistoryVideo(const ChatMessage& message);
// Whether a message is the signed-in user's own, by its "uuid" (names can be taken by anyone).
[[nodiscard]] bool isOwnHistoryMessage(const ChatMessage& message);
// The name a history row shows: "me" for the own messages, else the sender's nickname.
[[nodiscard]] QString historySenderName(const ChatMessage& message);
// The thumbnail of a picture: "smallUrl" of a JSON map in "text", else "path".
[[nodiscard]] QString historyPictureThumbnail(const ChatMessage& message);
// formatBytes of the message's "size".
[[nodiscard]] QString historySizeText(const ChatMessage& message);
// The tile text of a video: its duration, else its size.
[[nodiscard]] QString historyVideoBadge(const ChatMessage& message);
// What a search result shows of a message on its one line: "[Picture]", "[Video]", "[File] name", else its
// text.
[[nodiscard]] QString historyRowText(const ChatMessage& message);
// A history row's name on the accessibility bus: the sender as the row shows it, what it shows of the
// message, the time.
[[nodiscard]] QString historyAccessibleName(const ChatMessage& message, const QString& shown);
// The height of a month's tile block: 91.24 per started group of five, or per row when the columns need more.
[[nodiscard]] qreal historyTileBlockHeight(int tiles, int columns);
// The columns of a tile grid of this width.
[[nodiscard]] int historyTileColumns(qreal width);
// The tile menu's actions: locate, reSend, multiple (not in groups), save, delete; none in selection mode.
[[nodiscard]] QList<ChatMenu> historyTileMenu(bool isGroup, bool selecting);

// The body of a desktop chat row ("@", "reply", "card", "voice") as that row lays it out and paints it, in
// the conversation of channel. The chat screen, beside the history, installs it; without it those bodies
// show the message's text.
using HistoryChatBodyFactory =
    std::function<QWidget*(const ChatMessagePtr& message, const QString& channel, QWidget* parent)>;
void setHistoryChatBodyFactory(HistoryChatBodyFactory factory);

// One row of the text category's list of every message: the sender's avatar, name and time, the message's
// body by its kind and, under the pointer, the "preview" link. A tap opens a picture or a video, the
// secondary button the row's menu.
class PCTextListSearchCell final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kThumbnailSide = 121.33;
    static constexpr qreal kPlaySide = 37.33;
    static constexpr qreal kFileCardWidth = 346.67;
    static constexpr qreal kFileCardHeight = 80;

    PCTextListSearchCell(ChatMessagePtr chatMessage, SearchHistoryHomeController* home,
                         QWidget* parent = nullptr);
    [[nodiscard]] const ChatMessagePtr& chatMessage() const { return m_message; }
    // Null when the row has no body.
    [[nodiscard]] QWidget* body() const { return m_body; }
    [[nodiscard]] QWidget* previewLink() const { return m_link; }
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] bool hovered() const { return m_hovered; }

    // The body of a message by its kind, in the conversation of channel.
    [[nodiscard]] static QWidget* buildContentWidget(const ChatMessagePtr& message, const QString& channel,
                                                     QWidget* parent);
    // Whether the row cannot show the message's kind.
    [[nodiscard]] static bool unknownMessage(const ChatMessage& message);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);
    void tap();

    ChatMessagePtr m_message;
    QPointer<SearchHistoryHomeController> m_home;
    QLabel* m_name = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_link = nullptr;
    bool m_hovered = false;
};

// The column of rows of the text category's list of every message; on the accessibility bus it is the list
// of its rows (history_lists_accessible.cpp).
class PCTextListHistoryColumn final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The text category: the search results (one line each, the word marked), else every message oldest first
// in rows made as they scroll into view, else the empty state.
class PCTextListHistoryView final : public QWidget {
    Q_OBJECT
public:
    // Rows made at a time, and how far beyond the view they reach.
    static constexpr int kCellBatch = 12;

    explicit PCTextListHistoryView(SearchHistoryHomeController* controller, QWidget* parent = nullptr);
    // The list of search results.
    [[nodiscard]] QListView* list() const { return m_list; }
    [[nodiscard]] QScrollArea* allList() const { return m_all; }
    [[nodiscard]] bool showsEmptyState() const;
    [[nodiscard]] bool showsResults() const;
    // The messages shown, in order (every one of them, made into rows or not yet).
    [[nodiscard]] QList<ChatMessagePtr> shown() const;
    // The rows made so far of the list of every message.
    [[nodiscard]] QList<PCTextListSearchCell*> cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showAll(const QList<ChatMessagePtr>& messages);
    // Makes rows until they reach a view's height below the visible part.
    void grow();

    // The jumps out of the panel remove the controller before the panel goes.
    QPointer<SearchHistoryHomeController> m_controller;
    QListView* m_list = nullptr;
    QScrollArea* m_all = nullptr;
    QVBoxLayout* m_allColumn = nullptr;
    QList<ChatMessagePtr> m_allMessages;
    QList<PCTextListSearchCell*> m_cells;
    QWidget* m_empty = nullptr;
    QStackedLayout* m_stack = nullptr;
};

// The file category: every file of every month in one list.
class PCFileListHistoryView final : public QWidget {
    Q_OBJECT
public:
    explicit PCFileListHistoryView(FileListHistoryController* controller, QWidget* parent = nullptr);
    [[nodiscard]] QListView* list() const { return m_list; }
    [[nodiscard]] bool showsEmptyState() const;

private:
    void refresh();

    FileListHistoryController* m_controller;
    QListView* m_list = nullptr;
    QStackedLayout* m_stack = nullptr;
};

// The bar of the selection mode: delete and cancel at the right end.
class PCChatHistoryBottomWidget final : public QWidget {
    Q_OBJECT
public:
    explicit PCChatHistoryBottomWidget(MediaListHistoryController* controller, HistoryAlert alert,
                                       QWidget* parent = nullptr);
};

// The picture or video category: months with their pinned headers and tile grids, the bottom bar only in
// selection mode.
class PCMediaListHistoryView : public QWidget {
    Q_OBJECT
public:
    PCMediaListHistoryView(MediaListHistoryController* controller, bool videos, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* bottomBar() const { return m_bottom; }
    [[nodiscard]] bool showsEmptyState() const;
    // The tiles, in order.
    [[nodiscard]] QList<QWidget*> tiles() const { return m_tiles; }
    // The confirmation of a deletion through the desktop alert.
    void showAlert(const ShowCupertinoDialogTwoActionsHMEvent& request);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void pinHeaders();
    QWidget* makeTile(const ChatMessagePtr& message, QWidget* parent);

    MediaListHistoryController* m_controller;
    bool m_videos;
    QStackedLayout* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_bottom = nullptr;
    QList<QWidget*> m_tiles;
    QList<QWidget*> m_headers;
    QList<QWidget*> m_pinned;
    int m_columns = 0;
};

class PCImageListHistoryView final : public PCMediaListHistoryView {
    Q_OBJECT
public:
    explicit PCImageListHistoryView(PictureListHistoryController* controller, QWidget* parent = nullptr)
        : PCMediaListHistoryView(controller, false, parent) {}
};

class PCVideoListHistoryView final : public PCMediaListHistoryView {
    Q_OBJECT
public:
    explicit PCVideoListHistoryView(VideoListHistoryController* controller, QWidget* parent = nullptr)
        : PCMediaListHistoryView(controller, true, parent) {}
};

// ---- The panel ----

// The name of the header: the friend's remark else nickname; the group's name, else its members' names
// joined by ",".
[[nodiscard]] QString historyPanelName(const std::optional<FriendList>& friendRecord,
                                       const std::optional<GroupModel>& group);

// The history of the open conversation: the header, the five categories and the selected one's content.
// The controllers it registers belong to it and go with it.
class PCChatHistoryManageView final : public QWidget {
    Q_OBJECT
public:
    PCChatHistoryManageView(std::optional<FriendList> friendRecord, std::optional<GroupModel> group,
                            QWidget* parent = nullptr);
    ~PCChatHistoryManageView() override;

    // Null until opened, and without the conversation list.
    [[nodiscard]] SearchHistoryHomeController* controller() const { return m_controller; }
    [[nodiscard]] QString headerName() const { return m_name; }
    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QWidget* categoryButton(MessageBodyType type) const;
    [[nodiscard]] QWidget* content() const { return m_content; }
    // Completes when the panel's opening read is done.
    QCoro::Task<> getBodyState();
    // Draws the categories of a registered search controller, which the panel then owns (the opening
    // calls it once the conversation is known).
    void useController(SearchHistoryHomeController* home);

    // The categories in bar order.
    static const QList<MessageBodyType>& categories();

private:
    void showCategory(MessageBodyType type);
    QCoro::Task<> getAllMessage();
    void releaseControllers();

    std::optional<FriendList> m_friend;
    std::optional<GroupModel> m_group;
    QString m_name;
    QPointer<SearchHistoryHomeController> m_controller;
    QLineEdit* m_field = nullptr;
    QWidget* m_searchBox = nullptr;
    QWidget* m_clear = nullptr;
    QVBoxLayout* m_contentColumn = nullptr;
    QWidget* m_content = nullptr;
    QList<QPair<MessageBodyType, QWidget*>> m_buttons;
    // The list controllers it registered; those still registered go with it.
    QList<QPointer<QObject>> m_registered;
};

// The entry the friend pane and the group panel put into their large dialog.
class PCSearchHistoryView final : public QWidget {
    Q_OBJECT
public:
    PCSearchHistoryView(std::optional<FriendList> friendRecord, std::optional<GroupModel> group,
                        QWidget* parent = nullptr);
    [[nodiscard]] PCChatHistoryManageView* manageView() const { return m_manage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PCChatHistoryManageView* m_manage;
};

} // namespace app
