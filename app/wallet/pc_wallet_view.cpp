/*
 * Builds the desktop wallet's screens and switches between them. Widgets here do not open each
 * other: a button calls one of the shared PcWalletController's goTo methods, and PCWalletView,
 * which listens to the controller's paneIndex, brings the matching page of its stack to the front.
 * Balance card and notice list likewise read their values from the controller and redraw when
 * those change. Opening or leaving the notices also moves the surrounding settings frame through
 * MeController, which may be absent. Before the order details are opened from a notice, that
 * notice's order controller has to be in the registry.
 */
#include "app/wallet/pc_wallet_view.h"

#include "app/core/date_pattern.h"
#include "app/core/translation_service.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/pc_card_views.h"
#include "app/wallet/pc_transaction_views.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_details_view.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/wallet/wallet_pane_parts.h"
#include "app/wallet/bill_details_view.h"
#include "app/wallet/bill_history.h"
#include "app/wallet/change_log.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// Written as alpha, red, green, blue. Some style sheets below repeat these values as text, #F5F5F7
// and #376BF5, so a changed colour has to be changed there too.
constexpr QRgb kPaneBackground = 0xFFF5F5F7;
constexpr QRgb kCardColour = 0xFF376BF5;
constexpr QRgb kTitleColour = 0xFF181E23;
constexpr QRgb kGreyText = 0xFF8E8E93;
constexpr QRgb kFrozenRed = 0xFFFF5A5A;
constexpr QRgb kTotalGreen = 0xFF35D07F;
// The settings frame's pane that lists the notices.
constexpr int kInformationSettingsPane = 9;
// The settings frame's pane that openMessages selects so that the notices can be seen.
constexpr int kWalletSettingsPane = 1;

// Indexed by the value of WalletPane, so the order must follow the enum. For the panes built per
// visit the entry must also equal the object name the widget gives itself, because showPane
// compares the two.
const char* const kWalletPaneClasses[kWalletPaneCount] = {
    "PcBankCardsView", "PcCardsListView",         "PcAddNewCartView",        "PcWalletMessagesView",
    "",                "PcHistoryView",           "PcTransactionView",       "PcTransactionSuccessful",
    "TransactionDetailsView", "ChangeListView",   "TransactionHistory",      "BillHistoryView",
    "BillDetailsView",
};

// Panes built only while shown.
bool isBuiltOnVisit(int index)
{
    return index == static_cast<int>(WalletPane::orderDetails) || index == static_cast<int>(WalletPane::billDetails);
}

// The new widget has no parent: the caller must put it into the stack, which then owns it.
QWidget* makeWalletPane(int index)
{
    switch (static_cast<WalletPane>(index)) {
    case WalletPane::home:
        return new PcBankCardsView;
    case WalletPane::messages:
        return new PcWalletMessagesView;
    case WalletPane::cardsList:
        return new PcCardsListView;
    case WalletPane::addCard:
        return new PcAddNewCartView;
    case WalletPane::empty:
        return new QWidget;
    case WalletPane::transaction:
        return new PcTransactionView;
    case WalletPane::transactionSuccess:
        return new PcTransactionSuccessful;
    case WalletPane::history:
        return new PcHistoryView;
    case WalletPane::orderDetails:
        return new TransactionDetailsView;
    case WalletPane::transactionHistory:
        return new TransactionHistory;
    case WalletPane::changeList:
        return new ChangeListView;
    case WalletPane::billHistory:
        return new BillHistoryView;
    case WalletPane::billDetails:
        return new BillDetailsView;
    // The table is read without a range check, so the index must be from 0 to kWalletPaneCount -
    // 1. The callers' loops keep to that.
    default:
        return new WalletPanePlaceholder(QString::fromLatin1(kWalletPaneClasses[index]));
    }
}

} // namespace

PcWalletController& findOrCreatePcWalletController()
{
    // The factory runs only when no controller is registered, so the views can be built in any
    // order and still share one. They keep its address in a QPointer, which turns null if the
    // controller is destroyed.
    return framework::Registry::instance().findOrPut<PcWalletController>([] { return std::make_unique<PcWalletController>(); });
}

// ---- Shared pieces ----

