/*
 * Builds the sell form and keeps it in step with its controller. The fixed parts are created once
 * in the constructor, while the channel row, the methods panel and the fee card sit in wrappers
 * that run their builder again when a followed value changes. Input goes to controller methods and
 * the results come back through the observable fields, so the widgets keep no sale state of their
 * own. The registry owns the controller, not this page, which is why the callbacks hold it weakly
 * and test it first. Going back, adding a method and a finished hand-over all leave through the
 * same route pane.
 */
#include "app/wallet/sell_coins_view.h"

#include "app/core/app_theme.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/route_pane.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/sell_coins_controller.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/wallet_form_controls.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Shared by the page column and the sell button, so the button spans the full column.
constexpr int kSellBodyWidth = 500;
// The values are written as alpha, red, green, blue, but this QColor constructor ignores the alpha
// byte. Changing the leading FF would not make a colour see-through.
const QColor kSellText(0xFF312B3E);
const QColor kSellGrey(0xFF8A8A8A);
const QColor kSellPanelGrey(0xFFF5F6FA);
const QColor kSellRedTint(0xFFFDECEC);
const QColor kSellRed(0xFFE04B4B);
const QColor kSellAccent(0xFF6715FF);

// Sizes are in pixels, not points, to fit the fixed pixel heights of the rows and cards.
QFont sellFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The headings' icons follow the accent colour in the light theme and keep their own in the dark one.
std::optional<QColor> sellHeadingTint()
{
    if (preferredTheme().name == QLatin1String("light")) {
        return kSellAccent;
    }
    return std::nullopt;
}

// The amount card's picture, cut to its rounded corners and covering the card.
class SellCardBackground final : public QWidget {
public:
    explicit SellCardBackground(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The clip holds for the picture and for the plain fill alike, so both get corners of
        // radius 10.
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        painter.setClipPath(clip);
        const QPixmap picture(uiAssetFile(QStringLiteral("card_background")));
        // Without the picture the card is filled with the accent colour, on which the white amount
        // and icons can still be read.
        if (picture.isNull()) {
            painter.fillPath(clip, kSellAccent);
            return;
        }
        // The picture grows until it covers both sides and is then centred. For a card of 500 x 86
        // and a picture of 400 x 200 it becomes 500 x 250 and is drawn at y = (86 - 250) / 2 =
        // -82, so the top and bottom are cut equally.
        const QPixmap covered = picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawPixmap((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered);
    }
};

// The picture is asked for at the label's own size, so it fills the label without further scaling.
QLabel* sellIcon(const QString& asset, int side, std::optional<QColor> tint, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setFixedSize(side, side);
    icon->setPixmap(uiAssetPixmap(asset, QSize(side, side), tint));
    return icon;
}

// A white icon that runs onTap.
TapArea* sellIconButton(const QString& asset, std::function<void()> onTap, QWidget* parent)
{
    auto* button = new TapArea(std::move(onTap), parent);
    button->setFixedSize(27, 27);
    button->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AssetPicture(asset, QSizeF(26.67, 26.67), QColor(Qt::white), button));
    return button;
}

// The desktop wallet's balance record, the one the sellable balance follows.
PcWalletController* sellDesktopWallet() { return framework::Registry::instance().tryFind<PcWalletController>(); }

} // namespace

