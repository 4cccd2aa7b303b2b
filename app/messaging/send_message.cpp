/*
 * Publishes messages through PubService and brings memory, the database and the view into line
 * with the result. Control messages, edits, deletions and read receipts are built as maps and go
 * through sendMessage or directly to sendChatMessage, which on success hands over to applySuccess
 * to settle the time token and start the saves. A publish that succeeds after it was reported as
 * failed comes back through applyLateDelivery and ends in the same method. Read receipts share a
 * state per channel that lets one out at a time and merges the rest. The object installs hooks at
 * construction that its destructor takes out again.
 */
#include "app/messaging/send_message.h"

#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/pub_service.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "app/service/version_check.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace app {

namespace {

// A missing kind matches nothing. The comparison is exact, so "Text" does not match "text".
bool kindIn(const std::optional<QString>& kind, std::initializer_list<const char*> kinds) {
    if (!kind) {
        return false;
    }
    for (const char* one : kinds) {
        if (*kind == QLatin1String(one)) {
            return true;
        }
    }
    return false;
}

// Copies a key of the message's map into the edit map when the message has it.
void takeKey(MessageMap& edit, const MessageMap& map, const char* key) {
    // The object check comes first because at() throws on other JSON types. An absent key stays
    // absent in the edit instead of becoming null.
    if (map.is_object() && map.contains(key)) {
        edit[key] = map.at(key);
    }
}

// Turns a send whose result nobody needs into the plain task that startTask is given. The task is
// taken by value, so it lives in this coroutine's frame until it has finished.
QCoro::Task<> ignoreMessage(QCoro::Task<ChatMessagePtr> task) {
    (void)co_await task;
}

} // namespace

// Gives null when no conversation store is installed, so callers have to check the result before
// using it.
QCoro::Task<MessageBodyPtr> conversationOfChannel(QString channel) {
    ConversationStoreLink* store = messagingParts().store;
    if (!store) {
        co_return MessageBodyPtr();
    }
    co_return co_await store->getOrCreateMessageBody(std::move(channel));
}

void fireUpdateView(const MessageBodyPtr& conversation) {
    ChatListEvent event;
    event.type = ChatListEventType::updateView;
    event.messageBody = conversation;
    IMEventBus::instance().fire(std::move(event));
}

// Counts tenths of a microsecond since the clock's epoch: 5 seconds and 3 microseconds give
// 5000003, times 10 is 50000030. The last digit is therefore 0, and two calls within the same
// microsecond get the same token.
qint64 newLocalTimeToken() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 10;
}

// Both the type and the text have to match. Other extension messages, such as "read" and
// "delete_burning", are not listed, so sendChatMessage treats them like ordinary messages after
// the publish.
bool isTransientControlMessage(const MessageMap& map) {
    using namespace message_values;
    return textIs(map, "mType", "extension") &&
           kindIn(textAt(map, "text"), {"input_status", "PCLive", "mobileCheckPCLive"});
}

// Goes by the outer mType, not by the kind a reply carries. Edits, deletions, extension messages
// and plain files are not listed, so their failure raises no notification.
bool isNotifiedKind(const MessageMap& map) {
    return kindIn(message_values::textAt(map, "mType"),
                  {"text", "@", "reply", "burning", "image", "video", "voice", "card", "link"});
}

// {"mType": "burning", "replyType": "voice"} gives "voice", while "@" stays "@". A reply without
// replyType gives an empty kind, which prepareEdit sends as a text edit.
QString editKind(const MessageMap& map) {
    using namespace message_values;
    const std::optional<QString> type = textAt(map, "mType");
    if (kindIn(type, {"reply", "burning"})) {
        return textAt(map, "replyType").value_or(QString());
    }
    return type.value_or(QString());
}

