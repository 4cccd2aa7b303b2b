#include "app/history/logic/history_lists.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/history/preview/preview_entry.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_search_controller.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/task_without_result.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/file_manager.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace app {

// ---- Group labels ----

QString historyMonthLabel(qint64 timeToken) {
    const QDate date = timeTokenToLocal(timeToken).date();
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.year());
}

int getWeekOfYear(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    const QDateTime januaryFirst(QDate(local.date().year(), 1, 1), QTime(0, 0));
    const int weekday = januaryFirst.date().dayOfWeek();
    const QDateTime firstMonday = januaryFirst.addDays((8 - weekday) % 7);
    // Whole days, truncated toward zero (integer division), then weeks rounded down.
    const qint64 days = firstMonday.msecsTo(local) / (24LL * 3600 * 1000);
    return int(std::floor(double(days) / 7.0)) + 1;
}

QString historyDayLabel(qint64 timeToken, const QDateTime& now) {
    const QDateTime date = timeTokenToLocal(timeToken);
    const QDateTime present = now.toLocalTime();
    if (date.date().year() == present.date().year() && getWeekOfYear(date) == getWeekOfYear(present)) {
        return framework::translate(QStringLiteral("this_week"));
    }
    return getMessageTimeCheckDay(timeToken);
}

HistoryGroups groupHistory(const QList<ChatMessagePtr>& messages,
                           const std::function<QString(const ChatMessage&)>& labelOf) {
    HistoryGroups groups;
    for (const ChatMessagePtr& message : messages) {
        const QString label = labelOf(*message);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&label](const HistoryGroup& g) { return g.label == label; });
        if (group == groups.end()) {
            groups.append(HistoryGroup{label, {message}});
        } else {
            group->messages.append(message);
        }
    }
    return groups;
}

QCoro::Task<ChatMessagePtr> findHistoryMessage(MessageBodyPtr body, qint64 timeToken, bool fromMemory) {
    if (!body) {
        co_return ChatMessagePtr();
    }
    if (fromMemory) {
        if (ChatMessagePtr listed = MessageModelExt::getChatMessageByTimeToken(*body, timeToken)) {
            co_return listed;
        }
    }
    auto selecting = messagingDatabase().selectMessageWithTimeToken(body->sendChannel, QString::number(timeToken));
    Rows rows = co_await selecting;
    if (rows.empty()) {
        co_return ChatMessagePtr();
    }
    auto decoding = ChatMessage::fromDatabaseJson(std::move(rows.front()));
    co_return co_await decoding;
}

namespace {

// The messages of these tokens that can be found, in the order of the tokens.
QCoro::Task<std::vector<ChatMessagePtr>> findAll(MessageBodyPtr body, QList<qint64> tokens, bool fromMemory) {
    std::vector<ChatMessagePtr> found;
    for (qint64 token : tokens) {
        try {
            auto finding = findHistoryMessage(body, token, fromMemory);
            if (ChatMessagePtr message = co_await finding) {
                found.push_back(std::move(message));
            }
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("history: message ") + QString::number(token) +
                                      QStringLiteral(" not read: ") + QString::fromUtf8(error.what()));
        }
    }
    co_return found;
}

QList<qint64> selectedTokens(const framework::RxMap<qint64, bool>& selection) {
    QList<qint64> tokens;
    const QMap<qint64, bool>& map = selection.value();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value()) {
            tokens.append(it.key());
        }
    }
    return tokens;
}

bool anySelected(const framework::RxMap<qint64, bool>& selection) {
    const QMap<qint64, bool>& map = selection.value();
    return std::any_of(map.begin(), map.end(), [](bool selected) { return selected; });
}

// Deleted messages leave the selection: a later delete must not find them again.
void unselect(framework::RxMap<qint64, bool>& selection, const std::vector<ChatMessagePtr>& deleted) {
    selection.update([&deleted](QMap<qint64, bool>& map) {
        for (const ChatMessagePtr& message : deleted) {
            if (map.contains(message->timetoken)) {
                map[message->timetoken] = false;
            }
        }
    });
}