// The order matters: the controller is looked up first because the build functions listen to its
// fields, and the route pane comes before the methods panel, whose "add" button copies the
// pointer. The controller may have been registered earlier and already hold an amount or a choice,
// so the build functions show its current values instead of assuming a blank form.
SellCoinsView::SellCoinsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SellCoinsView"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // selector by object name keeps the white from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SellCoinsView { background: white; }"));
    // Every build works on the registered controller, registering one only when none is.
    m_controller = &framework::Registry::instance().findOrPut<SellCoinsController>(
        [] { return std::make_unique<SellCoinsController>(); });
    m_route = new RoutePane(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    wallet::WalletAppbarPcOptions bar;
    bar.title = text("sell_coins");
    bar.centerTitle = true;
    // Built without a parent, because the bar that will show it does not exist yet.
    bar.actions = {buildCustomerService()};
    bar.onBack = [this] { back(); };
    m_bar = new wallet::WalletAppbarPc(std::move(bar), this);
    column->addWidget(m_bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sellScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    QVBoxLayout* rows = wallet::whitePageColumn(holder, QStringLiteral("sellHolder"), kSellBodyWidth,
                                                QMargins(0, 10, 0, 20), 12);
    // The sections take as parent the widget that rows lays out, which need not be holder itself.
    QWidget* body = rows->parentWidget();
    rows->addWidget(buildHeading("ic_edit", "sell_amount", body));
    rows->addWidget(buildAmountCard(body));
    rows->addWidget(buildBalanceStrip(body));
    rows->addWidget(buildHeading("ic_coin", "payment_method", body));
    rows->addWidget(buildChannelRow(body));
    rows->addWidget(buildMethodsPanel(body));
    rows->addWidget(buildFeeCard(body));
    MyButtonOptions look;
    look.width = kSellBodyWidth;
    look.height = 38;
    QPointer<SellCoinsController> self(m_controller.data());
    // The controller is tested inside the inner callback, not before the reminder opens, because
    // it can go away while the reminder is on screen.
    m_sell = new MyButton(
        [self] {
            showReceiptDisclaimerReminder([self] {
                if (self) {
                    self->securityCheck();
                }
            });
        },
        text("sell"), look, body);
    m_sell->setObjectName(QStringLiteral("sellButton"));
    rows->addWidget(m_sell);
    // Takes the height that is left over, so the sections stay together at the top of a tall
    // window.
    rows->addStretch(1);
    // QScrollArea needs the widget's layout in place before setWidget, so this follows the
    // building of the rows. It also takes ownership of holder, which was created without a parent.
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    // A confirmed password has switched the desktop wallet's pane: bring it to view and leave the route.
    connect(m_controller.data(), &SellCoinsController::handedOver, this, [this] {
        m_route->leave([] { showDesktopWalletPane(static_cast<int>(WalletPane::transaction)); });
    });
}

// The pointer is not tested, so callers may use this only while the controller is still
// registered.
SellCoinsController& SellCoinsView::controller() const { return *m_controller; }

// The cast holds because the constructor puts a WalletAppbarPc into m_bar. A bar of another type
// would need a change here too.
QWidget* SellCoinsView::backButton() const { return static_cast<wallet::WalletAppbarPc*>(m_bar)->backButton(); }

void SellCoinsView::back()
{
    // Read before leaving and captured by value, so the callback needs neither the page nor the
    // controller. Should the controller be gone already, the way back leads to the transaction
    // pane.
    const bool fromHome = m_controller && m_controller->openedFromWallet;
    m_route->leave([fromHome] {
        findOrCreatePcWalletController().paneIndex.setValue(
            static_cast<int>(fromHome ? WalletPane::home : WalletPane::transaction));
    });
}

// A press that no child widget accepts ends up here, so a click on an empty part of the page ends
// the typing in the amount field. The event is still passed on to the base class.
void SellCoinsView::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

QWidget* SellCoinsView::buildCustomerService()
{
    QPointer<SellCoinsController> self(m_controller.data());
    // The lambda holds the controller weakly: once it is gone, a tap starts nothing.
    auto* box = new TapArea([self] {
        if (self) {
            framework::startTask(self->getCustomerServicesList(), QStringLiteral("customer service"));
        }
    });
    // The style sheet below selects by this exact name, so the two have to change together.
    box->setObjectName(QStringLiteral("customerServiceButton"));
    box->setFixedSize(100, 35);
    box->setCursor(Qt::PointingHandCursor);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#customerServiceButton { background: %1; border-radius: 9px; }")
                           .arg(preferredTheme().focusColor.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    auto* label = makePlainLabel(text("customer_service"), sellFont(10, true), Qt::white, Qt::AlignCenter, box);
    label->setWordWrap(true);
    // The translated caption may wrap, but only to two lines, because the button has a fixed
    // height of 35.
    label->setMaximumHeight(2 * QFontMetrics(label->font()).lineSpacing());
    row->addWidget(label, 1);
    row->addWidget(sellIcon(QStringLiteral("customer_service"), 16, QColor(Qt::white), box));
    return box;
}

// icon is an asset name and key a translation key, so callers pass no finished text.
QWidget* SellCoinsView::buildHeading(const char* icon, const char* key, QWidget* parent)
{
    auto* heading = new QWidget(parent);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(sellIcon(QString::fromLatin1(icon), 18, sellHeadingTint(), heading));
    row->addWidget(makePlainLabel(text(key), uiFont(15, 600), kSellText, Qt::AlignLeft | Qt::AlignVCenter, heading), 1);
    return heading;
}

QWidget* SellCoinsView::buildAmountCard(QWidget* parent)
{
    // The card starts without a parent and is handed to the ItemsContainer at the end, together
    // with the divider.
    auto* card = new SellCardBackground(nullptr);
    card->setObjectName(QStringLiteral("sellAmountCard"));
    card->setFixedHeight(86);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 0, 24, 0);
    QPointer<SellCoinsController> self(m_controller.data());
    auto* plus = sellIconButton(QStringLiteral("lc_add_circle"), [self] {
        if (self) {
            self->increaseAmount();
        }
    }, card);
    plus->setObjectName(QStringLiteral("amountPlus"));
    row->addWidget(plus);
    m_amount = new QLineEdit(card);
    m_amount->setObjectName(QStringLiteral("sellAmountField"));
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setFrame(false);
    m_amount->setFont(sellFont(22, true));
    // The hint shapes on-screen keyboards only and filters nothing typed on a real one. Text that
    // is no number can therefore still reach the controller, whose typedAmount reads it as 0.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    QPalette hintColours = m_amount->palette();
    // White at 170 of 255 is about two thirds opaque, which sets the hint apart from a typed
    // amount in full white.
    hintColours.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 170));
    m_amount->setPalette(hintColours);
    row->addWidget(m_amount, 1);
    // This box keeps its 27 pixels while the minus button inside it is hidden. Without it the
    // amount field would grow and its centred text would jump each time the amount reached 0.
    auto* minusRoom = new QWidget(card);
    minusRoom->setFixedSize(27, 27);
    auto* minusLayout = new QVBoxLayout(minusRoom);
    minusLayout->setContentsMargins(0, 0, 0, 0);
    auto* minus = sellIconButton(QStringLiteral("lc_remove"), [self] {
        if (self) {
            self->decreaseAmount();
        }
    }, minusRoom);
    minus->setObjectName(QStringLiteral("amountMinus"));
    minusLayout->addWidget(minus);
    row->addWidget(minusRoom);

    // One function redraws the text, the hint and the minus button together, so every change of
    // the amount leaves the three in agreement.
    const auto showAmount = [this, minus] {
        if (!m_controller) {
            return;
        }
        // Setting the text moves the cursor to the end. While the user types, the controller's
        // text already equals the field's, so skipping the call keeps the cursor where it is when
        // editing in the middle.
        if (m_amount->text() != m_controller->amountText.value()) {
            m_amount->setText(m_controller->amountText.value());
        }
        // Seen only while the field is empty. The controller sets the amount to 0 when the text is
        // cleared, so the hint then shows zero.
        m_amount->setPlaceholderText(m_controller->amount.value().toShortText());
        // The minus control only while the amount is above 0.
        minus->setVisible(m_controller->amount.value().hundredths() > 0);
    };
    // Called once by hand, because the controller can already hold an amount when the page is
    // built.
    showAmount();
    // Both fields are followed because they change one after the other: the plus and minus steps
    // write the text first and then the amount, and it is the amount that decides whether the
    // minus button shows.
    m_controller->amount.listen(this, [showAmount](const Money&) { showAmount(); });
    m_controller->amountText.listen(this, [showAmount](const QString&) { showAmount(); });
    // textEdited fires for the user's typing but not for setText, so what showAmount writes is not
    // sent back to the controller. With textChanged each step of plus or minus would return here
    // as if it had been typed.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (m_controller) {
            m_controller->amountEdited(typed);
        }
    });

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: #E4E6EC;"));
    auto* items = new ItemsContainer({divider, card}, Qt::transparent, parent);
    items->layout()->setContentsMargins(0, 0, 0, 0);
    // The cast relies on ItemsContainer using a QVBoxLayout.
    static_cast<QVBoxLayout*>(items->layout())->setSpacing(8);
    return items;
}

