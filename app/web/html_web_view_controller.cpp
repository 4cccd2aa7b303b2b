#include "app/web/html_web_view_controller.h"

#include "app/core/deployment_settings.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/page_sources.h"
#include "app/web/web_library.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QUrlQuery>

namespace app {

WebPageTarget webPageTarget(const QUrl& address, const QStringList& ownHosts)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty()) {
        return WebPageTarget::refused;
    }
    if (scheme == QLatin1String("https") && ownHosts.contains(address.host().toLower())) {
        return WebPageTarget::withToken;
    }
    return WebPageTarget::plain;
}

QStringList deploymentWebHosts()
{
    return DeploymentSettings::current().ownWebHosts();
}

QUrl withPageToken(QUrl address, const QString& token)
{
    QUrlQuery query(address);
    query.removeAllQueryItems(QStringLiteral("token"));
    // Encoded here, so that "&", "=", "#" and "+" in a token stay part of its value.
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    address.setQuery(query);
    return address;
}

void WebPageLoads::load(const QUrl& address)
{
    m_requested.append(address);
    emit loadRequested(address);
}

HtmlWebViewController::HtmlWebViewController() = default;

HtmlWebViewController::HtmlWebViewController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

QString HtmlWebViewController::tagForBuildingRoute()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
    const QString given = arguments.value(QString::fromLatin1(kTagKey)).toString();
    if (!given.isEmpty()) {
        return given;
    }
    return QStringLiteral("webViewPage-%1").arg(framework::Registry::instance().currentRoute());
}

void HtmlWebViewController::setParameters(const QMap<QString, QString>& parameters)
{
    getToken = parameters.value(QStringLiteral("getToken"));
    url = parameters.value(QStringLiteral("url"));
}

void HtmlWebViewController::onInit()
{
    BaseController::onInit();
    m_controller = new WebPageLoads(this);
}

void HtmlWebViewController::onReady()
{
    BaseController::onReady();
    framework::startTask(load(), QStringLiteral("web page"));
}

QCoro::Task<> HtmlWebViewController::load()
{
    const framework::LifeGuard alive = guard();
    const QUrl address(url);
    const WebPageTarget target = webPageTarget(address, m_ownHosts.isEmpty() ? deploymentWebHosts() : m_ownHosts);
    if (target == WebPageTarget::refused) {
        // An empty page: nothing else is handed to the browser.
        co_return;
    }
    if (getToken.isEmpty() || target == WebPageTarget::plain) {
        m_controller->load(address);
        co_return;
    }
    // A failed request ends here; the task's failure goes to the error hooks, and no toast shows.
    const std::optional<QString> token = co_await repository().getHtmlToken();
    if (!alive || !token) {
        co_return;
    }
    m_controller->load(withPageToken(address, *token));
}

namespace {

class WebViewBinding final : public framework::Binding {
public:
    void dependencies() override
    {
        framework::Registry& registry = framework::Registry::instance();
        const QString tag = HtmlWebViewController::tagForBuildingRoute();
        framework::Navigator* navigator = framework::Navigator::instance();
        const QMap<QString, QString> parameters = navigator ? navigator->parameters() : QMap<QString, QString>();
        if (!registry.isRegistered<HtmlWebViewController>(tag)) {
            registry.lazyPut<HtmlWebViewController>(
                [parameters] {
                    auto controller = std::make_unique<HtmlWebViewController>();
                    controller->setParameters(parameters);
                    return controller;
                },
                tag);
        }
    }
};

} // namespace

std::shared_ptr<framework::Binding> makeWebViewBinding() { return std::make_shared<WebViewBinding>(); }

namespace {
// The page itself is a browser page: it comes from the browser library, loaded when it first opens.
const bool kWebViewPageRegistered = PageSources::registerPage(
    QStringLiteral("/webview_page"),
    {[] { return WebLibrary::makeWebViewPage(HtmlWebViewController::tagForBuildingRoute()); }, makeWebViewBinding()});
} // namespace

} // namespace app