void askDeletion(const HistoryAlert& alert, std::function<void()> onSure) {
    if (!alert) {
        return;
    }
    alert(ShowCupertinoDialogTwoActionsHMEvent{kHistoryDeleteQuestion, [] {}, std::move(onSure)});
}

} // namespace

// ---- What the lists share ----

HistoryListController::HistoryListController(MessageBodyPtr conversation)
    : body(std::move(conversation))
    , chatController(framework::Registry::instance().tryFind<ChatNewController>()) {}

MessageBodyPtr HistoryListController::routeBody() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->arguments().value<MessageBodyPtr>() : MessageBodyPtr();
}

QString HistoryListController::labelOf(const ChatMessage& message) const {
    return historyMonthLabel(message.timetoken);
}

QCoro::Task<bool> HistoryListController::load(std::function<QCoro::Task<std::vector<ChatMessagePtr>>()> read) {
    const quint64 generation = ++m_generation;
    const framework::LifeGuard alive = guard();
    std::vector<ChatMessagePtr> messages;
    try {
        auto reading = read();
        messages = co_await reading;
    } catch (const std::exception& error) {
        // The list keeps what it shows.
        FileUtils::writeToLogFile(QStringLiteral("history load failed: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    if (!alive || generation != m_generation) {
        co_return false;
    }
    loaded(std::move(messages));
    co_return true;
}

void HistoryListController::loaded(std::vector<ChatMessagePtr> messages) {
    searchList = QList<ChatMessagePtr>(messages.begin(), messages.end());
    regroup();
}

void HistoryListController::regroup() {
    searchTimeList.setValue(groupHistory(searchList, [this](const ChatMessage& m) { return labelOf(m); }));
}

void HistoryListController::removeTokens(const QList<qint64>& tokens) {
    searchList.removeIf([&tokens](const ChatMessagePtr& m) { return tokens.contains(m->timetoken); });
    regroup();
}

// ---- Pictures or videos by month ----

MediaListHistoryController::MediaListHistoryController(MessageBodyPtr conversation, MessageBodyType kind)
    : HistoryListController(std::move(conversation))
    , m_kind(kind) {}

QCoro::Task<> MediaListHistoryController::getSearchData() {
    MessageBodyPtr conversation = body;
    const MessageBodyType kind = m_kind;
    auto loading = load([conversation, kind] {
        return searchHistoryMessagesOfKind(conversation, kind, QString(), messagingDatabase());
    });
    co_await loading;
}

void MediaListHistoryController::loaded(std::vector<ChatMessagePtr> messages) {
    selectedMap.update([&messages](QMap<qint64, bool>& map) {
        for (const ChatMessagePtr& message : messages) {
            map[message->timetoken] = false;
        }
    });
    HistoryListController::loaded(std::move(messages));
}

void MediaListHistoryController::clickMenu(ChatMenu action, ChatMessagePtr message, HistoryAlert alert) {
    menuController.close();
    if (!message) {
        return;
    }
    switch (action) {
    case ChatMenu::save:
        if (CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showSaveFile(*message->map);
        }
        break;
    case ChatMenu::reSend:
        forwardInDialog(*message);
        break;
    case ChatMenu::locate:
        locateInChat(chatController, message);
        break;
    case ChatMenu::delete_: {
        QPointer<MediaListHistoryController> self(this);
        const qint64 token = message->timetoken;
        askDeletion(alert, [self, token] {
            if (self) {
                framework::startTask(withoutResult(self->deleteOne(token)), QStringLiteral("historyDelete"));
            }
        });
        break;
    }
    case ChatMenu::multiple:
        isMultiSelect.setValue(!isMultiSelect.value());
        break;
    default:
        break;
    }
}

bool MediaListHistoryController::hasSelected() const { return anySelected(selectedMap); }

void MediaListHistoryController::clickBottomItem(ChatHistoryBottomClickType type, HistoryAlert alert) {
    isMultiSelect.setValue(false);
    if (type == ChatHistoryBottomClickType::cancel) {
        selectedMap.update([](QMap<qint64, bool>& map) {
            for (auto it = map.begin(); it != map.end(); ++it) {
                it.value() = false;
            }
        });
        return;
    }
    framework::startTask(deleteSelection(std::move(alert)), QStringLiteral("historyDeleteSelection"));
}

QCoro::Task<> MediaListHistoryController::deleteSelection(HistoryAlert alert) {
    const framework::LifeGuard alive = guard();
    auto finding = findAll(body, selectedTokens(selectedMap), true);
    std::vector<ChatMessagePtr> found = co_await finding;
    if (!alive) {
        co_return;
    }
    QPointer<MediaListHistoryController> self(this);
    askDeletion(alert, [self, found] {
        if (self) {
            framework::startTask(withoutResult(self->deleteFound(found)), QStringLiteral("historyDelete"));
        }
    });
}

QCoro::Task<bool> MediaListHistoryController::deleteOne(qint64 timeToken) {
    const framework::LifeGuard alive = guard();
    auto finding = findAll(body, {timeToken}, true);
    std::vector<ChatMessagePtr> found = co_await finding;
    if (!alive || found.empty()) {
        co_return false;
    }
    auto deleting = deleteFound(std::move(found));
    co_return co_await deleting;
}

QCoro::Task<bool> MediaListHistoryController::deleteFound(std::vector<ChatMessagePtr> found) {
    if (!chatController) {
        co_return false;
    }
    const framework::LifeGuard alive = guard();
    auto deleting = chatController->deleteMeg(found);
    const bool deleted = co_await deleting;
    if (!deleted || !alive) {
        co_return false;
    }
    QList<qint64> tokens;
    for (const ChatMessagePtr& message : found) {
        tokens.append(message->timetoken);
    }
    removeTokens(tokens);
    unselect(selectedMap, found);
    co_return true;
}

PictureListHistoryController::PictureListHistoryController(MessageBodyPtr conversation)
    : MediaListHistoryController(std::move(conversation), MessageBodyType::image) {}

void PictureListHistoryController::onReady() {
    QPointer<PictureListHistoryController> self(this);
    uiTimers().start(
        kLoadDelayMs,
        [self] {
            if (self && !self->isClosed()) {
                framework::startTask(self->getSearchData(), QStringLiteral("pictureHistory"));
            }
        },
        this);
}

void PictureListHistoryController::loaded(std::vector<ChatMessagePtr> messages) {
    isLoaded.setValue(true);
    MediaListHistoryController::loaded(std::move(messages));
}

void PictureListHistoryController::deleteImages(HistoryAlert alert) {
    framework::startTask(deleteSelection(std::move(alert)), QStringLiteral("deleteImages"));
}

void PictureListHistoryController::cellClick(ChatMessagePtr message) {
    PreviewUtil::showPreview(std::move(message), ImPreviewFromType::search, body);
}

VideoListHistoryController::VideoListHistoryController(MessageBodyPtr conversation)
    : MediaListHistoryController(std::move(conversation), MessageBodyType::video) {}

void VideoListHistoryController::onReady() {
    framework::startTask(getSearchData(), QStringLiteral("videoHistory"));
}

void VideoListHistoryController::deleteVideos(HistoryAlert alert) {
    framework::startTask(deleteSelection(std::move(alert)), QStringLiteral("deleteVideos"));
}

// ---- Files by month ----

FileListHistoryController::FileListHistoryController(MessageBodyPtr conversation)
    : HistoryListController(std::move(conversation)) {}

void FileListHistoryController::onReady() {
    framework::startTask(getSearchData(), QStringLiteral("fileHistory"));
}

QCoro::Task<> FileListHistoryController::getSearchData() {
    MessageBodyPtr conversation = body;
    auto loading = load([conversation] {
        return searchHistoryMessagesOfKind(conversation, MessageBodyType::file, QString(), messagingDatabase());
    });
    co_await loading;
}

void FileListHistoryController::clickMenu(ChatMenu action, ChatMessagePtr message) {
    using message_values::textAt;
    menuController.close();
    if (!message) {
        return;
    }
    switch (action) {
    case ChatMenu::save:
        framework::startTask(
            [](QPointer<FileListHistoryController> self, ChatMessagePtr saved) -> QCoro::Task<> {
                const QString url = textAt(*saved->map, "path").value_or(QString());
                const QString name = textAt(*saved->map, "fileName").value_or(QString());
                auto saving = FileManager::instance().specifyPathDownload(url, QString(), name, false);
                const QString path = co_await saving;
                if (self && !path.isEmpty()) {
                    saved->isDownload = true;
                    self->refreshCount.setValue(self->refreshCount.value() + 1);
                }
            }(this, message),
            QStringLiteral("historySaveFile"));
        break;
    case ChatMenu::reSend:
        forwardInDialog(*message);
        break;
    case ChatMenu::locate:
        locateInChat(chatController, message);
        break;
    case ChatMenu::findFileLocation:
        openFile(message);
        break;
    default:
        break;
    }
}

void FileListHistoryController::openFile(ChatMessagePtr message) {
    using message_values::textAt;
    if (!message) {
        return;
    }
    const QString path = textAt(*message->map, "path").value_or(QString());
    const qint64 size = message_values::decimalOf(message_values::valueAt(*message->map, "size")).value_or(0);
    const QString fileName = textAt(*message->map, "fileName").value_or(QString());
    const QString token = QString::number(message->timetoken);
    QString localFileName;
    const QString text = textAt(*message->map, "text").value_or(QString());
    if (!text.isEmpty()) {
        try {
            const MessageMap object = MessageMap::parse(text.toStdString());
            if (object.is_object()) {
                localFileName = textAt(object, "localfileName").value_or(QString());
            }
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("openFile: the text is no JSON: ") +
                                      QString::fromUtf8(error.what()));
        }
    }
    if (chatController) {
        framework::startTask(chatController->openFile(fileName, localFileName, path, QString(), size, token,
                                                      false, false),
                             QStringLiteral("historyOpenFile"));
        return;
    }
    if (LocalFiles::isExistFile(fileName, token)) {
        const QString local = LocalFiles::getLocalPathByFileName(fileName, token);
        if (!QFileInfo(local).isFile() || !WindowsOpenFileClass::openFileMethod(local)) {
            UserNotices::toastTextCenter(framework::translate(QStringLiteral("open_file_error")));
        }
        return;
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("fileName"), fileName);
    arguments.insert(QStringLiteral("filePath"), path);
    arguments.insert(QStringLiteral("fileSize"), size);
    arguments.insert(QStringLiteral("timeToken"), token);
    QTimer::singleShot(0, this, [arguments] {
        if (auto* navigator = framework::Navigator::instance()) {
            navigator->open(QStringLiteral("/down-file"), arguments);
        }
    });
}

void FileListHistoryController::deleteFileMessage(ChatMessagePtr message) {
    if (!message) {
        return;
    }
    QPointer<FileListHistoryController> self(this);
    const qint64 token = message->timetoken;
    auto id = std::make_shared<OverlayHost::Id>();
    const auto close = [id] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*id);
        }
    };
    *id = showPcAlterDialog(framework::translate(QStringLiteral("confirm_deletion")), close, [self, token, close] {
        close();
        if (self) {
            framework::startTask(withoutResult(self->deleteFileMessageWithTimeToken(token)),
                                 QStringLiteral("deleteFileMessage"));
        }
    });
}