WalletPaneBar::WalletPaneBar(const QString& title, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("walletPaneBar"));
    setFixedHeight(kHeight);
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selector uses the object name, so the white applies to the bar and not to its children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#walletPaneBar { background: white; }"));
    m_title = walletLabel(title, 17, 600, QColor(kTitleColour), this, Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("walletPaneTitle"));
    // Without a callback no button is made and m_back stays null, which resizeEvent has to allow
    // for.
    if (onBack) {
        // The app's own back arrow in place of the icon font's back glyph.
        auto* back = new ThrottleButton(std::move(onBack), new BackArrowIcon(QSizeF(22, 22), QColor(kTitleColour)),
                                        this);
        back->setObjectName(QStringLiteral("walletPaneBack"));
        back->setFixedSize(40, 40);
        m_back = back;
    }
}

// The bar has no layout, so both children are placed here. The title spans the full width and is
// therefore centred on the bar, not on the space beside the arrow. With a height of 56 and a 40
// pixel button the arrow sits at y = 8.
void WalletPaneBar::resizeEvent(QResizeEvent*)
{
    m_title->setGeometry(0, 0, width(), height());
    if (m_back) {
        m_back->move(16, (height() - m_back->height()) / 2);
        // The title label covers the button's area and would take its clicks if it lay on top.
        m_back->raise();
    }
}

WalletPanePlaceholder::WalletPanePlaceholder(const QString& className, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(className);
    auto* column = new QVBoxLayout(this);
    column->addWidget(walletLabel(className, 15, 400, QColor(kGreyText), this, Qt::AlignCenter));
}

// ---- The balance card ----

CardPackage::CardPackage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cardPackage"));
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 16);
    column->setSpacing(12);
    QColor pale(Qt::white);
    pale.setAlphaF(0.5);
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(0);
    // Each row describes one column. The target is the address of a member pointer, so the loop
    // below fills m_available, m_frozen and m_total itself.
    const struct {
        const char* key;
        QColor colour;
        QLabel** target;
        const char* name;
    } parts[] = {
        {"available_balance", Qt::white, &m_available, "availableBalance"},
        {"frozen_amount", QColor(kFrozenRed), &m_frozen, "frozenAmount"},
        {"total_balance", QColor(kTotalGreen), &m_total, "totalBalance"},
    };
    bool first = true;
    for (const auto& part : parts) {
        // A divider goes before every column but the first, which gives two lines for three
        // columns.
        if (!first) {
            auto* line = new QWidget(this);
            line->setObjectName(QStringLiteral("cardPackageDivider"));
            line->setFixedSize(1, 40);
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("#cardPackageDivider { background: rgba(255, 255, 255, 90); }"));
            amounts->addWidget(line, 0, Qt::AlignVCenter);
        }
        first = false;
        auto* cell = new QVBoxLayout;
        cell->setSpacing(6);
        cell->addWidget(walletLabel(text(part.key), 12, 400, pale, this, Qt::AlignCenter));
        *part.target = walletLabel(QString(), 20, 700, part.colour, this, Qt::AlignCenter);
        (*part.target)->setObjectName(QString::fromLatin1(part.name));
        cell->addWidget(*part.target);
        // Equal stretch keeps the columns the same width however long the amounts are.
        amounts->addLayout(cell, 1);
    }
    column->addLayout(amounts);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Each key serves four times: as translation key, object name, style sheet selector and key in
    // m_buttons. The lookups further down use at(), which throws for a missing key, so a renamed
    // key must be renamed there as well.
    for (const char* key : {"change_list", "record", "bills"}) {
        auto* label = walletLabel(text(key), 13, 600, QColor(kCardColour), nullptr, Qt::AlignCenter);
        // The tap action is left empty here and set below, once all the buttons exist.
        auto* chip = new ThrottleButton({}, label, this);
        chip->setObjectName(QString::fromLatin1(key));
        chip->setFixedHeight(32);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 16px; }").arg(QLatin1String(key)));
        m_buttons[QString::fromLatin1(key)] = chip;
        buttons->addWidget(chip, 1);
    }
    column->addLayout(buttons);
    // Turns a controller method into a tap handler. The controller is looked up at the moment of
    // the tap, not when the card is built, so the handler holds no pointer that could go stale.
    auto run = [](void (PcWalletController::*go)()) {
        return [go] { (findOrCreatePcWalletController().*go)(); };
    };
    // The map stores plain QWidget pointers. The cast holds because the loop above puts nothing
    // but ThrottleButtons into it.
    static_cast<ThrottleButton*>(m_buttons.at(QStringLiteral("change_list")))
        ->setOnTap(run(&PcWalletController::goToChangeList));
    static_cast<ThrottleButton*>(m_buttons.at(QStringLiteral("record")))->setOnTap(run(&PcWalletController::goToHistory));
    static_cast<ThrottleButton*>(m_buttons.at(QStringLiteral("bills")))
        ->setOnTap(run(&PcWalletController::goToBillHistory));
    // Gives the amount labels their first text, since they were created empty.
    setAmounts(Money(), Money());
}

