/*
 * Forwards requests for web pages to the browser library through its table of functions. Each call
 * fetches the table first and does nothing more than report false, or return a blank page, when
 * there is none.
 */
#include "app/web/web_library.h"

#include "app/core/app_libraries.h"
#include "platform/shared_gl_context.h"

#include <QWidget>

namespace app {

namespace {
const WebLibraryTable* loadedWebTable() {
    // The browser library's own start-up already looks for the shared context: make it first.
    platform::createSharedGlContext();
    return AppLibraries::table<WebLibraryTable>(QString::fromLatin1(kWebLibraryName), kWebLibraryEntry);
}
} // namespace

bool WebLibrary::openWindow(const QUrl& url) {
    const WebLibraryTable* web = loadedWebTable();
    if (web) {
        // The result tells only that the library was there, not that the page has loaded.
        web->openWindow(url);
    }
    return web != nullptr;
}

bool WebLibrary::openLinkPage(const QString& url) {
    const WebLibraryTable* web = loadedWebTable();
    if (web) {
        web->openLinkPage(url);
    }
    return web != nullptr;
}

bool WebLibrary::openAgreementPage(const QString& type) {
    const WebLibraryTable* web = loadedWebTable();
    if (web) {
        web->openAgreementPage(type);
    }
    return web != nullptr;
}

QWidget* WebLibrary::makeWebViewPage(const QString& tag) {
    const WebLibraryTable* web = loadedWebTable();
    // Either way the widget comes without a parent, so the caller has to take it over.
    return web ? web->makeWebViewPage(tag) : new QWidget;
}

} // namespace app