QWidget* SellCoinsView::buildBalanceStrip(QWidget* parent)
{
    // 25 is half the fixed height of 50, which makes the ends of the strip full half circles.
    auto* strip = new TradingRoundedBox(kSellPanelGrey, 25, parent);
    strip->setObjectName(QStringLiteral("sellBalanceStrip"));
    strip->setFixedHeight(50);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 0, 16, 0);
    row->addStretch(1);
    row->addWidget(makePlainLabel(text("sealable_balance") + QStringLiteral("  "), uiFont(14), kSellGrey,
                                  Qt::AlignRight | Qt::AlignVCenter, strip));
    auto* balance = makePlainLabel(QString(), sellFont(18, true), kSellText, Qt::AlignLeft | Qt::AlignVCenter, strip);
    balance->setObjectName(QStringLiteral("sellableBalance"));
    row->addWidget(balance);
    row->addStretch(1);
    // The desktop wallet's record goes first whenever one is registered and is read anew on each
    // call. The controller's text is a copy taken in initPage and serves when there is no desktop
    // wallet.
    const auto showBalance = [this, balance] {
        if (PcWalletController* desktop = sellDesktopWallet()) {
            balance->setText(desktop->wallet.value().gold.toShortText());
        } else if (m_controller) {
            balance->setText(m_controller->sellableBalanceText.value());
        }
    };
    showBalance();
    // Followed directly, so a balance that changes while the page is open shows up without another
    // initPage.
    if (PcWalletController* desktop = sellDesktopWallet()) {
        desktop->wallet.listen(balance, [showBalance](const Wallet&) { showBalance(); });
    }
    // The listeners are tied to the label rather than to the page, because showBalance writes to
    // that label through a plain pointer.
    m_controller->sellableBalanceText.listen(balance, [showBalance](const QString&) { showBalance(); });
    return strip;
}

