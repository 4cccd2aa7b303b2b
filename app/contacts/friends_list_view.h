#pragma once

#include "app/contacts/friends_list_controller.h"
#include "app/ui_kit/kit_buttons.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class AzListView;
class LightText;

// A candidate row of the friend pickers: the tick box, the avatar and the name with the search text in
// bold purple. A tap on the box calls the box handler with the inverse of the tick, a tap elsewhere the
// row handler; each at most once per 300 ms.
class FriendsListRow : public QWidget {
    Q_OBJECT
public:
    ~FriendsListRow() override;
    [[nodiscard]] QString uuid() const { return m_uuid; }
    [[nodiscard]] bool isTicked() const { return m_ticked; }
    [[nodiscard]] bool isLocked() const { return m_locked; }
    // The display name: the remark when there is one, else the nickname.
    [[nodiscard]] QString name() const { return m_name; }
    // The text shown: the display name, or the remark over "info_name" and the nickname when only the
    // nickname matched the search.
    [[nodiscard]] QString shownText() const { return m_shown; }
    [[nodiscard]] QString highlight() const { return m_highlight; }
    [[nodiscard]] virtual QRectF boxRect() const = 0;
    // The text rule on its own.
    [[nodiscard]] static QString textOf(const FriendList& candidate);

    void tapBox();
    void tapRow();

protected:
    FriendsListRow(const FriendList& candidate, bool ticked, bool locked, QString highlight,
                   std::function<void(bool ticked)> onBox, std::function<void()> onRow, QWidget* parent);
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintBox(QPainter& painter, qreal side) const;
    LightText* makeText(qreal left, qreal right);

    QString m_uuid;
    QString m_name;
    QString m_shown;
    QString m_highlight;
    QString m_avatar;
    bool m_ticked;
    bool m_locked;
    std::function<void(bool)> m_onBox;
    std::function<void()> m_onRow;
    // The box has a throttle of its own, apart from the row's.
    const int m_boxKey = 0;
};

// The friend pickers' shared row: the 12 by 12 box (dimmed when locked), the round avatar and the text.
class CommonFriendItem final : public FriendsListRow {
    Q_OBJECT
public:
    struct Options {
        qreal leftInset = 18.67;
        qreal rightInset = 18.67;
        int avatarSize = 32;
        QString highlight;
        // The divider under the row, with 20 side margins.
        bool divider = true;
    };
    static constexpr int kHeight = 56;
    static constexpr qreal kBoxSide = 12;

    CommonFriendItem(const FriendList& candidate, bool ticked, bool locked, std::function<void(bool)> onBox,
                     std::function<void()> onRow, Options options, QWidget* parent = nullptr);
    [[nodiscard]] QRectF boxRect() const override;
    [[nodiscard]] const Options& options() const { return m_options; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Options m_options;
};

// The removal mode's row: 68 high, the 18 by 18 box 15 from the left, the 32 avatar; never locked.
class ZavezozorDeleteFriendItem final : public FriendsListRow {
    Q_OBJECT
public:
    static constexpr int kHeight = 68;
    static constexpr qreal kBoxSide = 18;

    ZavezozorDeleteFriendItem(const FriendList& candidate, bool ticked, std::function<void(bool)> onBox,
                              std::function<void()> onRow, QString highlight, QWidget* parent = nullptr);
    [[nodiscard]] QRectF boxRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The picker's search bar, 43.33 high: the strip of ticked avatars, in tick order, then the rounded search
// box. The controller drives the strip's avatars in and out.
class FriendsSearchView final : public QWidget, public FriendsListStrip {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 43.33;
    static constexpr qreal kStripHeight = 33.33;
    static constexpr qreal kStripLeft = 6.67;
    static constexpr qreal kStripAvatar = 33.33;

    explicit FriendsSearchView(FriendsListController* controller, QWidget* parent = nullptr);
    ~FriendsSearchView() override;

    // The strip's width for the number ticked: 15 with none, else the avatars up to four, plus 16.
    [[nodiscard]] static qreal stripWidth(qsizetype ticked);
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QScrollArea* strip() const { return m_strip; }
    [[nodiscard]] int stripAvatarCount() const;

    void insertAvatar(int index, const FriendList& contact) override;
    void removeAvatar(int index, const FriendList& contact, int durationMs) override;
    void scrollToEnd(int durationMs) override;

private:
    void resizeStrip();

    QPointer<FriendsListController> m_controller;
    QScrollArea* m_strip = nullptr;
    QWidget* m_stripBody = nullptr;
    QHBoxLayout* m_stripRow = nullptr;
    QLineEdit* m_field = nullptr;
};

// Shows the forward confirmation of the picker; the conversation layer installs the one with the
// leave-a-message box, the page's own plain one stands in until then.
using TranspondWidgetFactory = std::function<QWidget*(const ShowTranspondWidgetEvent& event)>;
void setTranspondWidgetFactory(TranspondWidgetFactory factory);

// The picker page of "/friends-list": the title and confirm action of its mode, the connection banner, the
// search bar with the ticked avatars, and the alphabetic list with its letter bar (or the search results).
// In card mode without candidates only the empty state shows.
class ZavezozorFriendsListView final : public QWidget {
    Q_OBJECT
public:
    // The registered FriendsListController of the route.
    explicit ZavezozorFriendsListView(QWidget* parent = nullptr);
    explicit ZavezozorFriendsListView(FriendsListController& controller, QWidget* parent = nullptr);

    [[nodiscard]] static QString titleKey(JumpType type);
    // The counted confirm label: the translated "remove" in removal mode, else "OK", with "(n)" when ticked.
    [[nodiscard]] static QString confirmLabel(JumpType type, qsizetype ticked);
    [[nodiscard]] QLabel* title() const { return m_title; }
    [[nodiscard]] QLineEdit* searchField() const;
    [[nodiscard]] ActionButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] QString confirmText() const;
    [[nodiscard]] FriendsSearchView* searchView() const { return m_searchView; }
    [[nodiscard]] AzListView* fullList() const { return m_full; }
    [[nodiscard]] AzListView* resultList() const { return m_results; }
    [[nodiscard]] QWidget* emptyState() const { return m_empty; }
    [[nodiscard]] QLabel* noResult() const { return m_noResult; }
    // The rows shown: headers as "#" + their letter, candidates by name.
    [[nodiscard]] QStringList rowTexts() const;
    [[nodiscard]] QList<FriendsListRow*> rows() const;
    [[nodiscard]] FriendsListController* controller() const { return m_controller; }

    void confirm();
    // The two dialogs handed to the controller.
    static void showSendCard(ShowSendCardWidgetEvent event);
    static void showTranspond(ShowTranspondWidgetEvent event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void rebuildConfirm();
    void rebuildRows();
    void updateBody();
    QWidget* fullRow(const FriendList& candidate, QWidget* parent);
    QWidget* resultRow(const FriendList& candidate, QWidget* parent);
    [[nodiscard]] AzListView* shownList() const;

    QPointer<FriendsListController> m_controller;
    QLabel* m_title = nullptr;
    QWidget* m_confirmHolder = nullptr;
    ActionButton* m_confirm = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_listArea = nullptr;
    FriendsSearchView* m_searchView = nullptr;
    QStackedWidget* m_stack = nullptr;
    AzListView* m_full = nullptr;
    AzListView* m_results = nullptr;
    QLabel* m_noResult = nullptr;
};

} // namespace app
