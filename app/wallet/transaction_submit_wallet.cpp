/*
 * Builds the wallet's submit page, titled for a recharge or a withdrawal, over one
 * TransactionController that holds the state. The binding has to run before the page is made: it
 * registers the controller or hands new arguments to the registered one, and the page then looks
 * it up. The arguments pick one of two layouts, a single scrolling page or an amount step and a
 * payment step that slide sideways. Input goes to the controller, and the widgets redraw from the
 * values they listen to, so the parts do not call each other. Click handlers hold the controller
 * through a QPointer and do nothing once it is gone.
 */
#include "app/wallet/transaction_submit_wallet.h"

#include "app/core/json_variant.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/transaction_controller.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace app {

namespace {

// Used to register the page and its open argument, and compared with the navigator's current name
// before this page is closed.
constexpr char kBuyRoute[] = "/TransactionSubmitWallet";
constexpr int kStepMs = 300;
constexpr int kSupportWidth = 80;
constexpr int kSupportHeight = 20;
constexpr int kPaymentsReturnPane = static_cast<int>(WalletPane::transactionHistory);
// QColor ignores the alpha byte of a plain 32-bit value, so these colours are opaque whatever
// their first two digits say.
const QColor kBuyBlue(0xFF376BF5);
const QColor kBuyText(0xFF333333);
const QColor kBuyGrey(0xFF8A8A8A);
const QColor kBuyBoxGrey(0xFFF5F6FA);
const QColor kBuyLightRed(0xFFFDECEC);

QFont buyFont(int pixels, bool bold = false)
{
    QFont font;
    // Sized in pixels, not points, so the text keeps step with the pixel heights and widths set
    // throughout the page.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The single page's scroll area: a wheel turned up at the top refreshes, as a pull would.
class BuyPullToRefresh final : public QScrollArea {
public:
    BuyPullToRefresh(std::function<void()> onRefresh, QWidget* parent)
        : QScrollArea(parent)
        , m_onRefresh(std::move(onRefresh))
    {
        setObjectName(QStringLiteral("vietnameseWallet"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        // The bar is read before the base class scrolls, so the turn that brings the list to the
        // top does not refresh; a turn that begins there does. When the content fits the viewport
        // the bar stays at its minimum, and an upward turn refreshes at once.
        if (event->angleDelta().y() > 0 && verticalScrollBar()->value() == verticalScrollBar()->minimum() &&
            m_onRefresh) {
            m_onRefresh();
        }
        QScrollArea::wheelEvent(event);
    }

private:
    std::function<void()> m_onRefresh;
};

// Puts the alignment last and defaulted, as most texts here are left aligned; makePlainLabel takes
// it before the parent.
QLabel* buyLabel(const QString& shown, const QFont& font, const QColor& colour, QWidget* parent,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    return makePlainLabel(shown, font, colour, alignment, parent);
}

MyButton* pillButton(const QString& sign, std::function<void()> onTap, QWidget* parent)
{
    MyButtonOptions options;
    options.width = 30;
    options.height = 30;
    options.backgroundColor = Qt::white;
    options.textColor = kBuyBlue;
    options.textStyle = buyFont(20, true);
    return new MyButton(std::move(onTap), sign, options, parent);
}

// The account rows' add action: the saved payment methods of the desktop wallet frame, ready for a new one.
void openNewPaymentMethod()
{
    // The whole action sits in the gate's callback, so whether anything below happens is the
    // gate's decision.
    MaintenanceGate::openUnlessMaintenance([] {
        // Prepared before the pane is shown, so that the pane opens on a controller already set
        // for a new method.
        paymentManagementController().prepareNewMethod(kPaymentsReturnPane);
        showDesktopWalletPane(static_cast<int>(WalletPane::cardsList));
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            // Goes back only if this page is the current one; otherwise the step back would be
            // asked of whatever other page is on top.
            if (navigator->currentName() == QLatin1String(kBuyRoute)) {
                navigator->maybeBack();
            }
        }
    });
}

} // namespace

// ---- The binding ----

void TransactionWalletSubmitBinding::dependencies()
{
    // There may be no navigator. An empty QVariant then stands for the arguments, and the code
    // below still leaves a controller registered.
    framework::Navigator* navigator = framework::Navigator::instance();
    const TradingRouteArguments arguments =
        TradingRouteArguments::from(navigator ? navigator->arguments() : QVariant());
    auto& registry = framework::Registry::instance();
    // A registered controller is reused with its amounts, step and choices as they are; at most
    // its arguments are replaced. A second one would part this page from the others that share it.
    if (auto* shared = registry.tryFind<TransactionController>()) {
        // Opened from a market row, without arguments: the market's own arguments stay.
        if (navigator && !navigator->arguments().toMap().isEmpty()) {
            shared->arguments = arguments;
        }
        return;
    }
    // The registry takes ownership. Here the arguments are used even when they are empty, because
    // there are no earlier ones to keep.
    registry.put<TransactionController>(std::make_unique<TransactionController>(arguments));
}

// ---- The amount box ----

TradingAmountBox::TradingAmountBox(TransactionController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("TradingAmountBox"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(15, 10, 15, 0);
    auto* box = new TradingRoundedBox(kBuyBoxGrey, 10, this);
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto* row = new QHBoxLayout;
    row->addWidget(buyLabel(text("recharge_amount") + QStringLiteral("  "), buyFont(15, true), kBuyText, box));
    row->addStretch(1);
    auto* pill = new TradingRoundedBox(Qt::white, 18, box);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(4, 3, 4, 3);
    // The buttons capture this guarded pointer and not the reference, since the registry may drop
    // the controller while the box still exists.
    QPointer<TransactionController> self(&controller);
    m_plus = pillButton(QStringLiteral("+"),
                        [self] {
                            if (self) {
                                self->increaseAmount();
                            }
                        },
                        pill);
    m_plus->setObjectName(QStringLiteral("amountPlus"));
    m_field = new QLineEdit(pill);
    m_field->setObjectName(QStringLiteral("amountField"));
    m_field->setFixedWidth(120);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFrame(false);
    m_field->setFont(buyFont(16, true));
    // Accepts digits with at most one point: "12.5", "12." and "." pass, as does an empty field,
    // while a sign, a letter or a second point is refused. The controller therefore has to cope
    // with text that is not yet a whole number.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")),
                                                          m_field));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_minus = pillButton(QStringLiteral("−"),
                         [self] {
                             if (self) {
                                 self->decreaseAmount();
                             }
                         },
                         pill);
    m_minus->setObjectName(QStringLiteral("amountMinus"));
    pillRow->addWidget(m_plus);
    pillRow->addWidget(m_field);
    pillRow->addWidget(m_minus);
    row->addWidget(pill);
    column->addLayout(row);

    m_rangeHolder = new QVBoxLayout;
    m_rangeHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rangeHolder);
    // The first filling. It comes after the holder has joined the column, so the new range line
    // gets its parent as soon as it is added.
    rebuildRange();

