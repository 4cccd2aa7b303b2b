/*
 * Builds the page that shows a registered controller's address, in one of two layouts. The
 * controller does not hold the view: it announces addresses by a signal, and the page passes them
 * to whichever view it made.
 */
#include "app/web/web_view_page.h"

#include "app/service/usage_tracking.h"
#include "app/ui_kit/layout_utils.h"
#include "app/web/html_view.h"
#include "app/web/html_web_view_controller.h"
#include "app/web/web_profiles.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QVBoxLayout>
#include <QWebEngineView>

namespace app {

WebViewPage::WebViewPage(const QString& tag, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("webViewPage"));
    // The page only borrows the controller. The pointer turns null if that object is destroyed
    // first, so users of controller() must expect null.
    m_controller = &framework::Registry::instance().find<HtmlWebViewController>(tag);
    if (!m_controller->getToken.isEmpty()) {
        const LinkPageFrame frame =
            buildLinkPageFrame(this, framework::translate(QStringLiteral("service")), 18, [] {
                reportUsage(QStringLiteral("afj***001"));
                if (framework::Navigator* navigator = framework::Navigator::instance()) {
                    navigator->back();
                }
            });
        m_bar = frame.bar;
        m_view = frame.view;
    } else {
        // No title bar: the web view fills the page.
        fillBackground(this, Qt::white);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The engine has to be prepared before the first view is created in this process.
        prepareWebEngine();
        m_view = new QWebEngineView(this);
        m_view->setPage(new LinkPage(m_view));
        layout->addWidget(m_view);
    }
    // The lambda captures the view itself, and the view is also the connection's context, so the
    // connection ends with it and no address reaches a deleted view.
    QWebEngineView* view = m_view;
    connect(m_controller->controller(), &WebPageLoads::loadRequested, view,
            [view](const QUrl& address) { view->setUrl(address); });
}

HtmlWebViewController* WebViewPage::controller() const { return m_controller.data(); }

} // namespace app
