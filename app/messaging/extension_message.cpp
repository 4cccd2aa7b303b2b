#include "app/messaging/extension_message.h"

#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/pub_service.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QTimer>

namespace app {


namespace {

// A value that arrives as text or as a number, as text; none when absent.
std::optional<QString> optionalIdText(const MessageMap& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    if (found->is_number_integer()) {
        return QString::number(found->get<qint64>());
    }
    return QString::fromStdString(found->dump());
}

// Ids arrive as integers or text; text that is not a number counts as 0.
qint64 idNumberAt(const MessageMap& map, const char* key) {
    return optionalIdText(map, key).value_or(QString()).toLongLong();
}

bool fromThisDesktop(const MessageMap& map) {
    const auto found = map.find("device");
    return found != map.end() && found->is_number_integer() && found->get<qint64>() == 3;
}

bool flagIsSet(const MessageMap& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && ((found->is_boolean() && found->get<bool>()) ||
                                  (found->is_number_integer() && found->get<qint64>() == 1));
}

void fireContacts(ContactsEventType type) {
    ContactsEvent event;
    event.type = type;
    IMEventBus::instance().fire(std::move(event));
}

QString now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

ExtensionMessage::ExtensionMessage(Options options)
    : m_options(std::move(options)) {}

QCoro::Task<> ExtensionMessage::handleExtensionMessage(ChatMessagePtr message, QString channel) {
    if (!message) {
        co_return;
    }
    const std::optional<ControlMessages::Entry> entry =
        ControlMessages::entryOf(message_values::textAt(*message->map, "text").value_or(QString()));
    if (!entry) {
        co_return;
    }
    auto checking = senderMayAct(*entry, message, channel);
    if (!co_await checking) {
        co_return;
    }
    co_await dispatch(*entry, std::move(message), std::move(channel));
}

QCoro::Task<> ExtensionMessage::handleNotificationMessage(ChatMessagePtr message, QString channel) {
    if (!message) {
        co_return;
    }
    const QString word = message_values::textAt(*message->map, "text").value_or(QString());
    const std::optional<ControlMessages::Entry> entry = ControlMessages::entryOf(word);
    // A refused notice is neither shown nor stored.
    if (entry) {
        auto checking = senderMayAct(*entry, message, channel);
        if (!co_await checking) {
            co_return;
        }
    }
    const MessagingParts& parts = messagingParts();
    if (parts.store) {
        auto finding = parts.store->getOrCreateMessageBody(channel);
        const MessageBodyPtr conversation = co_await finding;
        if (conversation) {
            // A deletion lists nothing: the row keeps the time of its newest message.
            if (message_values::textAt(*message->map, "mType") != QLatin1String("delete")) {
                conversation->setUpdateTime(message->timetoken);
            }
            auto looking = MessageModelExt::containsMessageOrLocal(conversation, message->timetoken);
            if (co_await looking) {
                // A deletion of everything is executed once, also when history brings it again.
                if (message_values::textAt(*message->map, "mType") == QLatin1String("delete") &&
                    word == QLatin1String("delete_all")) {
                    co_return;
                }
            } else {
                auto inserting = MessageModelExt::insertMessage(conversation, message);
                co_await inserting;
            }
        }
    }
    if (entry) {
        co_await dispatch(*entry, std::move(message), std::move(channel));
    }
}

void ExtensionMessage::refuse(const ControlMessages::Entry& entry, const QString& channel) const {
    FileUtils::writeToLogFile(QStringLiteral("refused control message ") + QString::fromLatin1(entry.word) +
                              QStringLiteral(" on ") + channel);
}

QCoro::Task<bool> ExtensionMessage::senderMayAct(ControlMessages::Entry entry, ChatMessagePtr message, QString channel) {
    if (entry.sender == ControlMessages::Sender::anyone || entry.sender == ControlMessages::Sender::server || !message->publisher) {
        co_return true;
    }
    const QString publisher = *message->publisher;
    const QString ownUuid = messagingOwnUuid();
    const bool fromOwnUser = !ownUuid.isEmpty() && publisher == ownUuid;
    bool allowed = false;
    if (entry.sender == ControlMessages::Sender::ownUser) {
        allowed = fromOwnUser;
    } else if (entry.sender == ControlMessages::Sender::friendOrOwnUser) {
        allowed = fromOwnUser;
        const ContactStoreLink* contacts = messagingParts().contacts;
        if (!allowed && contacts) {
            const std::optional<FriendList> named =
                contacts->friendByUserId(idNumberAt(*message->map, "myUserId"));
            allowed = named && named->userUUid && !publisher.isEmpty() && *named->userUUid == publisher;
        }
    } else {
        const std::optional<QString> uuid = message_values::textAt(*message->map, "uuid");
        allowed = uuid && !publisher.isEmpty() && *uuid == publisher;
        if (allowed && !fromOwnUser) {
            auto belonging = belongsToConversation(publisher, channel);
            allowed = co_await belonging;
        }
    }
    if (!allowed) {
        refuse(entry, channel);
    }
    co_return allowed;
}

QCoro::Task<bool> ExtensionMessage::belongsToConversation(QString publisher, QString channel) {
    ContactStoreLink* contacts = messagingParts().contacts;
    bool belongs = true;
    if (!contacts) {
        co_return belongs;
    }
    if (channel.startsWith(QLatin1String("chgp"))) {
        auto checking = isGroupMember(*contacts, publisher, channel);
        co_return co_await checking;
    }
    // Not a conversation (the own channel): the payload's user is the publisher, nothing more to hold.
    const std::optional<FriendList> partner = contacts->findFriendByChannel(channel);
    if (partner) {
        belongs = partner->userUUid == publisher;
    }
    co_return belongs;
}

QCoro::Task<> ExtensionMessage::dispatch(ControlMessages::Entry entry, ChatMessagePtr message, QString channel) {
    const MessagingParts& parts = messagingParts();
    ControlActionsLink* actions = parts.actions;
    const MessageMap& map = *message->map;
    const QString ownUuid = messagingOwnUuid();
    switch (entry.command) {
    case ControlMessages::Command::deleteOnly:
    case ControlMessages::Command::deleteBurning:
    case ControlMessages::Command::deleteAll:
    case ControlMessages::Command::read:
    case ControlMessages::Command::modifyTop:
    case ControlMessages::Command::topMessageChange:
        if (parts.changes) {
            co_await parts.changes->handleCommand(QString::fromLatin1(entry.word), message, channel);
        }
        break;
    case ControlMessages::Command::singleLogin:
        caseSingleLogin(map);
        break;
    case ControlMessages::Command::applyFriend:
        fireContacts(ContactsEventType::updateNewFrientData);
        if (actions) {
            actions->friendRequestArrived();
        }
        break;
    case ControlMessages::Command::agreeApply: {
        const QString uuid = optionalIdText(map, "uuid").value_or(QString());
        if (uuid == ownUuid) {
            break;
        }
        if (actions) {
            co_await actions->addFriendAndCreateMessageBody(uuid, false);
        }
        fireContacts(ContactsEventType::addFriendComplete);
        break;
    }
    case ControlMessages::Command::addTempFriend: {
        const QString uuid = optionalIdText(map, "uuid").value_or(QString());
        const QString other = uuid == ownUuid ? optionalIdText(map, "toUuid").value_or(QString()) : uuid;
        if (actions) {
            co_await actions->addFriendAndCreateMessageBody(other, true);
        }
        break;
    }
    case ControlMessages::Command::pcOrPhoneAgree:
        if (const auto uuid = optionalIdText(map, "uuid"); uuid && actions) {
            co_await actions->addFriendAndCreateMessageBody(*uuid, false);
        }
        fireContacts(ContactsEventType::addFriendComplete);
        break;
    case ControlMessages::Command::suspendAccount:
        co_await suspendAccount();
        break;
    case ControlMessages::Command::deleteFriend:
        caseDeleteFriend(map);
        break;
    case ControlMessages::Command::inputStatus:
        caseInputState(map);
        break;
    case ControlMessages::Command::pcAuthorizationRequest:
    case ControlMessages::Command::pcLive:
        break;
    case ControlMessages::Command::pcRequestCancelLogin:
        if (actions) {
            actions->closeAuthorisationPage();
        }
        break;
    case ControlMessages::Command::pcAlreadyLogin:
        if (actions) {
            actions->pcAlreadyLogin();
        }
        break;
    case ControlMessages::Command::mobileCheckPCLive:
        caseMobileCheckPCLive();
        break;
    case ControlMessages::Command::exitLogin:
        caseExitLogin(map);
        break;
    case ControlMessages::Command::createGroup:
    case ControlMessages::Command::joinGroup:
    case ControlMessages::Command::removeGroup:
    case ControlMessages::Command::joinMembers:
    case ControlMessages::Command::removeMembers:
    case ControlMessages::Command::initiativeDeleteGroup:
    case ControlMessages::Command::groupNameModify:
    case ControlMessages::Command::addGroupManagers:
    case ControlMessages::Command::removeGroupManagers:
        if (actions) {
            co_await actions->handleGroupCommand(QString::fromLatin1(entry.word), message, channel);
        }
        break;
    case ControlMessages::Command::addToBlacklist:
    case ControlMessages::Command::removeFromBlacklist:
        blackListOperations(map, channel, entry.command == ControlMessages::Command::addToBlacklist);
        break;
    case ControlMessages::Command::exit:
        caseExit(map);
        break;
    case ControlMessages::Command::changeGroupVoice:
        co_await groupVoiceChange(map);
        break;
    case ControlMessages::Command::changeFriendVoice:
        co_await friendVoiceChange(map);
        break;
    case ControlMessages::Command::editMark:
        friendEditMarkChange(map);
        break;
    case ControlMessages::Command::updataUserData:
        if (actions) {
            actions->requestUserInfo();
        }
        break;
    }
}

void ExtensionMessage::caseSingleLogin(const MessageMap& map) const {
    const QString ownDevice = m_options.deviceId ? m_options.deviceId() : QString();
    if (message_values::textAt(map, "deviceId").value_or(QString()) == ownDevice) {
        return;
    }
    const QString route = currentRoute();
    if (route.startsWith(QLatin1String("/scanlogin")) ||
        route.startsWith(QLatin1String("/zavezozor-login"))) {
        return;
    }
    // The notice carries the digest of the new sign-in's token, never the token itself.
    const QString received = message_values::textAt(map, "token").value_or(QString());
    const QString stored = storedToken();
    if (received.isEmpty() || stored.isEmpty()) {
        return;
    }
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256).toHex());
    if (received == digest) {
        return;
    }
    const QString device = message_values::textAt(map, "device").value_or(QString());
    if (device != QLatin1String("window") && device != QLatin1String("mac")) {
        return;
    }
    FileUtils::writeToLogFile(QStringLiteral("logout for caseSingleLogin ") + now());
    if (ControlActionsLink* actions = messagingParts().actions) {
        actions->logout(true, device);
    }
}

