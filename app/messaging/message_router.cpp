#include "app/messaging/message_router.h"

#include "app/core/file_utils.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/send_message.h"
#include "app/service/files/file_manager.h"
#include "app/service/records/message_values.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <QUrl>

namespace app {

namespace {

bool sentFromThisPlatform(const MessageMap& map) {
    const auto found = map.find("device");
    return found != map.end() && found->is_number_integer() && found->get<qint64>() == MessageRouter::kDevice;
}

QCoro::Task<> fetchQuietly(QString url) {
    auto downloading = FileManager::instance().downloadFile(url, false);
    co_await downloading;
}

// The sender's new name and picture, on the conversation and on his earlier entries.
void refreshSenderLook(MessageBody& conversation, const ChatMessage& message, const QString& uuid) {
    // Compared as the wire holds it: a long conversation is walked for every message, so no copies.
    const std::string wanted = uuid.toStdString();
    std::vector<ChatMessagePtr> entries;
    for (const ChatMessagePtr& entry : MessageModelExt::getChatMessageList(conversation)) {
        const auto sender = entry->map->find("uuid");
        if (sender != entry->map->end() && sender->is_string() && sender->get_ref<const std::string&>() == wanted) {
            entries.push_back(entry);
        }
    }
    if (entries.empty()) {
        return;
    }
    const QString avatar = message_values::textAt(*message.map, "avatar").value_or(QString());
    if (!avatar.isEmpty() && avatar != entries.front()->avatar) {
        conversation.avatar = avatar;
        for (const ChatMessagePtr& entry : entries) {
            entry->avatar = avatar;
        }
    }
    const QString nickName = message_values::textAt(*message.map, "nickName").value_or(QString());
    if (!nickName.isEmpty()) {
        conversation.nickName = nickName;
        for (const ChatMessagePtr& entry : entries) {
            entry->nickName = nickName;
        }
    }
}

} // namespace

MessageRouter::MessageRouter(Options options)
    : m_options(std::move(options)) {}

QCoro::Task<> MessageRouter::addMessageForChannel(ChatMessagePtr message, QString channel) {
    return route(std::move(message), std::move(channel), Road::live);
}

QCoro::Task<> MessageRouter::handleNewMessage(ChatMessagePtr message, QString channel) {
    if (message) {
        // The kind and the key only: the text of a message stays out of the uploaded log.
        FileUtils::writeToLogFile(QStringLiteral("您有一条新短消息: ") +
                                  message_values::textAt(*message->map, "mType").value_or(QString()) +
                                  QLatin1Char(' ') + QString::number(message->timetoken));
        FileUtils::writeToLogFile(QStringLiteral("chanel:") + channel);
    }
    return route(std::move(message), std::move(channel), Road::catchUp);
}

QCoro::Task<> MessageRouter::route(ChatMessagePtr message, QString channel, Road road) {
    if (!message) {
        co_return;
    }
    const QString kind = message_values::textAt(*message->map, "mType").value_or(QString());
    if (kind.isEmpty()) {
        co_return;
    }
    const MessagingParts& parts = messagingParts();
    bool routed = true;
    if (kind == QLatin1String("extension")) {
        if (parts.controls) {
            framework::startTask(parts.controls->handleExtensionMessage(message, channel),
                                 QStringLiteral("handleExtensionMessage"));
        }
    } else if (kind == QLatin1String("notification") || kind == QLatin1String("delete")) {
        qDebug().noquote() << "notice" << kind << "on" << channel << message->timetoken;
        if (parts.controls) {
            framework::startTask(parts.controls->handleNotificationMessage(message, channel),
                                 QStringLiteral("handleNotificationMessage"));
        }
    } else if (kind == QLatin1String("edit")) {
        if (parts.changes) {
            framework::startTask(parts.changes->handleEditMessage(message, channel),
                                 QStringLiteral("handleEditMessage"));
        }
    } else if (kind == QLatin1String("voiceCall") || kind == QLatin1String("videoCall")) {
        if (parts.changes) {
            framework::startTask(parts.changes->handleVoiceCallMessage(message),
                                 QStringLiteral("handleVoiceCallMessage"));
        }
    } else if (kind == QLatin1String("handleTransaction")) {
        if (parts.changes) {
            framework::startTask(parts.changes->handleTransactionMessage(message, channel),
                                 QStringLiteral("handleTransactionMessage"));
        }
    } else {
        routed = false;
    }
    if (routed) {
        if (road == Road::live) {
            fireUpdateView(nullptr);
        }
        co_return;
    }
    co_await chatMessage(std::move(message), std::move(channel), road);
}

QCoro::Task<> MessageRouter::chatMessage(ChatMessagePtr message, QString channel, Road road) {
    const MessagingParts& parts = messagingParts();
    if (!parts.store) {
        co_return;
    }
    const QString ownUuid = messagingOwnUuid();
    const std::optional<QString> uuid = message_values::textAt(*message->map, "uuid");
    const bool namesOwnUuid = uuid && !ownUuid.isEmpty() && *uuid == ownUuid;
    if (namesOwnUuid && !message->isPublishedBy(ownUuid)) {
        FileUtils::writeToLogFile(
            QStringLiteral("refused a message in the user's name from another publisher on ") + channel);
        co_return;
    }
    const bool own = namesOwnUuid;
    message->position = own;

    auto finding = parts.store->getOrCreateMessageBody(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!conversation) {
        co_return;
    }
    conversation->setUpdateTime(message->timetoken);
    // The live road plays sounds only where they were switched on; the catch-up road unless switched off.
    const bool soundOn = road == Road::live ? conversation->groupVoice.value_or(false)
                                            : conversation->groupVoice.value_or(true);
    MessageSoundsLink* sounds = messagingParts().sounds;

    if (own && sentFromThisPlatform(*message->map)) {
        // This client's own message coming back: the send path listed it already.
        if (soundOn && sounds) {
            sounds->playerSend();
        }
        co_return;
    }
    if (!own) {
        if (soundOn && sounds) {
            sounds->playerReceiver();
        }
        // Only the sender himself renames himself.
        if (!conversation->isGroup && uuid && message->isPublishedBy(*uuid)) {
            refreshSenderLook(*conversation, *message, *uuid);
        }
    }
    if (message_values::textAt(*message->map, "mType") == QLatin1String("voice")) {
        prefetchVoice(*message);
    }
    if (own) {
        // Sent by the user's other client: listed and stored, nothing counted.
        message->isOpen = true;
        framework::startTask(MessageModelExt::insertMessage(conversation, message, road == Road::catchUp),
                             QStringLiteral("insertMessage"));
        co_return;
    }
    if (road == Road::catchUp) {
        const MessagingParts& now = messagingParts();
        if (now.contacts && now.openConversation && now.openConversation->isRegistered()) {
            if (const auto partner = now.contacts->findFriendByChannel(conversation->sendChannel)) {
                const auto nickName = message_values::textAt(*message->map, "nickName");
                const auto avatar = message_values::textAt(*message->map, "avatar");
                if (nickName != partner->nickName || avatar != partner->avatar) {
                    now.openConversation->getFriendInfo();
                }
            }
        }
    }

    ExtensionMessageLink* extensions = messagingParts().extensions;
    const bool mentioned = isAtSelfMessage(*message);
    if (parts.store->currentChannelId() == conversation->sendChannel) {
        if (!message->position) {
            conversation->addUnReadNumber();
        }
        if (mentioned) {
            message->isAtMe = true;
            message->isHighlight.setValue(true);
            const std::weak_ptr<ChatMessage> weak = message;
            QTimer::singleShot(1000, QCoreApplication::instance(), [weak] {
                if (const ChatMessagePtr highlighted = weak.lock()) {
                    highlighted->isHighlight.setValue(false);
                }
            });
        }
        if (parts.store->isBackground() && extensions) {
            extensions->getUnReadCount({conversation->sendChannel});
        }
    } else {
        message->isRead = false;
        if (extensions) {
            extensions->getUnReadCount({conversation->sendChannel});
        }
        if (mentioned) {
            conversation->hasAtMe = true;
            message->isAtMe = true;
        }
    }
    framework::startTask(MessageModelExt::insertMessage(conversation, message, road == Road::catchUp),
                         QStringLiteral("insertMessage"));
    if (road == Road::live) {
        fireUpdateView(conversation);
    }
}

bool MessageRouter::isAtSelfMessage(const ChatMessage& message) {
    const std::optional<QString> userList = message_values::textAt(*message.map, "userList");
    if (!userList || userList->isEmpty()) {
        return false;
    }
    const QString ownUserId = messagingOwnUserId();
    const auto names = [&](const QString& id) {
        return userList->contains(QStringLiteral("\"userId\":\"") + id + QLatin1Char('"'));
    };
    return (!ownUserId.isEmpty() && names(ownUserId)) || names(QStringLiteral("-1"));
}

bool MessageRouter::isInTheRoom(const QString& channel) const {
    const ConversationStoreLink* store = messagingParts().store;
    return store && currentRoute().startsWith(QLatin1String("/chat-new")) &&
           channel == store->currentChannelId();
}

QString MessageRouter::currentRoute() const {
    if (m_options.currentRoute) {
        return m_options.currentRoute();
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->currentName() : QString();
}

void MessageRouter::prefetchVoice(const ChatMessage& message) const {
    const std::optional<QString> path = message_values::textAt(*message.map, "path");
    if (!path || path->isEmpty()) {
        return;
    }
    // The address comes from the sender: only a download from the web, never a path on this machine.
    const QUrl url(*path);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return;
    }
    if (m_options.prefetchVoice) {
        m_options.prefetchVoice(*path);
    } else {
        framework::startTask(fetchQuietly(*path), QStringLiteral("voice download"));
    }
}

} // namespace app
