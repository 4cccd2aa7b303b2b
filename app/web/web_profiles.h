#pragma once

#include <QList>
#include <QSslCertificate>
#include <QUrl>

class QWebEngineCertificateError;
class QWebEnginePage;
class QWebEngineProfile;

namespace app {

// Sets up the process for the browser engine once, before its first use: the shared OpenGL context that the
// browser's views share with is made, and when the process runs as root the engine's sandbox cannot start,
// so it is switched off, with a warning on the console.
void prepareWebEngine();

// The profile of the web-service windows that talk to the app: one fixed, persistent storage folder for all
// of them, so the pages keep their own logins between windows.
QWebEngineProfile* bridgeProfile();
// The profile of pages opened from links in chats: kept in memory only and apart from the bridge's, so a
// linked page neither sees the web service's storage nor reaches the bridge.
QWebEngineProfile* linkProfile();

// Certificates trusted besides the system's (a test's, or the local server's own that the deployment
// settings name as "trusted_certificate_file"). A certificate error is accepted only when the server's own
// certificate is one of these; every other one stops the load.
void setTrustedWebCertificates(QList<QSslCertificate> certificates);
[[nodiscard]] bool isTrustedWebCertificate(const QList<QSslCertificate>& chain);
// Connects the page's certificate errors to the rule above.
void applyCertificateRule(QWebEnginePage* page);

// Whether a page opened from a link may go to url: web addresses only, so no other scheme (the bridge's
// "sw", local files, external programs) is reached from a linked page.
[[nodiscard]] bool isLinkNavigationAllowed(const QUrl& url);

} // namespace app
