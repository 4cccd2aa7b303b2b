/*
 * Draws the page where the club side picks a member's payment account and confirms a top-up or
 * withdraw order with it. The page keeps no order data of its own: it reads the controller, and a
 * signal from it for changed data makes rebuild() throw away the scrolling content and build it
 * again. Taps travel the other way, from a card, channel or add entry to the controller, whose
 * next signal redraws the page. The confirm button lives outside the rebuilt part and leads
 * through the withdraw's reminder, then the confirmation box, to the controller's onSubmit().
 */
#include "app/top_up/top_up_select_card_page.h"

#include "app/top_up/information_confirm_dialog.h"
#include "app/top_up/top_up_app_bar.h"
#include "app/top_up/top_up_select_card_controller.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/wallet_controller.h"
#include "app/web/service_list_page.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {
// The values are 0xAARRGGBB, but QColor built from a QRgb ignores the alpha byte and is opaque; a
// translucent colour would need QColor::fromRgba().
constexpr QRgb kCardInk = 0xFF1A1A1A;
constexpr QRgb kCardGrey = 0xFF8A8A99;
constexpr QRgb kCardAccent = 0xFF6715FF;
constexpr QRgb kCardPanel = 0xFFF7F7FC;

// The key is the whole lookup text, and some keys are sentences with line breaks, so changing a
// space or a "\n" in a caller's key asks for another translation.
QString selectText(const char* key)
{
    return framework::translate(QString::fromLatin1(key));
}

// Fills the widget's whole area with a 12-pixel rounded shape and outlines it only when a border
// colour is given. The painter is local, so it has ended when the function returns; a caller may
// then open its own painter on the same widget, which allows one active painter at a time.
void paintCardPanel(QWidget* widget, QColor fill, std::optional<QColor> border = std::nullopt)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the outline's centre on pixel centres: a widget 100 wide gets a
    // shape from 0.5 to 99.5, and the 1-wide pen covers 0 to 1 and 99 to 100. Without it half of
    // the line would fall outside the widget and be cut off.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, fill);
    if (border) {
        painter.setPen(QPen(*border, 1));
        painter.drawPath(path);
    }
}

// A rounded panel holding the header's parts.
class SelectCardPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { paintCardPanel(this, QColor(kCardPanel)); }
};
} // namespace

// ---- Rows ----

CardItem::CardItem(const UserBankAccountModel& account, bool selected, std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("cardItem"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // An account without a name or number still gets both labels, with empty text.
    auto* name = makePlainLabel(account.realName.value_or(QString()), uiFont(15, 700), QColor(kCardInk),
                                Qt::AlignLeft | Qt::AlignVCenter, this);
    name->setObjectName(QStringLiteral("cardName"));
    auto* number = makePlainLabel(account.bankNumber.value_or(QString()), uiFont(13), QColor(kCardGrey),
                                  Qt::AlignLeft | Qt::AlignVCenter, this);
    number->setObjectName(QStringLiteral("cardNumber"));
    texts->addWidget(name);
    texts->addWidget(number);
    row->addLayout(texts, 1);
    // The box only shows the choice: the card's own tap chooses.
    m_box = new library::CustomCheckBox({}, selected, this);
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_box, 0, Qt::AlignVCenter);
}

void CardItem::paintEvent(QPaintEvent*)
{
    // The choice is fixed when the card is built; a changed selection shows through the new cards
    // of the next rebuild(), not by repainting this one.
    paintCardPanel(this, QColor(Qt::white), m_selected ? QColor(kCardAccent) : QColor(0xFFE6E6EE));
}