QCoro::Task<bool> FileListHistoryController::deleteFileMessageWithTimeToken(qint64 timeToken) {
    const framework::LifeGuard alive = guard();
    auto finding = findAll(body, {timeToken}, true);
    std::vector<ChatMessagePtr> found = co_await finding;
    if (!alive || found.empty() || !chatController) {
        co_return false;
    }
    auto deleting = chatController->deleteMeg(found);
    const bool deleted = co_await deleting;
    if (!deleted || !alive) {
        co_return false;
    }
    removeTokens({timeToken});
    co_return true;
}

QCoro::Task<> FileListHistoryController::reSendFileMessage(ChatMessagePtr message) {
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!message || !navigator) {
        co_return;
    }
    QMap<QString, QString> parameters;
    parameters.insert(QStringLiteral("fUserId"), QString());
    parameters.insert(QStringLiteral("type"), QStringLiteral("transpond"));
    parameters.insert(QStringLiteral("path"), message->avatar);
    parameters.insert(QStringLiteral("name"), message->nickName);
    const QVariant messages = QVariant::fromValue(QList<ChatMessagePtr>{message});
    auto forwarding = framework::openAndWait(*navigator, QStringLiteral("/transpond"), messages, parameters);
    co_await std::move(forwarding);
    UserNotices::dismiss();
}

