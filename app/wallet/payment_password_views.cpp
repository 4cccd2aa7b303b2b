/*
 * Builds the payment-password settings page and the dialog that sets or changes the password, and
 * registers their routes. The settings page shows the controller's passwordExists on a switch and
 * opens the dialog through openPaymentPasswordDialog, which resets the shared step and fields
 * first. The dialog listens to that step and swaps its single page: an identity check, the first
 * entry, then the second. The pages write into the controller's text inputs and start its methods
 * from their buttons; they never change the step themselves. Dismissing the dialog, by whatever
 * way, empties the controller's entries.
 */
#include "app/wallet/payment_password_views.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/route_pane.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/payment_password_controller.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// Packed as alpha, red, green, blue: 0xFF312B3E is red 0x31, green 0x2B, blue 0x3E at full
// opacity.
constexpr QRgb kPaymentPasswordText = 0xFF312B3E;
constexpr QRgb kPaymentPasswordCaption = 0xFF6B6780;
constexpr int kPaymentPasswordDialogWidth = 500;
constexpr int kPaymentPasswordDialogHeight = 400;

// The registered controller, made when none is: the settings page and the first-entry page may be built
// without the route's binding (a development page, the gallery).
PaymentPasswordController& paymentPasswordController() {
    return framework::Registry::instance().findOrPut<PaymentPasswordController>(
        [] { return std::make_unique<PaymentPasswordController>(); });
}

class PaymentPasswordBinding final : public framework::Binding {
public:
    // Used by "/payment_password" only. The two first-entry routes register without a binding and
    // get the controller when their page is built.
    void dependencies() override { paymentPasswordController(); }
};

// A route of its own showing the first-entry page alone; its "ok" sets step 2, which nothing here follows.
QWidget* firstEntryRoutePage(bool change) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("paymentPasswordFirstEntryPage"));
    page->setStyleSheet(QStringLiteral("#paymentPasswordFirstEntryPage{background:white;}"));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* entry = new PaymentPasswordInputView(paymentPasswordController(), change, page);
    entry->setFixedSize(kPaymentPasswordDialogWidth, kPaymentPasswordDialogHeight);
    column->addWidget(entry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// The lambda runs once, while this file's constants are initialised, so the routes are known
// without a call from elsewhere. The value itself carries no information; it only gives the
// registration something to initialise.
const bool kPaymentPasswordPagesRegistered = [] {
    PageSources::registerPage(QStringLiteral("/payment_password"),
                              {[] { return new PaymentPasswordView; }, std::make_shared<PaymentPasswordBinding>()});
    PageSources::registerPage(QStringLiteral("/PaymentPasswordInputView"), {[] { return firstEntryRoutePage(false); }, {}});
    PageSources::registerPage(QStringLiteral("/PaymentPasswordInputViewTrue"),
                              {[] { return firstEntryRoutePage(true); }, {}});
    return true;
}();

QWidget* paymentPasswordCloseControl(QWidget* parent) {
    auto* icon = new QLabel;
    icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_close"), QSize(20, 20)));
    // Asks for a general dismissal because the control is not told the id of the overlay it sits
    // in. Clearing the typed digits is left to the dialog's dismiss handler.
    auto* close = new ThrottleButton([] { UserNotices::dismiss(); }, icon, parent);
    close->setObjectName(QStringLiteral("paymentPasswordClose"));
    close->setFixedSize(20, 20);
    return close;
}

} // namespace

// ---- The settings page ----