// All three labels are set together, so the total cannot disagree with its parts. The available
// amount must not already include the frozen one: 12.50 available and 0.75 frozen are 1250 + 75 =
// 1325 hundredths, a total of 13.25.
void CardPackage::setAmounts(Money available, Money frozen)
{
    m_available->setText(available.toShortText());
    m_frozen->setText(frozen.toShortText());
    // Added as hundredths: no rounding between the parts and their sum.
    m_total->setText(Money::fromHundredths(available.hundredths() + frozen.hundredths()).toShortText());
}

QString CardPackage::availableText() const { return m_available->text(); }
QString CardPackage::frozenText() const { return m_frozen->text(); }
QString CardPackage::totalText() const { return m_total->text(); }

QWidget* CardPackage::button(const QString& key) const
{
    const auto found = m_buttons.find(key);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CardPackage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // The clip gives the picture the card's rounded corners; without it the pixmap would fill the
    // whole rectangle.
    painter.setClipPath(shape);
    const QPixmap picture = uiAssetPixmap(QStringLiteral("wallet_background"), size());
    if (!picture.isNull()) {
        painter.drawPixmap(rect(), picture);
        return;
    }
    // Without the picture: its colours.
    QLinearGradient fill(0, 0, width(), height());
    // The gradient runs from the top left corner to the bottom right one and follows the card's
    // current size.
    fill.setColorAt(0, QColor(kCardColour));
    fill.setColorAt(1, QColor(0xFF6715FF));
    painter.fillPath(shape, fill);
}

