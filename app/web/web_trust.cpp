// The rules of web_profiles.h that need no browser: which certificates and addresses a page may use. They
// stay with the app code, so the bridge decides without loading the browser library.
#include "app/web/web_profiles.h"

#include "app/core/deployment_settings.h"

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

bool isLinkNavigationAllowed(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
           url.toString() == QLatin1String("about:blank");
}

} // namespace app
