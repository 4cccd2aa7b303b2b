/*
 * Shows the wallet's list of bank cards and the form that adds a card or edits a stored one.
 * BankCardsController fetches the list when it starts and assigns it to bankCards; BankCardsView
 * listens to that value and rebuilds its rows on each change. AddCardView keeps its data in
 * PaymentManagementController: every field writes what is typed into one of the controller's
 * inputs, and the save button starts the controller's task. The form appears either as a page of
 * its own or embedded in the wallet's panes, and the ownPage flag decides whether leaving or
 * saving also closes a route.
 */
#include "app/wallet/bank_cards.h"
#include "app/wallet/wallet_route_bindings.h"

#include "app/core/app_theme.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/service/files/image_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/wallet/bank_picker.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/pc_card_views.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPainter>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The style sheets of the two buttons further down spell the same blue as #376BF5, so a change has
// to be made there too.
constexpr QRgb kBankCardsBlue = 0xFF376BF5;
constexpr QRgb kBankCardsText = 0xFF181E23;
constexpr QRgb kBankCardsGrey = 0xFF8E8E93;
constexpr int kBankCardsFormWidth = 500;
// The bank-card form's back leads here when no return pane was set.
constexpr int kBankCardsDefaultPane = 1;

// An edit icon: a pencil drawn in one colour.
class BankCardsEditIcon final : public QWidget {
public:
    explicit BankCardsEditIcon(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        // The strokes in paintEvent are plotted for this 18 by 18 box and are not scaled, so
        // another size needs new coordinates.
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(kBankCardsBlue), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(4, 14), QPointF(13, 5));
        painter.drawLine(QPointF(11.5, 3.5), QPointF(14.5, 6.5));
        painter.drawLine(QPointF(3, 15), QPointF(6, 15));
    }
};

// A wallet icon: a rounded case with its clasp.
class BankCardsWalletIcon final : public QWidget {
public:
    explicit BankCardsWalletIcon(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(kBankCardsBlue), 1.6));
        painter.drawRoundedRect(QRectF(2.5, 4.5, 13, 10), 2, 2);
        // The clasp ends at x = 10.5 + 5 = 15.5, exactly on the right edge of the case at 2.5 +
        // 13.
        painter.drawRect(QRectF(10.5, 8, 5, 3));
    }
};

// The row and its label start without a parent, so the caller has to add the row to a layout,
// which then takes both over. A null icon leaves a heading of text alone.
QHBoxLayout* bankCardsHeading(const QString& title, QWidget* icon)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(walletLabel(title, 15, 600, QColor(kBankCardsText), nullptr));
    if (icon) {
        row->addWidget(icon);
    }
    row->addStretch(1);
    return row;
}

} // namespace

// ---- The controller ----

std::optional<QList<BankCard>> bankListOf(const ApiResponse& reply)
{
    // The caller can tell two outcomes apart. A reply without a "list" gives an empty list, which
    // replaces the cards on show, while an entry that cannot be read gives nullopt, which leaves
    // them as they are.
    QList<BankCard> read;
    try {
        if (const records::Json* list = reply.data.is_object() ? records::listAt(reply.data, "list") : nullptr) {
            for (const records::Json& entry : *list) {
                read.append(BankCard::fromJson(entry));
            }
        }
    } catch (const std::exception& error) {
        // One unreadable entry gives up the whole reply, including the entries already read before
        // it.
        FileUtils::writeToLogFile(QStringLiteral("bank list: %1").arg(QString::fromUtf8(error.what())));
        return std::nullopt;
    }
    return read;
}

void BankCardsController::onInit()
{
    BaseController::onInit();
    // Started as a task, so onInit does not wait for the reply; the page can open on an empty list
    // and fill later through its listener.
    framework::startTask(fetchBankCards(), QStringLiteral("bank list"));
}

QCoro::Task<> BankCardsController::fetchBankCards()
{
    auto request = repository().fetchBankCards(preferredUserId());
    auto call = callDataService<ApiResponse>(std::move(request), [this](const ApiResponse& reply) {
        // Assigned only when the whole reply could be read, so a malformed one never clears the
        // list.
        if (std::optional<QList<BankCard>> read = bankListOf(reply)) {
            bankCards.assign(std::move(*read));
        }
    });
    co_await std::move(call);
}