// Works on two maps: the message's own is changed in place for this client, and the returned one
// is what gets published. The caller must therefore accept that the message is altered before
// anything is sent.
MessageMap prepareEdit(ChatMessage& message, const QString& newText, OpenConversationLink* input) {
    MessageMap& map = *message.map;
    if (!map.is_object()) {
        map = MessageMap::object();
    }
    const QString kind = editKind(map);
    const std::string text = newText.toStdString();
    if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
        map["text"] = text;
        map["descriptionText"] = text;
    } else if (kind != QLatin1String("@")) {
        // Outside text and link messages, "text" can hold something other than what was typed,
        // such as an image's JSON description, so only the description is replaced.
        map["descriptionText"] = text;
    }
    map["isEdit"] = 1;

    MessageMap edit = MessageMap::object();
    edit["mType"] = "edit";
    // Names the edited message by its time token, written as text. The edit itself gets a token of
    // its own when it is sent.
    edit["timeToken"] = std::to_string(message.timetoken);
    edit["replyType"] = kind.toStdString();
    edit["descriptionText"] = text;
    // Without an open input there are no mentions, so the "@" branch below, which uses input, is
    // entered only when input is not null.
    const std::vector<AtMention> mentions = input ? input->mentionInputMentions() : std::vector<AtMention>();
    if (kind == QLatin1String("image")) {
        takeKey(edit, map, "text");
        takeKey(edit, map, "path");
    } else if (kind == QLatin1String("video")) {
        takeKey(edit, map, "path");
        takeKey(edit, map, "size");
        takeKey(edit, map, "url");
        takeKey(edit, map, "text");
    } else if (kind == QLatin1String("file")) {
        takeKey(edit, map, "path");
        takeKey(edit, map, "size");
        takeKey(edit, map, "text");
    } else if (kind == QLatin1String("voice")) {
        edit["descriptionText"] = text;
        edit["replyType"] = "voice";
    } else if (kind == QLatin1String("@") && !mentions.empty()) {
        // The text is rebuilt from the input field and its mentions, not from newText, and both
        // maps get the same result so that this client and the receivers agree.
        const MentionText rebuilt = encodeMentionText(input->mentionInputText(), mentions);
        edit["text"] = rebuilt.text.toStdString();
        edit["descriptionText"] = rebuilt.text.toStdString();
        edit["userList"] = rebuilt.userList.toStdString();
        edit["replyType"] = "@";
        map["text"] = rebuilt.text.toStdString();
        map["descriptionText"] = rebuilt.text.toStdString();
        map["userList"] = rebuilt.userList.toStdString();
        map["mType"] = "@";
        // Cleared last, after the text has been read and encoded.
        input->clearMentionInput();
    } else {
        // Kinds without a branch of their own go out as a plain text edit, links included: a link
        // edit is sent with replyType "text".
        edit["text"] = text;
        edit["descriptionText"] = text;
        edit["replyType"] = "text";
    }
    return edit;
}

SendMessage::SendMessage(PubService& pubService, const RepositoryImpl* repository)
    : m_pub(pubService)
    , m_repository(repository) {
    // The copy hook captures this pointer and the destructor calls the service once more, so the
    // PubService has to outlive this object.
    PubService* pub = &m_pub;
    MessageCopyServices copy;
    copy.encodeAndEncrypt = [pub](const nlohmann::ordered_json& body) {
        return pub->encrypt(PubService::encode(body));
    };
    // Asks the contacts part at the time of each call, so it may be installed later. No contacts
    // part, an unknown channel and a group without an id all give no value.
    copy.groupIdOf = [](const QString& channel) -> std::optional<nlohmann::ordered_json> {
        ContactStoreLink* contacts = messagingParts().contacts;
        if (!contacts) {
            return std::nullopt;
        }
        const std::optional<GroupModel> group = contacts->groupByChannel(channel);
        if (!group || !group->id) {
            return std::nullopt;
        }
        return nlohmann::ordered_json(*group->id);
    };
    setMessageCopyServices(std::move(copy));
    // The callback holds the flag weakly. A coroutine still running may keep the flag in existence
    // after this object is destroyed, so it is not enough that lock succeeds: the value has to be
    // true as well.
    m_pub.setLateDelivery([this, alive = std::weak_ptr<bool>(m_alive)](const QString& channel,
                                                                       const ChatMessagePtr& message,
                                                                       const MessageResult& result) {
        if (auto living = alive.lock(); living && *living) {
            framework::startTask(applyLateDelivery(channel, message, result),
                                 QStringLiteral("late delivery"));
        }
    });
}

