/*
 * Draws the chat's action menus and the forward dialog's send menu. A table indexed by the
 * action's enum value supplies keys and icons, from which the panel builds either a scrolling
 * column of rows or a grid of cells; each entry passes its action to the caller's choice callback.
 * The send menu either stores the show-sender choice in UserData or runs the installed action for
 * the current route, and then calls its close callback. The function at the end places that menu
 * in the overlay above a target and supplies the callback that dismisses it.
 */
#include "app/ui_kit/message_menus.h"

#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

const QColor kBorder(0xC4, 0xC4, 0xC4);
const QColor kListBackground(0xF7, 0xF4, 0xFD);
const QColor kMenuAccent(0x67, 0x15, 0xFF);
const QColor kLabel(0x19, 0x29, 0x36);
constexpr qreal kBorderWidth = 0.93;
constexpr qreal kBoxRadius = 10.67;

struct MenuTexts {
    ChatMenu menu;
    const char* gridKey;
    const char* listKey;
    const char* icon;
};

// The table of the actions: grid label, list label (empty: none) and icon.
const MenuTexts kMenus[] = {
    {ChatMenu::edit, "edit", "", "Edit"},
    {ChatMenu::reply, "quote", "", "Quote"},
    {ChatMenu::save, "pop_save", "pop_save", "Save"},
    {ChatMenu::reSend, "pop_transpond", "pop_transpond", "Forward"},
    {ChatMenu::locate, "pop_locate", "pop_locate", "pop_locate"},
    {ChatMenu::delete_, "pop_delete", "pop_delete", "Delete"},
    {ChatMenu::multiple, "more_select", "multi_select", "select"},
    {ChatMenu::findFileLocation, "pop_show_in_finder", "pop_show_in_finder", "pop_show_in_finder"},
    {ChatMenu::copy, "pop_copy", "pop_copy", "Copy"},
    {ChatMenu::copyImage, "pop_copy_image", "pop_copy_image", "copy_image"},
    {ChatMenu::top, "in_top", "in_top", "Pin"},
    {ChatMenu::inTop, "cancel_top", "cancel_top", "Pin"},
    {ChatMenu::saveToOther, "pop_save_to_other", "pop_save_to_other", "Save"},
    {ChatMenu::showInFinder, "pop_show_in_finder", "", "pop_show_in_finder"},
    {ChatMenu::msgKeep, "chat_action_keep", "chat_action_keep", "pop_show_in_finder"},
    {ChatMenu::msgKeepCancel, "chat_action_keep_cancel", "chat_action_keep_cancel", "Save"},
};

// Indexes the table by the enum's numeric value, so kMenus needs one row per ChatMenu in
// declaration order. ChatMenu::copy, for example, is 8 and finds the ninth row. A misplaced row
// would give an action another one's texts, and a missing one would let the last value read past
// the end.
const MenuTexts& menuEntry(ChatMenu menu) {
    return kMenus[static_cast<int>(menu)];
}

// Rounds a fractional design size to the nearest whole pixel: 157.33 becomes 157 and 18.67 becomes
// 19.
int px(qreal value) {
    return static_cast<int>(std::lround(value));
}

// The boxes' shared look: border, corners and the soft shadow below them.
void paintMenuBox(QWidget* box, const QColor& fill) {
    QPainter painter(box);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half its width, 0.465, is taken off each side to keep the
    // whole stroke inside the widget.
    const qreal half = kBorderWidth / 2;
    QPainterPath path;
    path.addRoundedRect(QRectF(box->rect()).adjusted(half, half, -half, -half), kBoxRadius, kBoxRadius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(kBorder, kBorderWidth));
    painter.drawPath(path);
}

// The box takes ownership of the effect. A widget holds one graphics effect at a time, so setting
// another on the same box would replace this one.
void addShadow(QWidget* box) {
    auto* shadow = new QGraphicsDropShadowEffect(box);
    shadow->setColor(QColor(0, 0, 0, 26));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(10);
    box->setGraphicsEffect(shadow);
}

// The one shared set of actions, created empty on first use. It is returned by reference so that
// installing writes to the same object that "send" reads.
TransmitSendActions& transmitActions() {
    static TransmitSendActions actions;
    return actions;
}

// The trailing circle of the send menu's sender rows.
class ChoiceCircle final : public QWidget {
public:
    ChoiceCircle(bool chosen, QWidget* parent)
        : QWidget(parent)
        , m_chosen(chosen) {
        setFixedSize(px(18.67), px(18.67));
        // isChosen finds the circle by this property, because the class is local to this file and
        // callers see only a plain QWidget.
        setProperty("chosen", chosen);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kMenuAccent);
            painter.drawEllipse(disc);
            painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const qreal s = width();
            // The tick's points are fractions of the width, so it scales with the circle; at 19
            // pixels it runs through about (5.7, 9.9), (8.6, 12.5) and (13.5, 7.0).
            painter.drawPolyline(QPolygonF(
                {QPointF(s * 0.3, s * 0.52), QPointF(s * 0.45, s * 0.66), QPointF(s * 0.71, s * 0.37)}));
        } else {
            painter.setPen(QPen(QColor(0xFF9E9E9E), 1.2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(disc);
        }
    }

private:
    bool m_chosen;
};