// ---- Pictures and videos by day ----

ImageVideoHistoryController::ImageVideoHistoryController()
    : ImageVideoHistoryController(routeBody(), 0) {
    const framework::Navigator* navigator = framework::Navigator::instance();
    mediaType.setValue(
        mediaTypeOf(navigator ? navigator->parameters().value(QStringLiteral("type")) : QString()));
}

ImageVideoHistoryController::ImageVideoHistoryController(MessageBodyPtr conversation, int kind)
    : HistoryListController(std::move(conversation)) {
    mediaType.setValue(kind);
}

int ImageVideoHistoryController::mediaTypeOf(const QString& typeParameter) {
    if (typeParameter == QLatin1String("1")) {
        return 1;
    }
    if (typeParameter == QLatin1String("2")) {
        return 2;
    }
    return 0;
}

void ImageVideoHistoryController::onReady() {
    framework::startTask(getHistoryData(), QStringLiteral("imageVideoHistory"));
}

QCoro::Task<> ImageVideoHistoryController::getHistoryData() {
    MessageBodyPtr conversation = body;
    const int kind = mediaType.value();
    auto loading = load([conversation, kind]() -> QCoro::Task<std::vector<ChatMessagePtr>> {
        if (kind == 1) {
            return searchHistoryMessagesOfKind(conversation, MessageBodyType::image, QString(), messagingDatabase());
        }
        if (kind == 2) {
            return searchHistoryMessagesOfKind(conversation, MessageBodyType::video, QString(), messagingDatabase());
        }
        return searchImageAndVideoHistoryMessages(conversation, messagingDatabase());
    });
    co_await loading;
}

