#include "app/account/pc_login_author.h"
#include "app/core/translation_service.h"

#include "app/account/scan_login_link.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

QString argumentText(const std::optional<QVariantMap>& arguments, const char* key)
{
    return arguments ? arguments->value(QString::fromLatin1(key)).toString() : QString();
}

} // namespace

PCLoginAuthorController::PCLoginAuthorController() = default;

PCLoginAuthorController::PCLoginAuthorController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void PCLoginAuthorController::onReady()
{
    BaseController::onReady();
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        arguments = nav->arguments().toMap();
    }
    mode.setValue(arguments ? arguments->value(QStringLiteral("status")).toBool() : false);
    if (!mode.value()) {
        return;
    }
    PreferencesStore& store = PreferencesStore::instance();
    const ScanLoginLink& link = scanLoginLink();
    if (link.sendScanFinish) {
        link.sendScanFinish(argumentText(arguments, "channel"), store.getString(QString::fromLatin1(prefs::kChannel)),
                            store.getString(QString::fromLatin1(prefs::kFaceUrl)));
    } else {
        runScanLoginHook({}, "sendScanFinish");
    }
}

QCoro::Task<> PCLoginAuthorController::authorLogin(int status)
{
    if (busy) {
        co_return;
    }
    // Stays set for the rest of the page's life: a failed confirmation is not sent again from here.
    busy = true;
    const framework::LifeGuard alive = guard();
    auto request = repository().appAuthorPCLogin(argumentText(arguments, "channel"), argumentText(arguments, "uuid"),
                                                 QString::number(status));
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    if (status == kLogin) {
        QPointer<PCLoginAuthorController> self(this);
        m_indicator = showLoadingBox(text("PC_login_in_progress"), kIndicatorMs, [self] {
            if (!self) {
                return;
            }
            self->m_indicator = 0;
            self->firePcLive(true);
            self->closePage();
        });
        co_return;
    }
    firePcLive(false);
    closePage();
}

void PCLoginAuthorController::exitPCLogin()
{
    firePcLive(false);
    runScanLoginHook(scanLoginLink().sendExitLogin, "sendExitLogin");
    closePage();
}

void PCLoginAuthorController::firePcLive(bool live)
{
    if (scanLoginLink().pcLive) {
        scanLoginLink().pcLive(live);
    } else {
        runScanLoginHook({}, "pcLive");
    }
}

void PCLoginAuthorController::closeIndicator()
{
    if (m_indicator == 0) {
        return;
    }
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissId(m_indicator);
    }
}

void PCLoginAuthorController::closePage()
{
    if (m_closing || isClosed()) {
        return;
    }
    m_closing = true;
    framework::Navigator* nav = framework::Navigator::instance();
    if (nav && nav->currentName() == QLatin1String("/pc-login-autor")) {
        nav->back();
    }
}

void PCLoginAuthorBinding::dependencies()
{
    framework::Registry::instance().put<PCLoginAuthorController>(std::make_unique<PCLoginAuthorController>());
}

PCLoginAuthorPage::PCLoginAuthorPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcLoginAuthorPage"));
    fillBackground(this, Qt::white);
    framework::Registry& registry = framework::Registry::instance();
    m_controller = registry.tryFind<PCLoginAuthorController>();
    if (!m_controller) {
        m_controller = &registry.put<PCLoginAuthorController>(std::make_unique<PCLoginAuthorController>());
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 36);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pcLoginAuthorBar"));
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    auto* back = new ThrottleButton([] { navigateBack(); }, new BackArrowIcon(QSizeF(18.67, 18.67), Qt::black), bar);
    back->setObjectName(QStringLiteral("pcLoginAuthorBack"));
    back->setFixedSize(32, 32);
    barRow->addWidget(back);
    m_title = makePlainLabel(QString(), uiFont(17, 700), Qt::black, Qt::AlignCenter, bar);
    m_title->setObjectName(QStringLiteral("pcLoginAuthorTitle"));
    barRow->addWidget(m_title, 1);
    barRow->addSpacing(32);
    column->addWidget(bar);

    column->addSpacing(64 - 56);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("pcLoginAuthorPicture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("br_pc_scan_login_pc"), QSize(240, 160)));
    column->addWidget(picture);
    column->addSpacing(24);
    auto* caption = makePlainLabel(text("device_logged_in"), uiFont(13, 700), Qt::black, Qt::AlignCenter, this);
    column->addWidget(caption);
    column->addStretch(1);

    MyButtonOptions wide;
    wide.width = kFillWidth;
    wide.height = 56;
    wide.enabled = true;
    PCLoginAuthorController* controller = m_controller;
    auto* login = new MyButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->authorLogin(PCLoginAuthorController::kLogin),
                                     QStringLiteral("desktop login confirmation"));
            }
        },
        text("login"), wide, this);
    login->setObjectName(QStringLiteral("pcLoginAuthorLogin"));
    m_login = login;
    auto* cancelLabel = makePlainLabel(text("cancel_login"), uiFont(10, 500), QColor(0xFF918F99), Qt::AlignCenter);
    auto* cancel = new ThrottleButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->authorLogin(PCLoginAuthorController::kRefuse),
                                     QStringLiteral("desktop login refusal"));
            }
        },
        cancelLabel, this, std::chrono::milliseconds(300));
    cancel->setObjectName(QStringLiteral("pcLoginAuthorCancel"));
    m_cancel = cancel;
    auto* exit = new MyButton(
        [controller] {
            if (controller) {
                controller->exitPCLogin();
            }
        },
        text("ext"), wide, this);
    exit->setObjectName(QStringLiteral("pcLoginAuthorExit"));
    m_exit = exit;

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(25, 0, 25, 0);
    buttons->setSpacing(0);
    buttons->addWidget(login);
    buttons->addSpacing(24);
    buttons->addWidget(cancel);
    buttons->addWidget(exit);
    column->addLayout(buttons);

    showMode(m_controller->mode.value());
    m_controller->mode.listen(this, [this](const bool& confirmation) { showMode(confirmation); });
}

QString PCLoginAuthorPage::title() const { return m_title->text(); }

void PCLoginAuthorPage::showMode(bool confirmation)
{
    m_title->setText(text(confirmation ? "sure_login" : "logged_in_device"));
    m_login->setVisible(confirmation);
    m_cancel->setVisible(confirmation);
    m_exit->setVisible(!confirmation);
}

namespace {
const bool kPcLoginAuthorRegistered = PageSources::registerPage(
    QStringLiteral("/pc-login-autor"),
    {[]() -> QWidget* { return new PCLoginAuthorPage; }, std::make_shared<PCLoginAuthorBinding>()});
} // namespace

} // namespace app