// The white pill behind "send".
class SendPill final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The radius of 30 exceeds half the pill's height of 27, so Qt caps it there vertically
        // and the ends come out fully round.
        path.addRoundedRect(QRectF(rect()), 30, 30);
        painter.fillPath(path, Qt::white);
    }
};

} // namespace

// Built once from the table, so its order is the table's order, which menuFromName depends on when
// two actions share a label.
const QList<ChatMenu>& allChatMenus() {
    static const QList<ChatMenu> all = [] {
        QList<ChatMenu> list;
        for (const MenuTexts& entry : kMenus) {
            list.append(entry.menu);
        }
        return list;
    }();
    return all;
}

QString PCChatMenuView::menuNameKey(ChatMenu menu) {
    return QString::fromLatin1(menuEntry(menu).gridKey);
}
QString PCChatMenuView::listNameKey(ChatMenu menu) {
    return QString::fromLatin1(menuEntry(menu).listKey);
}
QString PCChatMenuView::iconName(ChatMenu menu) {
    return QString::fromLatin1(menuEntry(menu).icon);
}

QString PCChatMenuView::menuName(ChatMenu menu) {
    return framework::translate(menuNameKey(menu));
}

QString PCChatMenuView::listName(ChatMenu menu) {
    const QString key = listNameKey(menu);
    // An empty key means the list has no label for this action, so it is returned as empty text
    // without asking for a translation.
    return key.isEmpty() ? QString() : framework::translate(key);
}

// Compares translated labels, not keys, so the label must come from the same translations that are
// in use now. When several actions translate alike, the earliest in the table wins; an unknown
// label gives nothing.
std::optional<ChatMenu> PCChatMenuView::menuFromName(const QString& label) {
    for (const ChatMenu menu : allChatMenus()) {
        if (menuName(menu) == label) {
            return menu;
        }
    }
    return std::nullopt;
}

// Three rows give 36.67 * 3 + 18.67 = 128.68. Five would give 202.02, just over the cap, so from
// five rows on the box stays at 202 and its content scrolls.
qreal PCChatMenuView::listBoxHeight(int count) {
    return std::min(kListRowUnit * count + kListExtra, kListMaxHeight);
}

qreal PCChatMenuView::gridBoxWidth(int count) {
    return count == 1 ? kGridSingleWidth : kGridWidth;
}

// Up to five actions fit in a single row of cells, which needs the lower cap; a sixth starts a
// second row.
qreal PCChatMenuView::gridMaxHeight(int count) {
    return count <= kGridColumns ? kGridMaxHeightFew : kGridMaxHeightMany;
}

PCChatMenuView* PCChatMenuView::list(const QList<ChatMenu>& actions, Choice onChoice, QWidget* parent) {
    return new PCChatMenuView(Variant::list, actions, std::move(onChoice), 0, parent);
}

PCChatMenuView* PCChatMenuView::grid(const QList<ChatMenu>& actions, Choice onChoice, qreal verticalPadding,
                                     QWidget* parent) {
    return new PCChatMenuView(Variant::grid, actions, std::move(onChoice), verticalPadding, parent);
}

PCChatMenuView::PCChatMenuView(Variant variant, QList<ChatMenu> actions, Choice onChoice,
                               qreal verticalPadding, QWidget* parent)
    : QWidget(parent)
    , m_variant(variant)
    , m_actions(std::move(actions))
    , m_onChoice(std::move(onChoice)) {
    // paintEvent fills only the rounded box, so the corners outside it have to stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    if (variant == Variant::list) {
        buildList();
    } else {
        buildGrid(verticalPadding);
    }
    addShadow(this);
}

