/*
 * Builds the page that asks for a new password and connects it to a ResetPasswordController from
 * the registry. The typed text lives in the controller, so the input field can be thrown away and
 * rebuilt whenever hasText reports, without losing what was typed. The back and language buttons
 * stand outside the column layout and get their places in resizeEvent(). The last statement enters
 * the page under its route together with its binding.
 */
#include "app/account/reset_password_page.h"

#include "app/account/account_upkeep_parts.h"
#include "app/account/upkeep_colors.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/language_choosers.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

ZavezozorResetPasswordView::ZavezozorResetPasswordView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("resetPasswordView"));
    fillBackground(this, QColor::fromRgba(0xFFF7F7F7));
    setFocusPolicy(Qt::StrongFocus);

    // A controller that is already registered is used as it is; otherwise the page registers one,
    // so it can also be built without its binding having run.
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<ResetPasswordController>()) {
        registry.put<ResetPasswordController>(std::make_unique<ResetPasswordController>());
    }
    m_controller = &registry.find<ResetPasswordController>();
    ResetPasswordController& controller = *m_controller;

    auto* column = new QVBoxLayout(this);
    // The top margin of 96 leaves room for the two floating buttons, which end at 64 (24 + 40) and
    // 57 (30 + 27).
    column->setContentsMargins(28, 96, 28, 40);
    column->setSpacing(0);
    column->addWidget(makePlainLabel(QStringLiteral("设置密码"), uiFont(16, 500), QColor::fromRgba(0xFF312B3E),
                                     Qt::AlignLeft | Qt::AlignVCenter, this));
    column->addSpacing(6);
    column->addWidget(makePlainLabel(QStringLiteral("密码限制8-12位数字+字母"), uiFont(9), QColor::fromRgba(0xFF918F99),
                                     Qt::AlignLeft | Qt::AlignVCenter, this));
    column->addSpacing(24);
    // The slot has the same fixed height as the field, 56, so the widgets below do not shift while
    // one field replaces another.
    auto* slot = new QWidget(this);
    slot->setFixedHeight(56);
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldSlot = slot;
    column->addWidget(slot);
    buildField();
    controller.hasText.listen(this, [this](const bool&) { buildField(); });
    column->addSpacing(32);

    CommonButtonOptions options;
    options.height = 56;
    options.radius = 28;
    options.color = QColor::fromRgba(kUpkeepViolet);
    options.textStyle = uiFont(16, 500);
    auto* login = new CommonButton([this] { onLoginTap(); }, framework::translate(QStringLiteral("login")), kFillWidth,
                                   options, this);
    login->setObjectName(QStringLiteral("resetLoginButton"));
    m_login = login;
    column->addWidget(login);
    column->addStretch(1);

    // The callback holds the controller weakly, because a completed sign-in removes it from the
    // registry while this button may still exist.
    QPointer<ResetPasswordController> target(&controller);
    m_back = new ThrottleButton([target] {
        if (target) {
            target->back();
        }
    }, new BackArrowIcon(QSizeF(18.67, 18.67), QColor::fromRgba(0xFF312B3E)), this);
    m_back->setObjectName(QStringLiteral("resetBack"));
    m_back->setFixedSize(40, 40);

    m_language = new ThrottleButton([this] {
        reportUsage(QStringLiteral("aad***003"));
        // The chooser takes 55 percent of the page width, between one half and two thirds: a page
        // 900 wide gives 495, within 450 and 600.
        const qreal width = qBound(this->width() / 2.0, this->width() * 0.55, this->width() * 2 / 3.0);
        showChooserBox(languageWidget(), QSizeF(width, 196), Qt::white);
    }, new AssetPicture(QStringLiteral("br_setting_language"), QSizeF(26.67, 26.67)), this);
    m_language->setObjectName(QStringLiteral("resetLanguage"));
    m_language->setFixedSize(27, 27);
}

// Replaces the input field with a new one, because showDelete is handed over when the field is
// constructed. The new field is bound to the same password input and so shows the same text.
void ZavezozorResetPasswordView::buildField()
{
    if (!m_controller) {
        return;
    }
    // Focus has to be read before the old field is hidden, since a hidden widget loses it.
    const bool hadFocus = m_field && m_field->field()->hasFocus();
    if (m_field) {
        m_field->hide();
        // The rebuild can be set off by typing in this very field. Deferred deletion lets the
        // field's own code return before the object goes away.
        m_field->deleteLater();
    }
    CommonFormFieldOptions options;
    options.hintText = QStringLiteral("请设置您的登录密码");
    options.fillColor = QColor::fromRgba(0xFFF1EDFD);
    options.radius = 20;
    options.height = 56;
    options.fontSize = 11;
    options.showDelete = m_controller->hasText.value();
    m_field = new CommonFormField(m_controller->password, options, m_fieldSlot);
    m_field->setObjectName(QStringLiteral("resetPasswordField"));
    m_fieldSlot->layout()->addWidget(m_field);
    // Without this the user would have to click into the field again after the first character.
    if (hadFocus) {
        m_field->field()->setFocus();
    }
}

void ZavezozorResetPasswordView::onLoginTap()
{
    reportUsage(QStringLiteral("aad***003"));
    if (m_controller) {
        // The message callback captures nothing, so it does not depend on this page still existing
        // when the task calls it.
        framework::startTask(m_controller->updatePassWord([](const QString& message) { showSnackBar(message); }),
                             QStringLiteral("new password"));
    }
}

void ZavezozorResetPasswordView::keyPressEvent(QKeyEvent* event)
{
    // Once the controller is gone, Escape is passed on to QWidget like the other keys.
    if (event->key() == Qt::Key_Escape && m_controller) {
        m_controller->back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ZavezozorResetPasswordView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_back->move(16, 24);
    // Keeps 28 pixels free at the right edge: on a page 400 wide the 27 pixel button starts at
    // 345.
    m_language->move(width() - 28 - m_language->width(), 30);
    m_back->raise();
    m_language->raise();
}

namespace {
// The constant exists for the sake of its initializer, which registers the page during static
// initialization.
const bool kResetPasswordPageRegistered = PageSources::registerPage(
    QStringLiteral("/reset-password"),
    {[]() -> QWidget* { return new ZavezozorResetPasswordView; }, std::make_shared<ResetPasswordBinding>()});
} // namespace

} // namespace app
