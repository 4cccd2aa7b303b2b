/*
 * Builds two panes of the PC wallet: a card list that at present offers the way to the add-card
 * form, and the form itself. Both work on the one controller that findOrCreatePcWalletController()
 * returns, and a pane changes by writing its number to that controller's paneIndex. The form keeps
 * no card data of its own: each edit goes straight into a text of the controller, and changes of
 * that text come back to the input. Submitting therefore passes nothing along.
 */
#include "app/wallet/pc_card_views.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/throttle_button.h"
#include "app/wallet/input_text_card.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/rx.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

// The form is 0xAARRGGBB, but QColor built from a QRgb ignores the alpha byte, so a translucent
// colour cannot be had by changing the leading FF.
constexpr QRgb kCardPaneText = 0xFF181E23;
constexpr QRgb kCardPaneGrey = 0xFF8E8E93;
constexpr auto kCardPaneThrottle = std::chrono::milliseconds(300);

// The centred 160 by 48 blue button of the card panes.
ThrottleButton* cardPaneButton(const QString& label, std::function<void()> onTap, const char* name)
{
    QLabel* inner = walletLabel(label, 15, 600, Qt::white, nullptr, Qt::AlignCenter);
    auto* button = new ThrottleButton(std::move(onTap), inner, nullptr, kCardPaneThrottle);
    button->setFixedSize(160, 48);
    // A custom QWidget subclass does not paint a style sheet background by itself; without this
    // attribute the blue could be missing.
    button->setAttribute(Qt::WA_StyledBackground);
    button->setObjectName(QString::fromLatin1(name));
    // The selector is built from the object name, which keeps the rule off the label inside. The
    // name has to be usable as a style sheet id, so no spaces.
    button->setStyleSheet(QStringLiteral("#%1 { background: #376BF5; border-radius: 8px; }").arg(QString::fromLatin1(name)));
    return button;
}

// The returned row has no parent yet. Adding it to a pane's layout gives the pane ownership of the
// row and makes the pane the parent of the widget, which is how a button created without a parent
// gets one.
QHBoxLayout* cardPaneCentred(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

// An input that writes every edit to value and follows value's changes.
InputTextCard* boundCardInput(const QString& hint, framework::Rx<QString>& value, const char* name)
{
    auto* input = new InputTextCard(hint);
    input->setObjectName(QString::fromLatin1(name));
    input->setText(value.value());
    // The handler holds value by reference, so the Rx has to outlive the input. textEdited comes
    // from the user's edits and not from setText(), so the listener below does not write back
    // through it.
    QObject::connect(input, &QLineEdit::textEdited, input, [&value](const QString& typed) { value.setValue(typed); });
    value.listen(input, [input](const QString& now) {
        // An edit typed here returns through the listener with equal text and is skipped, because
        // setText() would throw the cursor to the end in the middle of typing.
        if (input->text() != now) {
            input->setText(now);
        }
    });
    return input;
}

QFrame* cardPaneDivider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #EDEDF0;"));
    return line;
}

// The callbacks keep a QPointer, which turns null when the controller is destroyed; a tap after
// that does nothing.
void cardPaneShow(const QPointer<PcWalletController>& owner, WalletPane pane)
{
    if (owner) {
        owner->paneIndex.setValue(static_cast<int>(pane));
    }
}

} // namespace

// Lies outside the unnamed namespace because the header offers it to other card forms too. The
// whole English sentence is what text() receives, where most calls here pass a short key or title.
QLabel* cardFormNote(QWidget* parent)
{
    // clang-format off
    const QString shownNote = text("Fill in the correct bank card information to ensure the success of recharge/withdrawal. if you have any questions, please contact customer service.");
    // clang-format on
    QLabel* note = walletLabel(shownNote, 12, 400, QColor(kCardPaneGrey), parent, Qt::AlignCenter);
    note->setObjectName(QStringLiteral("cardFormNote"));
    note->setWordWrap(true);
    return note;
}

// The callbacks capture a QPointer to the controller and not the view, so they use nothing of the
// view itself. The stretch at the end keeps the bar and the button at the top of a tall pane.
PcCardsListView::PcCardsListView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("PcCardsListView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<PcWalletController> owner(m_controller);
    m_bar = new WalletPaneBar(text("list_of_cards"), [owner] { cardPaneShow(owner, WalletPane::home); }, this);
    column->addWidget(m_bar);
    column->addSpacing(36);
    m_add = cardPaneButton(text("add_cards"), [owner] { cardPaneShow(owner, WalletPane::addCard); },
                           "cardsListAddButton");
    column->addLayout(cardPaneCentred(m_add));
    column->addStretch(1);
}

// Stacks a white card of three inputs, the separate number input, the button and the note. The
// inputs are created from the controller's current texts, so the form opens with whatever these
// hold.
PcAddNewCartView::PcAddNewCartView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreatePcWalletController())
{
    setObjectName(QStringLiteral("PcAddNewCartView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PcAddNewCartView { background: #F5F5F7; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QPointer<PcWalletController> owner(m_controller);
    m_bar = new WalletPaneBar(text("Add Cards"), [owner] { cardPaneShow(owner, WalletPane::cardsList); }, this);
    outer->addWidget(m_bar);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(10);
    column->addWidget(walletLabel(text("Card Details"), 15, 600, QColor(kCardPaneText), this));
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("addCardInputs"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#addCardInputs { background: white; border-radius: 10px; }"));
    auto* inputs = new QVBoxLayout(card);
    inputs->setContentsMargins(8, 0, 8, 0);
    inputs->setSpacing(0);
    m_name = boundCardInput(text("Cardholders Name"), m_controller->cardholderNameInput, "addCardName");
    m_bank = boundCardInput(text("Bank Name"), m_controller->bankNameInput, "addCardBank");
    m_address = boundCardInput(text("Bank Address"), m_controller->bankAddressInput, "addCardAddress");
    inputs->addWidget(m_name);
    inputs->addWidget(cardPaneDivider());
    inputs->addWidget(m_bank);
    inputs->addWidget(cardPaneDivider());
    inputs->addWidget(m_address);
    column->addWidget(card);
    column->addSpacing(8);
    column->addWidget(walletLabel(text("card_Number"), 15, 600, QColor(kCardPaneText), this));
    m_number = boundCardInput(QStringLiteral("**** **** **** ****"), m_controller->cardNumberInput, "addCardNumber");
    // The number input lies outside the white card and needs its own background. The selector has
    // to match the name given to boundCardInput() on creation.
    m_number->setStyleSheet(QStringLiteral("#addCardNumber { background: white; border-radius: 10px; padding: 0 12px; }"));
    column->addWidget(m_number);
    column->addSpacing(24);
    m_add = cardPaneButton(text("Add Card"), [owner] {
        if (owner) {
            // No arguments are needed: the four inputs have written each edit to the controller
            // before the tap.
            owner->submitNewCard();
        }
    }, "addCardButton");
    column->addLayout(cardPaneCentred(m_add));
    column->addSpacing(12);
    column->addWidget(cardFormNote(this));
    column->addStretch(1);
    outer->addLayout(column, 1);
}

} // namespace app
