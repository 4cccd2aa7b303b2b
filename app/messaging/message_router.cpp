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

bool sentBy(const ChatMessagePtr& entry, const std::string& uuid) {
    const auto sender = entry->map->find("uuid");
    return sender != entry->map->end() && sender->is_string() && sender->get_ref<const std::string&>() == uuid;
}

// The sender's new name and picture, on the conversation and on his earlier entries. A sender's entries are
// walked in full only when his look changes, or when entries left the list since his last message; else only
// those listed since then, so a message costs the same however long the conversation's list is.
void refreshSenderLook(MessageBody& conversation, const ChatMessage& message, const QString& uuid) {
    const IMList<qint64, ChatMessagePtr>& messages = conversation.messages;
    const std::string wanted = uuid.toStdString();
    const auto remembered = conversation.senderLooks.find(wanted);
    const bool known = remembered != conversation.senderLooks.end() &&
                       remembered->second.drops == messages.dropCount();
    // His entries: those listed since his last message, or all of them when that look cannot be trusted.
    std::vector<ChatMessagePtr> entries;
    const auto collect = [&](const qint64&, const ChatMessagePtr& entry) {
        if (sentBy(entry, wanted)) {
            entries.push_back(entry);
        }
    };
    if (known) {
        messages.forEachAddedSince(remembered->second.added, collect);
    } else {
        messages.forEachAdded(collect);
    }
    MessageBody::SenderLook look = known ? remembered->second : MessageBody::SenderLook{};
    if (!look.first && !entries.empty()) {
        look.first = entries.front();
    }
    // Walks his older entries too, once: afterwards entries holds all of them.
    bool whole = !known || !remembered->second.first;
    const auto takeAll = [&] {
        if (!whole) {
            entries.clear();
            messages.forEachAdded(collect);
            whole = true;
        }
    };
    if (look.first) {
        const QString avatar = message_values::textAt(*message.map, "avatar").value_or(QString());
        if (!avatar.isEmpty() && avatar != look.first->avatar) {
            takeAll();
            conversation.avatar = avatar;
            for (const ChatMessagePtr& entry : entries) {
                entry->avatar = avatar;
            }
        }
        const QString nickName = message_values::textAt(*message.map, "nickName").value_or(QString());
        if (!nickName.isEmpty()) {
            if (look.nickName != nickName) {
                takeAll();
            }
            conversation.nickName = nickName;
            for (const ChatMessagePtr& entry : entries) {
                entry->nickName = nickName;
            }
            look.nickName = nickName;
        } else if (look.nickName) {
            // The entries listed since keep their own names: all alike only when theirs is the same.
            for (const ChatMessagePtr& entry : entries) {
                if (entry->nickName != *look.nickName) {
                    look.nickName.reset();
                    break;
                }
            }
        }
    }
    look.added = messages.addedCount();
    look.drops = messages.dropCount();
    conversation.senderLooks[wanted] = std::move(look);
}

} // namespace

ArrivalTurns::ArrivalTurns() {
    // A zero timer fires once the loop has gone round: the turn's other work and input came first.
    m_turnEnds.setSingleShot(true);
    m_turnEnds.setInterval(0);
    QObject::connect(&m_turnEnds, &QTimer::timeout, [this] { nextTurn(); });
}

bool ArrivalTurns::hasTime() {
    if (!m_turnOpen) {
        m_turnOpen = true;
        m_clock.start();
        m_turnEnds.start();
        return true;
    }
    return m_clock.nsecsElapsed() < kShareNs;
}

void ArrivalTurns::wait(std::coroutine_handle<> waiter) {
    m_waiting.push_back(waiter);
    if (!m_turnEnds.isActive()) {
        m_turnEnds.start();
    }
}

void ArrivalTurns::nextTurn() {
    m_turnOpen = false;
    // Each one goes on up to its first wait before the next is taken, as when they arrived.
    while (!m_waiting.empty() && hasTime()) {
        const std::coroutine_handle<> waiter = m_waiting.front();
        m_waiting.pop_front();
        waiter.resume();
    }
}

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
    co_await m_turns->admit();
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
