#include "app/history/logic/search_history_home_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_search_controller.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace app {

SearchHistoryHomeController::SearchHistoryHomeController(QVariant routeArgument)
    : chatController(framework::Registry::instance().tryFind<ChatNewController>())
    , m_routeArgument(std::move(routeArgument)) {}

void SearchHistoryHomeController::onInit() {
    body = m_routeArgument.value<MessageBodyPtr>();
    const std::vector<ChatMessagePtr> listed =
        body ? MessageModelExt::getChatMessageList(*body) : std::vector<ChatMessagePtr>();
    allMessages.assign(QList<ChatMessagePtr>(listed.begin(), listed.end()));
}

void SearchHistoryHomeController::searchValueChanged(const QString& text) {
    searchText.setValue(text);
    isSearching.setValue(!text.isEmpty());
    framework::startTask(searchTextHistoryMessage(text), QStringLiteral("searchTextHistoryMessage"));
}

QCoro::Task<> SearchHistoryHomeController::searchTextHistoryMessage(QString text) {
    // Searches are not cancelled: each one is numbered, and only the newest may show its results.
    const quint64 generation = ++m_generation;
    const framework::LifeGuard alive = guard();
    const std::vector<FriendList> friends = MessageManagementService::instance().contacts().friends.toList();
    std::vector<ChatMessagePtr> found;
    try {
        auto searching =
            searchHistoryMessagesOfKind(body, MessageBodyType::text, text, messagingDatabase(), friends);
        found = co_await searching;
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("searchTextHistoryMessage: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!alive || generation != m_generation) {
        co_return;
    }
    searchResults.assign(QList<ChatMessagePtr>(found.begin(), found.end()));
}

void SearchHistoryHomeController::jumpToMessageType(int type) {
    struct Door {
        const char* route;
        const char* type;
    };
    static const Door kDoors[] = {
        {"/search-calender", nullptr},
        {"/image-video-history", "1"},
        {"/image-video-history", "2"},
        {"/search-file", nullptr},
    };
    if (type < 0 || type >= int(std::size(kDoors))) {
        return;
    }
    // The desktop has no on-screen keyboard: the field loses its focus instead.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    const Door& door = kDoors[type];
    QMap<QString, QString> parameters;
    if (door.type) {
        parameters.insert(QStringLiteral("type"), QString::fromLatin1(door.type));
    }
    if (auto* navigator = framework::Navigator::instance()) {
        navigator->open(QString::fromLatin1(door.route), QVariant::fromValue(body), parameters);
    }
}

void SearchHistoryHomeController::clickMenu(ChatMenu action, ChatMessagePtr message) {
    menuController.close();
    QPointer<SearchHistoryHomeController> self(this);
    uiTimers().start(
        kMenuActionDelayMs,
        [self, action, message] {
            if (self && !self->isClosed()) {
                self->runMenuAction(action, message);
            }
        },
        this);
}

void SearchHistoryHomeController::runMenuAction(ChatMenu action, const ChatMessagePtr& message) {
    if (!message) {
        return;
    }
    switch (action) {
    case ChatMenu::reSend:
        if (chatController) {
            chatController->gotoFriendsListPage(message);
        }
        break;
    case ChatMenu::locate:
        locateInChat(chatController, message);
        break;
    case ChatMenu::delete_:
        deleteFound(message);
        break;
    case ChatMenu::copy:
        copyHistoryMessage(*message);
        break;
    default:
        break;
    }
}

void SearchHistoryHomeController::deleteFound(const ChatMessagePtr& message) {
    if (!chatController) {
        return;
    }
    QPointer<SearchHistoryHomeController> self(this);
    const qint64 token = message->timetoken;
    // The completion runs only after the delete succeeded.
    chatController->showDeleteDialog(message, [self, token] {
        if (!self) {
            return;
        }
        const auto without = [token](const QList<ChatMessagePtr>& list) {
            QList<ChatMessagePtr> kept;
            for (const ChatMessagePtr& m : list) {
                if (m && m->timetoken != token) {
                    kept.append(m);
                }
            }
            return kept;
        };
        self->searchResults.assign(without(self->searchResults.value()));
        self->allMessages.assign(without(self->allMessages.value()));
        self->refreshCount.setValue(self->refreshCount.value() + 1);
    });
}

void SearchHistoryHomeBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (registry.isRegistered<SearchHistoryHomeController>()) {
        return;
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    const QVariant argument = navigator ? navigator->arguments() : QVariant();
    registry.lazyPut<SearchHistoryHomeController>(
        [argument] { return std::make_unique<SearchHistoryHomeController>(argument); });
}

namespace {

// The file this machine holds for a picture, video or file message, or the empty text.
QString localFileOf(const ChatMessage& message) {
    using message_values::textAt;
    if (message.localPath && QFileInfo(*message.localPath).isFile()) {
        return *message.localPath;
    }
    const QString fileName = textAt(*message.map, "fileName").value_or(QString());
    const QString token = QString::number(message.timetoken);
    if (!fileName.isEmpty() && LocalFiles::isExistFile(fileName, token)) {
        return LocalFiles::getLocalPathByFileName(fileName, token);
    }
    const QString path = textAt(*message.map, "path").value_or(QString());
    if (path.startsWith(QLatin1String("http"))) {
        return LocalFiles::getAndVerifyLocalPathByUrl(path).value_or(QString());
    }
    // A local path in a message is the sender's: only the user's own messages name a file of this machine.
    if (message.position && !path.isEmpty() && QFileInfo(path).isFile()) {
        return path;
    }
    return QString();
}

} // namespace

HistoryClipboard historyClipboardOf(const ChatMessage& message) {
    using message_values::textAt;
    const QString kind = textAt(*message.map, "mType").value_or(QString());
    HistoryClipboard copied;
    if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
        copied.text = textAt(*message.map, "text").value_or(QString());
    } else if (kind == QLatin1String("card")) {
        copied.text = textAt(*message.map, "id").value_or(QString());
    } else if (kind == QLatin1String("@")) {
        copied.text = buildMessageAtString(message);
    } else if (kind == QLatin1String("image") || kind == QLatin1String("video") || kind == QLatin1String("file")) {
        copied.file = localFileOf(message);
    } else {
        copied.text = textAt(*message.map, "path").value_or(QString());
    }
    return copied;
}

void copyHistoryMessage(const ChatMessage& message) {
    const HistoryClipboard copied = historyClipboardOf(message);
    if (!copied.file.isEmpty()) {
        platform::writeClipboardFile(copied.file);
    } else if (!copied.text.isEmpty()) {
        platform::writeClipboardText(copied.text);
    } else {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("operation_failure")));
        return;
    }
    UserNotices::toastTextCenter(framework::translate(QStringLiteral("copy")));
}

} // namespace app
