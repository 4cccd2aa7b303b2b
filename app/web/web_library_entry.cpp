// The entry of the library "app_web": the browser windows, loaded when the first web page opens.
#include "app/web/html_view.h"
#include "app/web/user_agreement_view.h"
#include "app/web/web_library.h"
#include "app/web/web_profiles.h"
#include "app/web/web_view_page.h"
#include "app/web/web_view_window.h"

namespace {

void openWindow(const QUrl& url) {
    app::WebViewWindow::open(url);
}

void openLinkPage(const QString& url) {
    app::HtmlView::open(url);
}

void openAgreementPage(const QString& type) {
    app::UserAgreementView::open(type);
}

QWidget* makeWebViewPage(const QString& tag) {
    return new app::WebViewPage(tag);
}

const app::WebLibraryTable kWebTable{openWindow, openLinkPage, openAgreementPage, makeWebViewPage};

} // namespace

extern "C" Q_DECL_EXPORT const app::WebLibraryTable* murvelWebLibrary() {
    app::prepareWebEngine();
    return &kWebTable;
}