PaymentPasswordView::PaymentPasswordView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&paymentPasswordController()) {
    setObjectName(QStringLiteral("paymentPasswordView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#paymentPasswordView{background:white;}"));
    m_route = new RoutePane(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new WalletAppbarPc(text("payment_password"), nullptr, [this] { back(); }, false, this);
    column->addWidget(m_bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget(scroll);
    rows->setObjectName(QStringLiteral("paymentPasswordRows"));
    rows->setStyleSheet(QStringLiteral("#paymentPasswordRows{background:white;}"));
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(62, 24, 62, 24);
    list->setSpacing(0);

    PCSettingsItemOptions toggle;
    toggle.icon = QStringLiteral("ic_password");
    toggle.local = true;
    toggle.isShowSwitch = true;
    toggle.showRight = false;
    // Only the starting position: the server's answer may come after the page is built, and the
    // listener at the end of this constructor then corrects the switch.
    toggle.switchValue = m_controller->passwordExists.value();
    // The position reported by the switch is ignored on purpose: operateSwitch decides from
    // passwordExists, which holds the server's answer.
    toggle.onSwitch = [this](bool) { operateSwitch(); };
    m_switchRow = new PCSettingsItem(text("payment_password"), toggle, rows);
    PCSettingsItemOptions change;
    change.icon = QStringLiteral("ic_password");
    change.local = true;
    change.onTap = [this] { openChange(); };
    m_changeRow = new PCSettingsItem(text("change_payment_password"), change, rows);
    PCSettingsItemOptions forget;
    forget.icon = QStringLiteral("ic_password");
    forget.local = true;
    // No page of this client resets the payment password: the row records the reset's first step only.
    forget.onTap = [] {
        if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
            me->paymentPasswordResetStep.setValue(1);
        }
    };
    m_forgetRow = new PCSettingsItem(text("forget_password"), forget, rows);
    for (QWidget* row : {static_cast<QWidget*>(m_switchRow), static_cast<QWidget*>(m_changeRow),
                         static_cast<QWidget*>(m_forgetRow)}) {
        list->addWidget(row);
    }
    list->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    m_controller->passwordExists.listen(this, [this](bool exists) {
        if (m_switchRow->switchButton()) {
            m_switchRow->switchButton()->setValue(exists);
        }
    });
    m_route->closeWith(m_controller);
}

PaymentPasswordView::~PaymentPasswordView() {
    // However the page went, the settings no longer ask for it: the next request opens it again.
    if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
        me->paymentPasswordPaneIndex.setValue(0);
    }
}

// The cast relies on the constructor, which makes m_bar a WalletAppbarPc. Putting another kind of
// bar there requires changing this line too.
QWidget* PaymentPasswordView::backButton() const { return static_cast<WalletAppbarPc*>(m_bar)->backButton(); }

// Sets the switch back to what passwordExists says, whichever way it was moved. With no password
// yet, a tap puts it back to off and opens the set dialog; it turns on only when the controller
// has asked the server again and the listener receives true.
void PaymentPasswordView::operateSwitch() {
    if (!m_controller) {
        return;
    }
    // A payment password cannot be turned off: the switch stays on and nothing opens.
    if (m_controller->passwordExists.value()) {
        if (m_switchRow->switchButton()) {
            m_switchRow->switchButton()->setValue(true);
        }
        return;
    }
    if (m_switchRow->switchButton()) {
        m_switchRow->switchButton()->setValue(false);
    }
    openPaymentPasswordDialog(*m_controller, false);
}

void PaymentPasswordView::openChange() {
    if (m_controller) {
        openPaymentPasswordDialog(*m_controller, true);
    }
}

void PaymentPasswordView::back() {
    // The callback captures nothing of this page and looks the settings controller up when it
    // runs, so it does not depend on the page still existing.
    m_route->leave([] {
        if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
            me->paymentPasswordPaneIndex.setValue(0);
        }
    });
}

// ---- The dialogs ----

