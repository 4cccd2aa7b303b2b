/*
 * Builds the order detail page and the order list page and registers their two routes when the
 * program starts. Each page looks its controller up in the registry, listens to its values and
 * redraws from them; without a controller it stays empty. The detail page gathers changes into one
 * queued rebuild and writes the count-down straight into its label, while the list page remakes
 * its cards whenever the orders change. Buttons, card taps and wheel pulls go back to the
 * controller, whose changed values then lead to the next redraw.
 */
#include "app/top_up/top_up_order_pages.h"

#include "app/core/json_variant.h"
#include "app/core/translation_service.h"
#include "app/service/files/image_utils.h"
#include "app/top_up/top_up_order_detail_controller.h"
#include "app/top_up/top_up_order_list_controller.h"
#include "app/top_up/top_up_routes.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace app {

namespace {

const QColor kClubOrderText(0xFF333333);
const QColor kClubOrderSecondary(0xFF8A8A8A);
const QColor kClubOrderRed(0xFFE53935);
const QColor kClubOrderBorder(0xFFE6E6EB);
const QColor kClubOrderLight(0xFFF9F9FB);
const QColor kClubOrderPage(0xFFF5F5F7);
constexpr int kClubOrderMargin = 20;

// Sizes are in pixels and not points, so the text keeps in step with the pixel margins and fixed
// heights of these pages.
QFont clubOrderFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* clubOrderLabel(const QString& shown, int pixels, bool bold, const QColor& color, QWidget* parent,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    return makePlainLabel(shown, clubOrderFont(pixels, bold), color, alignment, parent);
}

// The colour a status card's picture stands for.
QString clubOrderCardFill(const QString& background)
{
    if (background == QLatin1String("card_green")) {
        return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #2BC48A, stop:1 #07A15F)");
    }
    if (background == QLatin1String("card_red")) {
        return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #FF6B6B, stop:1 #E53935)");
    }
    // Every other name ends here, "wallet_background" among them.
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #8A4DFF, stop:1 #6715FF)");
}

QWidget* clubOrderDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    fillBackground(line, kClubOrderBorder);
    return line;
}

} // namespace

// ---- OrderDetailRowView ----

OrderDetailRowView::OrderDetailRowView(const OrderDetailRow& row, bool onStatusCard, QWidget* parent)
    : QWidget(parent)
{
    // A row takes one of three shapes: a reviewed row with the old value struck out, an arrow and
    // the new value; a picture, when the value contains a web link; or selectable text. The review
    // is tested first, so a reviewed link is shown as text and not loaded as a picture.
    setObjectName(QStringLiteral("orderDetailRow"));
    const QColor main = onStatusCard ? QColor(Qt::white) : kClubOrderText;
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(6);
    m_label = clubOrderLabel(row.label, 14, true, main, this);
    m_label->setObjectName(QStringLiteral("orderRowLabel"));
    line->addWidget(m_label);
    line->addStretch(1);
    // The value is computed once, here, and does not follow later changes of the order; the page
    // makes new row views to show those. A row without a render function shows an empty value.
    const QString value = row.render ? row.render() : QString();
    if (!row.view.isEmpty()) {
        m_value = clubOrderLabel(value, 14, false, onStatusCard ? QColor(255, 255, 255, 170) : kClubOrderSecondary, this,
                                 Qt::AlignRight | Qt::AlignVCenter);
        // A label hands out its font read-only, so a copy is changed and set again.
        QFont struck = m_value->font();
        struck.setStrikeOut(true);
        m_value->setFont(struck);
        m_value->setObjectName(QStringLiteral("orderRowValue"));
        line->addWidget(m_value);
        auto* arrow = IconUtils::assetsIcon(QStringLiteral("arro-right-review"), main, 14, 14, this);
        arrow->setObjectName(QStringLiteral("orderRowArrow"));
        line->addWidget(arrow);
        m_reviewed = clubOrderLabel(row.view, 15, true, kClubOrderRed, this, Qt::AlignRight | Qt::AlignVCenter);
        m_reviewed->setObjectName(QStringLiteral("orderRowReviewed"));
        line->addWidget(m_reviewed);
        return;
    }
    if (value.contains(QLatin1String("https://")) || value.contains(QLatin1String("http://"))) {
        ImageUtils::NetworkLook look;
        look.look.width = 80;
        look.look.height = 80;
        look.look.fit = ImageFit::contain;
        look.radius = 6;
        m_picture = ImageUtils::lowMemoryNetworkImage(value, look, this);
        m_picture->setObjectName(QStringLiteral("orderRowPicture"));
        // The fixed size matches the 80 by 80 look above, so the row has its full height before
        // the picture has arrived.
        m_picture->setFixedSize(80, 80);
        line->addWidget(m_picture);
        return;
    }
    m_value = clubOrderLabel(value, 14, false, main, this, Qt::AlignRight | Qt::AlignVCenter);
    m_value->setObjectName(QStringLiteral("orderRowValue"));
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long value breaks into several lines instead of widening the card beyond the scroll area.
    m_value->setWordWrap(true);
    line->addWidget(m_value, 1);
}