QWidget* SellCoinsView::buildChannelRow(QWidget* parent)
{
    QPointer<SellCoinsController> self(m_controller.data());
    auto* channels = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            // If the controller is gone the row is still built, from an empty channel list and
            // kind 0, so the builder returns a widget in either case.
            auto* row = channelIconRow(self ? self->paymentChannels.value() : DataPayment{},
                                       self ? self->selectedPaymentType.value() : 0, channelAsset,
                                       [self](int type) {
                                           if (self) {
                                               self->tapChannel(type);
                                           }
                                       },
                                       QMargins(30, 3, 30, 3), true, holder);
            row->setObjectName(QStringLiteral("channelRow"));
            return row;
        },
        parent);
    // The counter also changes when the channel that is already chosen is tapped again, a case in
    // which selectedPaymentType keeps its value.
    channels->follow(m_controller->channelRefresh);
    channels->follow(m_controller->selectedPaymentType);
    // The channels arrive some time after the page is built, or not at all, so the row starts from
    // an empty list and is built again when they come.
    channels->follow(m_controller->paymentChannels);
    return channels;
}

QWidget* SellCoinsView::buildMethodsPanel(QWidget* parent)
{
    QPointer<SellCoinsController> self(m_controller.data());
    // The "add" callback captures the route pane itself instead of the page, and weakly, since
    // leaving can take both down.
    QPointer<RoutePane> route(m_route);
    auto* panel = new TradingRebuilt(
        [self, route](QWidget* holder) -> QWidget* {
            // There are three states: no list yet builds nothing, an empty list builds the red
            // note with its "add" button, and a filled list builds the rows. The note therefore
            // does not flash up while the methods are still loading.
            if (!self || !self->paymentAccounts.value().list) {
                return nullptr;
            }
            // A reference into the controller's value, good for this one run of the builder. The
            // callbacks below must not capture it, as a later answer replaces the list.
            const std::vector<PaymentListElement>& methods = *self->paymentAccounts.value().list;
            if (methods.empty()) {
                auto* box = new TradingRoundedBox(kSellRedTint, 8, holder);
                box->setObjectName(QStringLiteral("noPaymentMethods"));
                box->setFixedHeight(72);
                auto* row = new QHBoxLayout(box);
                row->setContentsMargins(14, 0, 14, 0);
                auto* note = makePlainLabel(text("you_dont_have_payments"), uiFont(13), kSellRed,
                                            Qt::AlignLeft | Qt::AlignVCenter, box);
                note->setWordWrap(true);
                row->addWidget(note, 1);
                MyButtonOptions look;
                look.width = 50;
                look.height = 23.3;
                look.textStyle = sellFont(11);
                auto* add = new MyButton(
                    [self, route] {
                        if (!self) {
                            return;
                        }
                        // The controller chooses the pane and prepares the new method before the
                        // page leaves, so the wallet is ready when its pane is brought to view.
                        self->addPaymentMethod();
                        if (route) {
                            route->leave([] { showDesktopWalletPane(static_cast<int>(WalletPane::cardsList)); });
                        }
                    },
                    text("add"), look, box);
                add->setObjectName(QStringLiteral("addPaymentMethod"));
                row->addWidget(add);
                return box;
            }
            auto* outer = new QWidget(holder);
            outer->setObjectName(QStringLiteral("paymentMethodsPanel"));
            auto* outerColumn = new QVBoxLayout(outer);
            outerColumn->setContentsMargins(0, 0, 0, 0);
            outerColumn->setSpacing(8);
            auto* box = new TradingRoundedBox(kSellPanelGrey, 10, outer);
            auto* rows = new QVBoxLayout(box);
            rows->setContentsMargins(14, 6, 14, 6);
            rows->setSpacing(0);
            // Read once per run, so all rows are drawn from the same choice.
            const QList<qint64> chosen = self->selectedAccountIds.value();
            int index = 0;
            for (const PaymentListElement& method : methods) {
                // The method is captured by value, because the list it comes from can be replaced
                // while this row is still on screen. selectCard then looks it up again by its id.
                const auto choose = [self, method, index] {
                    if (self) {
                        self->selectCard(method, index);
                    }
                };
                // The row and its check box run the same callback, so either can be tapped. As
                // selectCard toggles, one tap must not reach both, or the choice would be undone
                // at once.
                auto* rowArea = new TapArea(choose, box);
                rowArea->setObjectName(QStringLiteral("paymentMethodRow"));
                rowArea->setFixedHeight(30);
                auto* row = new QHBoxLayout(rowArea);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(10);
                // The mark is drawn from the chosen ids, and a change shows only through the
                // rebuild that selectCard triggers. A method without an id is drawn unmarked.
                auto* check = new library::CustomCheckBox(choose, method.id && chosen.contains(*method.id), rowArea);
                check->setObjectName(QStringLiteral("paymentMethodCheck"));
                row->addWidget(check);
                const QFont bold = sellFont(13, true);
                // A QLabel cuts long text without an ellipsis, so the name is shortened beforehand
                // to 3 x 90 = 270 pixels.
                auto* name = makePlainLabel(QFontMetrics(bold).elidedText(method.realName.value_or(QString()),
                                                                          Qt::ElideRight, 3 * 90),
                                            bold, kSellText, Qt::AlignLeft | Qt::AlignVCenter, rowArea);
                name->setObjectName(QStringLiteral("paymentMethodName"));
                // With this policy the layout disregards the width the text asks for, so a long
                // name cannot widen the row beyond the panel.
                name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                row->addWidget(name, 3);
                const QString number = method.payNumber.value_or(QString());
                // Shortened to the same 130 pixels the label is fixed to, so the numbers of all
                // rows line up in one column at the right.
                auto* shownNumber = makePlainLabel(QFontMetrics(bold).elidedText(number, Qt::ElideRight, 130), bold,
                                                   kSellText, Qt::AlignRight | Qt::AlignVCenter, rowArea);
                shownNumber->setObjectName(QStringLiteral("paymentMethodNumber"));
                shownNumber->setFixedWidth(130);
                row->addWidget(shownNumber);
                rows->addWidget(rowArea);
                // Each row gets a line below it, the last one included.
                auto* divider = new QWidget(box);
                divider->setFixedHeight(1);
                divider->setAttribute(Qt::WA_StyledBackground);
                divider->setStyleSheet(QStringLiteral("background: #E4E6EC;"));
                rows->addWidget(divider);
                ++index;
            }
            outerColumn->addWidget(box);
            auto* note = makePlainLabel(text("sell_text"), sellFont(10), kSellGrey, Qt::AlignCenter, outer);
            note->setWordWrap(true);
            outerColumn->addWidget(note);
            return outer;
        },
        parent);
    // The counter is followed instead of the id list: selectCard raises it only after the ids and
    // the kinds are both written, so the panel sees a finished choice.
    panel->follow(m_controller->accountsRefresh);
    // Methods from the stored copy and from the server both arrive through this field, so the
    // panel can be built twice after one fetch.
    panel->follow(m_controller->paymentAccounts);
    return panel;
}