QCoro::Task<> ExtensionMessage::suspendAccount() {
    auto asking = accountRefused();
    if (!co_await asking) {
        FileUtils::writeToLogFile(
            QStringLiteral("refused control message suspendAccount: the server does not confirm it"));
        co_return;
    }
    if (ControlActionsLink* actions = messagingParts().actions) {
        actions->suspendAccount();
    }
}

QCoro::Task<bool> ExtensionMessage::accountRefused() const {
    const RepositoryImpl* repository =
        m_options.repository
            ? m_options.repository
            : framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
    if (!repository) {
        co_return false;
    }
    try {
        auto asking = repository->getUserInfo();
        co_await asking;
        co_return false;
    } catch (const AppException& error) {
        // Status 0 is a lost connection, 5 a cancelled call, -1 a failure of this side.
        co_return error.status() > 0 && error.status() != 5;
    } catch (const BaseException&) {
        co_return false;
    }
}

void ExtensionMessage::caseDeleteFriend(const MessageMap& map) const {
    if (!map.contains("myUserId")) {
        return;
    }
    const MessagingParts& parts = messagingParts();
    if (parts.actions) {
        parts.actions->deleteFriend(idNumberAt(map, "myUserId"));
        if (parts.store && message_values::textAt(map, "sendChannel") == parts.store->currentChannelId()) {
            parts.actions->setCurrentChannelId(QString());
        }
    }
    fireContacts(ContactsEventType::updateFrientData);
}

