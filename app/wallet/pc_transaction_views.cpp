/*
 * Builds the pane where a recharge or withdrawal is entered and the pane that reports its result.
 * The widgets share one controller and keep no state of the transaction: taps and typing write to
 * its values, and listeners redraw from them. Its direction chooses titles and wording, while its
 * coin type chooses between preset amounts and a typed amount. "next" hands over to
 * transactMoney() without arguments, and the result pane shows the success values the controller
 * holds. Each constructor creates its widgets and fills them once before it starts listening,
 * because the handlers use those widgets unchecked.
 */
#include "app/wallet/pc_transaction_views.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/wallet_pane_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

// The style sheets below repeat this blue as text, once as #376BF5 and elsewhere as rgba(55, 107,
// 245, ...), since 0x37 is 55, 0x6B is 107 and 0xF5 is 245. A new accent has to be changed there
// as well.
constexpr QRgb kAccentBlue = 0xFF376BF5;
constexpr QRgb kTradingText = 0xFF181E23;
constexpr QRgb kTradingGrey = 0xFF8E8E93;
constexpr auto kTradingThrottle = std::chrono::milliseconds(300);
// The coin type whose amounts are chosen from presets.
constexpr int kPresetCoinType = 3;
// The code below compares the direction with this value alone; any other number is treated as a
// withdrawal.
constexpr int kRecharge = 1;

// A solid blue button of white text behind the trading throttle.
ThrottleButton* blueButton(const QString& label, std::function<void()> onTap, QLabel** labelOut)
{
    QLabel* inner = walletLabel(label, 15, 600, Qt::white, nullptr, Qt::AlignCenter);
    auto* button = new ThrottleButton(std::move(onTap), inner, nullptr, kTradingThrottle);
    // Only the height is fixed. The width is left to the caller: "next" fills its column, while
    // the details button is set to 120.
    button->setFixedHeight(40);
    button->setAttribute(Qt::WA_StyledBackground);
    button->setObjectName(QStringLiteral("walletBlueButton"));
    button->setStyleSheet(QStringLiteral("#walletBlueButton { background: #376BF5; border-radius: 6px; }"));
    // Hands the inner label to a caller that has to change the text later, as the result pane
    // does; others pass null.
    if (labelOut) {
        *labelOut = inner;
    }
    return button;
}

// titleKey is a function and not a finished text, so that the same bar can work out its title
// again whenever the direction changes. The controller must not be null here, as its direction is
// read at once.
WalletPaneBar* tradingBar(PcWalletController* controller, const char* (*titleKey)(int))
{
    QPointer<PcWalletController> owner(controller);
    auto* bar = new WalletPaneBar(text(titleKey(controller->direction.value())), [owner] {
        if (owner) {
            owner->goToHome();
        }
    });
    QLabel* title = bar->titleLabel();
    controller->direction.listen(bar, [title, titleKey](int direction) { title->setText(text(titleKey(direction))); });
    return bar;
}

// Returns a string literal, so the pointer stays valid however long a caller keeps it. The result
// is a key for text(), not a text to show.
const char* tradingTitleKey(int direction)
{
    return direction == kRecharge ? "recharge" : "withdraw";
}

const char* successTitleKey(int direction)
{
    return direction == kRecharge ? "recharge_successful" : "withdraw_successful";
}

// A line input without a frame, bound both ways to a text of the controller.
QLineEdit* boundField(framework::Rx<QString>& value, bool readOnly, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(QStringLiteral("0.00"));
    field->setFont(uiFont(16, 600));
    field->setReadOnly(readOnly);
    field->setText(value.value());
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // A read-only field gets neither validator nor write-back and merely follows its value. In an
    // editable one "12.5" can be typed, but the second point of "1.2.3" is refused. Empty text and
    // a lone "." also match the pattern, so whoever reads the value has to expect text that is not
    // a complete number.
    if (!readOnly) {
        // Digits and one point, no sign.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")),
                                                            field));
        QObject::connect(field, &QLineEdit::textEdited, field, [&value](const QString& typed) { value.setValue(typed); });
    }
    value.listen(field, [field](const QString& now) {
        // After the user types "12" the value returns here as "12" and nothing is done, which
        // keeps the cursor where it was. A different value set elsewhere replaces the text, and
        // setText() emits no textEdited, so no loop arises.
        if (field->text() != now) {
            field->setText(now);
        }
    });
    return field;
}

} // namespace

