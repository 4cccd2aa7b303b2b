/*
 * Lets the user enter a full name and send it for account verification. The controller starts a
 * load of the earlier record as it is initialised and puts the name found there into
 * nameController, the value that the view's input box edits. The button starts verifyAccount(),
 * which checks the name, sends it and closes the page once the server accepts it. Both coroutines
 * can outlive the page, so they check a life guard after waiting.
 */
#include "app/wallet/verify_account.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/apis.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/wallet/wallet_route_bindings.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr char kVerifyRoute[] = "/verify_account";

// The earlier record's name, empty when there is none.
QString verifiedName(const VerifyData& data)
{
    // Both levels are optional: a missing record and a record without a name give the same empty
    // text.
    return data.userVerification ? data.userVerification->realName.value_or(QString()) : QString();
}

const bool kVerifyPageRegistered = PageSources::registerPage(
    QString::fromLatin1(kVerifyRoute),
    {[] { return static_cast<QWidget*>(new VerifyAccountView); }, walletRouteBinding(QString::fromLatin1(kVerifyRoute))});
} // namespace

VerifyController::VerifyController()
    : profile(framework::Registry::instance().tryFind<MeController>())
{
    setClosesLoadingFirst(true);
}

VerifyController::VerifyController(RepositoryImpl& repository)
    : BaseController(repository)
    , profile(framework::Registry::instance().tryFind<MeController>())
{
    setClosesLoadingFirst(true);
}

void VerifyController::onInit()
{
    BaseController::onInit();
    // Started without waiting: the controller is initialised before the name arrives, and
    // prefilled() tells when it has.
    framework::startTask(prefill(), QStringLiteral("verification prefill"));
}

QCoro::Task<> VerifyController::prefill()
{
    // Taken before the first co_await, because the controller may be destroyed while this
    // coroutine is suspended; the members may be read afterwards only if the guard still holds.
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    // Without a settings controller the load is skipped, but the steps below still run and the
    // name ends up empty.
    if (QPointer<MeController> me = profile) {
        auto loading = me->loadVerify();
        co_await std::move(loading);
    }
    // Comes before the guard check, so the loading box goes away even when the controller did not
    // survive the wait. The id is a local and needs no member.
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    // profile is tested again here since the settings controller may have gone during the wait,
    // which turns the QPointer null.
    nameController.setValue(profile ? verifiedName(profile->verifyData.value()) : QString());
    // Set even when no earlier name was found: it means that the record was asked for, not that
    // there was one.
    m_prefilled = true;
}

bool VerifyController::validation()
{
    if (nameController.value().isEmpty()) {
        UserNotices::toastTextCenter(text("please_enter_your_name"));
        return false;
    }
    return true;
}

QCoro::Task<> VerifyController::verifyAccount()
{
    if (!validation()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    // Stays false when the request throws, so a refusal and a failure leave through the same exit
    // below.
    bool accepted = false;
    try {
        auto sending = Apis::verifyAccount(preferredUserId(), nameController.value());
        accepted = co_await std::move(sending);
    } catch (const std::exception& error) {
        // A failed request leaves the page as it is; the name stays as typed.
        FileUtils::writeToLogFile(QStringLiteral("verification not sent: %1").arg(QString::fromUtf8(error.what())));
    }
    // If the controller went away during the request, the user has left the page: no toast is
    // shown and no navigation happens, even if the server accepted the name.
    if (!alive || !accepted) {
        co_return;
    }
    UserNotices::toastTextCenter(text("submit_successful"));
    // The user may have moved to another page while the request ran, and back() would then close
    // that one. The prefix test also accepts a current name with something after the route.
    if (framework::Navigator* navigator = framework::Navigator::instance();
        navigator && navigator->currentName().startsWith(QLatin1String(kVerifyRoute))) {
        navigator->back();
    }
}

VerifyAccountView::VerifyAccountView(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<VerifyController>())
{
    setObjectName(QStringLiteral("VerifyAccountView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#VerifyAccountView { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("verify_account"), this));
    // The page then has just its title bar, and nameBox() and button() return null.
    if (!m_controller) {
        column->addStretch(1);
        return;
    }
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 24, 0, 36);
    wallet::InputBoxWidgetOptions options;
    options.label = text("name_id");
    options.hint = text("write_here");
    m_name = new wallet::InputBoxWidget(m_controller->nameController, std::move(options), this);
    body->addWidget(m_name);
    body->addStretch(1);
    MyButtonOptions button;
    button.width = kFillWidth;
    const bool held = !m_controller->nameController.value().isEmpty();
    // The button holds a guarded pointer to the controller, not the view, so a tap after the
    // controller has gone does nothing.
    QPointer<VerifyController> controller = m_controller;
    m_button = new MyButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->verifyAccount(), QStringLiteral("verification"));
            }
        },
        text(held ? "update" : "done"), button, this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->addWidget(m_button);
    body->addLayout(buttonRow);
    column->addLayout(body, 1);
}

// Qt passes a press up to this widget when the child under it does not accept it, so a press that
// the input box handles itself keeps the focus there.
void VerifyAccountView::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

} // namespace app