void PCChatMenuView::buildList() {
    const int count = static_cast<int>(m_actions.size());
    setFixedSize(px(kListWidth), px(listBoxHeight(count)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(32.0 / 3), 8, px(32.0 / 3), 8);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rows report no width of their own, so the scroll area has to stretch the content to the
    // viewport for them to fill it.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        const ChatMenu menu = m_actions.at(i);
        // menu is captured by value because the loop variable is gone by the time of a press.
        // Capturing this works because the row is a descendant of the panel and does not outlive
        // it.
        auto* row = new ChatMenuListRow(listName(menu), [this, menu] {
            if (m_onChoice) {
                m_onChoice(menu);
            }
        });
        row->setObjectName(QStringLiteral("menuRow"));
        column->addWidget(row);
        m_entries.append(row);
        // A line goes between rows but not after the last one, so four actions give three lines,
        // which is what lineCount reports.
        if (i + 1 < count) {
            auto* gap = new QWidget;
            auto* gapLayout = new QVBoxLayout(gap);
            gapLayout->setContentsMargins(8, px(4.0 / 3), 8, px(4.0 / 3));
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("menuLine"));
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: #C4C4C4;"));
            gapLayout->addWidget(line);
            column->addWidget(gap);
            ++m_lines;
        }
    }
    // Takes up any spare height, so that a short list stays at the top instead of spreading its
    // rows out.
    column->addStretch(1);
    m_scroll->setWidget(rows);
    outer->addWidget(m_scroll);
}

void PCChatMenuView::buildGrid(qreal verticalPadding) {
    const int count = static_cast<int>(m_actions.size());
    // A lone action gets a single column, so that it sits in the middle of the narrow box rather
    // than in the first of five slots.
    const int columns = count == 1 ? 1 : kGridColumns;
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, px(verticalPadding), 5, px(verticalPadding));
    layout->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        const ChatMenu menu = m_actions.at(i);
        auto* cell = new PCMenuItem(menuName(menu), iconName(menu), [this, menu] {
            if (m_onChoice) {
                m_onChoice(menu);
            }
        });
        // Cells fill row by row: with five columns, the eighth action (i = 7) lands in row 1,
        // column 2.
        layout->addWidget(cell, i / columns, i % columns, Qt::AlignCenter);
        m_entries.append(cell);
    }
    // Every column gets the same stretch, even one without a cell, so three actions keep to the
    // first three of five slots instead of spreading over the full width.
    for (int c = 0; c < columns; ++c) {
        layout->setColumnStretch(c, 1);
    }
    const int width = px(gridBoxWidth(count));
    // heightForWidth gives -1 when no item's height depends on its width; the layout's size hint
    // is used then.
    const int natural =
        layout->heightForWidth(width) > 0 ? layout->heightForWidth(width) : layout->sizeHint().height();
    setFixedSize(width, std::min(natural, px(gridMaxHeight(count))));
}

// Compares the height the rows ask for with the height the viewport has, so the answer holds once
// the layout has sized the viewport. A grid has no scroll area and gives false.
bool PCChatMenuView::scrolls() const {
    if (!m_scroll || !m_scroll->widget()) {
        return false;
    }
    return m_scroll->widget()->sizeHint().height() > m_scroll->viewport()->height();
}

void PCChatMenuView::paintEvent(QPaintEvent* /*event*/) {
    paintMenuBox(this, m_variant == Variant::list ? kListBackground : QColor(Qt::white));
}

ChatMenuListRow::ChatMenuListRow(const QString& label, std::function<void()> onPress, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_onPress(std::move(onPress)) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(px(PCChatMenuView::kListRowHeight));
    setCursor(Qt::PointingHandCursor);
}

void ChatMenuListRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ChatMenuListRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ChatMenuListRow::mousePressEvent(QMouseEvent* event) {
    // Accepted for every button, so a right press on a row does nothing and is not passed on to
    // the parent widgets.
    event->accept();
    if (event->button() == Qt::LeftButton && m_onPress) {
        // Acts on the press, not the release. The callback comes last because the caller may close
        // the panel from it, and this row goes with the panel.
        m_onPress();
    }
}

void ChatMenuListRow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 5.33, 5.33);
        painter.fillPath(path, kMenuAccent);
    }
    painter.setFont(uiFont(16));
    painter.setPen(m_hovered ? QColor(Qt::white) : kLabel);
    const QRect text = rect().adjusted(px(6.67), 0, 0, 0);
    // A label wider than the row is cut with "..." at its right end, measured with the font set
    // above, so setFont has to come first.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_label, Qt::ElideRight, text.width()));
}

// Replaces the whole earlier set. A member left empty makes "send" on its page only close the
// menu.
void installTransmitSendActions(TransmitSendActions actions) {
    transmitActions() = std::move(actions);
}

