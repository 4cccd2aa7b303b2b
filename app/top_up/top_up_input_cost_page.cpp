/*
 * Builds the amount page once, in the constructor, and keeps it in step with its controller
 * through listeners. Direction, bounds and fee texts live in the controller: redraw pulls the
 * direction's texts and the range, while the service fee's label and value are set straight from
 * their own listeners. The bottom button leads to showSureDialog, whose confirmation calls
 * onSendUserSure and passes along the insufficient-balance dialog for a refused order. Button and
 * dialog callbacks hold QPointers, since the page or the controller may go before they run.
 */
#include "app/top_up/top_up_input_cost_page.h"

#include "app/top_up/information_confirm_dialog.h"
#include "app/top_up/top_up_input_cost_controller.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/range_message_widget.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "app/web/service_list_page.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr QRgb kCostText = 0xFF1A1A1A;
constexpr QRgb kCostAccent = 0xFF6715FF;
constexpr QRgb kCostStrip = 0xFFF0E8FF;
constexpr QRgb kCostBox = 0xFFF7F7FC;

QString costText(const char* key)
{
    return framework::translate(QString::fromLatin1(key));
}

// Looks for the focus in the whole application, not only in the amount field, and does nothing
// when no widget has it.
void dropCostFocus()
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

// A rounded panel in one colour.
class CostPanel final : public QWidget {
public:
    CostPanel(QColor colour, int radius, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Only the rounded shape is filled, so whatever lies behind the panel shows at its
        // corners.
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_colour);
    }

private:
    QColor m_colour;
    int m_radius;
};
} // namespace

OverlayHost::Id showInsufficientBalanceDialog(bool topUp)
{
    CustomAlertOptions options;
    options.title = costText("prompt");
    options.button2Text = costText("to_top_up");
    // The direction is captured by value, because the button is pressed after this function has
    // returned. The dialog is closed before anything opens, so that the next page does not come up
    // with it still showing.
    options.button2OnPressed = [topUp] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->backFromDialog();
        }
        if (topUp) {
            openServiceListPage();
            return;
        }
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->open(QStringLiteral("/wallet"));
        }
    };
    return showCustomAlertDialog(costText("cancel"), costText(topUp ? "top_up_fail_tip" : "withdraw_fail_tip"),
                                 std::move(options));
}