// ---- The form fields ----

CommenTextFiled* paymentFormField(PaymentManagementController* controller, const QString& label,
                                  framework::Rx<QString>& input,
                                  void (PaymentManagementController::*compare)(const QString&), const QString& hint,
                                  std::function<void()> after)
{
    // Ties a text field to one input of the controller. The callback holds input by reference and
    // touches it only after the owner check, so input has to be a member of that controller or
    // live at least as long.
    QPointer<PaymentManagementController> owner(controller);
    CommenTextFiledOptions options;
    options.labelText = label;
    options.hintText = hint;
    // The form's own margins hold the fields.
    options.sideMargin = 0;
    options.onChanged = [owner, &input, compare, after = std::move(after)](const QString& typed) {
        if (!owner) {
            return;
        }
        // The order counts: the input takes the new text, then the comparison with the stored
        // method runs, and after comes last. In AddCardView that last step reads allUnchanged() to
        // colour the button, so it needs the result of the comparison.
        input.setValue(typed);
        if (owner->editsStoredMethod()) {
            (owner.data()->*compare)(typed);
        }
        if (after) {
            after();
        }
    };
    auto* made = new CommenTextFiled(std::move(options));
    // Filled from the input, so a form opened on a controller that already holds values shows
    // them.
    made->field()->setText(input.value());
    return made;
}

QVBoxLayout* methodFormColumn(QWidget* page, const QString& name)
{
    return wallet::whitePageColumn(page, name, kBankCardsFormWidth, QMargins(0, 0, 0, 24), 12);
}

void openMethodFormPage(const QString& name, std::function<QWidget*()> make)
{
    // make is handed on to the navigator, not run here. Without a navigator the call does nothing.
    if (auto* navigator = framework::Navigator::instance()) {
        framework::RoutePage page;
        page.name = name;
        page.transition = framework::Transition::Slide;
        page.page = std::move(make);
        navigator->openPage(std::move(page));
    }
}

void leaveMethodForm(PaymentManagementController* controller, bool ownPage)
{
    // A returnPane of 0 counts as not set. A value of 3 leads back to pane 3, while 0 or a missing
    // controller leads to pane 1.
    const int back = controller && controller->returnPane.value() != 0 ? controller->returnPane.value()
                                                                       : kBankCardsDefaultPane;
    // Only looked up, never created: with no wallet controller registered there is no pane to
    // switch, and the step is skipped.
    if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
        wallet->paneIndex.setValue(back);
    }
    // An embedded form is left by the pane switch alone; going back as well would leave the page
    // that holds the panes.
    if (ownPage) {
        if (auto* navigator = framework::Navigator::instance()) {
            navigator->maybeBack();
        }
    }
}

// The present complaint is set by hand first, so one raised before the form was built shows too;
// the listener then follows later changes. Unlike leaveMethodForm, this needs a controller that is
// not null.
void showNameError(CommenTextFiled* holderField, PaymentManagementController* controller)
{
    // The complaint stays under the field until the next try clears it.
    holderField->setErrorText(controller->nameError.value());
    controller->nameError.listen(holderField, [holderField](const QString& complaint) { holderField->setErrorText(complaint); });
}

// ---- A row ----

