#pragma once

#include "framework/rx.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace app {

class CommonButton;
class ThrottleButton;

// The download of one received file as the receive dialog sees it. The files layer's download
// controller stands behind it; the dialog only reads its state and starts its two actions.
class ReceiveFileDownload {
public:
    enum Status { notDownloaded = 0, downloading = 1, downloaded = 2 };

    virtual ~ReceiveFileDownload() = default;

    framework::Rx<int> status{notDownloaded};
    framework::Rx<double> progress{0.0};
    // The folder that receives the file; empty until a download starts.
    framework::Rx<QString> saveFilePath;

    virtual void startDownFile(const QString& url, const QString& fileName, const QString& timeToken) = 0;
    // For a burn-after-reading message this first starts its burn countdown.
    virtual void openFile(const QString& url, const QString& fileName, qint64 size, const QString& timeToken,
                          bool burning) = 0;
};

// The shortened name of the receive dialog: up to 15 characters of the part before the last dot, then
// "... ." and the extension; a name without a dot is shown whole.
[[nodiscard]] QString getFileNameWithExtension(const QString& name);
// The receive dialog's file-type icon for a file name.
[[nodiscard]] QString receiveFileIconName(const QString& fileName);

// How the dialog is built; `download` makes the dialog's own download state when it opens.
struct ReceiveFileDialogParams {
    QString fileName;
    QString url;
    qint64 size = 0;
    QString timeToken;
    bool burning = false;
    std::function<void()> onClose;
    std::function<std::unique_ptr<ReceiveFileDownload>()> download;
};

class ProgressRing;

// Shown when the user opens a received file that is not on disk yet: its type, name and size, the
// download with a progress ring, where it was saved, and then "open".
class ReceiveFileDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 400;
    static constexpr int kMinHeight = 100;
    static constexpr int kMaxHeight = 364;

    explicit ReceiveFileDialog(ReceiveFileDialogParams params, QWidget* parent = nullptr);
    ~ReceiveFileDialog() override;

    [[nodiscard]] ReceiveFileDownload* controller() const { return m_controller.get(); }
    [[nodiscard]] QString iconName() const { return m_iconName; }
    [[nodiscard]] QString shownName() const;
    // The message's file name reduced to one safe path component: what is shown and what the download
    // saves; empty for an empty name.
    [[nodiscard]] QString safeName() const;
    [[nodiscard]] QString sizeLine() const;
    // Null while the dialog has no saved-path line.
    [[nodiscard]] QLabel* savePathLabel() const { return m_savePath; }
    // The action of the current status: a button for 0 and 2, the ring for 1.
    [[nodiscard]] CommonButton* actionButton() const { return m_button; }
    [[nodiscard]] ProgressRing* progressRing() const { return m_ring; }
    [[nodiscard]] ThrottleButton* closeButton() const { return m_close; }

    // Makes the whole dialog again from its state.
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildAction();

    ReceiveFileDialogParams m_params;
    std::unique_ptr<ReceiveFileDownload> m_controller;
    QString m_iconName;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_savePath = nullptr;
    QWidget* m_actionHolder = nullptr;
    CommonButton* m_button = nullptr;
    ProgressRing* m_ring = nullptr;
    ThrottleButton* m_close = nullptr;
    QObject* m_watch = nullptr;
};

// A ring filled to a fraction, with a pause mark in its centre; it takes no clicks. A fraction below 0
// (a download whose size is not known) turns a quarter arc round the ring instead.
class ProgressRing final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget* parent = nullptr);
    void setProgress(double fraction);
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] bool isIndeterminate() const { return m_spin != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
    QTimer* m_spin = nullptr;
    int m_angle = 90;
};

} // namespace app
