#pragma once

#include "app/history/logic/search_history_home_controller.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "framework/navigator.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace app {

class ThrottleButton;

// The text a found message shows: "text", or for a mention message the segments with "@" and each
// mentioned user's name (a friend's remark when the record holds one, else his nickname; without such a
// friend the name the message carries).
[[nodiscard]] QString searchCellText(const ChatMessage& message, const std::vector<FriendList>& friends);

// The four doors of the search home while nothing is typed: by date, pictures, videos and files.
class ZavezozorSearchDefaultWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    explicit ZavezozorSearchDefaultWidget(SearchHistoryHomeController* controller, QWidget* parent = nullptr);
    // The rows in order (date, picture, video, file).
    [[nodiscard]] const QList<QWidget*>& rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<SearchHistoryHomeController> m_controller;
    QList<QWidget*> m_rows;
    QWidget* m_space = nullptr;
};

// One found message: avatar, name ("me" for the user's own), time, the text with the search text lit, and
// "查看上下文" while the pointer is over the row.
class ZavezozorTextListSearchCell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContentHeight = 71;

    ZavezozorTextListSearchCell(ChatMessagePtr message, QString searchText, QWidget* parent = nullptr);

    [[nodiscard]] const ChatMessagePtr& message() const { return m_message; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString shownText() const { return m_text; }
    [[nodiscard]] ThrottleButton* contextButton() const { return m_context; }
    // The row's menu at a screen point, opening towards the bottom left.
    void showPopMenu(QPoint globalPosition);
    // The context jump: the open chat shows this message, its side pane toggles, the search controller goes.
    void viewContext();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    ChatMessagePtr m_message;
    QString m_searchText;
    QString m_text;
    bool m_hovered = false;
    QLabel* m_name = nullptr;
    ThrottleButton* m_context = nullptr;
};

// The found messages: "no_search_result" without any, else a white panel of at least eight row slots.
class ZavezozorTextListHistoryView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumSlots = 8;
    static constexpr int kRowPitch = ZavezozorTextListSearchCell::kContentHeight + 1;

    explicit ZavezozorTextListHistoryView(SearchHistoryHomeController* controller, QWidget* parent = nullptr);
    [[nodiscard]] QList<ZavezozorTextListSearchCell*> cells() const;
    // Every slot, rows and empty ones alike.
    [[nodiscard]] int slotCount() const;
    [[nodiscard]] bool showsNoResult() const;
    void refresh();

private:
    QPointer<SearchHistoryHomeController> m_controller;
    QStackedLayout* m_stack = nullptr;
    QVBoxLayout* m_slots = nullptr;
    QWidget* m_panel = nullptr;
};

// The history search home of the newer layout: the field with "cancel", then the doors while nothing is
// typed and the found messages otherwise. It closes with its controller, and when a page opened above it
// closes it refreshes the whole interface a second later, so it shows what that page changed.
class ZavezozorSearchHistoryHomeView final : public QWidget, public framework::NavigatorObserver {
    Q_OBJECT
public:
    static constexpr int kRefreshDelayMs = 1000;

    explicit ZavezozorSearchHistoryHomeView(QWidget* parent = nullptr);
    ~ZavezozorSearchHistoryHomeView() override;

    // The registry's, looked up on every use.
    [[nodiscard]] SearchHistoryHomeController* controller() const;
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] ZavezozorSearchDefaultWidget* shortcuts() const { return m_default; }
    [[nodiscard]] ZavezozorTextListHistoryView* results() const { return m_results; }
    [[nodiscard]] bool showsShortcuts() const;

    void didPop(const framework::Route& route, const framework::Route* previous) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void closeWithController();
    void refreshFromState();
    [[nodiscard]] const framework::Route* ownRoute() const;

    QLineEdit* m_field = nullptr;
    QWidget* m_cancel = nullptr;
    QStackedLayout* m_content = nullptr;
    ZavezozorSearchDefaultWidget* m_default = nullptr;
    ZavezozorTextListHistoryView* m_results = nullptr;
    QPointer<framework::Navigator> m_navigator;
    bool m_focused = false;
};

} // namespace app