PcBankCardsView::PcBankCardsView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("PcBankCardsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty leading place: no back arrow, the title 10 pixels after it.
    auto* leading = new QWidget;
    leading->setFixedSize(0, 0);
    wallet::WalletAppbarPcOptions bar;
    bar.title = text("wallet");
    bar.leading = leading;
    column->addWidget(new wallet::WalletAppbarPc(std::move(bar), this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(62, 24, 62, 24);
    m_card = new CardPackage(this);
    body->addWidget(m_card);
    // The stretch takes the spare height, so the card stays at the top.
    body->addStretch(1);
    column->addLayout(body);
    // One function serves both the first fill and later changes. The direct call below shows the
    // wallet the controller already holds, and goldLock is what the card calls frozen.
    auto show = [this](const Wallet& wallet) { m_card->setAmounts(wallet.gold, wallet.goldLock); };
    show(m_controller->wallet.value());
    m_controller->wallet.listen(this, show);
}

// ---- The notices ----

MessageCard::MessageCard(const WalletMessage& message, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("messageCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    m_kind = walletLabel(text(message.recharge ? "recharge" : "withdraw"), 15, 700,
                         QColor(message.recharge ? 0xFF03AA64 : 0xFFF9003C), this);
    head->addWidget(m_kind);
    head->addStretch(1);
    // For an unread notice m_seen stays null, and showsSeen relies on that. The card does not
    // follow later changes of the notice; the list builds new cards instead.
    if (message.read) {
        head->addWidget(new WalletCheckMark(14, QColor(kGreyText), this));
        // The same word in every language.
        m_seen = walletLabel(QStringLiteral("Seen"), 12, 400, QColor(kGreyText), this);
        head->addWidget(m_seen);
    }
    column->addLayout(head);
    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(walletLabel(message.title, 15, 600, QColor(kTitleColour), this));
    QLabel* content = walletLabel(message.content, 13, 400, QColor(0xFF48484A), this);
    content->setObjectName(QStringLiteral("messageCardContent"));
    content->setWordWrap(true);
    // Three lines at most: with a line spacing of 16 pixels the limit is 48. The rest is cut off
    // without dots, and the top alignment below keeps the beginning of the text in view.
    content->setMaximumHeight(content->fontMetrics().lineSpacing() * 3);
    content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(content);
    m_time = walletLabel(formatTime(message.createTime.dateTime()), 12, 400, QColor(kGreyText), this);
    texts->addWidget(m_time);
    body->addLayout(texts, 1);
    // Any state other than none and processed is shown as "audit".
    const char* buttonKey = message.processing == WalletMessage::Processing::none        ? "view"
                            : message.processing == WalletMessage::Processing::processed ? "processed"
                                                                                         : "audit";
    // This changes only the colour of the box. A processed notice can still be opened, as the
    // button gets onOpen in every state.
    m_done = message.processing == WalletMessage::Processing::processed;
    m_buttonLabel = walletLabel(text(buttonKey), 13, 600, Qt::white, nullptr, Qt::AlignCenter);
    auto* button = new ThrottleButton(std::move(onOpen), m_buttonLabel, this, kThrottleInterval);
    button->setObjectName(QStringLiteral("messageCardButton"));
    button->setFixedSize(100, 36);
    button->setAttribute(Qt::WA_StyledBackground);
    button->setStyleSheet(QStringLiteral("#messageCardButton { background: %1; border-radius: 8px; }")
                              .arg(m_done ? QStringLiteral("#B0B0B8") : QStringLiteral("#376BF5")));
    m_button = button;
    body->addWidget(button, 0, Qt::AlignVCenter);
    column->addLayout(body);
}

// The hour runs from 1 to 24, so seven minutes past midnight reads 24:07 beside the date of the
// day that has just begun.
QString MessageCard::formatTime(const QDateTime& time)
{
    // As the server wrote it: no conversion to local time.
    return formatDatePattern(time, u"yyyy-MM-dd \u2013 kk:mm");
}

QString MessageCard::kindText() const { return m_kind->text(); }
QString MessageCard::timeText() const { return m_time->text(); }
QString MessageCard::buttonText() const { return m_buttonLabel->text(); }
bool MessageCard::showsSeen() const { return m_seen != nullptr; }
QString MessageCard::seenText() const { return m_seen ? m_seen->text() : QString(); }

void MessageCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // Only the rounded shape is filled, so the grey of the list shows at the corners.
    painter.fillPath(shape, Qt::white);
}

PcWalletMessagesView::PcWalletMessagesView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("PcWalletMessagesView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new WalletPaneBar(text("wallet_message"), [this] { goBack(); }, this);
    column->addWidget(m_bar);
    auto* scroll = new QScrollArea(this);
    // Lets the body follow the width of the viewport, so the cards stretch with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("walletMessagesBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_body->setStyleSheet(QStringLiteral("#walletMessagesBody { background: #F5F5F7; }"));
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(24, 16, 24, 16);
    m_column->setSpacing(12);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    // Needs m_body and m_column, so it comes after both are made. Every later change of the
    // notices replaces the whole list.
    rebuild();
    m_controller->messages.listen(this, [this](const QList<WalletMessage>&) { rebuild(); });
}

void PcWalletMessagesView::rebuild()
{
    // takeAt only detaches an item, and a layout item does not own its widget, so both are
    // deleted. The closing stretch has no widget, and deleting null does nothing. The loop ends
    // when the layout is empty and takeAt returns null.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<WalletMessage>& messages = m_controller->messages.value();
    if (messages.isEmpty()) {
        QLabel* empty = walletLabel(text("you_don't_have_messages"), 15, 400, QColor(kGreyText), m_body,
                                    Qt::AlignCenter);
        empty->setObjectName(QStringLiteral("walletMessagesEmpty"));
        m_column->addWidget(empty, 1);
        return;
    }
    // The cards' handlers run much later, so they capture a guarded pointer and test it before
    // use.
    QPointer<PcWalletController> controller = m_controller;
    for (const WalletMessage& message : messages) {
        // Copied out of the notice, because the handler may run after the list holding it has been
        // replaced.
        const qint64 id = message.id;
        const qint64 order = message.extraId;
        m_column->addWidget(new MessageCard(message, [controller, id, order] {
            if (!controller) {
                return;
            }
            // The task is started and not waited for: the details open whether or not the notice
            // has been marked as read yet.
            framework::startTask(controller->readMessage(id), QStringLiteral("wallet notice read"));
            // A fresh order controller for this notice: one registered before (an earlier notice, a history
            // row) holds another order, and its late replies must not land on this one. A notice without an
            // order shows the empty order.
            auto& registry = framework::Registry::instance();
            registry.remove<TransactionDetailController>();
            // An extraId of -1 means that the notice has no order. The registry is then left
            // without an order controller.
            if (order != -1) {
                registry.put<TransactionDetailController>(std::make_unique<TransactionDetailController>(order));
            }
            // Comes last because the details pane is built anew when it is shown, and the order
            // controller must be registered by then. The word passed here is the one goBack
            // compares with detailsSource.
            controller->goToTransDetails(QStringLiteral("walletMessages"));
        }, m_body));
    }
    // Keeps a short list at the top instead of spreading the cards over the height.
    m_column->addStretch(1);
}

QList<MessageCard*> PcWalletMessagesView::cards() const
{
    // The cards are read from the widget tree, so no second list has to be kept in step with
    // rebuild. They come in the order they were created, which is the order of the notices.
    return m_body->findChildren<MessageCard*>(Qt::FindDirectChildrenOnly);
}

QLabel* PcWalletMessagesView::emptyLabel() const
{
    return m_body->findChild<QLabel*>(QStringLiteral("walletMessagesEmpty"), Qt::FindDirectChildrenOnly);
}

void PcWalletMessagesView::goBack()
{
    // The reload has to come before goToHome: goToWalletMessages is also the call that opens the
    // notices, so in the reverse order the frame would not end on its home pane.
    if (m_controller->detailsSource.value() == QLatin1String("walletMessages")) {
        m_controller->goToWalletMessages();
    }
    m_controller->goToHome();
    // The notices open from the information pane only, so back leads there.
    if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
        // Without a registered MeController there is no settings frame to move, and only the
        // wallet frame goes home.
        me->settingsPageIndex.setValue(kInformationSettingsPane);
    }
}