// The flag falls first, which stops waiting coroutines, and then both hooks are replaced by empty
// ones so that nothing calls into the destroyed object.
SendMessage::~SendMessage() {
    *m_alive = false;
    m_pub.setLateDelivery({});
    setMessageCopyServices({});
}

// The repository passed in wins. Otherwise the registry is asked on each call, and the result can
// be null when none is registered.
const RepositoryImpl* SendMessage::repository() const {
    if (m_repository) {
        return m_repository;
    }
    return framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
}

// Wraps the map in a message with a fresh local time token. Null stands for a failed publish,
// which is how sendEditMessage knows not to record the edit.
QCoro::Task<ChatMessagePtr> SendMessage::sendMessage(QString channel, MessageMap map) {
    auto message =
        std::make_shared<ChatMessage>(newLocalTimeToken(), std::make_shared<MessageMap>(std::move(map)),
                                      QString(), QString(), static_cast<int>(SendType::planSend));
    auto sending = sendChatMessage(std::move(channel), message);
    const MessageResult result = co_await sending;
    co_return result.isError ? nullptr : message;
}

QCoro::Task<> SendMessage::sendControlMessage(QString channel, MessageMap map) {
    auto sending = sendMessage(std::move(channel), std::move(map));
    (void)co_await sending;
}

// The step the other sends come down to: publish, set the state, then update the conversation and
// the row. The publish result is returned unchanged, whatever happens afterwards.
QCoro::Task<MessageResult> SendMessage::sendChatMessage(QString channel, ChatMessagePtr message) {
    auto alive = m_alive;
    auto publishing = m_pub.sendMessage(channel, message);
    const MessageResult result = co_await publishing;
    // Momentary control messages leave here, before any conversation is looked up or created for
    // them and before a row is written.
    if (!*alive || isTransientControlMessage(*message->map)) {
        co_return result;
    }
    // Set ahead of the lookup, so a published message counts as sent even when no conversation is
    // found for its channel.
    if (!result.isError) {
        message->sendType.setValue(SendType::sendSuccess);
    }
    auto finding = conversationOfChannel(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!*alive || !conversation) {
        co_return result;
    }
    if (result.isError) {
        // The description only: the map carries what the user wrote.
        FileUtils::writeToLogFile(QStringLiteral("sendChatMessage isError ") + result.description);
        // Set before the insert is started, so that the failed state is what goes into the row.
        message->sendType.setValue(SendType::sendFailed);
        framework::startTask(MessageModelExt::insertMessageDataBase(conversation, message),
                             QStringLiteral("insertMessageDataBase"));
        co_return result;
    }
    applySuccess(conversation, channel, message, result.timetoken);
    co_return result;
}

void SendMessage::applySuccess(const MessageBodyPtr& conversation, const QString& channel,
                               const ChatMessagePtr& message, qint64 serviceTimeToken) {
    // Read first, because the token changes below and the list still knows the message by the old
    // one.
    const qint64 local = message->timetoken;
    if (conversation->messages.containsKey(local)) {
        // The list is keyed by time token, so a listed message has to move: sent locally as
        // 50000030 and confirmed as 50000090, it is looked up by the second number afterwards.
        // When the list reports no change, the token is set on the message alone.
        if (!MessageModelExt::updateTimeToken(conversation, local, serviceTimeToken)) {
            message->timetoken = serviceTimeToken;
        }
    } else if (message_values::textIs(*message->map, "mType", "notification")) {
        // A notification that is not listed yet gets the server's token before it is inserted.
        message->timetoken = serviceTimeToken;
        framework::startTask(MessageModelExt::insertMessage(conversation, message),
                             QStringLiteral("insertMessage"));
    }
    // Started after the branches above, so the row and the server copy are written with the token
    // they settled on.
    framework::startTask(MessageModelExt::insertMessageDataBase(conversation, message),
                         QStringLiteral("insertMessageDataBase"));
    framework::startTask(NetworkTool::asyncMessageSave(message, channel), QStringLiteral("asyncMessageSave"));
}

