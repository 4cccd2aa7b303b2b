#pragma once

#include "app/ui_kit/menu_items.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace app {

// The actions of the message menus, in the order the label lookup walks them.
enum class ChatMenu {
    edit,
    reply,
    save,
    reSend,
    locate,
    delete_,
    multiple,
    findFileLocation,
    copy,
    copyImage,
    top,
    inTop,
    saveToOther,
    showInFinder,
    msgKeep,
    msgKeepCancel,
};

// Every action, in order.
[[nodiscard]] const QList<ChatMenu>& allChatMenus();

// One entry of the desktop chat's message menu as its builder collects it: the translated label and the
// icon asset's name ("zavezozor_menu_copy").
struct PopMenuItem {
    QString label;
    QString icon;
};

// The panel of message actions, as a list (the media preview's right-click menu, the pinned messages) or
// as a grid of icon cells (the message menu, search hits, history lists). A press on an action calls the
// choice callback with it; the panel never closes itself, the caller's callback does.
class PCChatMenuView final : public QWidget {
    Q_OBJECT
public:
    using Choice = std::function<void(ChatMenu)>;
    enum class Variant { list, grid };

    static constexpr qreal kListWidth = 157.33;
    static constexpr qreal kListRowUnit = 36.67;
    static constexpr qreal kListExtra = 18.67;
    static constexpr qreal kListMaxHeight = 202;
    static constexpr qreal kListRowHeight = 33.33;
    static constexpr qreal kGridSingleWidth = 100;
    static constexpr qreal kGridWidth = 340;
    static constexpr int kGridColumns = 5;
    static constexpr qreal kGridMaxHeightFew = 70;
    static constexpr qreal kGridMaxHeightMany = 150;
    static constexpr qreal kDefaultGridPadding = 8.0 / 3;

    static PCChatMenuView* list(const QList<ChatMenu>& actions, Choice onChoice, QWidget* parent = nullptr);
    static PCChatMenuView* grid(const QList<ChatMenu>& actions, Choice onChoice,
                                qreal verticalPadding = kDefaultGridPadding, QWidget* parent = nullptr);

    // The translated label of the grid (the message menu's labels) and of the list; the list leaves
    // edit, reply and showInFinder without a label.
    [[nodiscard]] static QString menuName(ChatMenu menu);
    [[nodiscard]] static QString listName(ChatMenu menu);
    [[nodiscard]] static QString iconName(ChatMenu menu);
    // The translation keys behind those labels.
    [[nodiscard]] static QString menuNameKey(ChatMenu menu);
    [[nodiscard]] static QString listNameKey(ChatMenu menu);
    // The first action, in order, whose menuName is label: the message menu turns its labels back into
    // actions with it, so the label of showInFinder gives findFileLocation.
    [[nodiscard]] static std::optional<ChatMenu> menuFromName(const QString& label);

    // The box for n actions: the list's height grows by row up to its cap (then it scrolls); the grid is
    // 100 wide for one action, 340 with five columns for more, and at most 70 high for up to five
    // actions, 150 for more.
    [[nodiscard]] static qreal listBoxHeight(int count);
    [[nodiscard]] static qreal gridBoxWidth(int count);
    [[nodiscard]] static qreal gridMaxHeight(int count);

    [[nodiscard]] Variant variant() const { return m_variant; }
    [[nodiscard]] const QList<ChatMenu>& actions() const { return m_actions; }
    // The list's rows or the grid's cells, in order.
    [[nodiscard]] QList<QWidget*> entries() const { return m_entries; }
    // The list's lines between rows.
    [[nodiscard]] int lineCount() const { return m_lines; }
    [[nodiscard]] bool scrolls() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PCChatMenuView(Variant variant, QList<ChatMenu> actions, Choice onChoice, qreal verticalPadding,
                   QWidget* parent);
    void buildList();
    void buildGrid(qreal verticalPadding);

    Variant m_variant;
    QList<ChatMenu> m_actions;
    Choice m_onChoice;
    QList<QWidget*> m_entries;
    int m_lines = 0;
    QScrollArea* m_scroll = nullptr;
};

// One row of the list variant: the label, on 0xFF6715FF with a white label while the pointer is over it.
class ChatMenuListRow final : public QWidget {
    Q_OBJECT
public:
    ChatMenuListRow(const QString& label, std::function<void()> onPress, QWidget* parent = nullptr);
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] QString label() const { return m_label; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    std::function<void()> m_onPress;
    bool m_hovered = false;
};

// What "send" of the forward dialog's send menu does on the two pages that show it: the open
// conversation's pending forward ("/chat-new") and the forward page ("/transpond"). The conversation
// logic installs them; until then "send" only closes the menu.
struct TransmitSendActions {
    std::function<void()> transmitViewSendMethod;
    std::function<void()> transpondSendMessage;
};
void installTransmitSendActions(TransmitSendActions actions);

// The send menu of the forward dialog: whether forwards show their first sender ("showSender" /
// "hideSender", stored under "transmitMessageShowFrom", shown when never set) and "send". Each choice acts
// and then closes the menu.
class TransmitSendMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 186.67;

    explicit TransmitSendMenu(std::function<void()> close, QWidget* parent = nullptr);

    [[nodiscard]] PCTransmitMenuItem* showSenderRow() const { return m_show; }
    [[nodiscard]] PCTransmitMenuItem* hideSenderRow() const { return m_hide; }
    [[nodiscard]] PCTransmitMenuItem* sendRow() const { return m_send; }
    // Whether the row's trailing circle is the filled one.
    [[nodiscard]] static bool isChosen(const PCTransmitMenuItem* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void send();

    std::function<void()> m_close;
    PCTransmitMenuItem* m_show = nullptr;
    PCTransmitMenuItem* m_hide = nullptr;
    PCTransmitMenuItem* m_send = nullptr;
};

// Opens the send menu above the top centre of target, in target's window overlay; a press beside it
// closes it. Returns the menu, or null when there is no window.
TransmitSendMenu* showTransmitPopDialog(QWidget* target);

} // namespace app