PcInformationView::PcInformationView(QWidget* parent)
    : QWidget(parent)
    , m_me(framework::Registry::instance().tryFind<MeController>())
{
    setObjectName(QStringLiteral("PcInformationView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WalletPaneBar(text("information"), {}, this));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(12);
    row->addWidget(new WalletBell(22, QColor(kCardColour)));
    row->addWidget(walletLabel(text("wallet_message"), 15, 500, QColor(kTitleColour), nullptr));
    row->addStretch(1);
    m_badge = walletLabel(QString(), 11, 600, Qt::white, nullptr, Qt::AlignCenter);
    m_badge->setObjectName(QStringLiteral("walletUnreadBadge"));
    // The corner radius in the style below is half this height. With the minimum width of 20 a
    // single digit sits in a circle, and longer counts widen it to a pill.
    m_badge->setFixedHeight(20);
    m_badge->setMinimumWidth(20);
    m_badge->setStyleSheet(QStringLiteral("#walletUnreadBadge { background: #376BF5; border-radius: 10px; "
                                          "padding: 0 5px; }"));
    row->addWidget(m_badge);
    row->addWidget(new WalletChevron(WalletChevron::Direction::right, QColor(kGreyText)));
    auto* tap = new ThrottleButton([this] { openMessages(); }, content, this);
    tap->setObjectName(QStringLiteral("walletMessagesRow"));
    tap->setFixedHeight(64);
    tap->setAttribute(Qt::WA_StyledBackground);
    tap->setStyleSheet(QStringLiteral("#walletMessagesRow { background: white; }"));
    m_row = tap;
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->addWidget(tap);
    body->addStretch(1);
    column->addLayout(body, 1);
    // The text is set even when the badge is hidden, so it is right as soon as the badge appears.
    auto showCount = [this](int count) {
        m_badge->setText(QString::number(count));
        m_badge->setVisible(count > 0);
    };
    // By now the badge is a child of the row's content; made visible without a parent it would
    // open as a window of its own. With no MeController the count is taken as 0, which hides the
    // badge, and nothing is listened to.
    showCount(m_me ? m_me->walletUnreadCount.value() : 0);
    if (m_me) {
        m_me->walletUnreadCount.listen(this, showCount);
    }
}

void PcInformationView::openMessages()
{
    // Fetched first, so the controller exists before the settings frame turns to the wallet. A
    // PCWalletView built during that switch reads paneIndex at once and listens afterwards, so it
    // follows the call below in either case.
    PcWalletController& wallet = findOrCreatePcWalletController();
    if (m_me) {
        m_me->settingsPageIndex.setValue(kWalletSettingsPane);
    }
    wallet.goToWalletMessages();
}

// ---- The frame ----

PCWalletView::PCWalletView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("PCWalletView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("walletPanes"));
    // The mask drops the alpha byte, so 0xFFF5F5F7 becomes f5f5f7. Padding to six digits matters
    // for colours that start with zeros: 0x0000FF would otherwise come out as ff.
    m_stack->setStyleSheet(QStringLiteral("#walletPanes { background: #%1; }").arg(kPaneBackground & 0xFFFFFF, 6, 16,
                                                                                   QLatin1Char('0')));
    column->addWidget(m_stack);
    // The page for "no pane". It takes place 0 of the stack, so pane 8 lies at place 9; the code
    // therefore goes by widget pointers and never uses a pane index as a stack place.
    m_none = new QWidget;
    m_none->setObjectName(QStringLiteral("noWalletPane"));
    m_stack->addWidget(m_none);
    for (int index = 0; index < kWalletPaneCount; ++index) {
        // A pane built per visit starts as an unnamed empty widget that holds its place. The other
        // panes are constructed here, before any of them is shown.
        QWidget* pane = isBuiltOnVisit(index) ? new QWidget : makeWalletPane(index);
        m_panes[static_cast<std::size_t>(index)] = pane;
        m_stack->addWidget(pane);
    }
    // The stack must be complete before this. It shows the pane chosen before the frame existed,
    // and the listener takes over from there.
    showPane(m_controller->paneIndex.value());
    m_controller->paneIndex.listen(this, [this](int index) { showPane(index); });
}

QWidget* PCWalletView::pane(int index) const
{
    return isWalletPane(index) ? m_panes[static_cast<std::size_t>(index)] : nullptr;
}

QWidget* PCWalletView::shownPane() const
{
    QWidget* current = m_stack->currentWidget();
    // The "no pane" page is internal, so callers get null for it.
    return current == m_none ? nullptr : current;
}

QString PCWalletView::paneClassName(int index)
{
    return isWalletPane(index) ? QString::fromLatin1(kWalletPaneClasses[index]) : QString();
}

void PCWalletView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and do not ask for the balance again. The answer is not waited for here; the
    // balance card redraws when the controller's wallet value changes.
    if (m_controller && !event->spontaneous()) {
        framework::startTask(m_controller->fetchWallet(), QStringLiteral("desktop wallet balance"));
    }
}

void PCWalletView::showPane(int index)
{
    // The panes built per visit: the one left goes back to its empty stand-in, the one shown is built anew.
    for (int visited = 0; visited < kWalletPaneCount; ++visited) {
        if (!isBuiltOnVisit(visited)) {
            continue;
        }
        // Going from pane 8 to pane 12, the loop puts an empty widget in place of 8 and builds 12.
        // Going to 0 from there, it only empties 12.
        const bool shown = visited == index;
        // A reference to the array element, so the assignment at the end of the block updates
        // m_panes.
        QWidget*& slot = m_panes[static_cast<std::size_t>(visited)];
        const bool built = slot->objectName() == PCWalletView::paneClassName(visited);
        if (shown || built) {
            QWidget* fresh = shown ? makeWalletPane(visited) : new QWidget;
            // The new widget goes in at the old one's place and pushes it one further, so removing
            // the old one leaves the order of the stack unchanged.
            const int at = m_stack->indexOf(slot);
            m_stack->insertWidget(at, fresh);
            m_stack->removeWidget(slot);
            // removeWidget does not delete. The deletion is deferred because this call may come
            // from a button inside the pane being left, whose handler is still running.
            slot->deleteLater();
            slot = fresh;
        }
    }
    // Done last, since removing the visible pane makes the stack pick another page by itself. An
    // index outside the panes, such as -1, shows the empty page.
    m_stack->setCurrentWidget(isWalletPane(index) ? m_panes[static_cast<std::size_t>(index)] : m_none);
}

} // namespace app
