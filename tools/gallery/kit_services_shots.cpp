// The notices and dialogs of the kit's services, each shown in the overlay of a main-sized window.
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/new_version_dialog.h"
#include "app/ui_kit/overlay_host.h"

#include <QDir>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

// Runs one scene after another through the shot helper and folds the results into ok. The & in &=
// does not short-circuit, so a capture that returns false does not stop the later scenes; it only
// turns the final result false.
bool captureKitServices(const QDir& out, const Capture& capture)
{
    using Json = nlohmann::ordered_json;
    const auto shot = [&](const char* file, const std::function<void()>& show) {
        auto window = std::make_unique<QWidget>();
        window->resize(1066, 772);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(0xF4, 0xF3, 0xF7));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        // The host has to be installed before show runs. The notice and dialog calls below are
        // given no window, so the overlay is their only link to this one.
        app::OverlayHost::install(window.get());
        show();
        return capture(window.get(), out.filePath(QString::fromLatin1(file)), 400);
    };
    bool ok = true;
    ok &= shot("maintenance_notice.png",
               [] { app::showServiceStopAlert({}, QStringLiteral("2025/03/03/15:00 - 2025/03/03/17:30")); });
    // This scene and the next pass the same JSON except for is_must_update, "2" here and "1"
    // there, so a difference between the two pictures comes from that field alone.
    ok &= shot("new_version_forced.png", [] {
        app::NewVersionDialog::showNewVersionAlertDialog(
            Json{{"app_version", "3.0.0"},
                 {"download_url", "https://example.invalid/r.exe"},
                 {"is_must_update", "2"}});
    });
    ok &= shot("new_version_optional.png", [] {
        app::NewVersionDialog::showNewVersionAlertDialog(
            Json{{"app_version", "3.0.0"},
                 {"download_url", "https://example.invalid/r.exe"},
                 {"is_must_update", "1"}});
    });
    ok &= shot("update_downloaded.png", [] {
        app::NewVersionDialog::showDownloadFinished(QStringLiteral("/home/user/Downloads/release.exe"),
                                                    QStringLiteral("3.0.0"));
    });
    ok &= shot("receipt_disclaimer.png", [] { app::showReceiptDisclaimerReminder({}); });
    ok &= shot("payment_password_prompt.png", [] { app::showCheckPasswordSetting({}); });
    ok &= shot("contact_limit.png", [] { app::showMaxNineFriendsDialog(); });
    return ok;
}