TopUpInputCostPage::TopUpInputCostPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TopUpInputCostPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TopUpInputCostPage { background: white; }"));
    // A registered controller is preferred and stays owned elsewhere. Without one the page creates
    // and owns a fallback with no route arguments, so that the rest of the constructor has a
    // controller to read from.
    m_controller = framework::Registry::instance().tryFind<TopUpInputCostController>();
    if (!m_controller) {
        m_fallback = std::make_unique<TopUpInputCostController>();
        m_controller = m_fallback.get();
    }
    TopUpInputCostController& c = *m_controller;
    // Callbacks use this pointer and not the reference c. A fallback controller is destroyed with
    // the page's members, before QWidget deletes the child buttons, and a registered one may go at
    // another time; the pointer is null in both cases.
    QPointer<TopUpInputCostController> self(&c);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    IMAppBarOptions bar;
    // The club name is a plain string read once, so the controller must have it before the page is
    // built.
    auto* title = makePlainLabel(c.clubName, uiFont(17, 700), QColor(kCostText), Qt::AlignCenter);
    title->setObjectName(QStringLiteral("clubTitle"));
    bar.title = title;
    auto* record = new ActionButton(QStringLiteral("record"), [self] {
        if (self) {
            self->toOrderRecordList();
        }
    });
    record->setObjectName(QStringLiteral("recordAction"));
    m_record = record;
    bar.actions = {record};
    column->addWidget(new IMAppBar(bar, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 0);
    body->setSpacing(16);
    m_tabStrip = new CostPanel(QColor(kCostStrip), 12, this);
    m_tabStrip->setObjectName(QStringLiteral("directionTabs"));
    // styleTabs casts the strip's layout to QHBoxLayout, so this layout must be in place before
    // the call below and must keep that type.
    auto* tabs = new QHBoxLayout(m_tabStrip);
    tabs->setContentsMargins(4, 4, 4, 4);
    tabs->setSpacing(4);
    body->addWidget(m_tabStrip);
    styleTabs();

    auto* box = new CostPanel(QColor(kCostBox), 12, this);
    box->setObjectName(QStringLiteral("amountBox"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(16, 14, 16, 14);
    boxColumn->setSpacing(10);
    m_numberTitle = makePlainLabel(c.numberTitleString(), uiFont(15, 700), QColor(kCostText),
                                   Qt::AlignLeft | Qt::AlignVCenter, box);
    m_numberTitle->setObjectName(QStringLiteral("numberTitle"));
    boxColumn->addWidget(m_numberTitle);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("amountField"));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFrame(false);
    m_field->setFont(uiFont(28, 700));
    m_field->setPlaceholderText(QStringLiteral("0"));
    // The hint only steers on-screen keyboards. Other input can still bring letters into the
    // field, so the controller has to cope with text that is no number.
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setStyleSheet(QStringLiteral("background: transparent;"));
    bindTextInput(m_field, c.amountController);
    boxColumn->addWidget(m_field);
    m_range = new RangeMessageWidget(c.rangeText(), box);
    boxColumn->addWidget(m_range, 0, Qt::AlignHCenter);
    body->addWidget(box);

    auto* feeLine = new QHBoxLayout;
    m_feeLabel = makePlainLabel(c.serviceFeeLabel.value(), uiFont(14), QColor(kCostText),
                                Qt::AlignLeft | Qt::AlignVCenter, this);
    m_feeLabel->setObjectName(QStringLiteral("serviceFeeLabel"));
    m_feeValue = makePlainLabel(c.serviceFeeText.value() + QLatin1Char(' '), uiFont(14, 600), QColor(kCostAccent),
                                Qt::AlignRight | Qt::AlignVCenter, this);
    m_feeValue->setObjectName(QStringLiteral("serviceFeeValue"));
    feeLine->addWidget(m_feeLabel);
    feeLine->addStretch(1);
    feeLine->addWidget(m_feeValue);
    body->addLayout(feeLine);
    column->addLayout(body);
    column->addStretch(1);

    MyButtonOptions look;
    look.width = kFillWidth;
    look.height = 56;
    QPointer<TopUpInputCostPage> page(this);
    m_confirm = new MyButton([page] {
        if (page) {
            page->showSureDialog();
        }
    }, costText("send_user_confirmation"), look, this);
    m_confirm->setObjectName(QStringLiteral("sendUserConfirmation"));
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 10, 16, 24);
    foot->addWidget(m_confirm);
    column->addLayout(foot);

    // A range answer sets both bounds and raises updates as well, so redraw can run several times
    // for one answer. It has to stay cheap and give the same result when repeated.
    c.updates.listen(this, [this](int) { redraw(); });
    c.minAmount.listen(this, [this](const Money&) { redraw(); });
    c.maxAmount.listen(this, [this](const Money&) { redraw(); });
    c.serviceFeeLabel.listen(this, [this](const QString& label) { m_feeLabel->setText(label); });
    // Ends in the same space as the text set at construction, so the right-aligned value does not
    // shift.
    c.serviceFeeText.listen(this, [this](const QString& value) { m_feeValue->setText(value + QLatin1Char(' ')); });
}

// Defined here because the unique_ptr needs the complete controller type to delete it, and the
// header only declares that type.
TopUpInputCostPage::~TopUpInputCostPage() = default;

