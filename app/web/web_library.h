#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace app {

// The browser windows (WebViewWindow, HtmlView) are a library of their own, "app_web", beside the app code:
// Qt WebEngine, with Qt Quick and the shared OpenGL context, is loaded when the first web page opens. The
// rest of the app opens pages through WebLibrary.
struct WebLibraryTable {
    // A web-service window on url (WebViewWindow::open).
    void (*openWindow)(const QUrl& url);
    // A page from a chat's link on the app's navigator (HtmlView::open).
    void (*openLinkPage)(const QString& url);
    // An agreement document page (UserAgreementView::open).
    void (*openAgreementPage)(const QString& type);
    // The page of "/webview_page" over the controller registered under the tag (WebViewPage).
    QWidget* (*makeWebViewPage)(const QString& tag);
};

inline constexpr char kWebLibraryName[] = "app_web";
inline constexpr char kWebLibraryEntry[] = "murvelWebLibrary";

class WebLibrary final {
public:
    // Each loads the library on first use; false, with the reason on the console, when it cannot be loaded.
    static bool openWindow(const QUrl& url);
    static bool openLinkPage(const QString& url);
    // Type "1" the privacy policy, "2" the user agreement.
    static bool openAgreementPage(const QString& type);
    // The in-app web page of the tag; an empty page when the library cannot be loaded.
    static QWidget* makeWebViewPage(const QString& tag);
};

} // namespace app
