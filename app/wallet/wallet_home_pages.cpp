/*
 * Draws the wallet home with its balance card, the page that leads to the notices, and the notice
 * list. During static initialisation it registers a factory and a route binding for each of these
 * pages. The home and the list look up their controller in the registry, draw its current value
 * and rebuild the card or list when that value changes; without a controller they show an empty
 * wallet or no notices. Taps leave through the navigator by route name, and the selling and buying
 * pages are followed by a new balance request, whose result returns through the home's listener.
 */
#include "app/wallet/wallet_home_pages.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_pane_parts.h"
#include "app/wallet/wallet_route_bindings.h"
#include "framework/navigator.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace app {

namespace {

constexpr QRgb kHomeTitleColour = 0xFF181E23;
constexpr QRgb kHomeGreyText = 0xFF8E8E93;
constexpr QRgb kHomeAccent = 0xFF6715FF;
constexpr QRgb kHomeFrozenRed = 0xFFFF5A5A;
constexpr QRgb kHomeTotalGreen = 0xFF35D07F;

void openWalletRoute(const QString& name, const QVariant& arguments = {})
{
    // Without a navigator the tap is dropped silently.
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(name, arguments);
    }
}

// Opens a page and asks the balance again once it has closed.
void openThenRefreshWallet(QString name, QVariantMap arguments)
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    // The coroutine takes its state as parameters because these are copied into its frame.
    // Captures would live in the lambda object, which is gone after this statement, while the
    // coroutine is still waiting for the page to close.
    framework::startTask(
        [](QPointer<framework::Navigator> on, QString route, QVariantMap handed) -> QCoro::Task<> {
            auto waiting = framework::openAndWait(*on, route, handed);
            co_await std::move(waiting);
            // Looked up only now, since the page may have stayed open for long and the controller
            // lives no longer than the sign-in. The weak pointer is empty when it is not
            // registered, and the balance is then left alone.
            QPointer<WalletController> wallet(framework::Registry::instance().tryFind<WalletController>());
            if (wallet) {
                // Nothing is returned to the caller: a new balance reaches the home page through
                // its listener on the controller's wallet value.
                auto refreshing = wallet->refreshWallet();
                co_await std::move(refreshing);
            }
        }(navigator, std::move(name), std::move(arguments)),
        QStringLiteral("wallet page and balance"));
}

// The place of a strip icon whose asset is missing.
class WalletStripRing final : public QWidget {
public:
    explicit WalletStripRing(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        // Shrinks 28 x 28 to a circle of 22. The pen of 2 reaches 1 beyond that outline, so the
        // ring covers 2 to 26 and is not cut at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
};

// An icon asset above its label, as one tap target.
QWidget* walletStripEntry(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    const QPixmap drawn = uiAssetPixmap(icon, QSize(28, 28), QColor(Qt::white));
    if (drawn.isNull()) {
        // Without the asset: a white ring in its place.
        column->addWidget(new WalletStripRing(content), 0, Qt::AlignHCenter);
    } else {
        auto* picture = new QLabel(content);
        picture->setFixedSize(28, 28);
        picture->setPixmap(drawn);
        column->addWidget(picture, 0, Qt::AlignHCenter);
    }
    column->addWidget(walletLabel(label, 12, 500, Qt::white, content, Qt::AlignCenter));
    auto* button = new ThrottleButton(std::move(onTap), content, parent);
    return button;
}

// The constant exists only so that its initialiser runs with the program's static initialisation.
// Widgets cannot be created that early, before the application object, so only factories are
// stored here and the views come into being when one is called.
const bool kWalletHomePagesRegistered = [] {
    const QString home = QStringLiteral("/wallet");
    const QString information = QStringLiteral("/wallet_information");
    const QString messages = QStringLiteral("/wallet_messages");
    PageSources::registerPage(home, {[] { return static_cast<QWidget*>(new WalletView); }, walletRouteBinding(home)});
    PageSources::registerPage(information, {[] { return static_cast<QWidget*>(new WalletInformationView); },
                                            walletRouteBinding(information)});
    PageSources::registerPage(messages, {[] { return static_cast<QWidget*>(new WalletMessagesView); },
                                         walletRouteBinding(messages)});
    return true;
}();

} // namespace

