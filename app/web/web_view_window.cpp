#include "app/web/web_view_window.h"

#include "app/core/console_log.h"
#include "app/web/web_profiles.h"

#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace app {

BridgePage::BridgePage(WebViewWindow* window, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_window(window) {
    applyCertificateRule(this);
    // Pages reach the bridge by navigating to "sw://" addresses, also without a click; every such request
    // still passes acceptNavigationRequest, which never lets one leave the app.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

bool BridgePage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool isMainFrame) {
    // The page's own address is still the one that asks: a navigation is decided before it commits.
    return WebViewUtil::instance().handleNavigation(*m_window, url, isMainFrame, this->url());
}

WebViewWindow* WebViewWindow::open(const QUrl& url) {
    auto* window = new WebViewWindow;
    window->m_view->setUrl(url);
    window->show();
    if (ConsoleLog::isDevelopmentBuild()) {
        window->openDevTools();
    }
    return window;
}

WebViewWindow::WebViewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("webViewWindow"));
    setWindowTitle(QString());
    resize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWebEngineProfile* profile = bridgeProfile(); // before any browser object exists
    m_view = new QWebEngineView(this);
    m_page = new BridgePage(this, profile, m_view);
    m_view->setPage(m_page);
    layout->addWidget(m_view);
}

WebViewWindow::~WebViewWindow() {
    if (m_devTools) {
        m_devTools->deleteLater();
    }
}

void WebViewWindow::closeWindow() {
    close();
}

void WebViewWindow::reloadPage() {
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebViewWindow::runScript(const QString& script, std::function<void(const QString& result)> done) {
    m_page->runJavaScript(script, [done = std::move(done)](const QVariant& result) {
        if (done) {
            done(result.toString());
        }
    });
}

void WebViewWindow::openDevTools() {
    auto* tools = new QWebEngineView;
    tools->setAttribute(Qt::WA_DeleteOnClose);
    tools->setObjectName(QStringLiteral("webViewDevTools"));
    m_page->setDevToolsPage(tools->page());
    tools->resize(kSize);
    tools->show();
    m_devTools = tools;
}

} // namespace app
