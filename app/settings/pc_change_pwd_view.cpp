/*
 * Builds the settings pane for changing a password, with three password fields, an error line and
 * a button. The form is made on the first show and takes its state from a ChangePwdController
 * found in the registry. Changes flow one way: input and eye taps alter the controller's
 * observable values, and their listeners rebuild the affected field or button or update the error
 * line. Fields and button are replaced, not altered in place, so each has a fixed layout slot that
 * keeps its position.
 */
#include "app/settings/pc_change_pwd_view.h"

#include "app/account/change_pwd_controller.h"
#include "app/core/translation_service.h"
#include "app/settings/pc_settings_view.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/pc_common_form_field.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kPasswordFieldHeight = 44;
constexpr int kPasswordInputLimit = 12;

ChangePwdController& changePwdController()
{
    framework::Registry& registry = framework::Registry::instance();
    // Registers only when no controller is present, so one that another part of the app has
    // already registered is shared and not replaced.
    if (!registry.isRegistered<ChangePwdController>()) {
        registry.lazyPut<ChangePwdController>([] { return std::make_unique<ChangePwdController>(); });
    }
    return registry.find<ChangePwdController>();
}

// Pointers to members let one buildField serve all three fields: the table names the members, and
// they are bound to the live controller with the .* operator.
struct PasswordFieldParts {
    TextInput ChangePwdController::*input;
    framework::Rx<bool> ChangePwdController::*hasText;
    framework::Rx<bool> ChangePwdController::*visible;
    const char* name;
};

// The order is old, new, repeat. The same index picks the hint in passwordHint and the entries of
// m_slots and m_fields, so all of them must change together.
const std::array<PasswordFieldParts, 3> kPasswordFields{{
    {&ChangePwdController::oldPassword, &ChangePwdController::oldHasText, &ChangePwdController::oldVisible,
     "oldPasswordField"},
    {&ChangePwdController::newPassword, &ChangePwdController::newHasText, &ChangePwdController::newVisible,
     "newPasswordField"},
    {&ChangePwdController::repeatPassword, &ChangePwdController::repeatHasText, &ChangePwdController::repeatVisible,
     "repeatPasswordField"},
}};

QString passwordHint(int index)
{
    switch (index) {
    case 0:
        return text("password_old");
    case 1:
        return text("password_new");
    // Index 2 lands here, and so would any other value.
    default:
        return text("password_again");
    }
}

QLabel* smallLabel(const QString& label, QWidget* parent)
{
    auto* shown = makePlainLabel(label, uiFont(13), QColor::fromRgbF(0, 0, 0, 0.6F), Qt::AlignLeft | Qt::AlignVCenter,
                                 parent);
    shown->setObjectName(QStringLiteral("passwordLabel"));
    return shown;
}

} // namespace

PCChangePwdView::PCChangePwdView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PCChangePwdView"));
    (void)findOrCreateMeController();
    fillBackground(this, QColor(0xFFF5F5F7));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(settingsPaneTitleBar(text("update_pwd")));
    // Kept so that buildForm can later add the form below the title bar.
    m_column = column;
}

void PCChangePwdView::showEvent(QShowEvent* event)
{
    // The frame makes its panes with the main page; the form and its controller wait until the pane shows.
    buildForm();
    // The form is complete before the base class handles the event.
    QWidget::showEvent(event);
}

void PCChangePwdView::buildForm()
{
    // Every show of the pane comes through here. A set controller means the form exists, and
    // building again would add a second set of widgets and listeners.
    if (m_controller) {
        return;
    }
    m_controller = &changePwdController();
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 0, 24, 40);
    body->setSpacing(0);
    body->addSpacing(59);
    for (int index = 0; index < 3; ++index) {
        // The old-password field gets no label above it; only the second and third do.
        if (index == 1) {
            body->addSpacing(20);
            body->addWidget(smallLabel(text("password_new"), this));
            body->addSpacing(8);
        } else if (index == 2) {
            body->addSpacing(15);
            body->addWidget(smallLabel(text("password_again"), this));
            body->addSpacing(8);
        }
        auto* slot = new QVBoxLayout;
        slot->setContentsMargins(0, 0, 0, 0);
        // The slot is stored before buildField runs, because buildField adds its widget to it. It
        // stays when the field is replaced, so the new field appears in the same place.
        m_slots.at(static_cast<std::size_t>(index)) = slot;
        body->addLayout(slot);
        buildField(index);
    }
    body->addSpacing(10);
    m_error = makePlainLabel(m_controller->errorText.value(), uiFont(13), QColor(0xFFF9003C),
                             Qt::AlignLeft | Qt::AlignVCenter, this);
    m_error->setObjectName(QStringLiteral("changePwdError"));
    // The controller may already hold a message, so the first state is taken from it here; the
    // listener below follows later changes.
    m_error->setVisible(!m_controller->errorText.value().isEmpty());
    body->addWidget(m_error);
    body->addStretch(1);
    m_completeSlot = new QVBoxLayout;
    body->addLayout(m_completeSlot);
    m_column->addLayout(body, 1);
    buildComplete();

    ChangePwdController& controller = *m_controller;
    for (int index = 0; index < 3; ++index) {
        const PasswordFieldParts& parts = kPasswordFields.at(static_cast<std::size_t>(index));
        // The index is captured by value, as the loop variable is gone when a listener runs. The
        // new flag is ignored because buildField reads both flags from the controller again.
        const auto again = [this, index](const bool&) { buildField(index); };
        (controller.*parts.hasText).listen(this, again);
        (controller.*parts.visible).listen(this, again);
    }
    controller.errorText.listen(this, [this](const QString& message) {
        m_error->setText(message);
        m_error->setVisible(!message.isEmpty());
    });
    controller.okEnabled.listen(this, [this](const bool&) { buildComplete(); });
}