namespace wallet::newer {

// ---- The balance card ----

CardPackage::CardPackage(const Wallet& wallet, const QString& accountKind, QWidget* parent)
    : WalletBalanceCard(QColor(0xFF376BF5), QColor(kHomeAccent), parent)
    , m_wallet(wallet)
    , m_strip(accountKind != QLatin1String("2"))
{
    setObjectName(QStringLiteral("newerCardPackage"));
    // Only the user type "2" goes without the strip. Any other text has it, also "0" for an absent
    // preference and the empty text used when there is no controller. The same flag decides
    // further down whether the strip is built, so height and content stay in step.
    setFixedHeight(m_strip ? kHeightWithStrip : kHeightWithoutStrip);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 22, 16, 16);
    column->setSpacing(0);
    QColor pale(Qt::white);
    pale.setAlphaF(0.7);
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(0);
    // Added in hundredths, so no fraction is lost: 12.50 available and 3.25 frozen give 1250 + 325
    // = 1575, that is 15.75.
    const Money total = Money::fromHundredths(wallet.gold.hundredths() + wallet.goldLock.hundredths());
    // One row per amount, in the order shown from left to right. target points at the member that
    // keeps the label, so the loop below can fill all of them; a new amount needs a row here and a
    // member of its own.
    const struct {
        const char* key;
        Money amount;
        QColor colour;
        QLabel** target;
    } parts[] = {
        {"available_balance", wallet.gold, Qt::white, &m_available},
        {"frozen_amount", wallet.goldLock, QColor(kHomeFrozenRed), &m_frozen},
        {"total_balance", total, QColor(kHomeTotalGreen), &m_total},
    };
    bool first = true;
    for (const auto& part : parts) {
        // A line goes before each cell but the first, so three amounts get two lines and none
        // stands at the outer edges.
        if (!first) {
            auto* line = new QWidget(this);
            line->setFixedSize(1, 40);
            line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 90);"));
            amounts->addWidget(line, 0, Qt::AlignVCenter);
        }
        first = false;
        auto* cell = new QVBoxLayout;
        cell->setSpacing(6);
        cell->addWidget(walletLabel(text(part.key), 12, 400, pale, this, Qt::AlignCenter));
        *part.target = walletLabel(part.amount.toShortText(), 18, 700, part.colour, this, Qt::AlignCenter);
        cell->addWidget(*part.target);
        // The same stretch for each cell shares the width evenly, whatever the lengths of the
        // amounts.
        amounts->addLayout(cell, 1);
    }
    column->addLayout(amounts);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Builds one white button. The key serves as translation key, object name, style sheet id and
    // key in m_buttons at once, so it has to be unique within the card and usable as a style sheet
    // id. The radius of 17 is half the height of 34 and makes the ends round; change both
    // together.
    const auto chip = [this](const char* key, std::function<void()> onTap) {
        auto* label = walletLabel(text(key), 13, 600, QColor(kHomeAccent), nullptr, Qt::AlignCenter);
        auto* button = new ThrottleButton(std::move(onTap), label, this);
        button->setObjectName(QString::fromLatin1(key));
        button->setFixedHeight(34);
        button->setAttribute(Qt::WA_StyledBackground);
        button->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 17px; }").arg(QLatin1String(key)));
        m_buttons[QString::fromLatin1(key)] = button;
        return button;
    };
    buttons->addWidget(chip("change_list", [] { openWalletRoute(QStringLiteral("/change_log")); }), 1);
    buttons->addWidget(chip("bills", [] {
        openWalletRoute(QStringLiteral("/bill_history"), QVariantMap{{QStringLiteral("tradeType"), 0}});
    }), 1);
    column->addLayout(buttons);
    if (m_strip) {
        column->addStretch(1);
        auto* strip = new QHBoxLayout;
        strip->setSpacing(0);
        // Taken by value for the handlers below, which run long after the constructor. The amount
        // handed to the buying page is therefore the one this card shows; a changed balance brings
        // a new card with new handlers.
        const qint64 goldType = wallet.goldType;
        const QString balance = wallet.gold.toShortText();
        const struct {
            const char* icon;
            const char* key;
            std::function<void()> onTap;
        } entries[] = {
            {"ic_buy_", "sell",
             [goldType] {
                 openThenRefreshWallet(QStringLiteral("/sell_coins"),
                                       {{QStringLiteral("bool"), true}, {QStringLiteral("gold_type"), goldType}});
             }},
            {"ic_sell_", "buy",
             [goldType, balance] {
                 openThenRefreshWallet(QStringLiteral("/TransactionSubmitWallet"),
                                       {{QStringLiteral("walletBalance"), balance},
                                        {QStringLiteral("transactionType"), 1},
                                        {QStringLiteral("gold_type"), goldType}});
             }},
            {"ic_orders_", "orders",
             [] { openWalletRoute(QStringLiteral("/transaction_history"), QVariantMap{{QStringLiteral("status"), 0}}); }},
        };
        // Each entry is registered in m_buttons under its translation key, next to the two buttons
        // above. Selling and buying ask the balance again after their page closes; the orders
        // entry just opens its page.
        for (const auto& entry : entries) {
            QWidget* button = walletStripEntry(QString::fromLatin1(entry.icon), text(entry.key), entry.onTap, this);
            button->setObjectName(QString::fromLatin1(entry.key));
            m_buttons[QString::fromLatin1(entry.key)] = button;
            strip->addWidget(button, 1);
        }
        column->addLayout(strip);
    }
}

