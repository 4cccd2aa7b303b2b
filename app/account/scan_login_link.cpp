/*
 * Keeps one process-wide set of QR sign-in hooks and the names of those already reported as
 * absent. Callers run a hook by name through runScanLoginHook(), while the remaining functions
 * pass envelopes and close requests to controllers found in the registry.
 */
#include "app/account/scan_login_link.h"

#include "app/account/pc_login_author.h"
#include "app/account/scanlogin_controller.h"
#include "app/core/file_utils.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "platform/window_manager.h"

#include <QSet>

namespace app {

namespace {

// A function-local static is built on first use, so the hooks can be reached whatever the
// initialization order of other files.
ScanLoginLink& installedScanLoginLink()
{
    static ScanLoginLink link;
    return link;
}

QSet<QString>& reportedScanLoginHooks()
{
    static QSet<QString> names;
    return names;
}

} // namespace

const ScanLoginLink& scanLoginLink() { return installedScanLoginLink(); }

void installScanLoginLink(ScanLoginLink link)
{
    // The whole set is replaced: a hook left empty in the new link is empty afterwards, even if
    // the old one had it. Clearing the names lets absent hooks be reported anew.
    installedScanLoginLink() = std::move(link);
    reportedScanLoginHooks().clear();
}

void runScanLoginHook(const std::function<void()>& hook, const char* name)
{
    if (hook) {
        hook();
        return;
    }
    const QString text = QString::fromLatin1(name);
    if (!reportedScanLoginHooks().contains(text)) {
        reportedScanLoginHooks().insert(text);
        FileUtils::writeToLogFile(QStringLiteral("QR sign-in step without a service, skipped: ") + text);
    }
}

platform::WindowManager* scanLoginWindowManager()
{
    // An installed hook decides alone. If it returns null, the engine is not asked.
    if (installedScanLoginLink().windowManager) {
        return installedScanLoginLink().windowManager();
    }
    engine::Engine* engine = engine::Engine::current();
    return engine ? engine->findPlugin<platform::WindowManager>() : nullptr;
}

void deliverScanLoginEnvelope(const realtime::Envelope& envelope)
{
    framework::Registry& registry = framework::Registry::instance();
    ScanloginController* controller = registry.tryFind<ScanloginController>();
    if (!controller) {
        controller = &registry.put<ScanloginController>(std::make_unique<ScanloginController>());
    }
    controller->receiverMessage(envelope);
}

void closeAuthorisationPage()
{
    // tryFind() creates nothing, so without an open authorisation controller the command has no
    // effect.
    if (PCLoginAuthorController* controller = framework::Registry::instance().tryFind<PCLoginAuthorController>()) {
        controller->closePage();
    }
}

void closeAuthorisationIndicator()
{
    if (PCLoginAuthorController* controller = framework::Registry::instance().tryFind<PCLoginAuthorController>()) {
        controller->closeIndicator();
    }
}

} // namespace app
