#include "app/web/html_view.h"

#include "app/ui_kit/app_bars.h"
#include "app/web/web_profiles.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace app {

LinkPage::LinkPage(QObject* parent)
    : QWebEnginePage(linkProfile(), parent) {
    applyCertificateRule(this);
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool LinkPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool /*isMainFrame*/) {
    return isLinkNavigationAllowed(url);
}

HtmlView::HtmlView(QString url, QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url)) {
    setObjectName(QStringLiteral("htmlView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AppBarOptions options;
    options.color = Qt::white;
    options.titleColor = Qt::black;
    m_bar = appBar(framework::translate(QStringLiteral("webpage")), this, options);
    if (QLabel* title = m_bar->titleLabel()) {
        QFont font = title->font();
        font.setPixelSize(18);
        title->setFont(font);
    }
    layout->addWidget(m_bar);

    prepareWebEngine(); // before any browser object exists
    m_controller = new QWebEngineView(this);
    // The view owns its page, so the page goes before the view does.
    m_controller->setPage(new LinkPage(m_controller));
    layout->addWidget(m_controller, 1);
    const QUrl address(m_url);
    if (isLinkNavigationAllowed(address)) {
        m_controller->setUrl(address);
    }
}

void HtmlView::open(const QString& url) {
    if (auto* navigator = framework::Navigator::instance()) {
        framework::RoutePage page;
        page.page = [url]() -> QWidget* { return new HtmlView(url); };
        navigator->openPage(std::move(page));
    }
}

} // namespace app