QString OrderDetailRowView::labelText() const { return m_label->text(); }

// Empty for a picture row, which returns from the constructor before a value label is made.
QString OrderDetailRowView::valueText() const { return m_value ? m_value->text() : QString(); }

QString OrderDetailRowView::reviewedText() const { return m_reviewed ? m_reviewed->text() : QString(); }

// True only for a reviewed row, the one shape that sets the strike-out.
bool OrderDetailRowView::struckThrough() const { return m_value && m_value->font().strikeOut(); }

// ---- TopUpOrderDetailPage ----

TopUpOrderDetailPage::TopUpOrderDetailPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<TopUpOrderDetailController>())
{
    // The bar and the scroll area are made once and stay; what lies inside m_content is thrown
    // away and made again by rebuild. When the registry holds no controller, no listener is
    // attached and only the bar is shown.
    setObjectName(QStringLiteral("TopUpOrderDetailPage"));
    fillBackground(this, kClubOrderPage);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ImAppBarOptions options;
    MyButtonOptions look;
    look.width = 104;
    look.height = 32;
    look.backgroundColor = Qt::white;
    look.textColor = QColor(0xFF6715FF);
    look.borderColor = QColor(0xFF6715FF);
    look.iconColor = QColor(0xFF6715FF);
    look.iconAsset = QStringLiteral("ic_customer_service");
    look.textStyle = clubOrderFont(13);
    // The click handler holds a QPointer, which turns null when the controller is destroyed, so a
    // later click does nothing.
    QPointer<TopUpOrderDetailController> controller = m_controller;
    auto* support = new MyButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->getCustomerServicesList(), QStringLiteral("customer service"));
            }
        },
        text("support"), look);
    support->setObjectName(QStringLiteral("supportButton"));
    // Kept off the window's edge.
    auto* supportRoom = new QWidget;
    auto* supportRow = new QHBoxLayout(supportRoom);
    supportRow->setContentsMargins(0, 0, 16, 0);
    supportRow->addWidget(support);
    // The button's width of 104 plus the right margin of 16 makes 120. A change of look.width or
    // of the margin has to be made here as well, or the button is squeezed or cut.
    supportRoom->setFixedSize(104 + 16, 32);
    options.list.append(supportRoom);
    auto* bar = imAppBar(text("recharge_detail_page"), this, std::move(options));
    m_bar = bar;
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    fillBackground(inner, kClubOrderPage);
    // The layout that rebuild empties and fills. The scroll area owns the widget beneath it from
    // setWidget on, and that widget is not replaced.
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(kClubOrderMargin, 16, kClubOrderMargin, 24);
    m_content->setSpacing(16);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    if (m_controller) {
        const auto queue = [this] {
            // One rebuild for the burst of changes an answer makes.
            if (!m_rebuildQueued) {
                m_rebuildQueued = true;
                // If an answer sets the order, the trade type and both row lists in one go, the
                // first change queues the call and the other three find the flag set, so rebuild
                // runs once, with all four values in place. With the page as context object, the
                // call is dropped if the page is destroyed first.
                QTimer::singleShot(0, this, [this] {
                    // Cleared before the rebuild, so a change that arrives while it runs queues
                    // another one.
                    m_rebuildQueued = false;
                    rebuild();
                });
            }
        };
        m_controller->order.listen(this, [queue](const OrderItem&) { queue(); });
        m_controller->tradeType.listen(this, [queue](const qint64&) { queue(); });
        m_controller->statusRows.listen(this, [queue](const QList<OrderDetailRow>&) { queue(); });
        m_controller->accountRows.listen(this, [queue](const QList<OrderDetailRow>&) { queue(); });
        // The count-down changes every second, so it bypasses the queue and writes into the
        // existing label; a rebuild would remake both cards each time. The two pointers are null
        // while the page shows no open order.
        m_controller->countDownText.listen(this, [this](const QString& shown) {
            if (m_countDown) {
                m_countDown->setText(text("timing") + QStringLiteral(": ") + shown);
            }
            if (m_countDownBox) {
                // An empty text hides the clock box but leaves the refresh button below it in
                // place.
                m_countDownBox->setVisible(!shown.isEmpty());
            }
        });
    }
    // Draws what the controller holds at this moment, so the page has its content before the first
    // change arrives.
    rebuild();
}

