/*
 * Carries out the media viewer's actions on a conversation controller and runs the viewer's
 * start-up timers. Each action takes the index of an item and goes through getMessageAtIndex(),
 * which checks the index, finds the conversation controller and hands both to the action. Longer
 * work is started as a task that can outlast the call, so the coroutines written here take what
 * they need as parameters and do not hold this controller. Failures end in the debug output, the
 * log file or a short notice.
 */
#include "app/history/preview/im_preview_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/history/preview/preview_sources.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/task_without_result.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"

#include <QDebug>

#include <exception>
#include <stdexcept>
#include <string>

namespace app {

namespace {

void previewToast(const char* key) {
    UserNotices::toastTextCenter(framework::translate(QString::fromLatin1(key)));
}

} // namespace

ImPreviewController::ImPreviewController(MessageBodyPtr body, ChatMessagePtr message, ImPreviewFromType fromType,
                                         std::vector<ChatMessagePtr> dataList, MediumPreviewModels modelList,
                                         int initIndex)
    : body(std::move(body))
    , message(std::move(message))
    , fromType(fromType)
    , dataList(std::move(dataList))
    , modelList(std::move(modelList))
    , initIndex(initIndex) {}

// Covers a controller destroyed without onClose(); after onClose() the list is empty and nothing
// is cancelled twice.
ImPreviewController::~ImPreviewController() {
    for (const UiTimers::TimerId id : m_timers) {
        uiTimers().cancel(id);
    }
}

bool ImPreviewController::isBurning() const {
    return message && message->map && isBurningMessage(*message) && !message->position;
}

bool ImPreviewController::isViewBurning() const {
    return isBurning() && !message->isVideo();
}

ChatNewController* ImPreviewController::chatNewController() {
    // The QPointer turns null when the conversation controller is destroyed, so the next call
    // looks it up again. A failed lookup is not remembered either.
    if (!m_chatNewController) {
        framework::Registry& registry = framework::Registry::instance();
        m_chatNewController = fromType == ImPreviewFromType::chatHistory
                                  ? registry.tryFind<ChatNewController>(QString::fromLatin1(ChatNewController::kSearchPageTag))
                                  : registry.tryFind<ChatNewController>();
    }
    return m_chatNewController.data();
}

void ImPreviewController::setChatNewController(ChatNewController* controller) {
    m_chatNewController = controller;
}

void ImPreviewController::onInit() {
    initBurningMessageLogic();
    m_timers.push_back(uiTimers().start(kRebuildMs, [this] { emit updateRequested(); }, this));
}

void ImPreviewController::onClose() {
    for (const UiTimers::TimerId id : m_timers) {
        uiTimers().cancel(id);
    }
    m_timers.clear();
}

void ImPreviewController::initBurningMessageLogic() {
    if (!isBurning()) {
        return;
    }
    // The id is kept so that closing the viewer within the 2 seconds cancels the countdown's
    // start. The conversation controller is looked up only when the timer fires, as it may come or
    // go in the meantime.
    m_timers.push_back(uiTimers().start(kBurnStartMs, [this] {
        ChatNewController* controller = chatNewController();
        if (!controller) {
            FileUtils::writeToLogFile(QStringLiteral("preview: no conversation for the burn countdown"));
            return;
        }
        // An image is named by its time token, with the opposite of its present open state.
        // Everything else takes the video call, which gets the message itself.
        if (message->isImage()) {
            ChatMessageActions::burningImageMessageClick(*controller, QString::number(message->timetoken),
                                                         !message->isBurningOpen.value());
        } else {
            ChatMessageActions::burningVideoMessageClick(*controller, message);
        }
    }, this));
}

// The action runs before this returns, inside the try, so a std::exception it throws directly is
// also caught and written out. An action that starts later work must copy what it needs, because
// the message arrives as a reference into dataList.
void ImPreviewController::getMessageAtIndex(
    int index, const std::function<void(const ChatMessagePtr&, ChatNewController&)>& action) {
    try {
        // With three messages, 0 to 2 pass while -1 and 3 throw. The negative test must come
        // before the cast, which would turn -1 into a huge index. A null entry counts as no
        // message.
        if (index < 0 || index >= static_cast<int>(dataList.size()) || !dataList[static_cast<std::size_t>(index)]) {
            throw std::out_of_range("no message at " + std::to_string(index));
        }
        ChatNewController* controller = chatNewController();
        if (!controller) {
            throw std::runtime_error("no conversation controller");
        }
        action(dataList[static_cast<std::size_t>(index)], *controller);
    } catch (const std::exception& error) {
        qDebug().noquote() << QString::fromUtf8(kErrorLine) + QString::fromUtf8(error.what());
    }
}

void ImPreviewController::handleSaveAtIndex(int index) {
    getMessageAtIndex(index, [](const ChatMessagePtr& shown, ChatNewController& controller) {
        framework::startTask(withoutResult(controller.saveFile(shown)), QStringLiteral("previewSave"));
    });
}

void ImPreviewController::handleSaveAsAtIndex(int index) {
    getMessageAtIndex(index, [](const ChatMessagePtr& shown, ChatNewController& controller) {
        framework::startTask(controller.saveFileWithChoosePath(shown), QStringLiteral("previewSaveAs"));
    });
}

// Takes the message by value: the coroutine's frame then owns a share of it across the awaits.
// Being static, it does not depend on the viewer staying open.
QCoro::Task<QString> ImPreviewController::copyPathOf(ChatMessagePtr message) {
    if (message->isImage()) {
        const QString origin = message->originImageUrl().value_or(QString());
        if (origin.isEmpty()) {
            co_return QString();
        }
        // A copy already on disk saves the download.
        const QString local = LocalFiles::getLocalPathByUrl(origin);
        if (isRegularFile(local)) {
            co_return local;
        }
        // Only a network picture is fetched; a path that a message names is never read.
        if (!isNetworkAddress(origin)) {
            co_return QString();
        }
        auto fetching = ImageHelper::instance().getImageData(origin);
        const std::optional<QByteArray> bytes = co_await fetching;
        // An empty download counts as a failure, so no empty file is written and offered.
        if (!bytes || bytes->isEmpty()) {
            co_return QString();
        }
        auto writing = ImageHelper::instance().uint8ListToFile(*bytes);
        const std::optional<QString> written = co_await writing;
        // The written path is checked once more, so the caller gets either an existing regular
        // file or the empty text.
        co_return written && isRegularFile(*written) ? *written : QString();
    }
    const QString video = message->videoUrl().value_or(QString());
    if (video.isEmpty()) {
        co_return QString();
    }
    const QString local = LocalFiles::getLocalPathByUrl(video);
    // A video is not fetched here: without a local copy the result is empty and the copy action
    // reports a failure.
    co_return isRegularFile(local) ? local : QString();
}

void ImPreviewController::handleCopyAtIndex(int index) {
    getMessageAtIndex(index, [](const ChatMessagePtr& shown, ChatNewController&) {
        // The lambda captures nothing and gets the message as a parameter. The closure is a
        // temporary that is gone after this statement, while parameters live in the coroutine's
        // frame; a capture would dangle after the first await.
        framework::startTask(
            [](ChatMessagePtr copied) -> QCoro::Task<> {
                auto finding = copyPathOf(copied);
                const QString path = co_await finding;
                // Nothing that is not a file of this machine goes on the clipboard.
                if (path.isEmpty()) {
                    previewToast("operation_failure");
                    co_return;
                }
                platform::writeClipboardFile(path);
                previewToast("copied");
            }(shown),
            QStringLiteral("previewCopy"));
    });
}

void ImPreviewController::handleForwardingAtIndex(int index) {
    getMessageAtIndex(index, [](const ChatMessagePtr& shown, ChatNewController& controller) {
        controller.gotoFriendsListPage(shown);
    });
}

void ImPreviewController::handleGoToLocationAtIndex(int index) {
    getMessageAtIndex(index, [](const ChatMessagePtr& shown, ChatNewController& controller) {
        // Neither the message reference nor the controller is sure to live until the timer fires,
        // hence a weak pointer and a copy of the time token.
        QPointer<ChatNewController> target(&controller);
        const qint64 token = shown->timetoken;
        // A zero delay lets the viewer's handler return before the loading starts.
        uiTimers().start(0, [target, token] {
            if (!target) {
                return;
            }
            if (CommonDialog::instance().hasStrategy()) {
                CommonDialog::instance().showLoadingDialog(QString());
            }
            framework::startTask(
                [](QPointer<ChatNewController> owner, qint64 key) -> QCoro::Task<> {
                    auto loading = owner->loadMessagesTo(key);
                    co_await loading;
                    // Reached only after the messages are loaded, so the viewer stays up until
                    // then.
                    if (OverlayHost* host = OverlayHost::current()) {
                        // The loading box, then every dialog above the chat (the viewer among them).
                        while (host->dialogCount() > 0) {
                            host->backFromDialog();
                        }
                        host->dismissAll();
                    }
                    // Looked up anew instead of using owner: after the wait a different
                    // conversation may be open, or none.
                    if (auto* open = framework::Registry::instance().tryFind<ChatNewController>()) {
                        auto hiding = ChatMessageActions::pcHideGroupChatManagerView(*open);
                        co_await hiding;
                    }
                }(target, token),
                QStringLiteral("previewLocate"));
        });
    });
}

void ImPreviewController::handleDeleteAtIndex(int index) {
    getMessageAtIndex(index, [this](const ChatMessagePtr& shown, ChatNewController& controller) {
        // Calling an empty std::function throws, and the view may not have set one.
        if (closeViewer) {
            closeViewer();
        }
        framework::startTask(
            [](QPointer<ChatNewController> owner, ChatMessagePtr deleted) -> QCoro::Task<> {
                // Stays false when the conversation controller is gone, when the deletion throws a
                // std::exception and when it reports no success, so all three end in the same
                // failure notice. An exception is also logged.
                bool done = false;
                try {
                    if (owner) {
                        // The deletion takes a list, so the single message is wrapped in one and
                        // moved in.
                        std::vector<ChatMessagePtr> messages{deleted};
                        auto deleting = owner->deleteMeg(std::move(messages));
                        done = co_await deleting;
                    }
                } catch (const std::exception& error) {
                    FileUtils::writeToLogFile(QStringLiteral("preview delete: ") + QString::fromUtf8(error.what()));
                }
                if (done) {
                    UserNotices::dismiss();
                } else {
                    previewToast("delete_failure");
                }
            }(QPointer<ChatNewController>(&controller), shown),
            QStringLiteral("previewDelete"));
    });
}

} // namespace app