// ---- Preset amounts ----

ColumPaymentValue::ColumPaymentValue(const QString& first, const QString& second, QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("columPaymentValue"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const QString& amount : {first, second}) {
        QPointer<PcWalletController> owner = m_controller;
        QLabel* label = walletLabel(amount, 18, 700, Qt::black, nullptr, Qt::AlignCenter);
        // The amount is captured by copy because the loop variable refers to an element of a list
        // that ends with the loop. The tap only stores the choice; the colours change through the
        // listener on presetAmount.
        auto* chip = new ThrottleButton([owner, amount] {
            if (owner) {
                owner->presetAmount.setValue(amount);
            }
        }, label, this, kTradingThrottle);
        chip->setObjectName(QStringLiteral("presetChip"));
        chip->setFixedHeight(56);
        chip->setAttribute(Qt::WA_StyledBackground);
        m_chips.append({amount, chip});
        column->addWidget(chip);
    }
    restyle();
    m_controller->presetAmount.listen(this, [this](const QString&) { restyle(); });
}

// Looks the amount up by its exact text and returns null when this column has no such chip. Inside
// the loop the name text means the chip's amount and hides the translation function.
ThrottleButton* ColumPaymentValue::chip(const QString& amount) const
{
    for (const auto& [text, chip] : m_chips) {
        if (text == amount) {
            return chip;
        }
    }
    return nullptr;
}

bool ColumPaymentValue::isChosen(const QString& amount) const
{
    // The last test matters because presetAmount is shared by the three columns: with "500"
    // chosen, isChosen("500") is false in the column of "100" and "1000".
    return m_controller && m_controller->presetAmount.value() == amount && chip(amount) != nullptr;
}

void ColumPaymentValue::restyle()
{
    // Each column listens to the same presetAmount and compares it with its own amounts. As the
    // six presets differ, choosing "300" after "100" clears the chip in one column and colours the
    // one in another, without the columns knowing of each other.
    for (const auto& [amount, chip] : m_chips) {
        const bool chosen = m_controller && m_controller->presetAmount.value() == amount;
        // Chosen: solid blue; the others blue at 20 %.
        chip->setStyleSheet(chosen ? QStringLiteral("#presetChip { background: #376BF5; border-radius: 10px; }")
                                   : QStringLiteral("#presetChip { background: rgba(55, 107, 245, 51); "
                                                    "border-radius: 10px; }"));
        // The cast relies on the constructor having given each chip a QLabel as its child. A chip
        // with another kind of content would break it.
        auto* label = static_cast<QLabel*>(chip->child());
        // palette() is changed as a copy and has to be set again to take effect. The chip's style
        // sheet colours the background only.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, chosen ? QColor(Qt::white) : QColor(Qt::black));
        label->setPalette(palette);
    }
}

// ---- The amount box ----

