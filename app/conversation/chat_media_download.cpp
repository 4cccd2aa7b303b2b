/*
 * Tracks chat video downloads: a controller holds a video's state and progress and copies them to
 * MediaProgress under the message's time token. forMessage hands out shared controllers from a
 * process-wide map, while stateOf and progressOf look there without adding to it. On construction
 * a controller reads its addresses from the message and checks whether the video can be opened
 * already; downLoad then starts a fetch only from the notDownloaded state. For images there is
 * just a progress setter.
 */
#include "app/conversation/chat_media_download.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/media_progress.h"
#include "app/core/file_utils.h"
#include "app/service/files/downloads.h"
#include "app/service/records/message_values.h"
#include "framework/task.h"

#include <algorithm>
#include <map>

namespace app {

namespace {

using Made =
    std::map<qint64, std::pair<std::weak_ptr<ChatMessage>, std::shared_ptr<ChatVideoDownloadController>>>;
// A function-local static is built on first use, so callers do not depend on the initialisation
// order of globals.
Made& made() {
    static Made controllers;
    return controllers;
}
} // namespace

ChatVideoDownloadController::ChatVideoDownloadController(ChatMessagePtr video)
    : message(std::move(video)) {
    if (message) {
        read(*message);
    }
}

// Leaves message null, so mirror does nothing for such a controller; stateOf uses it for a one-off
// check.
ChatVideoDownloadController::ChatVideoDownloadController(const ChatMessage& video) {
    read(video);
}

// Needs video.map to be set. The text field may hold a JSON object with the addresses; if it does
// not, originUrl stays as it was and localPath comes from the "path" field.
void ChatVideoDownloadController::read(const ChatMessage& video) {
    using message_values::objectInText;
    using message_values::textAt;
    own = video.position;
    map = video.map;
    const MessageMap& fields = *video.map;
    messageText = textAt(fields, "text").value_or(QString());
    const std::optional<MessageMap> described =
        fields.contains("text") ? objectInText(fields.at("text")) : std::optional<MessageMap>();
    if (described) {
        originUrl = textAt(*described, "originUrl").value_or(QString());
        localPath = textAt(*described, "phonePath").value_or(QString());
    }
    if (localPath.isEmpty()) {
        localPath = textAt(fields, "path").value_or(QString());
    }
    // Comes last because the check reads own, originUrl and localPath.
    checkLocal();
}

std::shared_ptr<ChatVideoDownloadController>
ChatVideoDownloadController::forMessage(const ChatMessagePtr& video) {
    if (!video) {
        return nullptr;
    }
    // Entries of messages that are gone go first.
    for (auto it = made().begin(); it != made().end();) {
        it = it->second.first.expired() ? made().erase(it) : std::next(it);
    }
    auto& entry = made()[video->timetoken];
    // Another message object under the same time token gets a fresh controller, not the one bound
    // to the earlier object. It has to be made as a shared_ptr, since download calls
    // shared_from_this.
    if (!entry.second || entry.first.lock() != video) {
        entry = {video, std::make_shared<ChatVideoDownloadController>(video)};
    }
    return entry.second;
}

void ChatVideoDownloadController::mirror() {
    if (!message) {
        return;
    }
    MediaProgress::instance().set(message->timetoken, progress.value(), downloadState.value() == downloading);
}

int ChatVideoDownloadController::stateOf(const ChatMessage& video) {
    if (const auto found = made().find(video.timetoken); found != made().end() && found->second.second) {
        return found->second.second->downloadState.value();
    }
    // Not made yet: the local check alone, remembered per time token.
    static std::map<qint64, int> checked;
    if (const auto found = checked.find(video.timetoken); found != checked.end()) {
        return found->second;
    }
    // A temporary whose constructor runs the local check; it never enters the map.
    const int state = ChatVideoDownloadController(video).downloadState.value();
    checked[video.timetoken] = state;
    return state;
}

// Gives 0.0 when no controller exists, even for a video that stateOf reports as downloaded, so
// progress alone does not tell whether the video is there.
double ChatVideoDownloadController::progressOf(const ChatMessage& video) {
    const auto found = made().find(video.timetoken);
    return found != made().end() && found->second.second ? found->second.second->progress.value() : 0.0;
}

// A plain file path in localPath is tried only for own messages; for others, originUrl is tried,
// then localPath if it starts with "http". When nothing opens, state and progress are left
// untouched.
void ChatVideoDownloadController::checkLocal() {
    const bool found = (own && ChatMessageActions::openableVideoPath(localPath, true)) ||
                       (!originUrl.isEmpty() && ChatMessageActions::openableVideoPath(originUrl, false)) ||
                       (localPath.startsWith(QLatin1String("http")) &&
                        ChatMessageActions::openableVideoPath(localPath, false));
    if (found) {
        downloadState.setValue(downloaded);
        progress.setValue(1.0);
    }
}

QString ChatVideoDownloadController::downloadAddress() const {
    if (!originUrl.isEmpty()) {
        return originUrl;
    }
    // Reads "path" again instead of using localPath, which may hold the "phonePath" value. An
    // empty result means there is nothing to fetch, and downLoad returns.
    const QString path = map ? message_values::textAt(*map, "path").value_or(QString()) : QString();
    return path.startsWith(QLatin1String("http")) ? path : QString();
}

void ChatVideoDownloadController::downLoad() {
    if (downloadState.value() != notDownloaded || downloadAddress().isEmpty()) {
        return;
    }
    framework::startTask(download(), QStringLiteral("videoDownload"));
}

QCoro::Task<> ChatVideoDownloadController::download() {
    // Keeps the controller alive across the co_await, even if its other holders let go meanwhile.
    const std::shared_ptr<ChatVideoDownloadController> self = shared_from_this();
    // Set before the wait, so a second downLoad during the fetch is turned away.
    downloadState.setValue(downloading);
    progress.setValue(0.0);
    mirror();
    const std::weak_ptr<ChatVideoDownloadController> weak = self;
    // The weak pointer keeps the callback from extending the controller's life, and the state test
    // drops late reports: a 0.9 arriving after the end cannot overwrite the final 1.0.
    auto fetching = DownloadManager::downloadFile(downloadAddress(), [weak](double value) {
        if (const auto owner = weak.lock(); owner && owner->downloadState.value() == downloading) {
            owner->progress.setValue(std::clamp(value, 0.0, 1.0));
            owner->mirror();
        }
    });
    const QString path = co_await fetching;
    if (path.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("video download failed; a tap tries again"));
        // Back to the one state downLoad accepts, which is what makes another try possible.
        downloadState.setValue(notDownloaded);
        progress.setValue(0.0);
        mirror();
        co_return;
    }
    progress.setValue(1.0);
    downloadState.setValue(downloaded);
    mirror();
}

void ChatVideoDownloadController::changeDownloadState(double value) {
    // Only the top is capped: 1.2 is stored as 1.0 and counts as downloaded, while 0.4 is kept and
    // counts as downloading.
    progress.setValue(std::min(value, 1.0));
    downloadState.setValue(value > 0 && value < 1 ? downloading : downloaded);
    mirror();
}

void ChatImageDownloadController::changeProgress(double value) {
    progress.setValue(std::min(value, 1.0));
    // Only values strictly between 0 and 1 count as running, so both 0 and 1 switch the flag off.
    isDownloading.setValue(value > 0 && value < 1);
}

} // namespace app