AddBankCardItem::AddBankCardItem(const QString& text, std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("addBankCardItem"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(56);
}

void AddBankCardItem::paintEvent(QPaintEvent*)
{
    // The panel goes first, since its fill would cover the plus and the text.
    paintCardPanel(this, QColor(Qt::white), QColor(0xFFD9CCFF));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(kCardAccent), 2));
    // The plus reaches 7 to each side of x = 28, so from 21 to 35, and the text starts at 48. At
    // the fixed height of 56 its middle is y = 28.
    const QPointF centre(28, height() / 2.0);
    painter.drawLine(centre + QPointF(-7, 0), centre + QPointF(7, 0));
    painter.drawLine(centre + QPointF(0, -7), centre + QPointF(0, 7));
    painter.setFont(uiFont(15, 600));
    // The width less 60 is the 48 on the left plus a margin of 12 on the right: an entry 340 wide
    // gives the text 280, from 48 to 328.
    painter.drawText(QRect(48, 0, width() - 60, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- The page ----

TopUpSelectCardPage::TopUpSelectCardPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TopUpSelectCardPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TopUpSelectCardPage { background: white; }"));
    // A registered controller is used but not owned. Without one the page creates its own with
    // empty arguments and holds it in m_fallback, because m_controller is a QPointer and keeps
    // nothing alive.
    m_controller = framework::Registry::instance().tryFind<TopUpSelectCardController>();
    if (!m_controller) {
        m_fallback = std::make_unique<TopUpSelectCardController>();
        m_controller = m_fallback.get();
    }
    TopUpSelectCardController& c = *m_controller;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = makePlainLabel(c.title(), uiFont(17, 700), QColor(kCardInk), Qt::AlignCenter);
    title->setObjectName(QStringLiteral("selectCardTitle"));
    column->addWidget(topUpAppBar(title, {}, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("selectCardBody"));
    holder->setStyleSheet(QStringLiteral("#selectCardBody { background: white; }"));
    // The layout and its holder stay for the page's life; rebuild() only swaps the one content
    // widget inside, so the scroll area itself is not recreated.
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(16, 12, 16, 12);
    m_body->setSpacing(0);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    // The button starts with the disabled look, and the rebuild() at the end of the constructor
    // sets it from the selection.
    MyButtonOptions look;
    look.width = kFillWidth;
    look.height = 56;
    look.enabled = false;
    QPointer<TopUpSelectCardPage> page(this);
    m_submit = new MyButton([page] {
        if (page) {
            page->onSubmitShowAlert();
        }
    }, selectText("sure_submit"), look, this);
    m_submit->setObjectName(QStringLiteral("sureSubmit"));
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 10, 16, 24);
    foot->addWidget(m_submit);
    column->addLayout(foot);

    // Listening starts only after m_body and m_submit exist, as rebuild() uses both without a
    // check. The account list, the selection and the order are not listened to here, so a change
    // to them shows once updates is raised.
    c.updates.listen(this, [this](int) { rebuild(); });
    c.paymentType.listen(this, [this](qint64) { rebuild(); });
    c.paymentChannels.listen(this, [this](const DataPayment&) { rebuild(); });
    c.noChannelAnswers.listen(this, [this](int) { showNoChannelPopUp(); });
    // Draws what the controller holds already, without waiting for a first signal.
    rebuild();
}

TopUpSelectCardPage::~TopUpSelectCardPage() = default;

// Builds the member's line and the amount row from the controller's present state. Without a
// selected member the name is empty and the id line reads just "ID:".
QWidget* TopUpSelectCardPage::header(QWidget* parent)
{
    const TopUpSelectCardController& c = *m_controller;
    auto* panel = new SelectCardPanel(parent);
    panel->setObjectName(QStringLiteral("memberHeader"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto* who = new QHBoxLayout;
    who->setSpacing(12);
    QStringList avatars{c.selectMember ? c.selectMember->avatar : QString()};
    who->addWidget(new AvatarGroupWidget(avatars, 44, panel));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = makePlainLabel(c.selectMember ? c.selectMember->nickName : QString(), uiFont(15, 700),
                                QColor(kCardInk), Qt::AlignLeft | Qt::AlignVCenter, panel);
    name->setObjectName(QStringLiteral("memberName"));
    auto* id = makePlainLabel(QStringLiteral("ID:") + (c.selectMember ? c.selectMember->userId : QString()),
                              uiFont(13), QColor(kCardGrey), Qt::AlignLeft | Qt::AlignVCenter, panel);
    id->setObjectName(QStringLiteral("memberId"));
    names->addWidget(name);
    names->addWidget(id);
    who->addLayout(names, 1);
    column->addLayout(who);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(makePlainLabel(selectText(c.isTopUp ? "top_up_number" : "withdraw_number"), uiFont(14),
                                        QColor(kCardInk), Qt::AlignLeft | Qt::AlignVCenter, panel));
    amountRow->addStretch(1);
    // Each rebuild points m_amount at a new label, so a pointer taken from amountLabel() must not
    // be kept across a redraw.
    m_amount = makePlainLabel(c.transactionNumberString(), uiFont(16, 700), QColor(kCardAccent),
                              Qt::AlignRight | Qt::AlignVCenter, panel);
    m_amount->setObjectName(QStringLiteral("orderAmount"));
    amountRow->addWidget(m_amount);
    column->addLayout(amountRow);
    return panel;
}

// Builds one entry for each channel of the last answer and marks the one whose type equals the
// controller's current payment type. The entries are also appended to m_channels, which rebuild()
// has emptied before.
QWidget* TopUpSelectCardPage::paymentMethod(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("paymentChannels"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QPointer<TopUpSelectCardController> self(m_controller.data());
    // value_or() returns the list by value and the loop keeps that copy alive, so a missing list
    // simply gives no entries.
    for (const ListElementPayment& channel : m_controller->paymentChannels.value().list.value_or(
             std::vector<ListElementPayment>())) {
        // A channel without a type counts as type 0, for its icon, its mark and the type its tap
        // reports.
        const qint64 type = channel.paymentType.value_or(0);
        auto* item = new PaymentMethodItem(topUpChannelIcon(type), type == m_controller->paymentType.value(),
                                           [self, type] {
                                               if (self) {
                                                   self->onSelectPaymentType(type);
                                               }
                                           },
                                           strip);
        m_channels.append(item);
        row->addWidget(item);
    }
    row->addStretch(1);
    return strip;
}

// Replaces the whole content instead of updating single widgets, so the cards, channels and add
// entry always match the controller's state at that moment.
void TopUpSelectCardPage::rebuild()
{
    if (!m_controller) {
        return;
    }
    TopUpSelectCardController& c = *m_controller;
    // These pointers refer to children of the content about to be deleted, so they are dropped
    // first. When the channel row or add entry is then left out, the list stays empty and m_add
    // stays null.
    m_cards.clear();
    m_channels.clear();
    m_add = nullptr;
    if (m_content) {
        m_body->removeWidget(m_content);
        m_content->hide();
        // A rebuild can start inside the tap of a card that belongs to this content, so deleting
        // at once would destroy the widget whose handler is still running. Deletion waits for the
        // event loop, and hiding keeps the old content from showing beside the new one until then.
        m_content->deleteLater();
    }
    m_content = new QWidget(m_body->parentWidget());
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(header(m_content));
    auto* caption = makePlainLabel(selectText("select_payment_method"), uiFont(15, 700), QColor(kCardInk),
                                   Qt::AlignLeft | Qt::AlignVCenter, m_content);
    caption->setObjectName(QStringLiteral("selectPaymentCaption"));
    column->addWidget(caption);
    if (c.showsChannelRow()) {
        column->addWidget(paymentMethod(m_content));
    }
    QPointer<TopUpSelectCardController> self(&c);
    for (int index = 0; index < c.accountList.size(); ++index) {
        // The captured index is a position in accountList as it is now: the third card reports 2.
        // A changed list therefore needs a redraw before the next tap, or the card would choose
        // another account than it shows.
        auto* card = new CardItem(c.accountList.at(index), index == c.selectedIndex, [self, index] {
            if (self) {
                self->onSelectByIndex(index);
            }
        }, m_content);
        m_cards.append(card);
        column->addWidget(card);
    }
    if (c.showsAddEntry()) {
        m_add = new AddBankCardItem(c.look().addText, [self] {
            if (self) {
                framework::startTask(self->onAddBankCard(), QStringLiteral("club member account add"));
            }
        }, m_content);
        column->addWidget(m_add);
    }
    column->addStretch(1);
    m_body->addWidget(m_content);
    // The look follows the selection alone; whether the order is loaded is tested when the
    // confirmation box is about to open.
    m_submit->setEnabledLook(c.hasSelection());
}

void TopUpSelectCardPage::onSubmitShowAlert()
{
    if (!m_controller) {
        return;
    }
    // A top-up goes straight to the confirmation box, while a withdraw reaches it only through the
    // reminder's callback. That callback may run after the page has gone, hence the QPointer.
    if (m_controller->isTopUp) {
        onSubmitShowAlertTap();
        return;
    }
    QPointer<TopUpSelectCardPage> page(this);
    showReceiptDisclaimerReminder([page] {
        if (page) {
            page->onSubmitShowAlertTap();
        }
    });
}

void TopUpSelectCardPage::onSubmitShowAlertTap()
{
    if (!m_controller) {
        return;
    }
    TopUpSelectCardController& c = *m_controller;
    // Asked for here and not before the reminder, so the box shows the account selected at the
    // time it opens.
    const UserBankAccountModel* account = c.selectedAccount();
    // The box shows the server's amount: without the order there is nothing to confirm yet.
    if (!account || !c.orderLoaded()) {
        return;
    }
    const TopUpPaymentTypeLook look = c.look();
    InformationConfirmContent content;
    content.typeText = c.title();
    content.amountText = c.transactionNumberString();
    // The texts are copied into the content, so the open box does not depend on the account
    // pointer, which a reload of the list could leave dangling.
    content.items = {{look.nameLabel + QLatin1Char(':'), account->realName.value_or(QString())},
                     {look.numberLabel + QLatin1Char(':'), account->bankNumber.value_or(QString())}};
    content.buttonText = c.sureDialogButtonText();
    QPointer<TopUpSelectCardPage> page(this);
    content.onConfirm = [page] {
        // The confirmation box is closed before submitting, so that the dismiss call cannot fall
        // on a pop-up the submit opens.
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        if (page && page->m_controller) {
            // The submit uses the controller's state, not the texts of the box. The callback
            // passed along runs later if the balance is too low, so it checks the page again.
            page->m_controller->onSubmit([page] {
                if (page) {
                    page->showInsufficientBalanceDialog();
                }
            });
        }
    };
    openInformationConfirmDialog(std::move(content));
}

void TopUpSelectCardPage::showInsufficientBalanceDialog()
{
    if (!m_controller || m_controller->isTopUp) {
        return;
    }
    // The callback needs the pop-up's id, which is known only when showMyPopUp() returns. The
    // shared holder starts at 0, receives the id on return, and is read at the tap.
    auto popUp = std::make_shared<OverlayHost::Id>(0);
    *popUp = showMyPopUp(selectText("to_top_up"), selectText("cancel"), selectText("prompt"),
                         selectText("withdraw_confirm_fail_tip"), [popUp] {
                             closeWalletOverlay(*popUp);
                             openServiceListPage();
                         });
}

void TopUpSelectCardPage::showNoChannelPopUp()
{
    OverlayHost* host = OverlayHost::current();
    // Repeated answers without channels must not stack pop-ups. A remembered id alone is not
    // enough, as the pop-up may have been closed by other means, so the host is asked whether it
    // is still open.
    if (m_noChannelPopUp != 0 && host && host->isOpen(m_noChannelPopUp)) {
        return;
    }
    QPointer<TopUpSelectCardPage> page(this);
    MyPopUpOptions options;
    options.functionCancel = [page] {
        if (page) {
            // The id is read from the page at the tap, because it is assigned only after this
            // callback has been built; 0 then stands for no pop-up.
            closeWalletOverlay(page->m_noChannelPopUp);
            page->m_noChannelPopUp = 0;
        }
        // Leaving the page is outside the check, so cancelling navigates back even if the page
        // object no longer exists.
        navigateBack();
    };
    m_noChannelPopUp = showMyPopUp(
        selectText("Contact\ncustomer service"), selectText("cancel"), QString(),
        selectText("No Payment Method Available, \ntry to adjust the Amount"),
        [page] {
            // Unlike cancel, this choice stays on the page: it closes the pop-up and starts
            // loading the customer service list.
            if (!page) {
                return;
            }
            closeWalletOverlay(page->m_noChannelPopUp);
            page->m_noChannelPopUp = 0;
            if (page->m_controller) {
                framework::startTask(page->m_controller->getCustomerServicesList(), QStringLiteral("customer service"));
            }
        },
        std::move(options));
}

} // namespace app