// ---- The notice card ----

MessageCard::MessageCard(const WalletMessage& message, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("newerMessageCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    m_kind = walletLabel(text(message.recharge ? "recharge" : "withdraw"), 12, 600,
                         QColor(message.recharge ? 0xFF03AA64 : 0xFFF9003C), this, Qt::AlignCenter);
    m_kind->setObjectName(QStringLiteral("newerMessageChip"));
    m_kind->setContentsMargins(10, 3, 10, 3);
    // The id selector matches the object name set just above. The chip's text and background both
    // follow message.recharge: green for a recharge, red for a withdrawal.
    m_kind->setStyleSheet(QStringLiteral("#newerMessageChip { background: %1; border-radius: 10px; }")
                              .arg(message.recharge ? QStringLiteral("#E3F7EE") : QStringLiteral("#FEE5EB")));
    head->addWidget(m_kind);
    head->addStretch(1);
    // The mark and its label are created for read notices only, so m_seen stays null on an unread
    // one.
    if (message.read) {
        head->addWidget(new WalletCheckMark(14, QColor(kHomeGreyText), this));
        m_seen = walletLabel(text("seen"), 12, 400, QColor(kHomeGreyText), this);
        head->addWidget(m_seen);
    }
    column->addLayout(head);
    column->addWidget(walletLabel(message.title, 15, 700, QColor(kHomeTitleColour), this));
    QLabel* content = walletLabel(message.content, 13, 400, QColor(0xFF48484A), this);
    content->setWordWrap(true);
    content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Caps the text at three lines of its own font: with a line spacing of 16 the label gets at
    // most 48, and further lines are cut off. A shorter notice takes only the height it needs.
    content->setMaximumHeight(content->fontMetrics().lineSpacing() * 3);
    column->addWidget(content);
    auto* time = new QHBoxLayout;
    time->setSpacing(6);
    const QPixmap clockIcon = uiAssetPixmap(QStringLiteral("ic_clock"), QSize(14, 14), QColor(kHomeGreyText));
    // Without the asset the icon is left out altogether, so the row begins with the label and no
    // gap remains.
    if (!clockIcon.isNull()) {
        auto* clock = new QLabel(this);
        clock->setFixedSize(14, 14);
        clock->setPixmap(clockIcon);
        time->addWidget(clock);
    }
    time->addWidget(walletLabel(text("time"), 12, 400, QColor(kHomeGreyText), this));
    time->addStretch(1);
    m_time = walletLabel(message.createTime.shown(), 12, 400, QColor(kHomeGreyText), this);
    time->addWidget(m_time);
    column->addLayout(time);
    // Whatever is neither none nor processed falls through to "audit", so a state added to
    // Processing would show that text until it gets a case here. The key only picks the caption;
    // the tap does the same in each state.
    const char* buttonKey = message.processing == WalletMessage::Processing::none        ? "view"
                            : message.processing == WalletMessage::Processing::processed ? "processed"
                                                                                         : "audit";
    m_buttonLabel = walletLabel(text(buttonKey), 14, 600, Qt::white, nullptr, Qt::AlignCenter);
    // Copied out because message is only a reference, which need not outlive the constructor,
    // while the tap comes later.
    const qint64 id = message.id;
    const qint64 transaction = message.extraId;
    auto* button = new ThrottleButton(
        [id, transaction] {
            // Marking the notice read is started but not waited for, so the transaction page opens
            // at once and whether or not the server takes the mark. When the notices controller is
            // not registered, the page still opens and only the marking is left out.
            if (auto* notices = framework::Registry::instance().tryFind<WalletMessagesController>()) {
                framework::startTask(notices->readMessage(id), QStringLiteral("wallet notice read"));
            }
            openWalletRoute(QStringLiteral("/transaction_detail_page"),
                            QVariantMap{{QStringLiteral("transactionId"), transaction},
                                        {QStringLiteral("from"), QStringLiteral("successPage")}});
        },
        m_buttonLabel, this);
    button->setObjectName(QStringLiteral("newerMessageButton"));
    button->setFixedHeight(40);
    button->setAttribute(Qt::WA_StyledBackground);
    button->setStyleSheet(QStringLiteral("#newerMessageButton { background: #6715FF; border-radius: 10px; }"));
    m_button = button;
    column->addWidget(button);
}