    auto* balance = new QHBoxLayout;
    balance->addWidget(buyLabel(text("wallet_balance"), buyFont(13), kBuyGrey, box));
    balance->addStretch(1);
    // Read once while the box is built. No listener is attached, so the label keeps this balance
    // for the life of the box.
    auto* shownBalance = buyLabel(controller.arguments.walletBalance, buyFont(15, true), kBuyText, box,
                                  Qt::AlignRight | Qt::AlignVCenter);
    shownBalance->setObjectName(QStringLiteral("walletBalance"));
    balance->addWidget(shownBalance);
    column->addLayout(balance);

    // Brings the field in line with the controller. It runs once for the first showing and again
    // on a change of the amount or of its text, whether that came from typing or from the plus and
    // minus buttons.
    const auto showAmount = [this] {
        if (!m_controller) {
            return;
        }
        // Text that already matches is left alone because setText moves the cursor to the end.
        // Typing 5 between the digits of "12" gives "152" with the cursor after the 5; the
        // controller's echo of "152" must not move it.
        if (m_field->text() != m_controller->amountText.value()) {
            m_field->setText(m_controller->amountText.value());
        }
        // Qt shows the placeholder only while the field is empty, so the numeric amount appears
        // there when nothing is typed.
        m_field->setPlaceholderText(formatNumber(m_controller->amount.value()));
    };
    showAmount();
    controller.amount.listen(this, [showAmount](const Money&) { showAmount(); });
    controller.amountText.listen(this, [showAmount](const QString&) { showAmount(); });
    controller.minAmount.listen(this, [this](const Money&) { rebuildRange(); });
    controller.maxAmount.listen(this, [this](const Money&) { rebuildRange(); });
    // textEdited fires for the user's edits and not for setText, so a value written by showAmount
    // is not sent back to the controller as if it had been typed.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (m_controller) {
            m_controller->setAmountText(typed);
        }
    });
}