MoneyExchangeWidget::MoneyExchangeWidget(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("moneyExchangeWidget"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
    // A new coin type may need other widgets, while a new direction or wallet changes only texts.
    // Keeping them apart means that a wallet update does not destroy a field in which the user is
    // typing.
    m_controller->coinType.listen(this, [this](int) { rebuild(); });
    m_controller->direction.listen(this, [this](int) { relabel(); });
    m_controller->wallet.listen(this, [this](const Wallet&) { relabel(); });
}

void MoneyExchangeWidget::rebuild()
{
    const int coinType = m_controller->coinType.value();
    const bool presets = coinType == kPresetCoinType;
    // A negative m_builtCoinType stands for nothing built yet. Otherwise only the kind of form
    // counts: going from coin type 1 to 2 keeps the typed form with its fields, and going from 2
    // to 3 replaces it by the presets. After such a skip the member still holds the type of the
    // last build, so it must not be read as the current coin type.
    if (m_builtCoinType >= 0 && (m_builtCoinType == kPresetCoinType) == presets) {
        return;
    }
    m_builtCoinType = coinType;
    // Deleting the content at once destroys its child widgets and takes it out of the column. The
    // pointers to those children are cleared next, since the preset branch returns without setting
    // them and relabel() tells from them what exists.
    delete m_content;
    m_amount = nullptr;
    m_mirror = nullptr;
    m_balance = nullptr;
    m_labels.clear();
    m_content = new QWidget(this);
    m_column->addWidget(m_content);
    if (presets) {
        auto* row = new QHBoxLayout(m_content);
        row->setContentsMargins(16, 18, 16, 18);
        row->setSpacing(16);
        // Each pair is one column, so the rows read 100, 300, 500 above 1000, 3000, 5000. The
        // equal stretch gives the columns equal widths.
        for (const auto& [first, second] : {std::pair{"100", "1000"}, std::pair{"300", "3000"}, std::pair{"500", "5000"}}) {
            row->addWidget(new ColumPaymentValue(QString::fromLatin1(first), QString::fromLatin1(second), m_content), 1);
        }
        // The white background depends on the kind of form, so this widget itself has to be
        // painted again and not just its new children.
        update();
        return;
    }
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 18, 0, 0);
    content->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 24, 12);
    // Puts an empty caption above a field and records it in m_labels, through which relabel()
    // fills it in. The returned layout has no parent until it is added to the row.
    auto labelled = [this](QLineEdit* field, Qt::Alignment alignment, int width) {
        auto* part = new QVBoxLayout;
        part->setSpacing(4);
        QLabel* label = walletLabel(QString(), 10, 400, QColor(kTradingGrey), m_content, alignment);
        m_labels.append(label);
        part->addWidget(label);
        field->setFixedSize(width, 40);
        field->setAlignment(alignment);
        part->addWidget(field, 0, alignment);
        return part;
    };
    m_amount = boundField(m_controller->amountInput, false, m_content);
    m_amount->setObjectName(QStringLiteral("amountInput"));
    row->addLayout(labelled(m_amount, Qt::AlignLeft | Qt::AlignVCenter, 90));
    row->addStretch(1);
    row->addWidget(new WalletChevron(WalletChevron::Direction::right, QColor(kAccentBlue), m_content));
    row->addStretch(1);
    // Shows amountMirror and never writes it. Nothing in this widget copies the typed amount
    // across, so the value has to come from the controller.
    m_mirror = boundField(m_controller->amountMirror, true, m_content);
    m_mirror->setObjectName(QStringLiteral("amountMirror"));
    row->addLayout(labelled(m_mirror, Qt::AlignRight | Qt::AlignVCenter, 70));
    content->addLayout(row);
    auto* band = new QWidget(m_content);
    band->setObjectName(QStringLiteral("walletBalanceBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The lower corners use the same radius of 15 as the white shape in paintEvent(); with another
    // value the band would stick out of it or leave gaps. An alpha of 38 out of 255 is about 15 %.
    band->setStyleSheet(QStringLiteral("#walletBalanceBand { background: rgba(55, 107, 245, 38); "
                                       "border-bottom-left-radius: 15px; border-bottom-right-radius: 15px; }"));
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(24, 10, 0, 10);
    auto* balance = new QVBoxLayout;
    balance->setSpacing(2);
    balance->addWidget(walletLabel(text("wallet_balance"), 10, 400, QColor(kTradingGrey), band));
    m_balance = walletLabel(QString(), 20, 600, QColor(kTradingText), band);
    m_balance->setObjectName(QStringLiteral("walletBalance"));
    balance->addWidget(m_balance);
    bandRow->addLayout(balance);
    bandRow->addStretch(1);
    // "tab_all" does nothing yet: the whole balance is not filled in.
    bandRow->addWidget(walletLabel(text("tab_all"), 13, 600, QColor(kAccentBlue), band));
    bandRow->addSpacing(32);
    content->addWidget(band);
    // Has to come after the captions and the balance label are created, because they start empty
    // and get their first text here.
    relabel();
    update();
}

// Can be called with either form: with presets m_labels is empty and m_balance null, so a change
// of direction or wallet passes without effect.
void MoneyExchangeWidget::relabel()
{
    const char* key = m_controller->direction.value() == kRecharge ? "recharge_amount" : "withdraw_amount";
    for (QLabel* label : m_labels) {
        label->setText(text(key));
    }
    if (m_balance) {
        m_balance->setText(m_controller->wallet.value().gold.toShortText());
    }
}

// The columns are children of m_content and not of this widget, and the recursive search finds
// them there. With the typed form the list is empty.
QList<ColumPaymentValue*> MoneyExchangeWidget::presetColumns() const
{
    return findChildren<ColumPaymentValue*>();
}

// Gives the captions as shown, the editable amount's first and the mirror's second; with presets
// the list is empty.
QStringList MoneyExchangeWidget::amountLabels() const
{
    QStringList texts;
    for (QLabel* label : m_labels) {
        texts << label->text();
    }
    return texts;
}

QString MoneyExchangeWidget::balanceText() const
{
    return m_balance ? m_balance->text() : QString();
}

void MoneyExchangeWidget::paintEvent(QPaintEvent*)
{
    // The presets draw their own chips and leave the surface behind them unpainted. For the typed
    // form the white shape is drawn here, and the transparent fields let it show through.
    if (m_builtCoinType == kPresetCoinType) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 15, 15);
    painter.fillPath(shape, Qt::white);
}

