#include "app/conversation/chat_drop_files.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QPointer>

#include <optional>

namespace app {

namespace {

enum class DropKind { image, video, file, unsupported };

DropKind dropKindOf(const DroppedFile& file) {
    if (Config::supportImagesFileExtends().contains(file.extension)) {
        return DropKind::image;
    }
    if (Config::supportVideoFileExtends().contains(file.extension)) {
        return DropKind::video;
    }
    if (Config::supportSendFilesExtends().contains(file.extension)) {
        return DropKind::file;
    }
    return Config::supportFileExtends().contains(file.extension) ? DropKind::file : DropKind::unsupported;
}

// The toast that refuses the file on its way into the dialog; none when it may go.
std::optional<QString> refusalOf(const DroppedFile& file) {
    switch (dropKindOf(file)) {
    case DropKind::unsupported: {
        // The built-in texts name the extension inside their sentence; a language file written for the
        // older join (its text, the extension and the word "file", without separators) keeps that join.
        const QString tip = text("file_send_not_support_tip");
        if (tip.contains(QLatin1String("%s"))) {
            return framework::translateArgs(QStringLiteral("file_send_not_support_tip"), {file.extension});
        }
        return tip + file.extension + text("file");
    }
    case DropKind::image:
        return file.size > Config::maxSendFileSize ? std::optional(text("image_max_size")) : std::nullopt;
    case DropKind::video:
        return file.size > Config::maxSendVideoFileSize ? std::optional(text("video_max_size"))
                                                        : std::nullopt;
    case DropKind::file:
        return file.size > Config::maxSendFileSize ? std::optional(text("file_send_too_large_tip"))
                                                   : std::nullopt;
    }
    return std::nullopt;
}

// A dialog of any kind is open over the window.
bool overlayDialogOpen() {
    const OverlayHost* host = OverlayHost::current();
    return host && (host->dialogCount() > 0 || host->overlayCount() > 0);
}

} // namespace

ChatDropFiles::ChatDropFiles(ChatNewController& owner)
    : QObject(&owner) {
    setObjectName(QStringLiteral("chatDropFiles"));
}

ChatDropFiles& ChatDropFiles::of(ChatNewController& owner) {
    if (auto* state =
            owner.findChild<ChatDropFiles*>(QStringLiteral("chatDropFiles"), Qt::FindDirectChildrenOnly)) {
        return *state;
    }
    return *new ChatDropFiles(owner);
}

DroppedFile DroppedFile::of(const QString& path) {
    DroppedFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName().toLower();
    file.extension = file.name.mid(file.name.lastIndexOf(QLatin1Char('.')) + 1);
    file.size = QFileInfo(path).size();
    return file;
}

void onDragEntered(ChatNewController& owner) {
    owner.dragState.setValue(1);
}

void onDragExit(ChatNewController& owner) {
    owner.dragState.setValue(0);
}

void onDragDone(ChatNewController& owner, MessageBodyPtr conversation, const QStringList& files) {
    owner.dragState.setValue(0);
    sendMultiFiles(owner, std::move(conversation), files);
}

void sendMultiFiles(ChatNewController& owner, MessageBodyPtr conversation, const QStringList& files) {
    if (files.isEmpty()) {
        UserNotices::toastTextCenter(text("file_send_empty_tip"));
        return;
    }
    ChatInputController& input = owner.iController();
    if (input.requestFocus) {
        input.requestFocus();
    }
    for (const QString& path : files) {
        if (const std::optional<QString> refusal = refusalOf(DroppedFile::of(path))) {
            UserNotices::toastTextCenter(*refusal);
            return;
        }
    }
    for (const QString& path : files) {
        owner.pendingFiles.append(path);
    }
    ChatDropFiles& state = ChatDropFiles::of(owner);
    if (overlayDialogOpen()) {
        if (state.dialogAddFiles) {
            state.dialogAddFiles();
        }
        return;
    }
    owner.isSendingFiles = true;
    QPointer<ChatNewController> self(&owner);
    state.pendingSendFiles = [self, conversation] {
        if (!self) {
            return;
        }
        const QStringList waiting = self->pendingFiles.value();
        framework::startTask(doSendFiles(*self, conversation, waiting, QString(), 0, 0, true),
                             QStringLiteral("doSendFiles"));
        self->pendingFiles.clear();
    };
    ShowSendFileDialogEvent event;
    event.messageBody = conversation;
    event.controller = &owner;
    event.files = owner.pendingFiles.value();
    event.flag = true;
    event.onSend = [self, conversation](const QString& description) {
        if (!self) {
            return;
        }
        ChatDropFiles& sending = ChatDropFiles::of(*self);
        const QStringList waiting = self->pendingFiles.value();
        framework::startTask(
            doSendFiles(*self, conversation, waiting, description, sending.videoHeight, sending.videoWidth),
            QStringLiteral("doSendFiles"));
        self->pendingFiles.clear();
        self->isPasteFile = false;
        self->pasteSavedText.clear();
    };
    event.onCancel = [self] {
        if (self) {
            cancelSendFiles(*self);
        }
    };
    event.registerRefresh = [self](std::function<void()> refresh) {
        if (self) {
            ChatDropFiles::of(*self).dialogAddFiles = std::move(refresh);
        }
    };
    IMEventBus::instance().fire(std::move(event));
}

void cancelSendFiles(ChatNewController& owner) {
    ChatDropFiles& state = ChatDropFiles::of(owner);
    owner.pendingFiles.clear();
    // Whatever the way the files came, nothing waits any more: a later Enter sends the typed text.
    owner.isSendingFiles = false;
    state.pendingSendFiles = nullptr;
    state.dialogAddFiles = nullptr;
    if (owner.isPasteFile) {
        owner.isPasteFile = false;
        ChatInputController& input = owner.iController();
        input.contentController.setValue(owner.pasteSavedText, int(owner.pasteSavedText.size()));
        owner.pasteSavedText.clear();
        if (input.requestFocus) {
            input.requestFocus();
        }
    }
}

QCoro::Task<> doSendFiles(ChatNewController& owner, MessageBodyPtr conversation, QStringList files,
                          QString description, int height, int width, bool keepTypedText) {
    QPointer<ChatNewController> self(&owner);
    owner.isSendingFiles = false;
    ChatDropFiles::of(owner).pendingSendFiles = nullptr;
    // Mentions in the box travel with the files, so only plain text is put back.
    const QString typed = owner.iController().contentController.text.value();
    const bool restoreTyped =
        keepTypedText && !typed.isEmpty() && owner.iController().contentController.atList.empty();
    const auto putTypedBack = [&] {
        ChatInputController& input = self->iController();
        if (restoreTyped && input.contentController.text.value().isEmpty()) {
            input.contentController.setValue(typed, int(typed.size()));
            self->setInputText(typed);
        }
    };
    for (const QString& path : files) {
        if (!self) {
            co_return;
        }
        const DroppedFile file = DroppedFile::of(path);
        const DropKind kind = dropKindOf(file);
        std::optional<QString> refusal;
        if (kind == DropKind::image && file.size > Config::maxSendFileSize) {
            refusal = text("image_max_size");
        } else if (kind == DropKind::video && file.size > Config::maxSendVideoFileSize) {
            refusal = text("video_max_size");
        } else if (kind == DropKind::file && file.size > Config::maxSendFileSize) {
            refusal = text("file_send_too_large_tip");
        }
        if (refusal) {
            UserNotices::toastTextCenter(*refusal);
            co_return;
        }
        UserNotices::dismiss();
        const QString name = QFileInfo(path).fileName();
        switch (kind) {
        case DropKind::video: {
            auto sending = self->sendVideoToPubnub(conversation, path, name, file.size, description, std::nullopt,
                                                   height, width);
            co_await sending;
            break;
        }
        case DropKind::file:
            self->sendFileToPubnub(conversation, path, name, file.size, description);
            break;
        case DropKind::image: {
            auto sending = self->sendImage(conversation, path, name, description, false);
            co_await sending;
            break;
        }
        case DropKind::unsupported:
            FileUtils::writeToLogFile(QStringLiteral("doSendFiles: unsupported ") + file.extension);
            break;
        }
        if (!self) {
            co_return;
        }
        putTypedBack();
    }
}

} // namespace app