CardListItem::CardListItem(const PaymentListElement& method, QWidget* parent)
    : QWidget(parent)
    , m_method(method)
    , m_controller(&paymentManagementController())
{
    setObjectName(QStringLiteral("CardListItem"));
    setFixedHeight(qRound(adaptHeight(kRowHeight)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSideMargin, 8, kSideMargin, 8);
    column->setSpacing(4);
    QLabel* title = walletLabel(text("card_details"), 12, 400, themeDividerColor(0.5), this);
    title->setObjectName(QStringLiteral("cardListItemCaption"));
    title->setMinimumWidth(0);
    column->addWidget(title);
    m_name = walletLabel(QString(), 15, 600, QColor(kBankCardsText), this);
    m_name->setObjectName(QStringLiteral("cardListItemName"));
    m_name->setMinimumWidth(0);
    column->addWidget(m_name);
    // A method without a payNumber gets an empty line, not a placeholder.
    const QString number = method.payNumber.value_or(QString());
    // Cut with an ellipsis once the row is laid out.
    m_name->setText(number);
    m_name->setToolTip(number);
}

CardListItem::CardListItem(const BankCard& card, QWidget* parent)
    : CardListItem([&card] {
        PaymentListElement entry;
        entry.payNumber = card.bankName;
        return entry;
    }(), parent)
{
}

// Reads the label back, which was filled from payNumber; the BankCard constructor puts the bank's
// name there.
QString CardListItem::bankName() const { return m_name->text(); }

// The id decides whether the menu counts as open. It falls to 0 as soon as the menu is tapped or
// closed, when the widget itself may still be waiting for its deletion.
QWidget* CardListItem::menu() const { return m_menuId != 0 ? m_menu.data() : nullptr; }

void CardListItem::mousePressEvent(QMouseEvent* event)
{
    // Only a mouse whose one pressed button is the secondary one; touch and the primary button do nothing.
    if (event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::Mouse
        && event->buttons() == Qt::RightButton) {
        openMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    // The base class ignores the press, so it travels on to the parent widgets.
    QWidget::mousePressEvent(event);
}

void CardListItem::openMenu(QPoint globalPoint)
{
    OverlayHost* host = OverlayHost::currentFor("card menu");
    // A row has at most one menu: a second right click while it is open changes nothing.
    if (!host || menu()) {
        return;
    }
    // The menu lives in the overlay and not in the row, so a rebuild of the list can remove the
    // row while its menu is open. Both callbacks therefore check the guarded pointer first.
    QPointer<CardListItem> self(this);
    auto* box = new TapArea([self] {
        if (!self) {
            return;
        }
        // The id is copied and cleared before the panel is dismissed, so menu() already reports a
        // closed menu to whatever runs during the dismissal.
        const std::uint64_t id = self->m_menuId;
        self->m_menuId = 0;
        if (OverlayHost* current = OverlayHost::current(); current && id != 0) {
            current->dismissId(id);
        }
        self->deleteMethod();
    });
    box->setObjectName(QStringLiteral("cardListItemMenu"));
    box->setFixedSize(kMenuSize);
    box->setCursor(Qt::PointingHandCursor);
    // A plain QWidget subclass paints the background and border of a style sheet only with this
    // attribute.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#cardListItemMenu { background: %1; border-radius: 10px; border: 1px solid #E6E6EA; }")
                           .arg(preferredTheme().scaffoldBackground.name()));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(8);
    auto* icon = new QLabel(box);
    icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_delete"), QSize(16, 16)));
    // The picture lets the mouse through, so a click on it lands on the tap area like one beside
    // it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    line->addWidget(walletLabel(text("delete"), 14, 500, QColor(kBankCardsText), box));
    line->addStretch(1);
    m_menu = box;
    // The callback clears the id when the panel closes without a choice. If the id stayed set,
    // menu() could go on reporting the old panel and block the next right click.
    m_menuId = host->showPanelAt(box, globalPoint, [self] {
        if (self) {
            self->m_menuId = 0;
        }
    });
}

void CardListItem::deleteMethod()
{
    if (!m_controller || !m_method.id) {
        return;
    }
    framework::startTask(m_controller->deleteCard(*m_method.id), QStringLiteral("delete payment method"));
}

// ---- The page ----

BankCardsView::BankCardsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BankCardsView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BankCardsView { background: #F5F5F7; }"));
    // Takes the registered controller when there is one and creates it otherwise, so the page also
    // works when nothing has registered it beforehand.
    m_controller = &framework::Registry::instance().findOrPut<BankCardsController>(
        [] { return std::make_unique<BankCardsController>(); });
    // Its rows delete through the payment-management controller, which the route's binding does not register.
    paymentManagementController();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    AppBarOptions bar;
    bar.color = QColor(kBankCardsBlue);
    bar.height = AppBar::kDefaultToolbarHeight;
    bar.titleColor = Qt::white;
    column->addWidget(new AppBar(text("list_of_cards"), std::move(bar), this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(20);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("bankCardsPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#bankCardsPanel { background: white; border-radius: 12px; }"));
    m_rows = new QVBoxLayout(panel);
    m_rows->setContentsMargins(0, 8, 0, 8);
    m_rows->setSpacing(0);
    // Made once and kept for the life of the page: rebuild only takes the notice out of the layout
    // and puts it back.
    m_empty = walletLabel(text("no_cards"), 14, 400, QColor(kBankCardsGrey), panel, Qt::AlignCenter);
    m_empty->setObjectName(QStringLiteral("bankCardsEmpty"));
    m_empty->setMinimumHeight(80);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The holder fills the scroll area while the stretch under the panel takes up the spare
    // height, so a short list gets a white panel only as tall as its rows.
    auto* holder = new QWidget;
    holder->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(panel);
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    body->addWidget(scroll, 1);

    QLabel* label = walletLabel(text("add_cards"), 16, 600, Qt::white, nullptr, Qt::AlignCenter);
    m_add = new ThrottleButton([] { openAddCard(); }, label, this);
    m_add->setObjectName(QStringLiteral("bankCardsAdd"));
    m_add->setFixedHeight(57);
    m_add->setAttribute(Qt::WA_StyledBackground);
    m_add->setStyleSheet(QStringLiteral("#bankCardsAdd { background: #376BF5; border-radius: 10px; }"));
    body->addWidget(m_add);
    column->addLayout(body, 1);

    // The first call shows what the controller holds already; the listener below covers the
    // changes that follow.
    rebuild();
    m_controller->bankCards.listen(this, [this](const QList<BankCard>&) { rebuild(); });
}

QList<CardListItem*> BankCardsView::rows() const
{
    return findChildren<CardListItem*>();
}

void BankCardsView::rebuild()
{
    // Empties the layout completely and fills it again from the controller's list. Deleting a
    // layout item does not delete its widget, so rows and separators are disposed of on their own,
    // and m_empty is spared because it is used again.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_empty) {
            // deleteLater, because the rebuild may have been set off from within one of these
            // rows. Hiding them at once keeps the old rows from showing among the new ones until
            // then.
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }
    const QList<BankCard>& cards = m_controller->bankCards.value();
    m_empty->setVisible(cards.isEmpty());
    if (cards.isEmpty()) {
        m_rows->addWidget(m_empty);
        return;
    }
    for (qsizetype index = 0; index < cards.size(); ++index) {
        // A separator goes before each row except the first, so three cards get two lines and none
        // follows the last card.
        if (index > 0) {
            auto* line = new QFrame;
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: #EDEDF0; margin: 0 16px;"));
            m_rows->addWidget(line);
        }
        m_rows->addWidget(new CardListItem(cards.at(index)));
    }
}

void BankCardsView::openAddCard()
{
    // The flag true makes this form a page of its own, which closes itself after a stored method.
    openMethodFormPage(QStringLiteral("AddCardView"), [] { return new AddCardView(true); });
}

// ---- The bank-card form ----

AddCardView::AddCardView(bool ownPage, QWidget* parent)
    : QWidget(parent)
    , m_controller(&paymentManagementController())
    , m_ownPage(ownPage)
{
    QVBoxLayout* column = methodFormColumn(this, QStringLiteral("AddCardView"));

    // The callbacks below can run after the controller is gone, so they hold a guarded pointer.
    // The back action passes it on even when null, and leaveMethodForm then uses the default pane.
    QPointer<PaymentManagementController> owner(m_controller);
    auto* bar = new wallet::WalletAppbarPc({.title = text("payment_management"), .centerTitle = true,
                                            .onBack = [owner, ownPage] { leaveMethodForm(owner, ownPage); }});
    m_back = bar->backButton();
    column->addWidget(bar);

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(20, 0, 20, 0);
    fields->setSpacing(12);
    fields->addLayout(bankCardsHeading(text("card_details"), new BankCardsEditIcon));
    // Shared by the four text fields: each gets restyle as its last step, so every edit brings the
    // button's colour up to date. A null label makes a field without a caption.
    const auto field = [this](const char* label, framework::Rx<QString>& value,
                              void (PaymentManagementController::*compare)(const QString&), const QString& hint) {
        return paymentFormField(m_controller, label ? text(label) : QString(), value, compare, hint, [this] { restyle(); });
    };
    m_name = field("cardholders_name", m_controller->nameInput, &PaymentManagementController::validateEditName, QString());
    showNameError(m_name, m_controller);
    // The picker reports nothing but an index, so it has to show the controller's bankList in the
    // same order; both setBanks calls pass that list unchanged.
    m_picker = new BankPicker(defaultBankPickerTexts(), [owner](int index) {
        if (owner) {
            owner->selectBankCard(index);
        }
    });
    m_picker->setBanks(m_controller->bankList.value());
    m_controller->bankList.listen(m_picker, [this](const QList<BankCard>& banks) { m_picker->setBanks(banks); });
    m_bankName = field("bank_name", m_controller->bankNameInput, &PaymentManagementController::validateEditBankName,
                       QString());
    // A picked bank fills the bank name; the field stays editable.
    m_controller->bankNameInput.listen(m_bankName, [this](const QString& name) {
        // Typing sets the input, and the input calls this listener in turn. Leaving equal text
        // alone ends that circle and keeps the cursor where the user is typing, since setText
        // would move it to the end.
        if (m_bankName->field()->text() != name) {
            m_bankName->field()->setText(name);
        }
    });
    m_bankBranch = field("bank_branch", m_controller->bankBranchInput,
                         &PaymentManagementController::validateEditBankBranch, QString());
    fields->addWidget(m_name);
    fields->addWidget(m_picker);
    fields->addWidget(m_bankName);
    fields->addWidget(m_bankBranch);
    fields->addLayout(bankCardsHeading(text("card_number"), new BankCardsWalletIcon));
    // The heading above names it.
    m_number = field(nullptr, m_controller->numberInput, &PaymentManagementController::validateEditNumber,
                     QStringLiteral("**** **** **** ****"));
    fields->addWidget(m_number);
    column->addLayout(fields);

    QLabel* label = walletLabel(text("add_card"), 16, 600, Qt::white, nullptr, Qt::AlignCenter);
    m_add = new ThrottleButton([owner] {
        if (owner) {
            // formId() is read at the press and not when the form is built, so the task gets the
            // id the controller holds at that moment.
            framework::startTask(owner->addPaymentMethod(1, owner->formId()), QStringLiteral("add bank card"));
        }
    }, label, this);
    // An embedded form stays open after saving, because going back would act on the page around
    // it.
    if (m_ownPage) {
        connect(m_controller, &PaymentManagementController::methodStored, this, [] {
            if (auto* navigator = framework::Navigator::instance()) {
                navigator->maybeBack();
            }
        });
    }
    m_add->setObjectName(QStringLiteral("addCardSave"));
    m_add->setFixedHeight(50);
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(20, 12, 20, 0);
    addRow->addWidget(m_add);
    column->addLayout(addRow);
    auto* noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(20, 0, 20, 0);
    noteRow->addWidget(cardFormNote(this));
    column->addLayout(noteRow);
    column->addStretch(1);
    // Calls made while the fields were being filled found no button and returned early, so the
    // first colour is set here.
    restyle();
}

void AddCardView::restyle()
{
    // The fields take their first text before the button exists.
    if (!m_add) {
        return;
    }
    // Inactive in one case only: a stored method is being edited and all its fields are unchanged.
    // A new method keeps the button active even with empty fields. Only m_active and the colour
    // change here, not the button's enabled state.
    m_active = !m_controller || !m_controller->editsStoredMethod() || !m_controller->allUnchanged();
    m_add->setAttribute(Qt::WA_StyledBackground);
    m_add->setStyleSheet(QStringLiteral("#addCardSave { background: %1; border-radius: 10px; }")
                             .arg(m_active ? QStringLiteral("#376BF5") : QStringLiteral("#B7C8F7")));
}

namespace {
// The constant exists for its initialiser, which registers the page during static initialisation;
// the view itself is built later, when the factory is called. The route is written twice, and the
// page and its binding have to name the same one.
const bool kBankCardsPageRegistered = PageSources::registerPage(
    QStringLiteral("/bank_cards"), {[]() -> QWidget* { return new BankCardsView; }, walletRouteBinding(QStringLiteral("/bank_cards"))});
} // namespace

} // namespace app