QString ImageVideoHistoryController::labelOf(const ChatMessage& message) const {
    return historyDayLabel(message.timetoken, now ? now() : QDateTime::fromMSecsSinceEpoch(uiTimers().nowMs()));
}

void ImageVideoHistoryController::loaded(std::vector<ChatMessagePtr> messages) {
    selectedMap.update([&messages](QMap<qint64, bool>& map) {
        for (const ChatMessagePtr& message : messages) {
            map[message->timetoken] = false;
        }
    });
    HistoryListController::loaded(std::move(messages));
}

bool ImageVideoHistoryController::hasSelected() const { return anySelected(selectedMap); }

void ImageVideoHistoryController::selectedVideo(qint64 timeToken) {
    if (!selectedMap.contains(timeToken)) {
        return;
    }
    selectedMap.insert(timeToken, !selectedMap.get(timeToken));
}

void ImageVideoHistoryController::cellClick(ChatMessagePtr message) {
    PreviewUtil::showPreview(std::move(message), ImPreviewFromType::search,
                             chatController ? chatController->messageBody : body);
}

QCoro::Task<std::vector<ChatMessagePtr>> ImageVideoHistoryController::selectedRows() {
    auto finding = findAll(body, selectedTokens(selectedMap), false);
    co_return co_await finding;
}