void PCChangePwdView::buildField(int index)
{
    if (!m_controller) {
        return;
    }
    const auto position = static_cast<std::size_t>(index);
    QPointer<PCCommonFormField>& slot = m_fields.at(position);
    // The field is made again when its flags change; whoever was typing keeps typing.
    const bool hadFocus = slot && slot->field()->hasFocus();
    // Focus and cursor are read before the old field is hidden, since hiding a widget takes its
    // focus away.
    const int cursor = slot ? slot->field()->cursorPosition() : 0;
    // A rebuild can start from the old field's own eye tap, so the field is deleted later, from
    // the event loop, and not while its code may still be running. Hiding it at once keeps two
    // fields from showing together.
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    const PasswordFieldParts& parts = kPasswordFields.at(position);
    ChangePwdController& controller = *m_controller;
    // This points into the controller and is valid only as long as the controller lives, so the
    // tap handler tests target before using it.
    framework::Rx<bool>* visible = &(controller.*parts.visible);
    QPointer<ChangePwdController> target(m_controller);
    PCCommonFormFieldOptions options;
    options.height = kPasswordFieldHeight;
    options.contentPadding = QMargins(20, 12, 10, 12);
    options.inputFormatters = InputFilter::lettersAndDigits;
    options.length = kPasswordInputLimit;
    options.showEye = true;
    options.showEyeOpen = visible->value();
    options.suffixIconEyeOnTap = [target, visible] {
        if (target) {
            visible->setValue(!visible->value());
        }
    };
    // The typed text belongs to the controller's input object, which is handed to each new field.
    // The eye option and this flag are opposites: with visible false, showEyeOpen is false and
    // true is passed here.
    auto* field = new PCCommonFormField(controller.*parts.input, passwordHint(index), !visible->value(),
                                        (controller.*parts.hasText).value(), IMTextFieldKeyboard::visiblePassword,
                                        15, std::move(options), this);
    field->setObjectName(QString::fromLatin1(parts.name));
    field->setFixedHeight(kPasswordFieldHeight);
    slot = field;
    m_slots.at(position)->addWidget(field);
    // Focus can return only once the new field exists. The cursor is set after it, so someone
    // typing in the middle of the text continues there.
    if (hadFocus) {
        field->field()->setFocus();
        field->field()->setCursorPosition(cursor);
    }
}

void PCChangePwdView::buildComplete()
{
    if (!m_controller) {
        return;
    }
    if (m_complete) {
        m_complete->hide();
        m_complete->deleteLater();
    }
    CommonButtonOptions options;
    // The enabled state is fixed when the button is made, which is why a change of okEnabled
    // builds a new one.
    options.enabled = m_controller->okEnabled.value();
    options.height = 48;
    options.radius = 10;
    QPointer<ChangePwdController> target(m_controller);
    m_complete = new CommonButton(
        [target] {
            // Checked again at the click, because the controller may have gone or the form may
            // have become incomplete since the button was built.
            if (target && target->okEnabled.value()) {
                framework::startTask(target->changePassword(), QStringLiteral("change password"));
            }
        },
        text("complete"), 327, options, this);
    m_complete->setObjectName(QStringLiteral("changePwdComplete"));
    m_complete->setFixedSize(327, 48);
    m_completeSlot->addWidget(m_complete, 0, Qt::AlignHCenter);
}

namespace {
// The constant exists only for its initialiser, which registers the pane during static
// initialisation, so the settings view can make it without naming this class. The factory runs
// later, when a pane is wanted.
const bool kChangePwdPaneRegistered = [] {
    PCSettingsView::registerPane(SettingsPane::changePwd, [] { return new PCChangePwdView; });
    return true;
}();
} // namespace

} // namespace app