QCoro::Task<> SendMessage::applyLateDelivery(QString channel, ChatMessagePtr message, MessageResult result) {
    // Probes and the momentary control texts never had a row to correct.
    const std::optional<QString> kind = message_values::textAt(*message->map, "mType");
    if (!kind || kind->isEmpty() || isTransientControlMessage(*message->map) || result.isError) {
        co_return;
    }
    auto alive = m_alive;
    FileUtils::writeToLogFile(QStringLiteral("sendChatMessage delivered after a failure, timeToken ") +
                              QString::number(message->timetoken));
    // Overrides the failed state that the earlier error left on the message.
    message->sendType.setValue(SendType::sendSuccess);
    auto finding = conversationOfChannel(channel);
    const MessageBodyPtr conversation = co_await finding;
    if (!*alive || !conversation) {
        co_return;
    }
    applySuccess(conversation, channel, message, result.timetoken);
    // The send that reported the failure has already returned to its caller, so the view is
    // refreshed from here.
    fireUpdateView(conversation);
}

QCoro::Task<MessageResult> SendMessage::sendChatMessageAndNotification(QString channel, QString pushTitle,
                                                                       QString pushBody,
                                                                       ChatMessagePtr message) {
    auto alive = m_alive;
    auto sending = sendChatMessage(channel, message);
    const MessageResult result = co_await sending;
    // The kind check keeps background traffic, such as receipts and deletions, from telling the
    // user about a failure.
    if (*alive && result.isError && isNotifiedKind(*message->map)) {
        if (FailedMessagesLink* failures = messagingParts().failures) {
            failures->sendErrorNotification(pushBody, channel, message, pushTitle);
        }
    }
    co_return result;
}

