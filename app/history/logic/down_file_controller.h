#pragma once

#include "app/service/records/chat_message.h"
#include "app/ui_kit/receive_file_dialog.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace app {

class ChatNewController;

// One received file: its download into the file folder with the progress the page's ring and the chat's
// receive-file dialog show, and its opening. The file message is looked up by its time token in the open
// chat's conversation; without an open chat the download and the opening still work, and only the
// message's own state is left alone.
class DownFileController final : public framework::Controller, public ReceiveFileDownload {
    Q_OBJECT
public:
    // The route's argument map ("fileName", "filePath", "fileSize", "timeToken", "burning").
    explicit DownFileController(QVariantMap routeArguments = {});
    ~DownFileController() override;

    QPointer<ChatNewController> chatController;
    // 0 not started, 1 downloading, 2 done (the dialog's status).
    framework::Rx<int>& downloadStatus = status;
    // Received bytes by total bytes; below 0 while the server gives no total.
    framework::Rx<double>& downloadProgress = progress;
    framework::Rx<QString> percentText{QStringLiteral("0")};
    framework::Rx<QString> saveFileLocalFullPath{QString()};
    QString fileName;
    std::optional<QString> timeToken;

    void startDownFile(const QString& url, const QString& fileName, const QString& timeToken) override;
    void openFile(const QString& url, const QString& fileName, qint64 size, const QString& timeToken,
                  bool burning) override;

    // "12.5", "33.33", "100.0": the percent of a fraction, two decimals at most and one at least.
    [[nodiscard]] static QString percentTextOf(double fraction);

protected:
    void onInit() override;

private:
    // The file message of a time token in the open chat's conversation; null without one.
    [[nodiscard]] ChatMessagePtr messageOf(const QString& token) const;
    void onProgress(qint64 received, qint64 total);
    void onDone(const QString& folder, const QString& target, const QString& url);
    void onFailed(const QString& error);
    void updateChatListData(const QString& target, const QString& url);

    QVariantMap m_routeArguments;
    // Downloads are numbered: the callbacks of an older one change nothing.
    quint64 m_download = 0;
};

// The binding of "/down-file".
class DownFileBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