QString TopUpOrderDetailPage::titleText() const
{
    // The cast relies on m_bar being set once, in the constructor, to the bar that imAppBar made.
    auto* bar = static_cast<ImAppBar*>(m_bar);
    return bar->titleLabel()->text();
}

QList<OrderDetailRowView*> TopUpOrderDetailPage::statusRowViews() const
{
    // Looked up by object name on each call, because rebuild replaces the card and a kept pointer
    // would go stale.
    QWidget* card = findChild<QWidget*>(QStringLiteral("orderStatusCard"));
    return card ? card->findChildren<OrderDetailRowView*>() : QList<OrderDetailRowView*>();
}

QList<OrderDetailRowView*> TopUpOrderDetailPage::accountRowViews() const
{
    // There may be no such card, for example for a top-up of status 1; the list is then empty.
    QWidget* card = findChild<QWidget*>(QStringLiteral("orderAccountCard"));
    return card ? card->findChildren<OrderDetailRowView*>() : QList<OrderDetailRowView*>();
}

void TopUpOrderDetailPage::rebuild()
{
    clearLayout(m_content);
    // Both pointed into the content just cleared. The count-down listener tests them before it
    // writes, so they have to be null until countDownArea makes new ones.
    m_countDown = nullptr;
    m_countDownBox = nullptr;
    if (!m_controller) {
        m_content->addStretch(1);
        return;
    }
    TopUpOrderDetailController& c = *m_controller;
    const bool topUp = c.tradeType.value() == 1;
    // The constructor starts with the top-up title; here it follows the trade type, and any type
    // other than 1 reads as a withdrawal.
    static_cast<ImAppBar*>(m_bar)->titleLabel()->setText(text(topUp ? "recharge_detail_page" : "withdraw_detail_page"));
    m_content->addWidget(statusCard());
    // A top-up of status 1 shows no account card, while one without a status does, since an absent
    // status is not equal to 1. So trade type 1 with status 1 gives the status card and the
    // open-order area, and trade type 2 with status 6 gives the status card and the receiving
    // account with its copy line. A type other than 1 or 2 has no account card.
    if (topUp && c.status() != 1) {
        m_content->addWidget(accountCard("payment_account_information", false));
    } else if (c.tradeType.value() == 2) {
        m_content->addWidget(accountCard("receiving_account_information", true));
    }
    if (c.isOpenOrder()) {
        m_content->addWidget(countDownArea());
    }
    // Pushes the cards to the top when they do not fill the page. It is cleared with them, so each
    // rebuild adds it again.
    m_content->addStretch(1);
}

