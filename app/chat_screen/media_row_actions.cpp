#include "app/chat_screen/media_row_actions.h"

#include "app/conversation/chat_media_download.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/media_progress.h"
#include "app/core/file_utils.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/sound_service.h"
#include "app/service/files/downloads.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <QPointer>

namespace app {

namespace {

constexpr int kVoiceTapMs = 300;

QString descriptionOf(const ChatMessage& message, std::string_view key) {
    const MessageMap& map = *message.map;
    if (!map.contains("text")) {
        return {};
    }
    const std::optional<MessageMap> object = message_values::objectInText(map.at("text"));
    return object ? message_values::textAt(*object, key).value_or(QString()) : QString();
}

// The voice file to play: a downloaded address, the user's own recording, or a file of the app's folders.
QCoro::Task<QString> voiceFile(ChatMessagePtr message) {
    const QString path = messageTextAt(*message, "path");
    if (!path.startsWith(QLatin1String("http")) && !message->position && !ImageLoad::liesInOwnFolders(path)) {
        FileUtils::writeToLogFile(QStringLiteral("voice: a received local path is not played"));
        co_return QString();
    }
    auto downloading = DownloadManager::downloadFile(path);
    co_return co_await downloading;
}

void playVoice(ChatNewController& controller, const ChatMessagePtr& message) {
    static qint64 lastTap = 0;
    const qint64 now = uiTimers().nowMs();
    if (lastTap != 0 && now - lastTap < kVoiceTapMs) {
        return;
    }
    lastTap = now;
    MessageManagementService& store = MessageManagementService::instance();
    if (message->isPlaying.value()) {
        // A tap on the note that plays stops it; a stop by hand starts no countdown.
        framework::startTask(VoicePlayManage::startPlayAudio(store, QString(), message, {}, {}),
                             QStringLiteral("voiceStop"));
        return;
    }
    QPointer<ChatNewController> self(&controller);
    controller.onCloseBurnPlayed = [self, &store] {
        for (const ChatMessagePtr& playing : store.playingVoices) {
            if (self) {
                ChatMessageActions::burningVoiceMessageClick(*self, playing, false);
            }
        }
    };
    framework::startTask(
        [](QPointer<ChatNewController> owner, ChatMessagePtr voice) -> QCoro::Task<> {
            auto fetching = voiceFile(voice);
            const QString local = co_await fetching;
            if (!owner || local.isEmpty()) {
                co_return;
            }
            ChatMessageActions::burningVoiceMessageClick(*owner, voice, false);
            const auto burn = [owner, voice](bool started) {
                if (owner) {
                    ChatMessageActions::burningVoiceMessageClick(*owner, voice, started);
                }
            };
            const std::function<void()> onFinish = [burn] { burn(false); };
            const std::function<void()> onStart = [burn] { burn(true); };
            auto playing = VoicePlayManage::startPlayAudio(MessageManagementService::instance(), local, voice,
                                                           onFinish, onStart);
            co_await playing;
        }(self, message),
        QStringLiteral("voicePlay"));
}

} // namespace

void mediaBodyTap(ChatNewController& controller, const ChatMessagePtr& message, BodyKind body) {
    if (!message) {
        return;
    }
    const QString token = QString::number(message->timetoken);
    switch (body) {
    case BodyKind::image: {
        const ImPreviewFromType from =
            controller.isSearchPage ? ImPreviewFromType::chatHistory : ImPreviewFromType::chat;
        // The media viewer of the history subsystem, which the start-up installs; nothing opens before.
        if (messageActionServices().showPreview) {
            messageActionServices().showPreview(message, from, controller.messageBody);
        }
        break;
    }
    case BodyKind::video: {
        if (message->position) {
            framework::startTask(
                ChatMessageActions::openVideo(controller, messageTextAt(*message, "path"), token),
                QStringLiteral("openVideo"));
            break;
        }
        const auto download = ChatVideoDownloadController::forMessage(message);
        switch (download->downloadState.value()) {
        case ChatVideoDownloadController::downloaded:
            framework::startTask(
                ChatMessageActions::openVideo(controller, download->downloadAddress(), token),
                QStringLiteral("openVideo"));
            break;
        case ChatVideoDownloadController::notDownloaded:
            download->downLoad();
            break;
        default:
            break;
        }
        break;
    }
    case BodyKind::voice:
        playVoice(controller, message);
        break;
    case BodyKind::file: {
        const qint64 size =
            message_values::integerOf(message_values::valueAt(*message->map, "size")).value_or(0);
        framework::startTask(
            controller.openFile(messageTextAt(*message, "fileName"), descriptionOf(*message, "localfileName"),
                                messageTextAt(*message, "path"), descriptionOf(*message, "phonePath"), size,
                                token, messageTextAt(*message, "mType") == QLatin1String("burning"), true),
            QStringLiteral("openFile"));
        break;
    }
    case BodyKind::card: {
        const MessageMap id = message_values::valueAt(*message->map, "id");
        const QString idText = id.is_string()
                                   ? QString::fromStdString(id.get<std::string>())
                                   : (id.is_number() ? QString::fromStdString(id.dump()) : QString());
        framework::startTask(ChatMessageActions::openCard(controller, idText, message),
                             QStringLiteral("openCard"));
        break;
    }
    default:
        break;
    }
}

bool mediaBodyOffersMenu(const ChatMessagePtr& message, BodyKind body) {
    if (!message || body != BodyKind::video || message->position) {
        return true;
    }
    return ChatVideoDownloadController::forMessage(message)->downloadState.value() !=
           ChatVideoDownloadController::downloading;
}

std::function<void(double)> mediaMenuProgress(const ChatMessagePtr& message, BodyKind body) {
    if (!message) {
        return {};
    }
    if (body == BodyKind::video && !message->position) {
        std::weak_ptr<ChatVideoDownloadController> download =
            ChatVideoDownloadController::forMessage(message);
        return [download](double value) {
            if (const auto held = download.lock()) {
                held->changeDownloadState(value);
            }
        };
    }
    const qint64 timeToken = message->timetoken;
    return [timeToken](double value) {
        MediaProgress::instance().set(timeToken, value, value > 0 && value < 1);
    };
}

} // namespace app
