#pragma once

#include "app/service/records/chat_message.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace app {

// Whether a video message's file is on this computer and how far its download has come; owned by the video
// body. A local copy counts only where it may be read: the file the user sent himself, or the copy in the
// file folder under the address's safe name.
class ChatVideoDownloadController final : public std::enable_shared_from_this<ChatVideoDownloadController> {
public:
    enum State { notDownloaded = 0, downloading = 1, downloaded = 2 };

    // Reads the description and looks for a local copy.
    explicit ChatVideoDownloadController(ChatMessagePtr message);
    // The local check alone, for a message held by reference (the painter's).
    explicit ChatVideoDownloadController(const ChatMessage& message);

    ChatMessagePtr message;
    QString originUrl;
    QString messageText;
    QString localPath;
    framework::Rx<int> downloadState{notDownloaded};
    framework::Rx<double> progress{0.0};

    // The controller of a video message, made on first use and kept while the message is listed.
    [[nodiscard]] static std::shared_ptr<ChatVideoDownloadController> forMessage(const ChatMessagePtr& video);
    // The download state of a video message: its controller's, else that of the local check.
    [[nodiscard]] static int stateOf(const ChatMessage& video);
    // The download progress of a video message's controller; 0 when none is made.
    [[nodiscard]] static double progressOf(const ChatMessage& video);

    // The address the video downloads from: "originUrl", else an "http" path of the message.
    [[nodiscard]] QString downloadAddress() const;
    // Starts the download, only when nothing is downloaded yet and there is an address. A download that
    // ends without a file goes back to "not downloaded", so a tap tries again.
    void downLoad();
    QCoro::Task<> download();
    // A value of the menu's download: downloading while 0 < p < 1, downloaded otherwise; at most 1.
    void changeDownloadState(double value);

private:
    void read(const ChatMessage& video);
    void checkLocal();
    bool own = false;
    MessageMapPtr map;
    // The row of the message repaints with the state.
    void mirror();
};

// The progress of saving an image message through its menu.
class ChatImageDownloadController final {
public:
    framework::Rx<bool> isDownloading{false};
    framework::Rx<double> progress{0.0};

    // A value of the menu's download: downloading exactly while 0 < p < 1.
    void changeProgress(double value);
};

} // namespace app
