#include "app/web/web_profiles.h"

#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"

#include <QCoreApplication>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace app {

namespace {
// The certificate a development configuration names for its local server (none in production).
const QList<QSslCertificate>& deploymentCertificates() {
    static const QList<QSslCertificate> certificates = [] {
        const QString file = DeploymentSettings::current().trustedCertificateFile;
        return file.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(file, QSsl::Pem);
    }();
    return certificates;
}

QList<QSslCertificate>& trusted() {
    static QList<QSslCertificate> certificates;
    return certificates;
}
} // namespace

void prepareWebEngine() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
#ifndef _WIN32
    if (::geteuid() == 0) {
        ConsoleLog::write(QStringLiteral("Running as root: the web view's sandbox is switched off."), true);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox")) {
            flags = flags.isEmpty() ? QByteArrayLiteral("--no-sandbox") : flags + " --no-sandbox";
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        }
    }
#endif
}

QWebEngineProfile* bridgeProfile() {
    prepareWebEngine();
    static QWebEngineProfile* profile = [] {
        auto* made = new QWebEngineProfile(QStringLiteral("webview"), QCoreApplication::instance());
        made->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        return made;
    }();
    return profile;
}

QWebEngineProfile* linkProfile() {
    prepareWebEngine();
    // A profile without a storage name is off the record.
    static QWebEngineProfile* profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

void setTrustedWebCertificates(QList<QSslCertificate> certificates) {
    trusted() = std::move(certificates);
}

bool isTrustedWebCertificate(const QList<QSslCertificate>& chain) {
    // Only the server's own certificate counts: a server can send any authority along with its chain.
    if (chain.isEmpty() || chain.first().isNull()) {
        return false;
    }
    return trusted().contains(chain.first()) || deploymentCertificates().contains(chain.first());
}

void applyCertificateRule(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::certificateError, page,
                     [](const QWebEngineCertificateError& error) {
                         QWebEngineCertificateError copy = error;
                         if (isTrustedWebCertificate(copy.certificateChain())) {
                             copy.acceptCertificate();
                         } else {
                             copy.rejectCertificate();
                         }
                     });
}

bool isLinkNavigationAllowed(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
           url.toString() == QLatin1String("about:blank");
}

} // namespace app