QWidget* SellCoinsView::buildFeeCard(QWidget* parent)
{
    QPointer<SellCoinsController> self(m_controller.data());
    auto* fees = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            // Without fee data the card is left out altogether, so no zero fees are shown before
            // the answer is there.
            if (!self || !self->feeConfig.value().feeData) {
                return nullptr;
            }
            const FeeData& fee = *self->feeConfig.value().feeData;
            auto* box = new TradingRoundedBox(kSellPanelGrey, 10, holder);
            box->setObjectName(QStringLiteral("sellFeeCard"));
            auto* rows = new QVBoxLayout(box);
            rows->setContentsMargins(14, 12, 14, 12);
            rows->setSpacing(10);
            // The caption takes the value's object name with "Label" added: feeHandling has
            // feeHandlingLabel beside it. A changed name therefore changes both.
            const auto addRow = [box, rows](const char* icon, const QString& label, const QString& value,
                                            const QString& name, bool accent) {
                auto* row = new QHBoxLayout;
                const std::optional<QColor> tint = accent ? std::optional<QColor>(kSellAccent) : std::nullopt;
                row->addWidget(sellIcon(QString::fromLatin1(icon), 18, tint, box));
                auto* caption = makePlainLabel(label, uiFont(13), accent ? kSellAccent : kSellGrey,
                                               Qt::AlignLeft | Qt::AlignVCenter, box);
                caption->setObjectName(name + QStringLiteral("Label"));
                row->addWidget(caption, 1);
                auto* shown = makePlainLabel(value, sellFont(14, true), accent ? kSellAccent : kSellText,
                                             Qt::AlignRight | Qt::AlignVCenter, box);
                shown->setObjectName(name);
                row->addWidget(shown);
                rows->addLayout(row);
            };
            // The text is shown exactly as typed, even if it is no number, in which case the
            // service fee below is worked out from 0. An empty field shows as 00.
            const QString typed = self->amountText.value();
            addRow("ic_amount", text("withdraw_amount"), typed.isEmpty() ? QStringLiteral("00") : typed,
                   QStringLiteral("feeAmount"), true);
            // Taken from the fee answer as it stands; unlike the service fee it does not depend on
            // the typed amount.
            addRow("ic_fee", text("handling_fee"), fee.feeAmount.toShortText(), QStringLiteral("feeHandling"), false);
            // The rate is stored per mille and shown as a percentage, so 5 per mille reads as 0.5
            // %. The fee beside it comes from the same rate: 200.00 at 5 per mille gives 1.00.
            addRow("ic_fee", text("service_fee") + QLatin1Char(' ') + PerMille::percentShortText(fee.serviceRatePerMille) +
                                 QLatin1Char('%'),
                   self->calculateFeeService().toShortText(), QStringLiteral("feeService"), false);
            return box;
        },
        parent);
    // amountText itself is not followed. The plus and minus steps and typing raise this counter
    // after they set the text; new code that writes the text must raise it too, or the card keeps
    // the old amount.
    fees->follow(m_controller->amountRefresh);
    fees->follow(m_controller->feeConfig);
    return fees;
}

} // namespace app