// ---- Pane 6 ----

PcTransactionView::PcTransactionView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("PcTransactionView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = tradingBar(m_controller, tradingTitleKey);
    outer->addWidget(m_bar);
    // The title bar stays outside the scroll area, so its back arrow remains in reach however far
    // the body is scrolled.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("transactionBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#transactionBody { background: #F5F5F7; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    column->addSpacing(8);

    // The card chooser: open and closed differ in the arrow only.
    auto* chooserRow = new QWidget;
    auto* row = new QHBoxLayout(chooserRow);
    row->setContentsMargins(26, 0, 26, 0);
    m_cardLabel = walletLabel(m_controller->selectedCardLabel.value(), 17, 500, QColor(kTradingText), chooserRow);
    row->addWidget(m_cardLabel);
    row->addStretch(1);
    row->addWidget(walletLabel(text("more"), 14, 400, QColor(kAccentBlue), chooserRow));
    m_arrow = new WalletChevron(WalletChevron::Direction::right, QColor(kTradingGrey), chooserRow);
    row->addWidget(m_arrow);
    QPointer<PcWalletController> owner = m_controller;
    m_chooser = new ThrottleButton([owner] {
        if (owner) {
            // Only flips the flag. The arrow turns through the listener on cardPickerExpansion, so
            // it also follows a change made elsewhere.
            owner->cardPickerExpansion.setValue(!owner->cardPickerExpansion.value());
        }
    }, chooserRow, body);
    m_chooser->setObjectName(QStringLiteral("cardChooser"));
    m_chooser->setFixedHeight(86);
    m_chooser->setAttribute(Qt::WA_StyledBackground);
    m_chooser->setStyleSheet(QStringLiteral("#cardChooser { background: white; }"));
    column->addWidget(m_chooser);
    // The payment channels' place: it follows the channel list and shows nothing yet.
    auto* channels = new QWidget(body);
    channels->setObjectName(QStringLiteral("channelPlace"));
    column->addWidget(channels);

    column->addSpacing(8);
    auto* exchangeRow = new QHBoxLayout;
    exchangeRow->setContentsMargins(48, 0, 48, 0);
    m_exchange = new MoneyExchangeWidget(body);
    exchangeRow->addWidget(m_exchange);
    column->addLayout(exchangeRow);
    column->addSpacing(24);

    auto* notice = new QWidget(body);
    notice->setObjectName(QStringLiteral("depositNotice"));
    notice->setAttribute(Qt::WA_StyledBackground);
    notice->setStyleSheet(QStringLiteral("#depositNotice { background: white; }"));
    auto* noticeColumn = new QVBoxLayout(notice);
    noticeColumn->setContentsMargins(26, 24, 26, 24);
    noticeColumn->setSpacing(0);
    // The labels get notice as their parent at once; word wrap lets long translations grow
    // downwards instead of widening the pane.
    auto paragraph = [notice](const QString& content) {
        QLabel* label = walletLabel(content, 13, 400, QColor(0xFF48484A), notice);
        label->setWordWrap(true);
        return label;
    };
    noticeColumn->addWidget(paragraph(text("deposit_text")));
    noticeColumn->addSpacing(14);
    // Joins three translations around fixed signs into check_deposit (my_wallet) > (record). with
    // a closing full stop. The order of the parts is the same in every language.
    QLabel* check = paragraph(text("check_deposit") + QStringLiteral(" (") + text("my_wallet") + QStringLiteral(")") +
                              QStringLiteral(" > ") + QStringLiteral("(") + text("record") + QStringLiteral(")."));
    check->setObjectName(QStringLiteral("checkDepositLine"));
    noticeColumn->addWidget(check);
    noticeColumn->addSpacing(24);
    noticeColumn->addWidget(paragraph(text("contact_customer")));
    noticeColumn->addSpacing(24);
    m_next = blueButton(text("next"), [owner] {
        if (owner) {
            // Nothing is passed, because the amount and the direction are already values of the
            // controller when the button is tapped.
            owner->transactMoney();
        }
    }, nullptr);
    noticeColumn->addWidget(m_next);
    column->addWidget(notice);
    column->addStretch(1);
    // The body is handed over once its layout is filled; QScrollArea asks for the layout to be set
    // before setWidget(), and it takes ownership of the body.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    showChooser();
    m_controller->cardPickerExpansion.listen(this, [this](bool) { showChooser(); });
    m_controller->selectedCardLabel.listen(this, [this](const QString&) { showChooser(); });
}