QWidget* TopUpOrderDetailPage::statusCard()
{
    // The controller is used without a test, which holds because rebuild returns early when there
    // is none. The card is made without a parent and gets one when rebuild adds it to m_content.
    TopUpOrderDetailController& c = *m_controller;
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("orderStatusCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    const QString background = c.statusBackground();
    // The picture's path is recorded as a property; the card itself is painted with the gradient
    // set below.
    card->setProperty("backgroundAsset", QStringLiteral("assets/images/") + background + QStringLiteral(".png"));
    // The selector names this one widget. A rule without it would pass the background and the
    // rounded corners on to the labels inside the card, so the object name and the selector must
    // change together.
    card->setStyleSheet(
        QStringLiteral("#orderStatusCard { background: %1; border-radius: 14px; }").arg(clubOrderCardFill(background)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(2);
    auto* title = clubOrderLabel(c.getStatusDetail(), 20, true, Qt::white, card);
    title->setObjectName(QStringLiteral("orderStatusTitle"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(8);
    for (const OrderDetailRow& row : c.statusRows.value()) {
        // New row views on each rebuild call the render functions again, which is how changed
        // order values reach the card.
        column->addWidget(new OrderDetailRowView(row, true, card));
    }
    return card;
}

QWidget* TopUpOrderDetailPage::accountCard(const char* titleKey, bool withCopy)
{
    // Needs a controller just as statusCard does. The title key is also kept as a property, which
    // tells the two kinds of account card apart in any language.
    TopUpOrderDetailController& c = *m_controller;
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("orderAccountCard"));
    card->setProperty("titleKey", QString::fromLatin1(titleKey));
    card->setAttribute(Qt::WA_StyledBackground);
    // QColor::name gives the form "#rrggbb", here "#f9f9fb" for the fill, which a style sheet
    // reads directly.
    card->setStyleSheet(QStringLiteral("#orderAccountCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(kClubOrderLight.name(), kClubOrderBorder.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 14);
    column->setSpacing(2);
    auto* title = clubOrderLabel(text(titleKey), 16, true, kClubOrderText, card);
    title->setObjectName(QStringLiteral("orderAccountTitle"));
    column->addWidget(title);
    column->addSpacing(6);
    for (const OrderDetailRow& row : c.accountRows.value()) {
        column->addWidget(new OrderDetailRowView(row, false, card));
    }
    // The copy line belongs to the receiving account of a withdrawal; the top-up card is made
    // without it.
    if (withCopy) {
        column->addSpacing(6);
        column->addWidget(clubOrderDivider(card));
        auto* face = new QWidget;
        auto* line = new QHBoxLayout(face);
        line->setContentsMargins(0, 8, 0, 2);
        line->addStretch(1);
        line->addWidget(IconUtils::assetsIcon(QStringLiteral("famicons_copy"), QColor(0xFF6715FF), 16, 16, face));
        line->addWidget(clubOrderLabel(text("copy_information"), 14, true, QColor(0xFF6715FF), face));
        line->addStretch(1);
        QPointer<TopUpOrderDetailController> controller = m_controller;
        auto* copy = new ThrottleButton(
            [controller] {
                // The card can still be on screen when the controller is gone; the tap then copies
                // nothing.
                if (controller) {
                    controller->handleCopyInfo();
                }
            },
            face, card, kThrottleInterval, HitBehavior::Opaque, true);
        copy->setObjectName(QStringLiteral("copyInformation"));
        column->addWidget(copy);
    }
    return card;
}

QWidget* TopUpOrderDetailPage::countDownArea()
{
    // Sets m_countDown and m_countDownBox, which the constructor's listener updates from then on.
    // They stay valid until the next rebuild clears the area and resets them.
    TopUpOrderDetailController& c = *m_controller;
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("orderOpenArea"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_countDownBox = new QWidget(area);
    m_countDownBox->setObjectName(QStringLiteral("countDownBox"));
    m_countDownBox->setAttribute(Qt::WA_StyledBackground);
    m_countDownBox->setStyleSheet(QStringLiteral("#countDownBox { background: #FFF4E5; border-radius: 10px; }"));
    auto* line = new QHBoxLayout(m_countDownBox);
    line->setContentsMargins(14, 10, 14, 10);
    line->addWidget(IconUtils::assetsIcon(QStringLiteral("order_clock"), QColor(0xFFF08C00), 18, 18, m_countDownBox));
    // Starts with the present text, so a rebuild in the middle of the count does not leave the
    // label blank until the next second.
    m_countDown = clubOrderLabel(text("timing") + QStringLiteral(": ") + c.countDownText.value(), 14, true,
                                 QColor(0xFFF08C00), m_countDownBox);
    m_countDown->setObjectName(QStringLiteral("countDownText"));
    line->addWidget(m_countDown, 1);
    // The box already has the area as its parent, so making it visible here cannot open it as a
    // window of its own.
    m_countDownBox->setVisible(!c.countDownText.value().isEmpty());
    column->addWidget(m_countDownBox);
    MyButtonOptions look;
    // As wide as the window less the margins.
    look.width = kFillWidth;
    look.height = 46;
    QPointer<TopUpOrderDetailController> controller = m_controller;
    auto* refresh = new MyButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->refreshTransactionDetails(), QStringLiteral("club order refresh"));
            }
        },
        text("refresh"), look, area);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    column->addWidget(refresh);
    return area;
}

// ---- OrderCard ----

OrderCard::OrderCard(const OrderItem& order, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
    , m_stateColor(TopUpOrderListController::statusColor(order))
{
    // The card is a snapshot of one order: its texts are worked out here and never updated, and
    // the list page makes a new card when the orders change. The white rounded ground comes from
    // paintEvent, beneath the child widgets.
    setObjectName(QStringLiteral("OrderCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* face = new QWidget;
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);

    auto* chipLine = new QHBoxLayout;
    m_state = clubOrderLabel(TopUpOrderListController::getStatus(order), 13, true, m_stateColor, face);
    m_state->setObjectName(QStringLiteral("orderState"));
    // The chip's ground is the text colour at an alpha of 30 out of 255, about 12 percent. The
    // done green 0xFF17B26A, for example, gives rgba(23,178,106,30).
    m_state->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,30); border-radius: 10px; padding: 3px 10px; }")
                               .arg(m_stateColor.red())
                               .arg(m_stateColor.green())
                               .arg(m_stateColor.blue()));
    chipLine->addWidget(m_state);
    chipLine->addStretch(1);
    column->addLayout(chipLine);

    const bool topUp = order.tradeType == 1;
    // Puts a small grey caption above a value label that the caller has already made. The returned
    // layout has no owner until it is passed to addLayout, while the labels belong to the face
    // from the start.
    const auto pair = [face](const QString& label, QLabel* value, Qt::Alignment alignment) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(clubOrderLabel(label, 12, false, kClubOrderSecondary, face, alignment));
        box->addWidget(value);
        return box;
    };
    auto* first = new QHBoxLayout;
    auto* number = clubOrderLabel(order.infoNo.value_or(QString()), 14, true, kClubOrderText, face);
    number->setObjectName(QStringLiteral("orderNumber"));
    // The stretch of 1 gives the spare width to the order number, which keeps the amount at its
    // natural width on the right edge.
    first->addLayout(pair(text("order_no") + QStringLiteral(" : "), number, Qt::AlignLeft | Qt::AlignVCenter), 1);
    m_amount = clubOrderLabel(TopUpOrderListController::amountText(order), 14, true, kClubOrderText, face,
                              Qt::AlignRight | Qt::AlignVCenter);
    m_amount->setObjectName(QStringLiteral("orderAmount"));
    first->addLayout(pair(text(topUp ? "recharge_amount" : "withdraw_amount"), m_amount, Qt::AlignRight | Qt::AlignVCenter));
    column->addLayout(first);
    column->addWidget(clubOrderDivider(face));

    auto* second = new QHBoxLayout;
    auto* timeHead = new QHBoxLayout;
    timeHead->setSpacing(4);
    timeHead->addWidget(IconUtils::assetsIcon(QStringLiteral("order_clock"), kClubOrderSecondary, 14, 14, face));
    timeHead->addWidget(clubOrderLabel(text("start_time"), 12, false, kClubOrderSecondary, face));
    timeHead->addStretch(1);
    auto* timeBox = new QVBoxLayout;
    timeBox->setSpacing(4);
    timeBox->addLayout(timeHead);
    // The creation time is shown in the time zone of the device. Without one the label is still
    // made, but empty, so startTimeText can read it and the card keeps its lines.
    m_startTime = clubOrderLabel(order.createTime ? order.createTime->time.toLocalTime().toString(
                                                        QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                                                  : QString(),
                                 13, false, kClubOrderText, face);
    m_startTime->setObjectName(QStringLiteral("orderStartTime"));
    timeBox->addWidget(m_startTime);
    second->addLayout(timeBox, 1);
    auto* initiator = clubOrderLabel(order.userNickname.value_or(QString()), 13, false, kClubOrderText, face,
                                     Qt::AlignRight | Qt::AlignVCenter);
    initiator->setObjectName(QStringLiteral("orderInitiator"));
    second->addLayout(pair(text("initiator"), initiator, Qt::AlignRight | Qt::AlignVCenter));
    column->addLayout(second);

    MyButtonOptions look;
    look.width = kFillWidth;
    look.height = 40;
    auto* details = new MyButton(onOpen, text("details"), look, face);
    details->setObjectName(QStringLiteral("orderDetailsButton"));
    column->addWidget(details);

    // The details button and the tap area around the whole face are given the same onOpen, so both
    // lead to the same order.
    auto* tap = new ThrottleButton(onOpen, face, this, kThrottleInterval, HitBehavior::Translucent, true);
    tap->setObjectName(QStringLiteral("orderCardTap"));
    outer->addWidget(tap);
}

QString OrderCard::stateText() const { return m_state->text(); }

QColor OrderCard::stateColor() const { return m_stateColor; }

QString OrderCard::amountText() const { return m_amount->text(); }

QString OrderCard::startTimeText() const { return m_startTime->text(); }

void OrderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the smoothed edge inside the widget: a card of 300 by 200 is
    // filled from 0.5 to 299.5 across and from 0.5 to 199.5 down.
    fillRoundedRect(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, Qt::white);
}

// ---- TopUpOrderListPage ----

TopUpOrderListPage::TopUpOrderListPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<TopUpOrderListController>())
{
    // The no-data label and the scroll area both take the room left below the bar, and rebuild
    // shows one of them at a time.
    setObjectName(QStringLiteral("TopUpOrderListPage"));
    fillBackground(this, kClubOrderPage);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("UIClub_order_list"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    m_noData = clubOrderLabel(text("no_data"), 15, false, kClubOrderSecondary, this, Qt::AlignCenter);
    m_noData->setObjectName(QStringLiteral("orderListNoData"));
    column->addWidget(m_noData, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_listArea = new QWidget;
    fillBackground(m_listArea, kClubOrderPage);
    auto* inner = new QVBoxLayout(m_listArea);
    inner->setContentsMargins(kClubOrderMargin, 12, kClubOrderMargin, 12);
    inner->setSpacing(12);
    m_header = new RefreshLoadControl(m_listArea);
    m_header->hide();
    inner->addWidget(m_header);
    // The cards have a layout of their own between the header and the footer, so rebuild can clear
    // them without removing the two indicators.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(12);
    inner->addLayout(m_rows);
    m_footer = new RefreshLoadControl(m_listArea);
    m_footer->setObjectName(QStringLiteral("orderListFooter"));
    inner->addWidget(m_footer);
    inner->addStretch(1);
    m_scroll->setWidget(m_listArea);
    // Wheel events over the list are delivered to the viewport and not to this page, so the filter
    // has to sit there.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    if (m_controller) {
        m_controller->orders.listen(this, [this](const QList<OrderItem>&) { rebuild(); });
        m_controller->refreshState.listen(this, [this](const RefreshLoadControl::Refresh& state) {
            if (state == RefreshLoadControl::Refresh::refreshing) {
                m_header->show();
                m_header->beginRefresh();
            } else {
                m_header->refreshCompleted();
                // Hidden outside a refresh, so the indicator takes no room above the first card.
                m_header->hide();
            }
        });
        m_controller->loadState.listen(this, [this](const RefreshLoadControl::Load& state) {
            if (state == RefreshLoadControl::Load::loading) {
                m_footer->beginLoad();
            } else {
                m_footer->loadComplete();
            }
        });
    }
    // With no orders yet this shows the no-data label, which stays until a first page with orders
    // arrives.
    rebuild();
}

QList<OrderCard*> TopUpOrderListPage::cards() const
{
    QList<OrderCard*> found;
    for (int i = 0; i < m_rows->count(); ++i) {
        // Items that are not order cards are passed over; the result keeps the order of the list.
        if (auto* card = qobject_cast<OrderCard*>(m_rows->itemAt(i)->widget())) {
            found.append(card);
        }
    }
    return found;
}

// isHidden tells whether the label itself was hidden, so the answer is right even before the page
// is on screen, when isVisible would be false for everything in it.
bool TopUpOrderListPage::showsNoData() const { return !m_noData->isHidden(); }

void TopUpOrderListPage::pullDown()
{
    // An empty list is not pulled; its first load comes from the controller's onInit.
    if (m_controller && !m_controller->orders.value().isEmpty()) {
        m_controller->onRefresh();
    }
}

void TopUpOrderListPage::pullUp()
{
    // Without this test a pull made before page 0 has been answered would move on to page 1.
    if (m_controller && !m_controller->orders.value().isEmpty()) {
        m_controller->onLoading();
    }
}

bool TopUpOrderListPage::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the viewport handles the event, so the bar still has its position
    // from before this wheel step. With a range of 0 to 400, the step that reaches 400 only
    // scrolls, and the next one down asks for more. When the list fits the view, minimum and
    // maximum are equal and either direction pulls at once.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = m_scroll->verticalScrollBar();
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum()) {
            pullDown();
        } else if (wheel->angleDelta().y() < 0 && bar->value() == bar->maximum()) {
            pullUp();
        }
    }
    // The event is passed on in every case, so normal scrolling goes on beside the pulls.
    return QWidget::eventFilter(watched, event);
}