void openPaymentPasswordDialog(PaymentPasswordController& controller, bool change) {
    OverlayHost* host = OverlayHost::currentFor("the payment-password dialog");
    if (!host) {
        return;
    }
    // Keeps to one dialog per controller. The old one is dismissed before the step and fields are
    // reset, so its handler works on the old state and not on that of the new dialog.
    if (controller.dialog != 0 && host->isOpen(controller.dialog)) {
        host->dismissId(controller.dialog);
    }
    // Must precede the construction of the dialog, which builds its first page from the current
    // step. A 2 left from an earlier run would otherwise open it at the second entry, past the
    // identity check.
    controller.step.setValue(0);
    controller.clearAllEntries();
    OverlayOptions options;
    // A click outside closes the change dialog but not the set dialog, which is left through its
    // own controls.
    options.clickMaskDismiss = change;
    if (change) {
        options.tag = QString::fromLatin1(PaymentPasswordController::kChangeDialogTag);
    }
    QPointer<PaymentPasswordController> owner(&controller);
    // The handler is handed over before showOverlay returns the id, so the id travels in a shared
    // value that is filled in afterwards. The handler needs it to recognise its own dialog: if
    // overlay 7 goes while the controller already records 9, the 9 stays.
    auto shown = std::make_shared<std::uint64_t>(0);
    // The overlay may outlast the controller, hence the guarded pointer. The id is reset only on a
    // match, while the entries are emptied in either case.
    options.onDismiss = [owner, shown] {
        if (owner && owner->dialog == *shown) {
            owner->dialog = 0;
        }
        if (owner) {
            owner->clearAllEntries();
        }
    };
    *shown = host->showOverlay(new PaymentPasswordDialog(controller, change), options);
    controller.dialog = *shown;
}

void showLoginPasswordIncorrect() {
    OverlayHost* host = OverlayHost::currentFor("the login-password panel");
    if (!host) {
        return;
    }
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("loginPasswordIncorrect"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#loginPasswordIncorrect{background:white;border-radius:12px;}"));
    panel->setFixedWidth(320);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(16);
    auto* message = makePlainLabel(text("login_password_incorrect"), uiFont(16, 500), QColor(kPaymentPasswordText),
                                   Qt::AlignCenter, panel);
    message->setObjectName(QStringLiteral("loginPasswordIncorrectText"));
    message->setWordWrap(true);
    column->addWidget(message);
    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#EEEEF2;"));
    column->addWidget(divider);
    auto* ok = new QPushButton(text("ok"), panel);
    ok->setObjectName(QStringLiteral("loginPasswordIncorrectOk"));
    ok->setFlat(true);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QStringLiteral("QPushButton{color:#6715FF;font-size:16px;border:none;padding:12px;}"));
    column->addWidget(ok);
    const OverlayHost::Id id = host->showOverlay(panel);
    // Looks the host up again at the click instead of keeping the pointer, which may no longer be
    // valid by then. With the panel as context, the connection ends when the panel is destroyed.
    QObject::connect(ok, &QPushButton::clicked, panel, [id] {
        if (OverlayHost* current = OverlayHost::current()) {
            current->dismissId(id);
        }
    });
}