void ExtensionMessage::caseInputState(const MessageMap& map) const {
    const MessagingParts& parts = messagingParts();
    if (optionalIdText(map, "uuid") == messagingOwnUuid() || !parts.store || !parts.actions) {
        return;
    }
    const QString current = parts.store->currentChannelId();
    if (current.isEmpty() || message_values::textAt(map, "sendChannel") != current) {
        return;
    }
    parts.actions->changeInputStatus(message_values::textAt(map, "status") == QLatin1String("start"));
}

void ExtensionMessage::caseMobileCheckPCLive() const {
    if (storedToken().isEmpty() || !m_options.publish) {
        return;
    }
    framework::startTask(m_options.publish(ownChannel(), ControlMessages::pcLive()),
                         QStringLiteral("PCLive"));
}

void ExtensionMessage::caseExitLogin(const MessageMap& map) const {
    if (optionalIdText(map, "uuid") != messagingOwnUuid()) {
        return;
    }
    FileUtils::writeToLogFile(QStringLiteral("logout for caseExitLogin ") + now());
    if (ControlActionsLink* actions = messagingParts().actions) {
        actions->logout(false, std::nullopt);
    }
}

void ExtensionMessage::blackListOperations(const MessageMap& map, const QString& channel, bool add) const {
    qDebug().noquote() << (add ? "addToBlacklist" : "removeFromBlacklist") << "on" << channel;
    const std::optional<QString> uuid = message_values::textAt(map, "uuid");
    ContactStoreLink* contacts = messagingParts().contacts;
    if (!uuid || !contacts) {
        return;
    }
    const auto partner = contacts->getfriendByUuid(*uuid);
    qDebug().noquote() << "blacklist of the conversation"
                       << (partner ? partner->chatChannelName.value_or(QString()) : QString());
    if (partner) {
        contacts->setBlackStatedBy(*uuid, add);
    }
}