QCoro::Task<> ImageVideoHistoryController::downloadSelectedImageVideos() {
    const framework::LifeGuard alive = guard();
    auto finding = selectedRows();
    const std::vector<ChatMessagePtr> selected = co_await finding;
    if (!alive) {
        co_return;
    }
    const bool boxed = CommonDialog::instance().hasStrategy();
    if (boxed) {
        CommonDialog::instance().showLoadingDialog(framework::translate(QStringLiteral("saving")));
    }
    // Each failed save shows its own toast; success is told only when every one saved.
    bool allSaved = true;
    for (const ChatMessagePtr& message : selected) {
        if (!chatController) {
            allSaved = false;
            break;
        }
        try {
            auto saving = chatController->saveFile(message);
            allSaved = (co_await saving) && allSaved;
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("history save: ") + QString::fromUtf8(error.what()));
            allSaved = false;
        }
    }
    if (boxed) {
        UserNotices::backFromDialog();
    }
    if (allSaved && boxed) {
        CommonDialog::instance().showSuccessToast(framework::translate(QStringLiteral("save_success")));
    }
}

void ImageVideoHistoryController::deleteSelectedImageVideos(HistoryAlert alert) {
    QPointer<ImageVideoHistoryController> self(this);
    askDeletion(alert, [self] {
        if (!self) {
            return;
        }
        framework::startTask(
            [](QPointer<ImageVideoHistoryController> owner) -> QCoro::Task<> {
                auto finding = owner->selectedRows();
                std::vector<ChatMessagePtr> selected = co_await finding;
                if (!owner || !owner->chatController) {
                    co_return;
                }
                auto deleting = owner->chatController->deleteMeg(selected);
                const bool deleted = co_await deleting;
                if (!deleted || !owner) {
                    co_return;
                }
                QList<qint64> tokens;
                for (const ChatMessagePtr& message : selected) {
                    tokens.append(message->timetoken);
                }
                owner->removeTokens(tokens);
                unselect(owner->selectedMap, selected);
            }(self),
            QStringLiteral("deleteSelectedImageVideos"));
    });
}

QCoro::Task<> ImageVideoHistoryController::forwardSelectedImageVideos() {
    const framework::LifeGuard alive = guard();
    auto finding = selectedRows();
    const std::vector<ChatMessagePtr> selected = co_await finding;
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!alive || !navigator) {
        co_return;
    }
    QMap<QString, QString> parameters;
    parameters.insert(QStringLiteral("type"), QStringLiteral("transpond"));
    navigator->open(QStringLiteral("/transpond"),
                    QVariant::fromValue(QList<ChatMessagePtr>(selected.begin(), selected.end())), parameters);
}

// ---- Bindings ----

namespace {

template <typename T> void registerListFor(std::function<std::unique_ptr<T>()> make) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<T>()) {
        registry.lazyPut<T>(std::move(make));
    }
}

} // namespace

void FileListHistoryBinding::dependencies() {
    MessageBodyPtr conversation = HistoryListController::routeBody();
    registerListFor<FileListHistoryController>(
        [conversation] { return std::make_unique<FileListHistoryController>(conversation); });
}

void PictureListHistoryBinding::dependencies() {
    MessageBodyPtr conversation = HistoryListController::routeBody();
    registerListFor<PictureListHistoryController>(
        [conversation] { return std::make_unique<PictureListHistoryController>(conversation); });
}

void VideoListHistoryBinding::dependencies() {
    MessageBodyPtr conversation = HistoryListController::routeBody();
    registerListFor<VideoListHistoryController>(
        [conversation] { return std::make_unique<VideoListHistoryController>(conversation); });
}

void ImageVideoHistoryBinding::dependencies() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    MessageBodyPtr conversation = HistoryListController::routeBody();
    const int kind = ImageVideoHistoryController::mediaTypeOf(
        navigator ? navigator->parameters().value(QStringLiteral("type")) : QString());
    registerListFor<ImageVideoHistoryController>(
        [conversation, kind] { return std::make_unique<ImageVideoHistoryController>(conversation, kind); });
}

} // namespace app