TransmitSendMenu::TransmitSendMenu(std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(px(kWidth));
    // Read once here, so the circles show the setting as it was when the menu was built. A choice
    // closes the menu, and the next one reads the new value.
    const bool showFrom = UserData::instance().transmitMessageShowFrom();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(0);
    // Builds one sender row: chosen fills its circle, store is the value a click saves. The outer
    // lambda captures by reference because it runs only within the constructor; the click handler
    // runs later and so copies store.
    const auto senderRow = [&](const char* key, bool chosen, bool store) {
        auto* row = new PCTransmitMenuItem(new ChoiceCircle(chosen, nullptr),
                                           framework::translate(QLatin1String(key)), [this, store] {
                                               UserData::instance().setTransmitMessageShowFrom(store);
                                               // Closing comes after the setting is stored, since
                                               // the close callback may take this menu and its rows
                                               // down.
                                               if (m_close) {
                                                   m_close();
                                               }
                                           });
        row->setObjectName(QLatin1String(key));
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(15, 0, 15, 0);
        holder->addWidget(row);
        // The row has no parent until here; adding its holder to the menu's own layout makes it a
        // child of the menu.
        column->addLayout(holder);
        return row;
    };
    // The two rows get opposite chosen flags, so exactly one circle is filled.
    m_show = senderRow("showSender", showFrom, true);
    m_hide = senderRow("hideSender", !showFrom, false);
    column->addSpacing(10);

    auto* pill = new SendPill(this);
    pill->setFixedHeight(px(26.67));
    auto* pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    auto* sendIcon = new QLabel;
    sendIcon->setPixmap(uiAssetPixmap(QStringLiteral("ic_send"), QSize(px(14.67), px(14.67))));
    sendIcon->setFixedSize(px(14.67), px(14.67));
    m_send =
        new PCTransmitMenuItem(sendIcon, framework::translate(QStringLiteral("send")), [this] { send(); });
    m_send->setObjectName(QStringLiteral("send"));
    pillLayout->addWidget(m_send);
    auto* pillHolder = new QHBoxLayout;
    pillHolder->setContentsMargins(15, 0, 20, 0);
    pillHolder->addWidget(pill);
    column->addLayout(pillHolder);
    // Only the width is fixed, so the height is taken from the finished content.
    adjustSize();
}

// Searches all descendants, because the circle sits inside the row's content widget and not
// directly under the row. The "send" row's icon carries no such property, so that row gives false.
bool TransmitSendMenu::isChosen(const PCTransmitMenuItem* row) {
    for (const QWidget* child : row->findChildren<QWidget*>()) {
        if (child->property("chosen").isValid()) {
            return child->property("chosen").toBool();
        }
    }
    return false;
}

// Picks the action by the page that is open at the moment of the click. Routes are matched by
// prefix, so a name with something after "/chat-new" still counts. Without a navigator the route
// is empty, neither branch is taken and the menu just closes.
void TransmitSendMenu::send() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    const QString route = navigator ? navigator->currentName() : QString();
    const TransmitSendActions& actions = transmitActions();
    if (route.startsWith(QLatin1String("/chat-new"))) {
        if (actions.transmitViewSendMethod) {
            actions.transmitViewSendMethod();
        }
    } else if (route.startsWith(QLatin1String("/transpond"))) {
        if (actions.transpondSendMessage) {
            actions.transpondSendMessage();
        }
    }
    if (m_close) {
        m_close();
    }
}

void TransmitSendMenu::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
    painter.fillPath(path, QColor(0xF5, 0xF5, 0xF5));
}

TransmitSendMenu* showTransmitPopDialog(QWidget* target) {
    OverlayHost* host = OverlayHost::current();
    // Without an overlay window or a target there is nowhere to place the menu, so nothing is
    // created.
    if (!host || !host->window() || !target) {
        return nullptr;
    }
    // The close callback is needed to build the menu, but the overlay's id exists only after the
    // menu has been shown. Both therefore share this value: it is 0 until showOverlay returns, and
    // a close before that does nothing.
    auto id = std::make_shared<OverlayHost::Id>(0);
    // Becomes null when the host is destroyed, so a late close does not reach a deleted host.
    QPointer<OverlayHost> guard(host);
    auto* menu = new TransmitSendMenu([guard, id] {
        if (guard && *id) {
            guard->dismissId(*id);
        }
    });
    // The position below is worked out from the menu's width and height, so its size has to be
    // settled first.
    menu->adjustSize();
    const QPoint topCentre = target->mapTo(target->window(), QPoint(target->width() / 2, 0));
    // Goes through global coordinates because the target's window need not be the host's window.
    const QPoint inHost = host->window()->mapFromGlobal(target->window()->mapToGlobal(topCentre));
    OverlayOptions options;
    // The mask cannot be seen, but it still takes the press beside the menu that closes it.
    options.maskColor = Qt::transparent;
    options.clickMaskDismiss = true;
    options.tag = QStringLiteral("transmit_send_menu");
    // Centres the menu on the target and rests its bottom edge on the target's top. With the top
    // centre at (400, 300) and a menu of 187 by 120, it is placed at (307, 180).
    options.position = QPoint(inHost.x() - menu->width() / 2, inHost.y() - menu->height());
    *id = host->showOverlay(menu, options);
    return menu;
}

} // namespace app
