#include "app/history/logic/down_file_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/history/logic/receive_file_download.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/service/files/downloads.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace app {

DownFileController::DownFileController(QVariantMap routeArguments)
    : chatController(framework::Registry::instance().tryFind<ChatNewController>())
    , m_routeArguments(std::move(routeArguments)) {}

DownFileController::~DownFileController() = default;

QString DownFileController::percentTextOf(double fraction) {
    const double percent = std::round(fraction * 10000.0) / 100.0;
    QString text = QString::number(percent, 'f', 2);
    if (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    return text;
}

ChatMessagePtr DownFileController::messageOf(const QString& token) const {
    if (!chatController || !chatController->messageBody) {
        return nullptr;
    }
    bool isNumber = false;
    const qint64 key = token.toLongLong(&isNumber);
    return MessageModelExt::getChatMessageByTimeToken(*chatController->messageBody, isNumber ? key : 0);
}

void DownFileController::onInit() {
    if (!m_routeArguments.contains(QStringLiteral("timeToken"))) {
        return;
    }
    timeToken = m_routeArguments.value(QStringLiteral("timeToken")).toString();
    const ChatMessagePtr message = messageOf(*timeToken);
    if (!message || !message->isDownload) {
        return;
    }
    // A download of this message runs already (the chat's dialog started it): the page follows it.
    downloadStatus.setValue(DownFileController::downloading);
    downloadProgress.setValue(message->sendProgress.value());
    percentText.setValue(percentTextOf(message->sendProgress.value()));
    std::weak_ptr<ChatMessage> followed = message;
    message->sendProgress.listen(this, [this, followed](const double& fraction) {
        if (followed.expired() || downloadStatus.value() == DownFileController::downloaded) {
            return;
        }
        downloadProgress.setValue(fraction);
        percentText.setValue(percentTextOf(fraction));
        if (fraction >= 1.0) {
            downloadStatus.setValue(DownFileController::downloaded);
        }
    });
}

void DownFileController::startDownFile(const QString& url, const QString& name, const QString& token) {
    const ChatMessagePtr message = messageOf(token);
    if (message) {
        message->isDownload = true;
    }
    timeToken = token;
    downloadStatus.setValue(DownFileController::downloading);
    downloadProgress.setValue(0.0);
    percentText.setValue(QStringLiteral("0"));
    fileName = name;

    // The name is the sender's: only its safe base name reaches the disk, inside the folders below.
    const QString folder = LocalFiles::fileDirectory();
    QDir().mkpath(folder);
    const QString target = LocalFiles::getLocalPathByFileName(name, token);
    const QString temporaryFolder = LocalFiles::getTempDir().value_or(LocalFiles::joinInside(folder, QStringLiteral("temp")));
    const QString temporaryFile = LocalFiles::joinInside(temporaryFolder, LocalFiles::safeFileName(name));
    saveFilePath.setValue(folder);
    // Every download starts at byte 0: a partial file of an earlier one must not stand before the new data.
    QFile::remove(temporaryFile);

    const quint64 download = ++m_download;
    QPointer<DownFileController> self(this);
    const auto current = [self, download] { return self && self->m_download == download; };
    std::weak_ptr<ChatMessage> held = message;
    DownLoadUtils utils;
    utils.progress = std::make_shared<ProgressImpl>();
    utils.file = target;
    utils.tempFile = temporaryFile;
    utils.onProgress = [self, current, held](qint64 received, qint64 total) {
        if (total > 0) {
            if (const ChatMessagePtr m = held.lock()) {
                m->setSendProgress(double(received) / double(total));
            }
        }
        if (current()) {
            self->onProgress(received, total);
        }
    };
    utils.onDone = [self, current, held, folder, target, url] {
        if (const ChatMessagePtr m = held.lock()) {
            m->isDownload = false;
            m->localPath = target;
        }
        if (current()) {
            self->onDone(folder, target, url);
        }
        if (const ChatMessagePtr m = held.lock()) {
            m->setSendProgress(1.0);
        }
    };
    utils.onError = [self, current, held](const QString& error, const QString&) {
        if (const ChatMessagePtr m = held.lock()) {
            m->isDownload = false;
        }
        if (current()) {
            self->onFailed(error);
        } else {
            FileUtils::writeToLogFile(QStringLiteral("file download failed: ") + error);
        }
    };
    framework::startTask(
        [](QString address, DownLoadUtils parameters) -> QCoro::Task<> {
            try {
                auto starting = Down::download(address, std::move(parameters));
                co_await starting;
            } catch (const std::exception&) {
                // A failure to start reached onError already.
            }
        }(url, std::move(utils)),
        QStringLiteral("downFile"));
}

void DownFileController::onProgress(qint64 received, qint64 total) {
    // Without a total the ring turns without a fraction and the percent text stays.
    if (total <= 0) {
        downloadProgress.setValue(-1.0);
        return;
    }
    const double fraction = double(received) / double(total);
    downloadProgress.setValue(fraction);
    percentText.setValue(percentTextOf(fraction));
}

void DownFileController::onDone(const QString& folder, const QString& target, const QString& url) {
    downloadStatus.setValue(DownFileController::downloaded);
    saveFilePath.setValue(folder);
    saveFileLocalFullPath.setValue(target);
    downloadProgress.setValue(1.0);
    percentText.setValue(percentTextOf(1.0));
    updateChatListData(target, url);
}

void DownFileController::onFailed(const QString& error) {
    // The download can be tried again: the button comes back.
    FileUtils::writeToLogFile(QStringLiteral("file download failed: ") + error);
    downloadStatus.setValue(DownFileController::notDownloaded);
    downloadProgress.setValue(0.0);
    percentText.setValue(QStringLiteral("0"));
    UserNotices::toastTextCenter(framework::translate(QStringLiteral("operation_failure")));
}

void DownFileController::updateChatListData(const QString& target, const QString& url) {
    const ChatMessagePtr message = messageOf(timeToken.value_or(QString()));
    if (!message) {
        return;
    }
    message->localPath = target;
    MessageMap& map = *message->map;
    const auto text = map.find("text");
    if (text != map.end() && (text->is_string() || text->is_null())) {
        MessageMap local = MessageMap::object();
        local["phonePath"] = "";
        local["localfileName"] = LocalFiles::safeFileName(LocalFiles::getFileName(url)).toStdString();
        *text = local.dump();
    }
    ChatListEvent event;
    event.type = ChatListEventType::updateView;
    IMEventBus::instance().fire(std::move(event));
}

void DownFileController::openFile(const QString& url, const QString& name, qint64 size, const QString& token,
                                  bool burning) {
    timeToken = token;
    const QString localName = fileName.isEmpty() ? name : fileName;
    if (burning) {
        const ChatMessagePtr message = messageOf(token);
        if (!message) {
            return;
        }
        chatController->burningFileMessageClick(message, true);
    }
    if (chatController) {
        framework::startTask(chatController->openFile(name, localName, url, QString(), size, token, burning, false),
                             QStringLiteral("downFileOpen"));
        return;
    }
    // Without an open chat the downloaded copy opens directly.
    const QString local = LocalFiles::getLocalPathByFileName(name, token);
    if (!QFileInfo(local).isFile() || !WindowsOpenFileClass::openFileMethod(local)) {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("open_file_error")));
    }
}

void DownFileBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (registry.isRegistered<DownFileController>()) {
        return;
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
    registry.lazyPut<DownFileController>(
        [arguments] { return std::make_unique<DownFileController>(arguments); });
}

std::unique_ptr<ReceiveFileDownload> createReceiveFileDownload() {
    return std::make_unique<DownFileController>();
}

} // namespace app