void TopUpOrderListPage::rebuild()
{
    // All cards are remade, also when a page was only appended: twenty new orders after twenty old
    // ones make forty cards.
    clearLayout(m_rows);
    const QList<OrderItem> orders = m_controller ? m_controller->orders.value() : QList<OrderItem>();
    m_noData->setVisible(orders.isEmpty());
    m_scroll->setVisible(!orders.isEmpty());
    QPointer<TopUpOrderListController> controller = m_controller;
    for (const OrderItem& order : orders) {
        // The callback holds its own copy of the order and a QPointer to the controller, so it
        // depends neither on the list it was made from nor on the controller still being there.
        m_rows->addWidget(new OrderCard(
            order,
            [controller, order] {
                if (controller) {
                    framework::startTask(controller->openDetail(order), QStringLiteral("club order detail"));
                }
            },
            m_listArea));
    }
}

namespace {

// The two order routes of the flow, each with a fresh controller from its argument map.
const bool kClubOrderPagesRegistered = [] {
    // Runs during static initialisation; the constant exists so that the lambda is called once.
    // The page constructors look their controller up with tryFind, so the route's binding must
    // have put it in the registry before the page is built.
    PageSources::registerPage(QString::fromLatin1(topup_routes::kOrderDetail),
                              {[]() -> QWidget* { return new TopUpOrderDetailPage; },
                               std::make_shared<TopUpRouteBinding<TopUpOrderDetailController>>()});
    PageSources::registerPage(QString::fromLatin1(topup_routes::kOrderList),
                              {[]() -> QWidget* { return new TopUpOrderListPage; },
                               std::make_shared<TopUpRouteBinding<TopUpOrderListController>>()});
    // Lets the detail be opened from JSON text: {"orderId": 42} becomes the argument from which
    // the controller's orderIdOf takes 42. The list route takes no arguments and needs no such
    // reader.
    registerOpenArgument(QString::fromLatin1(topup_routes::kOrderDetail), [](const QString& json) {
        OpenArguments opened;
        opened.arguments = variantOfJsonText(json);
        return opened;
    });
    return true;
}();

} // namespace

} // namespace app
