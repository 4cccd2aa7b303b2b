/*
 * Prepares the process for the browser engine and hands out its two profiles, one that stores data
 * on disk and one that does not. Both getters run the preparation first, because the engine reads
 * its environment when it starts. A page also needs applyCertificateRule, which decides its
 * certificate errors.
 */
#include "app/web/web_profiles.h"

#include "app/core/console_log.h"
#include "platform/shared_gl_context.h"

#include <QCoreApplication>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace app {

void prepareWebEngine() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    // The shared OpenGL context that the runner left unmade: the browser's views share with it.
    platform::createSharedGlContext();
#ifndef _WIN32
    if (::geteuid() == 0) {
        ConsoleLog::write(QStringLiteral("Running as root: the web view's sandbox is switched off."), true);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Flags already set are kept and extended: "--a" becomes "--a --no-sandbox", and a value
        // that has the flag stays as it is.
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
        // The application object owns the profile, so it must exist before the first call, and the
        // pointer is not to be used after it is gone.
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

void applyCertificateRule(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::certificateError, page,
                     [](const QWebEngineCertificateError& error) {
                         // The signal gives a const error, but accepting and rejecting change it.
                         // Qt's copies share one state, so the answer given on the copy counts.
                         QWebEngineCertificateError copy = error;
                         if (isTrustedWebCertificate(copy.certificateChain())) {
                             copy.acceptCertificate();
                         } else {
                             copy.rejectCertificate();
                         }
                     });
}

} // namespace app
