#include "app/settings/feedback_controller.h"

#include "app/core/translation_service.h"
#include "app/service/document_store_manager.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"

namespace app {

namespace {
constexpr char kReportPlatform[] = "windows"; // the server sorts reports by this name; kept on every OS
} // namespace

FeedbackController::FeedbackController() = default;

FeedbackController::FeedbackController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void FeedbackController::onInit()
{
    BaseController::onInit();
    description.listen(this, [this](const QString&) { setClick(); });
}

void FeedbackController::onClose()
{
    closeIndicator();
    description.close();
    BaseController::onClose();
}

void FeedbackController::setClick() { submitEnabled.setValue(!description.value().isEmpty()); }

QString FeedbackController::reportDescription(const QString& text, const QString& version)
{
    return text + QStringLiteral("-") + QStringLiteral("Platform = ") + QLatin1String(kReportPlatform) +
           QStringLiteral("  app-version= ") + version;
}

void FeedbackController::closeIndicator()
{
    if (m_indicator != 0) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(m_indicator);
        }
        m_indicator = 0;
    }
}

void FeedbackController::uploadLogFile()
{
    if (description.value().isEmpty()) {
        showToastTextCenter(text("feedback_empty_tip"));
        return;
    }
    closeIndicator();
    m_indicator = showLoadingBox(QString(), std::nullopt);
    framework::startTask(uploadFeedback(), QStringLiteral("feedback report"));
}

QCoro::Task<> FeedbackController::uploadFeedback()
{
    const framework::LifeGuard alive = guard();
    // Read before sending: what is logged while the report travels stays for the next one.
    const DocumentStoreManager::LogReport log = DocumentStoreManager::instance().readLogReport();
    const QString userId = UserData::instance().userId();
    const QString sent = reportDescription(description.value(), QStringLiteral(MURVEL_VERSION_NAME));
    auto request = repository().feedback(log.text, sent, userId);
    CallOptions<ApiResponse> options;
    options.onComplete = [this] { closeIndicator(); };
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    description.setValue(QString());
    if (log.lastId) {
        DocumentStoreManager::instance().deleteLogThrough(*log.lastId);
    }
    showToastTextCenter(text("feedback_tip_upload_success"));
    framework::routingBack();
}

void FeedbackBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<FeedbackController>()) {
        registry.lazyPut<FeedbackController>([] { return std::make_unique<FeedbackController>(); });
    }
}

} // namespace app