// Replaces the range line instead of editing it, as its text is made from both limits. A change of
// either one comes here.
void TradingAmountBox::rebuildRange()
{
    while (QLayoutItem* item = m_rangeHolder->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // takeAt hands over the layout item but not its widget, so both need deleting. The
            // widget goes with deleteLater, once control is back in the event loop, because this
            // runs inside a change notice.
            old->deleteLater();
        }
        delete item;
    }
    if (m_controller) {
        m_rangeHolder->addWidget(new RangeMessageWidget(m_controller->rangeText()));
    }
}

// ---- The page ----

TransactionSubmitWallet::TransactionSubmitWallet(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TransactionSubmitWallet"));
    // A QWidget subclass paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // The selector is the object name set above, so the two must change together. Naming the page
    // keeps the white background from spreading to every child widget.
    setStyleSheet(QStringLiteral("#TransactionSubmitWallet { background: white; }"));
    m_controller = framework::Registry::instance().tryFind<TransactionController>();
    // Without a registered controller the page makes and owns one with default arguments, so the
    // code below can count on a controller being there.
    if (!m_controller) {
        m_fallback = std::make_unique<TransactionController>();
        m_controller = m_fallback.get();
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ImAppBarOptions options;
    MyButtonOptions supportLook;
    supportLook.width = kSupportWidth;
    supportLook.height = kSupportHeight;
    supportLook.iconColor = QColor(0xFFE53935);
    supportLook.backgroundColor = QColor(0xFFEEEEEE);
    supportLook.textColor = Qt::black;
    supportLook.textStyle = buyFont(11, true);
    supportLook.iconAsset = QStringLiteral("ic_customer_service");
    QPointer<TransactionController> self(m_controller.data());
    auto* support = new MyButton(
        [self] {
            if (self) {
                framework::startTask(self->getCustomerServicesList(), QStringLiteral("customer service"));
            }
        },
        text("support"), supportLook);
    support->setObjectName(QStringLiteral("supportButton"));
    // The bar gets this wrapper and not the button itself: 80 for the button and 12 of right
    // margin make it 92 wide, which keeps the button off the bar's edge.
    auto* supportRoom = new QWidget;
    auto* supportRow = new QHBoxLayout(supportRoom);
    supportRow->setContentsMargins(0, 0, 12, 0);
    supportRow->addWidget(support);
    supportRoom->setFixedSize(kSupportWidth + 12, kSupportHeight);
    options.list = {supportRoom};
    options.onBack = [this] { back(); };
    // Type 1 is titled as a recharge and any other value as a withdrawal. Title and layout are
    // both settled here, so later changes to the arguments do not reach a page already built.
    const QString title = text(m_controller->arguments.transactionType == 1 ? "recharge" : "Withdraw");
    m_bar = imAppBar(title, this, std::move(options));
    column->addWidget(m_bar);
    column->addWidget(singlePage() ? buildSinglePage() : buildTwoSteps(), 1);
}

// Dereferences the pointer without a test, so call it only while the controller exists.
TransactionController& TransactionSubmitWallet::controller() const { return *m_controller; }

// Members are destroyed before the QWidget base deletes the child widgets. A controller owned by
// the page is thus gone before its buttons are, and the guarded pointers in their handlers read
// null by then.
TransactionSubmitWallet::~TransactionSubmitWallet() = default;

bool TransactionSubmitWallet::singlePage() const { return m_controller->arguments.singlePage(); }

void TransactionSubmitWallet::back()
{
    // The controller is asked first: true means it used up the back action within the page, and
    // the page stays open. The navigator is asked only when it returns false.
    if (m_controller->stepBack()) {
        return;
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->maybeBack();
    }
}

void TransactionSubmitWallet::mousePressEvent(QMouseEvent* event)
{
    // A press on an empty part of the page ends typing in the amount field. Presses that a child
    // widget accepts do not arrive here.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

void TransactionSubmitWallet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The steps are placed by hand and not by a layout, so a new size has to be applied here.
    // Using the stored offset keeps a slide in progress where it is. On the single page there is
    // no pager and the call just returns.
    placeSteps(m_offset);
}

MyButton* TransactionSubmitWallet::nextButton(const QString& name, std::function<void()> onTap, QWidget* parent)
{
    MyButtonOptions look;
    look.width = kFillWidth;
    look.height = 38;
    look.backgroundColor = kBuyBlue;
    auto* button = new MyButton(std::move(onTap), text("next"), look, parent);
    button->setObjectName(name);
    return button;
}

QWidget* TransactionSubmitWallet::paymentTitle(QWidget* parent)
{
    auto* title = buyLabel(text("payment_method"), buyFont(15, true), kBuyText, parent);
    title->setContentsMargins(15, 14, 15, 4);
    return title;
}

// A tap goes to the controller and does not mark the icon itself; the mark comes from
// selectedPaymentType when the row is built again.
QWidget* TransactionSubmitWallet::channelStrip(QWidget* parent)
{
    QPointer<TransactionController> self(m_controller.data());
    auto* strip = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            auto* row = channelIconRow(self ? self->paymentChannels.value() : DataPayment{},
                                       self ? self->selectedPaymentType.value() : 0,
                                       [](qint64 type) { return PaymentSheetAmounts::paymentTypeAsset(QVariant(type)); },
                                       [self](int type) {
                                           if (self) {
                                               self->tapChannel(type);
                                           }
                                       },
                                       QMargins(15, 3, 15, 3), false, holder);
            row->setObjectName(QStringLiteral("channelStrip"));
            return row;
        },
        parent);
    // The builder reads the channels and the selected type, so both are followed; channelRefresh
    // lets the controller ask for a redraw when neither has changed.
    strip->follow(m_controller->channelRefresh);
    strip->follow(m_controller->selectedPaymentType);
    strip->follow(m_controller->paymentChannels);
    return strip;
}