// Serves both listeners, so it reads the label and the expansion afresh and does not depend on
// which of them changed.
void PcTransactionView::showChooser()
{
    m_cardLabel->setText(m_controller->selectedCardLabel.value());
    const auto direction = m_controller->cardPickerExpansion.value() ? WalletChevron::Direction::down
                                                                     : WalletChevron::Direction::right;
    // The direction is given to a chevron when it is created, so turning the arrow means putting
    // in a new one. The comparison avoids that when only the card label has changed.
    if (direction != m_arrow->direction()) {
        auto* arrow = new WalletChevron(direction, QColor(kTradingGrey));
        // The new arrow takes over the place in the layout and the row as its parent. The old one
        // would remain a child of the row, so it is deleted, and m_arrow has to point to the new
        // one before the next call compares directions.
        m_arrow->parentWidget()->layout()->replaceWidget(m_arrow, arrow);
        delete m_arrow;
        m_arrow = arrow;
    }
}

// ---- Pane 7 ----

PcTransactionSuccessful::PcTransactionSuccessful(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("PcTransactionSuccessful"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = tradingBar(m_controller, successTitleKey);
    column->addWidget(m_bar);
    column->addSpacing(80);
    column->addWidget(new WalletCheckMark(48, QColor(kAccentBlue), this), 0, Qt::AlignHCenter);
    column->addSpacing(40);
    m_amount = walletLabel(QString(), 21, 600, QColor(kTradingText), this, Qt::AlignCenter);
    column->addWidget(m_amount);
    column->addSpacing(34);
    m_message = walletLabel(QString(), 17, 400, QColor(kTradingText), this, Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Leaves room for two lines: with a line spacing of 20 the limit is 40 pixels, and a longer
    // translation is cut off below that.
    m_message->setMaximumHeight(m_message->fontMetrics().lineSpacing() * 2);
    auto* messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(100, 0, 100, 0);
    messageRow->addWidget(m_message);
    column->addLayout(messageRow);
    column->addSpacing(34);
    auto* methodRow = new QWidget(this);
    methodRow->setObjectName(QStringLiteral("paymentMethodRow"));
    methodRow->setFixedHeight(86);
    methodRow->setAttribute(Qt::WA_StyledBackground);
    methodRow->setStyleSheet(QStringLiteral("#paymentMethodRow { background: white; }"));
    auto* row = new QHBoxLayout(methodRow);
    row->setContentsMargins(26, 0, 26, 0);
    row->addWidget(walletLabel(text("payment_method"), 15, 400, QColor(kTradingGrey), methodRow));
    row->addStretch(1);
    m_method = walletLabel(QString(), 15, 500, QColor(kTradingText), methodRow);
    row->addWidget(m_method);
    column->addWidget(methodRow);
    column->addSpacing(56);
    QPointer<PcWalletController> owner = m_controller;
    // Created without text; the label is stored in m_buttonLabel, and refresh() writes the wording
    // that fits the coin type and direction.
    m_details = blueButton(QString(), [owner] {
        if (owner) {
            owner->goToTransDetails(QStringLiteral("successPage"));
        }
    }, &m_buttonLabel);
    m_details->setParent(this);
    m_details->setFixedWidth(120);
    column->addWidget(m_details, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Needs the four labels, m_buttonLabel included, so it stands after the last of them is
    // created.
    refresh();
    // The values are grouped by type because one loop can hold pointers to only one kind of Rx. A
    // change of any of the four rewrites all the texts, which spares tracking which text depends
    // on which value.
    for (const framework::Rx<int>* value : {&m_controller->coinType, &m_controller->direction}) {
        value->listen(this, [this](int) { refresh(); });
    }
    for (const framework::Rx<QString>* value : {&m_controller->successAmount, &m_controller->successPaymentMethod}) {
        value->listen(this, [this](const QString&) { refresh(); });
    }
}

QString PcTransactionSuccessful::messageFor(int coinType, int direction)
{
    // The preset coin type is tested first and wins over the direction. So coin type 3 gives
    // commit_await_match for both directions, coin type 1 with direction 1 gives commit_await_pay,
    // and coin type 1 with another direction gives the two joined texts.
    if (coinType == kPresetCoinType) {
        return text("commit_await_match");
    }
    if (direction == kRecharge) {
        return text("commit_await_pay");
    }
    return text("submit_success") + QStringLiteral(" ") + text("to_be_reviewed");
}

QString PcTransactionSuccessful::buttonFor(int coinType, int direction)
{
    // The recharge wording needs both conditions: coin type 1 with direction 1 gets it, while coin
    // type 3 with direction 1 gets the withdrawal wording.
    return text(coinType != kPresetCoinType && direction == kRecharge ? "order_details_recharge"
                                                                      : "order_details_withdraw");
}

void PcTransactionSuccessful::refresh()
{
    m_amount->setText(m_controller->successAmount.value());
    m_message->setText(messageFor(m_controller->coinType.value(), m_controller->direction.value()));
    m_method->setText(m_controller->successPaymentMethod.value());
    m_buttonLabel->setText(buttonFor(m_controller->coinType.value(), m_controller->direction.value()));
}

// These four read the labels and not the controller, so they report what is on the screen.
QString PcTransactionSuccessful::amountText() const { return m_amount->text(); }
QString PcTransactionSuccessful::messageText() const { return m_message->text(); }
QString PcTransactionSuccessful::methodText() const { return m_method->text(); }
QString PcTransactionSuccessful::buttonText() const { return m_buttonLabel->text(); }

} // namespace app