// The look is handed to a button when it is made, so a change of direction replaces both tabs. On
// the first call, from the constructor, both pointers are null and the tabs are only built.
void TopUpInputCostPage::styleTabs()
{
    auto* tabs = static_cast<QHBoxLayout*>(m_tabStrip->layout());
    for (MyButton* old : {m_topUpTab, m_withdrawTab}) {
        if (old) {
            tabs->removeWidget(old);
            old->hide();
            // The old tab may be the one being pressed: its callback calls onSelectTypeIndex,
            // which raises updates and so leads through redraw to here. Deleting it at once would
            // destroy the button while its handler still runs, so it is hidden now and deleted
            // from the event loop.
            old->deleteLater();
        }
    }
    QPointer<TopUpInputCostController> self(m_controller.data());
    const auto make = [&](int index, const char* key) {
        const bool chosen = m_controller->typeIndex == index;
        MyButtonOptions look;
        look.width = kFillWidth;
        look.height = 40;
        look.backgroundColor = chosen ? QColor(kCostAccent) : QColor(Qt::transparent);
        look.textColor = chosen ? QColor(Qt::white) : QColor(kCostAccent);
        look.textStyle = uiFont(15, 600);
        auto* tab = new MyButton([self, index] {
            if (self) {
                self->onSelectTypeIndex(index);
                // Comes after the switch, so that the fee is worked out with the newly chosen
                // direction. While that configuration is still loading the call changes nothing.
                self->computeHandlingFee();
            }
        }, costText(key), look, m_tabStrip);
        tab->setObjectName(index == 0 ? QStringLiteral("topUpTab") : QStringLiteral("withdrawTab"));
        // redraw reads this property back to learn which direction the tabs currently show.
        tab->setProperty("chosen", chosen);
        tabs->addWidget(tab, 1);
        return tab;
    };
    m_topUpTab = make(0, "top_up_text");
    m_withdrawTab = make(1, "withdraw_text");
}

void TopUpInputCostPage::redraw()
{
    if (!m_controller) {
        return;
    }
    const bool chosenTopUp = m_topUpTab && m_topUpTab->property("chosen").toBool();
    // Tabs are rebuilt only when they show the wrong direction. When typeIndex goes from 0 to 1,
    // the top-up tab still says chosen while the comparison gives false, so they differ and
    // styleTabs runs; a new range alone leaves the tabs as they are.
    if (chosenTopUp != (m_controller->typeIndex == 0)) {
        styleTabs();
    }
    m_numberTitle->setText(m_controller->numberTitleString());
    m_range->setRange(m_controller->rangeText());
}

void TopUpInputCostPage::showSureDialog()
{
    dropCostFocus();
    if (!m_controller) {
        return;
    }
    TopUpInputCostController& c = *m_controller;
    const QString typed = c.amountController.value();
    // Only an empty field is stopped here. Text that is no number or lies outside the range still
    // reaches the box and is refused by requestSubmitSend after the confirmation.
    if (typed.isEmpty()) {
        showToastTextCenter(c.inputPlaceholderString());
        return;
    }
    QPointer<TopUpInputCostController> self(&c);
    // The box gets copies of the texts as they stand now; fees that change while it is open do not
    // reach it.
    InformationConfirmContent content;
    content.typeText = c.titleString();
    content.amountText = typed + QStringLiteral(" UC");
    content.items = {{c.handlingFeeLabel.value() + QLatin1Char(':'), c.handlingFeeText.value() + QLatin1Char(' ')},
                     {c.serviceFeeLabel.value() + QLatin1Char(':'), c.serviceFeeText.value() + QLatin1Char(' ')}};
    content.buttonText = costText("send_user_confirmation");
    content.onConfirm = [self] {
        // The box is dismissed before the order starts, because dismiss names no id and the order
        // opens a loading box of its own.
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        if (self) {
            // A refusal comes back later, so the direction is copied now: the dialog then speaks
            // of the order that was sent, and the callback needs no controller.
            const bool topUp = self->isTopUp;
            self->onSendUserSure([topUp] { showInsufficientBalanceDialog(topUp); });
        }
    };
    QPointer<TopUpInputCostPage> page(this);
    // The lambda captures nothing and takes its state as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would sit in the closure, a temporary that is
    // gone after this statement and long before the box closes.
    framework::startTask(
        [](InformationConfirmContent shown, QPointer<TopUpInputCostPage> watched) -> QCoro::Task<> {
            auto closing = showInformationConfirmDialog(std::move(shown));
            co_await closing;
            if (!watched) {
                co_return;
            }
            // The keyboard must not come back with the page: the focus goes now, on the next turn and once
            // the page has settled.
            dropCostFocus();
            uiTimers().start(0, [] { dropCostFocus(); }, watched.data());
            uiTimers().start(100, [] { dropCostFocus(); }, watched.data());
        }(std::move(content), page),
        QStringLiteral("top-up confirmation"));
}

// A press that no child accepts ends the editing of the amount.
void TopUpInputCostPage::mousePressEvent(QMouseEvent* event)
{
    dropCostFocus();
    QWidget::mousePressEvent(event);
}

} // namespace app