// Lets one receipt per channel out at a time. The first caller becomes the sender and stays in the
// loop; later callers leave their token and count in the channel's state and return at once.
QCoro::Task<> SendMessage::sendReadMessage(QString channel, qint64 timeToken, int count) {
    // A receipt that marked nothing and names nothing newer tells the partner and the server nothing. Without
    // this, every look at the conversation, every server answer that still counts the messages unread and
    // every page of the history would send one again, and each sent one asks the server once more.
    {
        // The reference lives only inside this block and is looked up again after each wait, since
        // other receipts can change the container in the meantime and the object itself may be
        // gone.
        Receipts& state = m_receipts[channel];
        // With told at 500, a call with token 500 and count 0 ends here, while token 500 with
        // count 2, or token 600 with count 0, goes on.
        if (count == 0 && state.told && timeToken <= *state.told) {
            co_return;
        }
        if (state.onItsWay) {
            // Merges what waits into one receipt: calls with token 600, count 1 and then token
            // 550, count 2 leave token 600 and count 3.
            state.waitingTimeToken = std::max(state.waitingTimeToken.value_or(timeToken), timeToken);
            state.waitingCount += count;
            co_return;
        }
        state.onItsWay = true;
    }
    auto alive = m_alive;
    qint64 upTo = timeToken;
    int marked = count;
    // A failure of one (its row marks) does not keep what waited behind it from going out.
    std::exception_ptr failure;
    for (;;) {
        try {
            auto publishing = publishReadMessage(channel, upTo, marked);
            co_await publishing;
        } catch (...) {
            // Only the first failure is kept; it is thrown again once the loop has ended.
            if (!failure) {
                failure = std::current_exception();
            }
        }
        if (!*alive) {
            co_return;
        }
        Receipts& state = m_receipts[channel];
        // Compared after the publish, which may have raised told. With told now at 600, a waiting
        // token of 600 is dropped when its count is 0 and sent when its count is 3.
        const bool addsSomething = state.waitingTimeToken && (state.waitingCount > 0 || !state.told ||
                                                              *state.waitingTimeToken > *state.told);
        if (!addsSomething) {
            state.onItsWay = false;
            state.waitingTimeToken.reset();
            state.waitingCount = 0;
            break;
        }
        // Taken out and cleared before the next publish, so that calls arriving during it gather
        // for the turn after and are not counted twice.
        upTo = *state.waitingTimeToken;
        marked = state.waitingCount;
        state.waitingTimeToken.reset();
        state.waitingCount = 0;
    }
    if (failure) {
        // Comes after onItsWay was reset, so a failure does not block the channel's later
        // receipts.
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> SendMessage::publishReadMessage(QString channel, qint64 timeToken, int count) {
    MessageMap map = MessageMap::object();
    map["mType"] = "extension";
    map["text"] = "read";
    map["uuid"] = messagingOwnUuid().toStdString();
    // The token up to which the conversation is read travels as text in fName and the number of
    // newly marked messages in size. channel is the user's own channel, channelName the
    // conversation's.
    map["fName"] = std::to_string(timeToken);
    map["channel"] = UserData::instance().userChannel().toStdString();
    map["size"] = count;
    map["channelName"] = channel.toStdString();
    auto message =
        std::make_shared<ChatMessage>(newLocalTimeToken(), std::make_shared<MessageMap>(std::move(map)),
                                      QString(), QString(), static_cast<int>(SendType::planSend));
    auto alive = m_alive;
    auto sending = sendChatMessage(channel, message);
    const MessageResult result = co_await sending;
    // A failed publish leaves told as it was, so the same receipt is not held back the next time.
    if (!*alive || result.isError) {
        co_return;
    }
    Receipts& state = m_receipts[channel];
    // Never lowered: told at 600 stays 600 after a receipt for 550.
    state.told = std::max(state.told.value_or(timeToken), timeToken);
    if (ExtensionMessageLink* extensions = messagingParts().extensions) {
        extensions->getUnReadCount({channel});
    }
    // Done last, so if marking the rows throws, told is already raised, and sendReadMessage keeps
    // the exception while it sends what is waiting.
    auto marking = messagingDatabase().modifyMessageRead(channel, timeToken);
    co_await marking;
}

QCoro::Task<> SendMessage::sendDeleteBurningMessage(QString channel, qint64 timeToken) {
    // The local row is marked deleted before the other side is told. The notice is then started
    // without waiting, and its result does not undo the mark.
    auto marking = messagingDatabase().virtualDeleteOnlyMessage(timeToken, channel);
    co_await marking;
    MessageMap map = MessageMap::object();
    map["mType"] = "extension";
    map["ts"] = std::to_string(timeToken);
    map["text"] = "delete_burning";
    map["uuid"] = messagingOwnUuid().toStdString();
    map["device"] = kDevice;
    framework::startTask(ignoreMessage(sendMessage(channel, std::move(map))),
                         QStringLiteral("delete_burning"));
}

// Deletes on the server first, and only after its success tells the other clients and removes the
// messages here. A refusal or an exception returns false with nothing published and nothing
// removed locally.
QCoro::Task<bool> SendMessage::sendDeleteMultipleMessage(QString channel,
                                                         std::vector<ChatMessagePtr> messages) {
    using namespace message_values;
    // Also protects the use of front() below, which needs at least one message.
    if (messages.empty()) {
        co_return false;
    }
    const RepositoryImpl* repo = repository();
    if (!repo) {
        FileUtils::writeToLogFile(QStringLiteral("sendDeleteMultipleMessage: no repository"));
        co_return false;
    }
    // The same tokens in two forms: the vector for the local removal, the JSON array for the
    // server request and the notice.
    std::vector<qint64> timeTokens;
    MessageMap list = MessageMap::array();
    for (const ChatMessagePtr& message : messages) {
        timeTokens.push_back(message->timetoken);
        list.push_back(message->timetoken);
    }
    // uuid, messageId and device come from the first message and stand for the whole batch; the
    // list names the individual messages. A missing messageId is sent as "0", a missing device as
    // 1.
    const MessageMap& first = *messages.front()->map;
    const qint64 chatType = channel.startsWith(QLatin1String("chgp")) ? 2 : 1;
    const QString uuid = QString::fromStdString(toText(valueAt(first, "uuid")));
    const QString messageId = QString::number(decimalOf(valueAt(first, "messageId")).value_or(0));
    const qint64 device = integerOf(valueAt(first, "device")).value_or(1);
    auto alive = m_alive;
    try {
        auto deleting =
            repo->deleteMessageId(chatType, channel, uuid, 1, messageId, device, std::nullopt, list);
        const ApiResponse answer = co_await deleting;
        if (!answer.isSuccess()) {
            co_return false;
        }
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("sendDeleteMultipleMessage: ") +
                                  QString::fromUtf8(error.what()));
        co_return false;
    }
    if (!*alive || !m_pub.hasConnection()) {
        co_return false;
    }
    MessageMap map = MessageMap::object();
    map["mType"] = "delete";
    map["text"] = "delete_only";
    map["ts"] = list;
    map["uuid"] = messagingOwnUuid().toStdString();
    framework::startTask(ignoreMessage(sendMessage(channel, std::move(map))), QStringLiteral("delete_only"));
    if (ExtensionMessageLink* extensions = messagingParts().extensions) {
        extensions->deleteSingleMessageOperation(timeTokens, channel);
    }
    // Says that the server accepted the deletion and the notice was started, not that the notice
    // arrived.
    co_return true;
}

QCoro::Task<ChatMessagePtr> SendMessage::sendDeleteAllMessage(QString channel) {
    MessageMap map = MessageMap::object();
    map["mType"] = "delete";
    map["text"] = "delete_all";
    map["uuid"] = messagingOwnUuid().toStdString();
    auto sending = sendMessage(std::move(channel), std::move(map));
    co_return co_await sending;
}

void SendMessage::editMessage(QString channel, QString newText, ChatMessagePtr message,
                              OpenConversationLink* controller) {
    // Runs at once, so the message in memory is changed before the publish starts in the
    // background. The edit is a separate map and can be moved into the task.
    MessageMap edit = prepareEdit(*message, newText, controller);
    framework::startTask(sendEditMessage(std::move(channel), std::move(edit), std::move(message)),
                         QStringLiteral("sendEditMessage"));
}

QCoro::Task<> SendMessage::sendEditMessage(QString channel, MessageMap edit, ChatMessagePtr message) {
    auto alive = m_alive;
    auto sending = sendMessage(channel, std::move(edit));
    const ChatMessagePtr sent = co_await sending;
    // A failed publish ends here: no save is started, the row is not updated, and the message
    // stays in edit.
    if (!*alive || !sent) {
        co_return;
    }
    framework::startTask(NetworkTool::asyncMessageSave(message, channel), QStringLiteral("asyncMessageSave"));
    // The time of the edit is the token of the message that carried it. It has to be set before
    // toJson, or the row would be written without it.
    message->editTime = sent->timetoken;
    auto updating = messagingDatabase().updateMessageEditWStatus(channel, message->toJson());
    co_await updating;
    // Looked up after the waits, because the chat may have been closed or changed while the edit
    // was on its way.
    OpenConversationLink* open = messagingParts().openConversation;
    if (*alive && open && open->isRegistered()) {
        open->clearMessageInEdit();
    }
}

// Changes a transaction's state without touching its texts, which is why it does not go through
// prepareEdit. Unlike editMessage, it waits until the edit is sent and recorded.
QCoro::Task<> SendMessage::editTransferMessage(QString channel, ChatMessagePtr message) {
    MessageMap& map = *message->map;
    if (!map.is_object()) {
        map = MessageMap::object();
    }
    map["trade_status"] = 2;
    map["isEdit"] = 1;
    MessageMap edit = MessageMap::object();
    edit["mType"] = "edit";
    edit["timeToken"] = std::to_string(message->timetoken);
    edit["replyType"] = editKind(map).toStdString();
    edit["descriptionText"] = "msg";
    // The edit is complete by now: map refers into the message, which is moved away here and must
    // not be used afterwards.
    auto sending = sendEditMessage(std::move(channel), std::move(edit), std::move(message));
    co_await sending;
}

} // namespace app
