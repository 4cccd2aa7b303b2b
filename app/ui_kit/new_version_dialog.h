#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>

namespace app {

class MyButton;

// What the update touches outside the overlay; each part left empty keeps the app's own.
struct NewVersionServices {
    // The platform's Downloads folder; the empty text when it reports none.
    std::function<QString()> downloadsFolder;
    std::function<QDateTime()> now;
    // Shows the downloaded file in the file manager (it is never run from here).
    std::function<bool(const QString& path)> reveal;
    // Ends the program.
    std::function<void(int code)> exit;
};

// The new-version dialog, the installer's download into the Downloads folder and the finished dialog.
class NewVersionDialog final {
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kExitDelayMs = 500;

    static void setServices(NewVersionServices services);

    // Centred and permanent: neither a press beside it nor closing the top-most overlay removes it.
    // "is_must_update" "2" offers only "now_update"; anything else also "cancel_update".
    static OverlayHost::Id showNewVersionAlertDialog(const Json& appVersion);
    static QCoro::Task<> sureUpdate(Json appVersion);
    // Downloads url into the Downloads folder, with the waiting indicator, then shows the finished dialog. A
    // failure closes the indicator, shows "request_failure" and removes the partial file. A download from
    // offset 0 replaces a file of the same name.
    static QCoro::Task<> download(QString url, QString version);
    // The Downloads folder (made when missing; "Downloads" in the home folder when the platform names
    // none), the platform's separator and installerFileName of time.
    static QString targetPath(const QDateTime& time);
    static OverlayHost::Id showDownloadFinished(const QString& path, const QString& version);
    // Shows the file in the file manager and ends the program with 0 after kExitDelayMs.
    static void openFile(const QString& path);
};

// Installs the dialog as the strategy's new-version action (kept when one is already installed).
void installNewVersionDialog();

class NewVersionAlert final : public QWidget {
    Q_OBJECT
public:
    NewVersionAlert(const nlohmann::ordered_json& appVersion, int windowWidth, QWidget* parent = nullptr);

    [[nodiscard]] MyButton* updateButton() const { return m_update; }
    // Null for a forced update.
    [[nodiscard]] MyButton* cancelButton() const { return m_cancel; }
    void setClose(std::function<void()> close) { m_close = std::move(close); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyButton* m_update = nullptr;
    MyButton* m_cancel = nullptr;
    std::function<void()> m_close;
};

class DownloadFinishedView final : public QWidget {
    Q_OBJECT
public:
    DownloadFinishedView(const QString& path, const QString& version, QWidget* parent = nullptr);

    [[nodiscard]] MyButton* restartButton() const { return m_restart; }
    [[nodiscard]] QString versionLine() const { return m_versionLine; }
    void setClose(std::function<void()> close) { m_close = std::move(close); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyButton* m_restart = nullptr;
    QString m_versionLine;
    std::function<void()> m_close;
};

} // namespace app