QWidget* TransactionSubmitWallet::accountsBox(QWidget* parent)
{
    QPointer<TransactionController> self(m_controller.data());
    auto* accounts = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            // A missing list and an empty one differ: with no list there is nothing to show, while
            // an empty list brings up the red box with its add button.
            if (!self || !self->paymentAccounts.value().list) {
                return nullptr;
            }
            auto* outer = new QWidget(holder);
            outer->setObjectName(QStringLiteral("accountsBox"));
            auto* outerColumn = new QVBoxLayout(outer);
            outerColumn->setContentsMargins(15, 6, 15, 6);
            const std::vector<PaymentListElement>& list = *self->paymentAccounts.value().list;
            if (list.empty()) {
                auto* box = new TradingRoundedBox(kBuyLightRed, 8, outer);
                box->setObjectName(QStringLiteral("noAccounts"));
                box->setFixedHeight(72);
                auto* row = new QHBoxLayout(box);
                row->setContentsMargins(14, 0, 14, 0);
                row->addWidget(buyLabel(text("you_dont_have_payments"), buyFont(14), QColor(0xFFE04B4B), box), 1);
                MyButtonOptions look;
                look.width = 64;
                look.height = 30;
                look.backgroundColor = kBuyBlue;
                look.textStyle = buyFont(13);
                auto* add = new MyButton([] { openNewPaymentMethod(); }, text("add"), look, box);
                add->setObjectName(QStringLiteral("addPaymentMethod"));
                row->addWidget(add);
                outerColumn->addWidget(box);
                return outer;
            }
            auto* box = new TradingRoundedBox(kBuyBoxGrey, 10, outer);
            auto* rows = new QVBoxLayout(box);
            rows->setContentsMargins(14, 4, 14, 4);
            rows->setSpacing(0);
            int index = 0;
            for (const PaymentListElement& account : list) {
                // Lines go between rows and not before the first, so three accounts get two lines.
                if (index > 0) {
                    auto* divider = new QWidget(box);
                    divider->setFixedHeight(1);
                    divider->setAttribute(Qt::WA_StyledBackground);
                    divider->setStyleSheet(QStringLiteral("background: #E4E6EC;"));
                    rows->addWidget(divider);
                }
                // Captures copies of the account and its index. The loop's reference points into
                // the controller's list, which may be replaced while the row can still be clicked,
                // and index moves on with each pass.
                const auto choose = [self, account, index] {
                    if (self) {
                        self->selectCard(account, index);
                    }
                };
                // The row and its check box share one action, so a click on either chooses the
                // account.
                auto* rowArea = new TapArea(choose, box);
                rowArea->setObjectName(QStringLiteral("accountRow"));
                rowArea->setFixedHeight(46);
                auto* row = new QHBoxLayout(rowArea);
                row->setContentsMargins(0, 0, 0, 0);
                // The second test matters for an account without an id: it reads as 0 and would
                // match a selected id of 0, so without the test it would show as chosen.
                const bool chosen = account.id.value_or(0) == self->selectedAccountId.value() && account.id;
                auto* check = new library::CustomCheckBox(choose, chosen, rowArea);
                check->setObjectName(QStringLiteral("accountCheck"));
                row->addWidget(check);
                row->addSpacing(10);
                auto* name = buyLabel(account.realName.value_or(QString()), buyFont(14, true), kBuyText, rowArea);
                name->setObjectName(QStringLiteral("accountName"));
                name->setMinimumWidth(10);
                // With an ignored width the name's length does not widen the row. A long name is
                // cut to the space left, down to 10 pixels, and the number keeps its 130.
                name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                row->addWidget(name, 3);
                const QFont numberFont = buyFont(14, true);
                const QString payNumber = account.payNumber.value_or(QString());
                // Measured with the label's own font and the same 130 pixels as its fixed width,
                // so these must change together. The tooltip keeps the full number.
                auto* number = buyLabel(QFontMetrics(numberFont).elidedText(payNumber, Qt::ElideRight, 130),
                                        numberFont, kBuyText, rowArea, Qt::AlignRight | Qt::AlignVCenter);
                number->setObjectName(QStringLiteral("accountNumber"));
                number->setToolTip(payNumber);
                number->setFixedWidth(130);
                row->addWidget(number);
                rows->addWidget(rowArea);
                ++index;
            }
            outerColumn->addWidget(box);
            auto* note = buyLabel(text("sell_text"), buyFont(11), kBuyGrey, outer, Qt::AlignCenter);
            note->setWordWrap(true);
            outerColumn->addWidget(note);
            return outer;
        },
        parent);
    // Only this counter is followed, though the builder also reads the accounts and the selected
    // id. A change to either shows up when accountsRefresh changes, so whoever changes them has to
    // move it.
    accounts->follow(m_controller->accountsRefresh);
    return accounts;
}

