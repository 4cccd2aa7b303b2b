#pragma once

#include "app/service/files/up_file_data.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class ChatNewController;
class FileManager;
class UploadFilesPool;

// What the conversation actions reach outside the app code: the native picture conversion, the screen
// capture and the camera, the uploads. Each is the app's own unless a test installs another; an empty part
// keeps the app's.
struct ChatActionServices {
    // A PNG copy of a HEIC picture; none when the system cannot decode it.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> heicToPng;
    // Lets the user capture a screen region into the file; none when he cancels.
    std::function<QCoro::Task<std::optional<QString>>(QString targetPath)> captureRegion;
    // A photo from the camera; none without a camera or when the user cancels.
    std::function<QCoro::Task<std::optional<QString>>()> takePicture;
    FileManager* fileManager = nullptr;
    UploadFilesPool* uploads = nullptr;
    // The chosen file or folder opened with the desktop's rules; the app's WindowsOpenFileClass otherwise.
    std::function<bool(const QString& path)> openLocalFile;
};
[[nodiscard]] const ChatActionServices& chatActionServices();
void setChatActionServices(ChatActionServices services);

// The limits of what a conversation sends.
inline constexpr qint64 kMaxSendImageFileSize = 10485760;
inline constexpr qint64 kMaxSendFileSize = 314572800;
// A burn-after-reading file is gone this many seconds after it was opened.
inline constexpr int kBurningFileSeconds = 420;
// The partner's typing mark lasts this long after his last notice.
inline constexpr int kPeerTypingMs = 4000;

// The picture's size fitted into 300 by 300, the aspect kept; a picture within the box keeps its size.
[[nodiscard]] std::pair<double, double> fitImageSize(double width, double height);

// Parts of the open conversation's controller that live with it: the entry points the controller's own
// members call into (the picture sender, the drop of pins), installed when the controller is made.
struct ChatActionsState;
[[nodiscard]] std::shared_ptr<ChatActionsState> makeChatActionsState(ChatNewController& controller);

} // namespace app
