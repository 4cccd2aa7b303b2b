#include "app/web/html_view.h"

#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/layout_utils.h"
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

LinkPageFrame buildLinkPageFrame(QWidget* page, const QString& title, int titlePixelSize,
                                 std::function<void()> onBack) {
    fillBackground(page, Qt::white);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AppBarOptions options;
    options.color = Qt::white;
    options.titleColor = Qt::black;
    options.onBack = std::move(onBack);
    LinkPageFrame frame;
    frame.bar = appBar(title, page, options);
    if (QLabel* label = frame.bar->titleLabel()) {
        QFont font = label->font();
        font.setPixelSize(titlePixelSize);
        label->setFont(font);
    }
    layout->addWidget(frame.bar);

    prepareWebEngine(); // before any browser object exists
    frame.view = new QWebEngineView(page);
    // The view owns its page, so the page goes before the view does.
    frame.view->setPage(new LinkPage(frame.view));
    layout->addWidget(frame.view, 1);
    return frame;
}

HtmlView::HtmlView(QString url, QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url)) {
    setObjectName(QStringLiteral("htmlView"));
    const LinkPageFrame frame = buildLinkPageFrame(this, framework::translate(QStringLiteral("webpage")), 18);
    m_bar = frame.bar;
    m_controller = frame.view;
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