QString MessageCard::kindText() const { return m_kind->text(); }
// Empty for an unread notice, which has no such label.
QString MessageCard::seenText() const { return m_seen ? m_seen->text() : QString(); }
QString MessageCard::timeText() const { return m_time->text(); }
QString MessageCard::buttonText() const { return m_buttonLabel->text(); }

// Fills only the rounded shape; the corners stay unpainted and let the page's grey show through.
void MessageCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, Qt::white);
}

} // namespace wallet::newer

// ---- The wallet home ----

WalletView::WalletView(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<WalletController>())
{
    setObjectName(QStringLiteral("WalletView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#WalletView { background: #F5F5F7; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("card_package"), this));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Always scrollable: the body is a little taller than the view, so a pull at its top is always possible.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("walletHomeBody"));
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(16, 12, 16, 16);
    innerColumn->setSpacing(16);
    // Stays hidden until a pull; a hidden widget takes no room in the layout, so the card then
    // stands at the top.
    m_refresher = new RefreshLoadControl(inner);
    m_refresher->hide();
    innerColumn->addWidget(m_refresher);
    // A layout of its own keeps the card's place above the payment row: the card can be taken out
    // and a new one added without counting positions in the outer column.
    m_cardSlot = new QVBoxLayout;
    innerColumn->addLayout(m_cardSlot);
    CommonSettingsItemOptions row;
    row.iconLeft = QStringLiteral("ic_wallet");
    row.isShowLeftIcon = true;
    row.isShowRightArrow = true;
    row.backGroundColor = Qt::white;
    row.onItemTap = [] { openWalletRoute(QStringLiteral("/payment_management")); };
    m_paymentRow = new CommonSettingsItem(text("payment_management"), row, inner);
    innerColumn->addWidget(m_paymentRow);
    innerColumn->addStretch(1);
    // Has to come before the first rebuildCard(), which takes the scroll area's widget as the
    // parent of the card.
    m_scroll->setWidget(inner);
    // Wheel events arrive at the viewport, not at this page, so the pull is caught there by
    // eventFilter().
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);
    // Drawn once directly, so that the page has a card even without a controller to listen to.
    rebuildCard();
    if (m_controller) {
        m_controller->wallet.listen(this, [this](const Wallet&) { rebuildCard(); });
    }
}

// Replaces the whole card instead of updating its labels, as its handlers hold the old values too.
// The old card is deleted only once control is back in the event loop, so a rebuild started from
// one of its own handlers does not destroy it under the running code. The user type is read afresh
// each time.
void WalletView::rebuildCard()
{
    if (m_card) {
        m_cardSlot->removeWidget(m_card);
        m_card->deleteLater();
    }
    const Wallet shown = m_controller ? m_controller->wallet.value() : Wallet{};
    const QString kind = m_controller ? m_controller->userType.value() : QString();
    m_card = new wallet::newer::CardPackage(shown, kind, m_scroll->widget());
    m_cardSlot->addWidget(m_card);
}

void WalletView::pullToRefresh()
{
    // One turn of the wheel sends several events in a row; while a refresh is running, the later
    // ones end here and start no second request.
    if (!m_controller || m_refresher->refreshState() == RefreshLoadControl::Refresh::refreshing) {
        return;
    }
    m_refresher->show();
    m_refresher->beginRefresh();
    // Both objects are held weakly because the page may be closed, or the controller removed,
    // while the reply is awaited. The indicator is therefore checked after the wait, not before.
    // refreshWallet() comes back after a failure as well, so the indicator is put away in either
    // case.
    framework::startTask(
        [](QPointer<WalletController> held, QPointer<RefreshLoadControl> shown) -> QCoro::Task<> {
            if (held) {
                auto refreshing = held->refreshWallet();
                co_await std::move(refreshing);
            }
            if (shown) {
                shown->refreshCompleted();
                shown->hide();
            }
        }(m_controller, m_refresher),
        QStringLiteral("wallet balance"));
}

bool WalletView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // A positive angle means turning away from the user. One notch up, 120, with the bar at 0
        // starts a refresh; the same notch with the bar at 30, or a notch down of -120, only
        // scrolls. The event is passed on in every case.
        if (wheel->angleDelta().y() > 0 && m_scroll->verticalScrollBar()->value() == 0) {
            pullToRefresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The information page ----

WalletInformationView::WalletInformationView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WalletInformationView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#WalletInformationView { background: #F5F5F7; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("information"), this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 16);
    CommonSettingsItemOptions row;
    row.iconLeft = QStringLiteral("ic_Notification");
    row.isShowLeftIcon = true;
    row.isShowRightArrow = true;
    row.backGroundColor = Qt::white;
    // Leads to the notice list, which is registered under this route name at the top.
    row.onItemTap = [] { openWalletRoute(QStringLiteral("/wallet_messages")); };
    m_row = new CommonSettingsItem(text("wallet_message"), row, this);
    body->addWidget(m_row);
    // Takes up the spare height, so the row stays at the top.
    body->addStretch(1);
    column->addLayout(body, 1);
}

// ---- The notice list ----

WalletMessagesView::WalletMessagesView(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<WalletMessagesController>())
{
    setObjectName(QStringLiteral("WalletMessagesView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("wallet_message"), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("newerWalletMessagesBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_body->setStyleSheet(QStringLiteral("#newerWalletMessagesBody { background: #F5F5F7; }"));
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(16, 12, 16, 16);
    m_column->setSpacing(12);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    // The first drawing happens here, for a list that is already loaded or a missing controller;
    // later ones come from the listener.
    rebuild();
    if (m_controller) {
        m_controller->messages.listen(this, [this](const QList<WalletMessage>&) { rebuild(); });
    }
}

// Empties the column and fills it again. takeAt() hands over the layout item but leaves its widget
// a child of m_body, so both are deleted; for the closing stretch widget() is null and deleting it
// does nothing. Widgets are deleted at once, not later, because cards() and emptyLabel() search
// the children of m_body and would otherwise still find the old ones.
void WalletMessagesView::rebuild()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<WalletMessage> messages = m_controller ? m_controller->messages.value() : QList<WalletMessage>();
    if (messages.isEmpty()) {
        QLabel* empty = walletLabel(text("you_don't_have_messages"), 15, 400, QColor(kHomeGreyText), m_body,
                                    Qt::AlignCenter);
        empty->setObjectName(QStringLiteral("newerWalletMessagesEmpty"));
        // With the stretch the label fills the whole column, so its centred text stands in the
        // middle of the page.
        m_column->addWidget(empty, 1);
        return;
    }
    for (const WalletMessage& message : messages) {
        m_column->addWidget(new wallet::newer::MessageCard(message, m_body));
    }
    // Keeps a few cards at their own height at the top instead of spreading them over the page.
    m_column->addStretch(1);
}

// Searches the direct children of m_body, where rebuild() puts the cards in the order of the
// notices. The pointers hold only until the next rebuild, which deletes the cards.
QList<wallet::newer::MessageCard*> WalletMessagesView::cards() const
{
    return m_body->findChildren<wallet::newer::MessageCard*>(Qt::FindDirectChildrenOnly);
}

// Found by the object name set in rebuild(); null while there are notices.
QLabel* WalletMessagesView::emptyLabel() const
{
    return m_body->findChild<QLabel*>(QStringLiteral("newerWalletMessagesEmpty"), Qt::FindDirectChildrenOnly);
}

} // namespace app
