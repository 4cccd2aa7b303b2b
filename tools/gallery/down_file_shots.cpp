// The download page of a received file before, during and after its download, and the chat's receive-file
// dialog during its download through the same controller. The states are set by hand: the gallery has no
// file server.
#include "app/history/logic/down_file_controller.h"
#include "app/history/logic/down_file_view.h"
#include "app/history/logic/receive_file_download.h"
#include "app/service/local_files.h"
#include "app/ui_kit/receive_file_dialog.h"

#include <QDir>

#include <functional>

bool captureDownFile(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture) {
    const QVariantMap arguments{{QStringLiteral("fileName"), QStringLiteral("engine-notes.pdf")},
                                {QStringLiteral("filePath"), QStringLiteral("https://127.0.0.1/dev/files/engine-notes.pdf")},
                                {QStringLiteral("fileSize"), 1536},
                                {QStringLiteral("timeToken"), QStringLiteral("17000000000000042")}};
    bool ok = true;
    const auto shoot = [&](const QString& name, const std::function<void(app::DownFileController&)>& arrange) {
        app::DownFileController controller(arguments);
        arrange(controller);
        app::DownFileView page(arguments, &controller);
        page.resize(560, 640);
        ok &= capture(&page, out.filePath(name), 300);
    };
    shoot(QStringLiteral("down_file_before.png"), [](app::DownFileController&) {});
    shoot(QStringLiteral("down_file_during.png"), [](app::DownFileController& c) {
        c.downloadStatus.setValue(app::ReceiveFileDownload::downloading);
        c.saveFilePath.setValue(app::LocalFiles::fileDirectory());
        c.downloadProgress.setValue(0.4);
        c.percentText.setValue(app::DownFileController::percentTextOf(0.4));
    });
    shoot(QStringLiteral("down_file_after.png"), [](app::DownFileController& c) {
        c.downloadStatus.setValue(app::ReceiveFileDownload::downloaded);
        c.saveFilePath.setValue(app::LocalFiles::fileDirectory());
        c.saveFileLocalFullPath.setValue(QDir(app::LocalFiles::fileDirectory()).filePath(QStringLiteral("engine-notes_0042.pdf")));
    });

    app::ReceiveFileDialogParams params;
    params.fileName = QStringLiteral("carry-table.xlsx");
    params.url = QStringLiteral("https://127.0.0.1/dev/files/carry-table.xlsx");
    params.size = 23 * 1024;
    params.timeToken = QStringLiteral("17000000000000043");
    params.download = [] {
        std::unique_ptr<app::ReceiveFileDownload> download = app::createReceiveFileDownload();
        download->status.setValue(app::ReceiveFileDownload::downloading);
        download->saveFilePath.setValue(app::LocalFiles::fileDirectory());
        download->progress.setValue(0.65);
        return download;
    };
    app::ReceiveFileDialog dialog(std::move(params));
    ok &= capture(&dialog, out.filePath(QStringLiteral("receive_file_downloading.png")), 300);
    return ok;
}