QWidget* TransactionSubmitWallet::feeBox(QWidget* parent)
{
    QPointer<TransactionController> self(m_controller.data());
    auto* fees = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            // The box stays away until a fee configuration with data exists. After that its rows
            // are worked out anew at each build.
            if (!self || !self->feeConfig.value().feeData) {
                return nullptr;
            }
            const FeeData& fee = *self->feeConfig.value().feeData;
            auto* outer = new QWidget(holder);
            outer->setObjectName(QStringLiteral("feeBox"));
            auto* outerColumn = new QVBoxLayout(outer);
            outerColumn->setContentsMargins(15, 10, 15, 6);
            auto* box = new TradingRoundedBox(kBuyBoxGrey, 10, outer);
            auto* rows = new QVBoxLayout(box);
            rows->setContentsMargins(14, 10, 14, 10);
            rows->setSpacing(10);
            // The icon and object name are plain C strings read as Latin-1, while label and value
            // come ready to show, so translating and number formatting stay with the caller.
            const auto addRow = [box, rows](const char* icon, const QString& label, const QString& value,
                                            const char* name) {
                auto* row = new QHBoxLayout;
                auto* image = new QLabel(box);
                image->setPixmap(uiAssetPixmap(QString::fromLatin1(icon), QSize(18, 18)));
                row->addWidget(image);
                row->addWidget(buyLabel(label, buyFont(13), kBuyGrey, box), 1);
                auto* shown = buyLabel(value, buyFont(14, true), kBuyText, box, Qt::AlignRight | Qt::AlignVCenter);
                shown->setObjectName(QString::fromLatin1(name));
                row->addWidget(shown);
                rows->addLayout(row);
            };
            const QString typed = self->amountText.value();
            // The typed text is shown just as it stands, unfinished input such as "12." included;
            // an empty field reads "00".
            addRow("ic_amount", text("recharge_amount"), typed.isEmpty() ? QStringLiteral("00") : typed, "feeAmount");
            addRow("ic_fee", text("handling_fee"), fee.feeAmount.toShortText(), "feeHandling");
            // The rate in parts per thousand read as a percentage: 15 reads "1.5%".
            addRow("ic_fee",
                   text("service_fee") + QLatin1Char(' ') +
                       formatNumber(Money::fromHundredths(fee.serviceRatePerMille * 10)) + QLatin1Char('%'),
                   formatNumber(self->calculateFeeService()), "feeService");
            addRow("ic_amount", text("total_amount"), self->totalAmount().toText(), "feeTotal");
            outerColumn->addWidget(box);
            return outer;
        },
        parent);
    // The service fee and the total depend on the amount as well as on the configuration, so
    // typing has to rebuild the box too.
    fees->follow(m_controller->amountRefresh);
    fees->follow(m_controller->amountText);
    fees->follow(m_controller->feeConfig);
    return fees;
}