void ExtensionMessage::caseExit(const MessageMap& map) const {
    const QString own = m_options.timeStampId ? m_options.timeStampId() : PubService::timeStampId();
    const QString value = optionalIdText(map, "value").value_or(QString());
    if (value == own) {
        return;
    }
    // Both are decimal milliseconds of the same length: the younger instance has the larger text.
    if (value > own) {
        const std::function<void()> quit =
            m_options.quit ? m_options.quit : [] { QCoreApplication::exit(0); };
        QTimer::singleShot(200, QCoreApplication::instance(), quit);
    }
}

QCoro::Task<> ExtensionMessage::groupVoiceChange(MessageMap map) {
    const MessagingParts& parts = messagingParts();
    if (fromThisDesktop(map) || !parts.contacts || !parts.store) {
        co_return;
    }
    const auto groupId = map.find("groupId");
    // Compared as it came: an integer id matches only an integer.
    if (groupId == map.end() || !groupId->is_number_integer()) {
        co_return;
    }
    const auto group = parts.contacts->groupById(groupId->get<qint64>());
    if (!group || !group->groupChannelName) {
        co_return;
    }
    auto finding = parts.store->getOrCreateMessageBody(*group->groupChannelName);
    const MessageBodyPtr conversation = co_await finding;
    if (!conversation) {
        co_return;
    }
    conversation->groupVoice = flagIsSet(map, "value");
    if (conversation->sendChannel == parts.store->currentChannelId() && parts.actions) {
        parts.actions->refreshTitle();
    }
}

QCoro::Task<> ExtensionMessage::friendVoiceChange(MessageMap map) {
    const MessagingParts& parts = messagingParts();
    if (fromThisDesktop(map) || !parts.contacts || !parts.store) {
        co_return;
    }
    const auto partner = parts.contacts->friendByUserId(idNumberAt(map, "friendUserId"));
    if (!partner || !partner->chatChannelName) {
        co_return;
    }
    auto finding = parts.store->getOrCreateMessageBody(*partner->chatChannelName);
    const MessageBodyPtr conversation = co_await finding;
    if (!conversation) {
        co_return;
    }
    conversation->groupVoice = flagIsSet(map, "value");
    if (conversation->sendChannel == parts.store->currentChannelId() && parts.actions) {
        parts.actions->refreshTitle();
    }
}

void ExtensionMessage::friendEditMarkChange(const MessageMap& map) const {
    const auto friendUserId = optionalIdText(map, "friendUserId");
    const auto value = optionalIdText(map, "value");
    if (!friendUserId || !value) {
        return;
    }
    fireContacts(ContactsEventType::updateFrientData);
    if (ControlActionsLink* actions = messagingParts().actions) {
        actions->changeRemark(*friendUserId, *value);
    }
    ChangeRemarkEvent event;
    event.changed = true;
    IMEventBus::instance().fire(std::move(event));
}

QString ExtensionMessage::currentRoute() const {
    if (m_options.currentRoute) {
        return m_options.currentRoute();
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->currentName() : QString();
}

QString ExtensionMessage::storedToken() const {
    return m_options.storedToken ? m_options.storedToken() : UserData::instance().token();
}

QString ExtensionMessage::ownChannel() const {
    return m_options.ownChannel ? m_options.ownChannel() : UserData::instance().userChannel();
}

} // namespace app