PaymentPasswordDialog::PaymentPasswordDialog(PaymentPasswordController& controller, bool change, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_change(change) {
    setObjectName(change ? QStringLiteral("changePaymentPasswordDialog") : QStringLiteral("setPaymentPasswordDialog"));
    setAttribute(Qt::WA_StyledBackground);
    // Uses the object name set above, so the name has to come first: the set dialog gets
    // "#setPaymentPasswordDialog{...}". Selecting by name keeps the background and rounded corners
    // from spreading to the child widgets.
    setStyleSheet(QStringLiteral("#%1{background:white;border-radius:16px;}").arg(objectName()));
    setFixedSize(kPaymentPasswordDialogWidth, kPaymentPasswordDialogHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);
    controller.step.listen(this, [this](int step) { follow(step); });
    // Builds the first page at once, since the dialog must not wait for a step change to have
    // content.
    follow(controller.step.value());
}

QWidget* PaymentPasswordDialog::currentPage() const { return m_pages->currentWidget(); }

// Shows the page for a step. Values other than 1 and 2 fall back to the identity check, which is
// the current PIN for a change and the login password for a first setting. Each call builds a
// fresh page, so what has to survive a step must live in the controller.
void PaymentPasswordDialog::follow(int step) {
    if (!m_controller) {
        return;
    }
    QWidget* page = nullptr;
    if (step == 1) {
        page = new PaymentPasswordInputView(*m_controller, m_change, m_pages);
    } else if (step == 2) {
        page = new PaymentPasswordInputSecondStepView(*m_controller, m_change, m_pages);
    } else if (m_change) {
        page = new CheckCurrentPasswordView(*m_controller, m_pages);
    } else {
        page = new PasswordSheet(*m_controller, m_pages);
    }
    // The step often changes from inside a button handler of the page being replaced, as when "ok"
    // runs confirmFirstEntry. Deleting that page at once would destroy the button during its own
    // click, so deletion waits for the event loop. removeWidget is what lets the loop end, because
    // a page awaiting deletion would still be at index 0.
    while (QWidget* old = m_pages->widget(0)) {
        m_pages->removeWidget(old);
        old->deleteLater();
    }
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
}

// ---- The login password check ----

PasswordSheet::PasswordSheet(PaymentPasswordController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("passwordSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 36, 40, 36);
    column->setSpacing(16);
    column->addWidget(makePlainLabel(text("Verify through password"), uiFont(20, 700), QColor(kPaymentPasswordText),
                                     Qt::AlignCenter, this));
    auto* caption = makePlainLabel(text("enter_login_password_text"), uiFont(14), QColor(kPaymentPasswordCaption),
                                   Qt::AlignCenter, this);
    caption->setWordWrap(true);
    column->addWidget(caption);
    // A lasting holder for the password box, so that a rebuilt box comes back between the caption
    // and the buttons and not at the end of the column.
    m_boxRoom = new QWidget(this);
    auto* room = new QVBoxLayout(m_boxRoom);
    room->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_boxRoom);
    buildBox();
    controller.loginPasswordHidden.listen(this, [this](bool) { buildBox(); });
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    MyButtonOptions wide;
    wide.width = 190;
    m_cancel = new MyButton([this] { m_controller.cancelPasswordToggle(); }, text("cancel"),
                            [&] {
                                // Copies the shared options, so both buttons are equally wide.
                                // Together with the gap they take 190 + 16 + 190 = 396 of the 420
                                // that the margins leave in the 500-wide dialog.
                                MyButtonOptions grey = wide;
                                grey.backgroundColor = QColor(0xFFAAAAAA);
                                return grey;
                            }(),
                            this);
    m_cancel->setObjectName(QStringLiteral("passwordSheetCancel"));
    m_ok = new MyButton(
        [this] { framework::startTask(m_controller.checkLoginPassword(), QStringLiteral("login password check")); },
        text("ok"), wide, this);
    m_ok->setObjectName(QStringLiteral("passwordSheetOk"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
}

// Replaces the box whenever the hidden flag flips, because the flag is handed over when the box is
// made. The typed password is kept in the controller's loginPassword, to which the new box is
// given.
void PasswordSheet::buildBox() {
    if (m_box) {
        // Hidden at once because deletion comes later, and two boxes would show until then.
        // Deletion has to wait since the old box's own eye callback, through changeObs, may be
        // what led here.
        m_box->hide();
        m_box->deleteLater();
    }
    PwdInputBoxOptions options;
    options.hint = text("enter_login_password");
    m_box = new PwdInputBoxNew(m_controller.loginPasswordHidden.value(), m_controller.loginPassword,
                               [this] { m_controller.changeObs(); }, options, m_boxRoom);
    m_boxRoom->layout()->addWidget(m_box);
}

// ---- The six-cell pages ----

PaymentPinPage::PaymentPinPage(const QString& title, const QString& caption, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 24, 40, 36);
    column->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    m_close = paymentPasswordCloseControl(this);
    top->addWidget(m_close);
    column->addLayout(top);
    m_title = makePlainLabel(title, uiFont(20, 700), QColor(kPaymentPasswordText), Qt::AlignCenter, this);
    m_title->setObjectName(QStringLiteral("paymentPinTitle"));
    column->addWidget(m_title);
    auto* line = makePlainLabel(caption, uiFont(14), QColor(kPaymentPasswordCaption), Qt::AlignCenter, this);
    line->setObjectName(QStringLiteral("paymentPinCaption"));
    line->setWordWrap(true);
    column->addWidget(line);
}

QString PaymentPinPage::titleText() const { return m_title->text(); }

// Adds the six cells and "ok" for one PIN. The derived page chooses which input receives the
// digits, which flag tells that they are complete and which setter writes that flag; setter and
// flag must belong together, or the button would follow the wrong entry.
void PaymentPinPage::build(PaymentPasswordController& controller, void (PaymentPasswordController::*setComplete)(bool),
                           const framework::Rx<bool>& complete, TextInput& field, std::function<void()> confirm) {
    // Valid because the constructor installed a QVBoxLayout; another kind of layout there would
    // break this cast.
    auto* column = static_cast<QVBoxLayout*>(layout());
    QPointer<PaymentPasswordController> owner(&controller);
    m_pin = new PinCodeInput(paymentPasswordPinThemes(),
                             [owner, setComplete](const QString& typed) {
                                 // Runs on typed text and reports completeness by length alone:
                                 // five digits give false, six give true. The pointer is checked
                                 // because the page may outlive the controller.
                                 if (owner) {
                                     ((*owner).*setComplete)(typed.size() == PaymentPasswordController::kPinLength);
                                 }
                             },
                             this);
    // The stored value goes into the cells before the two are bound, so the page starts from what
    // the controller holds.
    m_pin->field()->setText(field.value());
    bindTextInput(m_pin->field(), field);
    column->addSpacing(10);
    column->addWidget(m_pin, 0, Qt::AlignHCenter);
    column->addStretch(1);
    MyButtonOptions wide;
    wide.width = 420;
    // Takes the flag's present value for the first look of the button; the listener below handles
    // later changes.
    wide.enabled = complete.value();
    m_ok = new MyButton(std::move(confirm), text("ok"), wide, this);
    m_ok->setObjectName(QStringLiteral("paymentPinOk"));
    complete.listen(this, [this](bool done) { m_ok->setEnabledLook(done); });
    column->addWidget(m_ok, 0, Qt::AlignHCenter);
}

CheckCurrentPasswordView::CheckCurrentPasswordView(PaymentPasswordController& controller, QWidget* parent)
    : PaymentPinPage(text("change_payment_password_title"), text("enter_the_current_password_to_verify"), parent) {
    setObjectName(QStringLiteral("checkCurrentPasswordView"));
    QPointer<PaymentPasswordController> owner(&controller);
    // Shares firstComplete with the first entry of the new PIN. The two pages can share it because
    // the dialog shows one page at a time; the digits themselves go to separate inputs.
    build(controller, &PaymentPasswordController::setValueFirstPin, controller.firstComplete, controller.currentPin,
          [owner] {
              if (owner) {
                  framework::startTask(owner->verifyCurrentPassword(), QStringLiteral("current payment password"));
              }
          });
}

PaymentPasswordInputView::PaymentPasswordInputView(PaymentPasswordController& controller, bool change, QWidget* parent)
    : PaymentPinPage(text(change ? "change_payment_password_title" : "set_payment_password"), text("first_input"),
                     parent) {
    setObjectName(QStringLiteral("paymentPasswordInputView"));
    QPointer<PaymentPasswordController> owner(&controller);
    build(controller, &PaymentPasswordController::setValueFirstPin, controller.firstComplete, controller.newPin,
          [owner] {
              if (owner) {
                  owner->confirmFirstEntry();
              }
          });
}

PaymentPasswordInputSecondStepView::PaymentPasswordInputSecondStepView(PaymentPasswordController& controller,
                                                                       bool change, QWidget* parent)
    : PaymentPinPage(text(change ? "change_payment_password_title" : "set_payment_password"),
                     text("type_again_to_confirm"), parent) {
    setObjectName(QStringLiteral("paymentPasswordInputSecondStepView"));
    QPointer<PaymentPasswordController> owner(&controller);
    // Has its own flag, so a complete first entry does not enable this button. The captured change
    // value is passed on with the request, where it decides whether the server is asked again
    // about the password's existence.
    build(controller, &PaymentPasswordController::setValueSecondPin, controller.secondComplete, controller.confirmPin,
          [owner, change] {
              if (owner) {
                  framework::startTask(owner->createEditPaymentPassword(change), QStringLiteral("new payment password"));
              }
          });
}

} // namespace app
