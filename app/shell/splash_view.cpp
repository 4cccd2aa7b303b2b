#include "app/shell/splash_view.h"

#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/repository_impl.h"
#include "app/service/login_model.h"
#include "app/service/user_data.h"
#include "app/shell/app_pages.h"
#include "app/shell/messaging_link.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace app {

namespace {

void replaceWith(const QString& name, const QVariant& arguments = {})
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->replace(name, arguments);
    }
}

} // namespace

SplashController::SplashController(std::chrono::milliseconds jumpDelay, CheckNetWork* network)
    : m_jumpDelay(jumpDelay)
    , m_network(network)
{
}

QCoro::Task<> SplashController::goNext(ErrorHandler onError)
{
    const framework::LifeGuard alive = guard();
    const QString token = UserData::instance().token();
    // Obtaining the watcher starts the watching; its first answer needs a moment.
    CheckNetWork& network = m_network ? *m_network : CheckNetWork::instance();
    co_await QCoro::sleepFor(kNetworkWait);
    if (!alive) {
        co_return;
    }
    if (token.isEmpty()) {
        jumpToLoginPage();
        MessagingLink::instance().versionCheck();
        co_return;
    }
    if (network.status.value() == NetworkStatus::connected) {
        co_await getTokenLoginInfo(token, std::move(onError));
        co_return;
    }
    // Offline start: the stored token is trusted until the network is back.
    co_await startSignedInServices();
    if (!alive) {
        co_return;
    }
    openMainPage();
}

QCoro::Task<> SplashController::getTokenLoginInfo(QString token, ErrorHandler onError)
{
    const framework::LifeGuard alive = guard();
    CallOptions<LoginModel> options;
    options.showLoad = false;
    options.onError = [onError](const BaseException& error) {
        if (onError) {
            onError(error.message());
        }
    };
    auto request = repository().getTokenLoginInfo(std::move(token));
    auto call = callDataService<LoginModel>(std::move(request), {}, std::move(options));
    const std::optional<LoginModel> record = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!record) {
        // The stored token stays: a later start may renew it.
        jumpToLoginPage();
        co_return;
    }
    UserData& user = UserData::instance();
    user.saveLoginModelData(*record, record->area.value_or(QString()));
    FileUtils::writeToLogFile(QStringLiteral("auto login: a new token was received at ") +
                              QDateTime::currentDateTime().toString(Qt::ISODate));
    co_await startSignedInServices();
    if (!alive) {
        co_return;
    }
    if (record->retpwd.value_or(QString()) == QLatin1String("2")) {
        QVariantMap arguments;
        const QString area = record->area.value_or(QString());
        arguments.insert(QStringLiteral("areaCode"), area.isEmpty() ? user.areaCode() : area);
        arguments.insert(QStringLiteral("phone"), record->phone.value_or(QString()));
        arguments.insert(QStringLiteral("userId"),
                         record->userId ? QString::number(*record->userId) : QString());
        arguments.insert(QStringLiteral("oldPassword"), QString());
        arguments.insert(QStringLiteral("isFromAutoLogin"), true);
        replaceWith(QStringLiteral("/reset-password"), arguments);
        co_return;
    }
    openMainPage();
}

QCoro::Task<> SplashController::startSignedInServices()
{
    const framework::LifeGuard alive = guard();
    try {
        co_await MessagingLink::instance().startRealtime();
    } catch (const std::exception& error) {
        LogUtil::e(QStringLiteral("start of the real-time client failed: ") + QString::fromUtf8(error.what()));
    }
    if (!alive) {
        co_return;
    }
    DataBaseTool& database = DataBaseTool::instance();
    if (!database.isDataBaseOpen()) {
        const UserData& user = UserData::instance();
        // openDataBase completes in every case and logs its own failure.
        co_await database.openDataBase(user.userChannel(), user.userId());
    }
}

void SplashController::openMainPage()
{
    // After a zero delay, so the splash page finishes its current turn first.
    QTimer::singleShot(0, this, [] {
        replaceWith(QStringLiteral("/pcmain"));
        framework::startTask(MessagingLink::instance().singleLoginMessage(),
                             QStringLiteral("single login notice"));
    });
}

void SplashController::jumpToLoginPage()
{
    QTimer::singleShot(m_jumpDelay, this, [] { replaceWith(QStringLiteral("/scanlogin")); });
}

void SplashBinding::dependencies()
{
    framework::Registry::instance().lazyPut<SplashController>(
        [] { return std::make_unique<SplashController>(std::chrono::milliseconds(50)); });
}

LaunchSplashTimerView::LaunchSplashTimerView(std::function<void()> callback, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("launchSplashTimerView"));
    auto* layout = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("darkLogo"));
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap image = uiAssetPixmap(QStringLiteral("dark_logo"), QSize(130, 130));
    if (!image.isNull()) {
        logo->setPixmap(image);
    } else {
        logo->setTextFormat(Qt::PlainText);
        logo->setText(QStringLiteral("Murvel"));
        QFont font = logo->font();
        font.setPointSize(32);
        logo->setFont(font);
    }
    layout->addWidget(logo, 0, Qt::AlignCenter);
    if (callback) {
        callback();
    }
}

SplashView::SplashView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splashPage"));
    auto& controller = framework::find<SplashController>();
    QPointer<SplashController> target(&controller);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LaunchSplashTimerView([target] {
        if (!target) {
            return;
        }
        framework::startTask(target->goNext([](const QString& text) { showSnackBar(text); }),
                             QStringLiteral("splash decision"));
    }, this));
}

namespace {
const bool kSplashViewRegistered = PageSources::registerPage(
    QStringLiteral("/splash"), {[]() -> QWidget* { return new SplashView; }, std::make_shared<SplashBinding>()});
} // namespace

} // namespace app