QWidget* TransactionSubmitWallet::amountStep()
{
    // Made without a parent; buildTwoSteps places it in the pager.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("amountWidget"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->addWidget(new TradingAmountBox(*m_controller, page));
    column->addStretch(1);
    QPointer<TransactionController> self(m_controller.data());
    auto* next = nextButton(QStringLiteral("amountNext"),
                            [self] {
                                if (self) {
                                    // The click starts the check and does not turn the page. The
                                    // slide happens when the controller changes stepIndex, so a
                                    // check that leaves the index alone leaves the user on this
                                    // step.
                                    framework::startTask(self->checkTradeRecharge(), QStringLiteral("amount check"));
                                }
                            },
                            page);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(15, 0, 15, 0);
    buttonRow->addWidget(next);
    column->addLayout(buttonRow);
    return page;
}

QWidget* TransactionSubmitWallet::paymentStep()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("chosePaymentWidget"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("paymentBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#paymentBody { background: white; }"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(paymentTitle(body));
    bodyColumn->addWidget(channelStrip(body));
    bodyColumn->addWidget(accountsBox(body));
    bodyColumn->addWidget(feeBox(body));
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    // Only the body scrolls. The next button is added below the scroll area, so it stays in view
    // however many accounts are listed.
    column->addWidget(scroll, 1);
    QPointer<TransactionController> self(m_controller.data());
    auto* next = nextButton(QStringLiteral("paymentNext"),
                            [self] {
                                if (self) {
                                    self->securityCheck();
                                }
                            },
                            page);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(15, 0, 15, 0);
    buttonRow->addWidget(next);
    column->addLayout(buttonRow);
    return page;
}

QWidget* TransactionSubmitWallet::buildTwoSteps()
{
    // The pager has no layout, as one would fight the sideways placing. Both steps must exist
    // before placeSteps runs, because it uses them as soon as the pager is set.
    m_pager = new QWidget(this);
    m_pager->setObjectName(QStringLiteral("RMBWallet"));
    m_steps[0] = amountStep();
    m_steps[1] = paymentStep();
    for (QWidget* step : m_steps) {
        // setParent leaves a widget hidden; placeSteps makes the right one visible again.
        step->setParent(m_pager);
    }
    // A reused controller may already be at the second step, so the page opens where the
    // controller stands, without a slide.
    m_shownStep = m_controller->stepIndex.value();
    m_offset = m_shownStep;
    m_controller->stepIndex.listen(this, [this](int step) { animateToStep(step); });
    placeSteps(m_offset);
    return m_pager;
}

// The offset is the step at the left edge, with fractions during a slide. At 0.25 in a pager 400
// wide, the first step lies at -100 and the second at 300.
void TransactionSubmitWallet::placeSteps(qreal offset)
{
    m_offset = offset;
    if (!m_pager) {
        return;
    }
    const int width = m_pager->width();
    for (int index = 0; index < 2; ++index) {
        m_steps[index]->setGeometry(qRound((index - offset) * width), 0, width, m_pager->height());
        // A step a full width away is hidden, which also keeps its fields out of the tab order. At
        // offset 0 the second step's distance is exactly 1, so it is hidden; at 0.25 both are
        // shown.
        m_steps[index]->setVisible(std::abs(index - offset) < 1.0);
    }
}

void TransactionSubmitWallet::animateToStep(int step)
{
    m_shownStep = step;
    auto* motion = new QVariantAnimation(this);
    motion->setDuration(kStepMs);
    QEasingCurve ease(QEasingCurve::BezierSpline);
    // The same curve as the "ease" timing of CSS. A spline easing has to end at (1, 1), or the
    // slide would not finish on the step.
    ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    motion->setEasingCurve(ease);
    // Starts from the offset as it stands and not from the number of the step being left.
    motion->setStartValue(m_offset);
    // Cast to qreal because QVariantAnimation interpolates between two values of the same type,
    // and the start value is a real number.
    motion->setEndValue(static_cast<qreal>(step));
    connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { placeSteps(value.toReal()); });
    // The animation deletes itself when it ends, so no pointer to it is kept. The page is its
    // parent in case the page closes first.
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// Puts the parts of both steps in one scrolling column, with the market offer where the payment
// step has its fee box. It does not set the pager, so step changes have nothing to move here.
QWidget* TransactionSubmitWallet::buildSinglePage()
{
    auto* wrapper = new QWidget(this);
    auto* column = new QVBoxLayout(wrapper);
    column->setContentsMargins(0, 0, 0, 16);
    QPointer<TransactionController> self(m_controller.data());
    auto* scroll = new BuyPullToRefresh(
        [self] {
            if (self) {
                framework::startTask(self->initTradingMarketList(), QStringLiteral("trading market"));
            }
        },
        wrapper);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("singleBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#singleBody { background: white; }"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(new TradingAmountBox(*m_controller, body));
    bodyColumn->addWidget(paymentTitle(body));
    bodyColumn->addWidget(channelStrip(body));
    bodyColumn->addWidget(accountsBox(body));
    auto* offer = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            // The offer appears once a market list has arrived, even an empty one, since only the
            // list's presence is tested.
            if (!self || !self->marketList.value().list) {
                return nullptr;
            }
            auto* outer = new QWidget(holder);
            auto* outerColumn = new QVBoxLayout(outer);
            outerColumn->setContentsMargins(10, 10, 10, 0);
            // A copy, used for both the display and the click, so that a click takes the offer the
            // user sees even if the controller has since moved to another.
            const ListElementMarketTrading chosen = self->selectedOffer;
            outerColumn->addWidget(new SelectedTradingMarketWidget(
                chosen, self->paymentChannels.value().list.has_value(),
                [self, chosen] {
                    if (self) {
                        framework::startTask(self->selectItem(chosen), QStringLiteral("market offer"));
                    }
                },
                outer));
            return outer;
        },
        body);
    // selectedOffer is read but not followed, so a new one shows at the next change of the list or
    // the channels. It should be set before the list is.
    offer->follow(m_controller->marketList);
    offer->follow(m_controller->paymentChannels);
    bodyColumn->addWidget(offer);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* next = nextButton(QStringLiteral("singleNext"),
                            [self] {
                                if (!self) {
                                    return;
                                }
                                // Tests the set of selected types and not the single type marked
                                // in the strip. With none selected, the toast is all that happens
                                // and the security check does not start.
                                if (self->selectedPaymentTypes.value().isEmpty()) {
                                    UserNotices::toastTextCenter(text("select_bank_card"));
                                    return;
                                }
                                self->securityCheck();
                            },
                            wrapper);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(15, 0, 15, 0);
    buttonRow->addWidget(next);
    column->addLayout(buttonRow);
    return wrapper;
}

namespace {

// A development run opens the page with its arguments as a JSON object ("--open-argument").
const bool kBuyPageRegistered = [] {
    // Runs while static objects are initialised, before main, so it just stores a factory and the
    // binding. The page itself is built when the factory is called, when widgets may exist.
    PageSources::registerPage(QString::fromLatin1(kBuyRoute), {[]() -> QWidget* { return new TransactionSubmitWallet; },
                                                                std::make_shared<TransactionWalletSubmitBinding>()});
    registerOpenArgument(QString::fromLatin1(kBuyRoute), [](const QString& json) {
        OpenArguments opened;
        opened.arguments = variantOfJsonText(json);
        return opened;
    });
    // The value carries no meaning; a constant needs one, and its initialiser is what makes the
    // registration run.
    return true;
}();

} // namespace

} // namespace app
