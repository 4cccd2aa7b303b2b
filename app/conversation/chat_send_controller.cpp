// The send road of the open conversation: what the user typed or chose becomes an outgoing message,
// listed at once (planSend) and handed to the resend entry, which uploads and publishes it.
#include "app/conversation/chat_new_controller.h"

#include "app/conversation/chat_show_events.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/mention_display.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/resend_message.h"
#include "app/messaging/send_message.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "app/ui_kit/maintenance_gate.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {

QString groupLabel() {
    return QStringLiteral("群聊");
}

// The forwarded form: "isEdit" 2, the description and the sender mark only when they say something.
void markForwarded(MessageMap& map, const QString& descriptionText, const QString& fromUuid) {
    map["isEdit"] = 2;
    if (!descriptionText.isEmpty()) {
        map["descriptionText"] = utf8Text(descriptionText);
    }
    // In replies and burn messages this key names a kind, such as "text" or "@"; here it carries
    // fromUuid instead.
    if (!fromUuid.isEmpty()) {
        map["replyType"] = utf8Text(fromUuid);
    }
}

// The resend entry uploads and publishes; nobody waits for it here.
void handOverOrKeepPlanned(const MessageBodyPtr& conversation, const ChatMessagePtr& message) {
    // The callers have listed the message already. Without a resend entry it is neither uploaded
    // nor published: it only leaves a log line and stays in the list.
    if (ResendMessage* resend = messagingParts().resend) {
        framework::startTask(resend->sendUnsendMessage(conversation, message),
                             QStringLiteral("sendUnsendMessage"));
    } else {
        FileUtils::writeToLogFile(QStringLiteral("no resend entry: message ") +
                                  QString::number(message->timetoken) + QStringLiteral(" stays planned"));
    }
}

} // namespace

ChatNewController::Json ChatNewController::commonMap() const {
    // Callers merge these fields with map.update(), which overwrites keys already present, so a
    // map cannot keep a channel, avatar, nickName, uuid or device of its own.
    return Json{{"channel", utf8Text(selfChannel)},
                {"avatar", utf8Text(selfAvatar)},
                {"nickName", utf8Text(selfNickName)},
                {"uuid", utf8Text(selfUuid)},
                {"device", device}};
}

QString ChatNewController::pushTitleWith(const MessageBody& conversation,
                                         const QString& fallbackLabel) const {
    // A one-to-one push is titled with the writer's own nickname. A group push is titled with the
    // group's name, or with fallbackLabel when that name is missing or empty.
    if (!conversation.isGroupConversation()) {
        return selfNickName;
    }
    const QString name = conversation.nickName.value_or(QString());
    return name.isEmpty() ? fallbackLabel : name;
}

QString ChatNewController::pushBodyWith(const MessageBody& conversation, const QString& content) const {
    // A group's title already names the group, so the writer goes into the body: nickname "Ann"
    // and content "hi" give "Ann:hi" in a group and plain "hi" in a one-to-one chat.
    return conversation.isGroupConversation() ? selfNickName + QLatin1Char(':') + content : content;
}

QString ChatNewController::getPushTitle(const MessageBody& conversation) const {
    return pushTitleWith(conversation, framework::translate(QStringLiteral("group_chat")));
}

QString ChatNewController::getPushBody(const Json& map, const MessageBody& conversation) const {
    // The kind is read from mType, so this has to run before checkReplyOrBurning() turns mType
    // into "reply" or "burning".
    const QString kind = message_values::textAt(map, "mType").value_or(QString());
    QString content;
    if (kind == QLatin1String("video")) {
        content = bracketedText("video");
    } else if (kind == QLatin1String("voice")) {
        content = bracketedText("voice");
    } else if (kind == QLatin1String("card")) {
        content = bracketedText("card");
    } else {
        // A missing mType ends here too. The body stays fully empty: the group's nickname prefix
        // is not added either.
        return {};
    }
    return pushBodyWith(conversation, content);
}

QString ChatNewController::getAtMessageBody(const QString& pieces, const QString& userList) const {
    // With no user list there is nobody to resolve the pieces against, so a fixed line stands in
    // for the text.
    if (userList.isEmpty()) {
        return QStringLiteral("一条@消息");
    }
    // The push body names a friend by his nickname.
    return mentionDisplayText(readMentionText(pieces, userList), [](const MentionEntry& entry) {
        // The contact's nickname wins. A mention without a contact, or whose contact has no
        // nickname, falls back to the name stored in the entry, and to empty text if that is
        // missing too.
        if (const std::optional<FriendList> contact = mentionedContact(entry); contact && contact->nickName) {
            return *contact->nickName;
        }
        return entry.name.value_or(QString());
    });
}

void ChatNewController::insertAndHandOver(const MessageBodyPtr& conversation, const ChatMessagePtr& message,
                                          bool scroll) {
    // Listed at once: the insertion lists before its first wait; the row follows on the database thread.
    framework::startTask(MessageModelExt::insertMessage(conversation, message),
                         QStringLiteral("insertMessage"));
    // Comes after the insertion has been started, so the new row is already in the list when the
    // scroll runs.
    if (scroll) {
        sendMessageScroll();
    }
    fireUpdateView(conversation);
    handOverOrKeepPlanned(conversation, message);
}

void ChatNewController::finishText(const MessageBodyPtr& conversation, Json map, qint64 timeToken,
                                   const QString& pushTitle, const QString& pushBody, bool clearTextField) {
    // The shared end of the reply, burn, mention and plain branches of sendTextToPubnub(): the map
    // gets the sender's fields, the message is listed, the input is reset and only then is the
    // message handed over. Whatever a branch needs from the box must be in the map by now.
    map.update(commonMap());
    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    message->pushTitle = pushTitle;
    message->pushBody = pushBody;
    framework::startTask(MessageModelExt::insertMessage(conversation, message),
                         QStringLiteral("insertMessage"));
    sendMessageScroll();
    ChatInputController& input = iController();
    if (clearTextField) {
        input.contentController.text.setValue(QString());
    }
    // Only a group has a member picker to tell, and even there none may be registered.
    if (conversation->isGroupConversation()) {
        if (auto* picker = framework::Registry::instance().tryFind<MemberListSelectController>()) {
            picker->messageSendFinish();
        }
    }
    // Emptied even when clearTextField leaves the text standing; the mentions of this message are
    // already encoded in its map.
    input.contentController.atList.clear();
    fireUpdateView(conversation);
    handOverOrKeepPlanned(conversation, message);
}

void ChatNewController::sendTextToPubnub(MessageBodyPtr conversation, QString text, SendOptions options) {
    if (!conversation) {
        return;
    }
    const qint64 timeToken = newLocalTimeToken();
    // QString::size() counts UTF-16 units, so an emoji outside the basic plane counts as two. A
    // text of exactly kMaxTextUnits passes; a longer one is refused whole, not cut, and the input
    // and modes stay as they were.
    if (text.size() > kMaxTextUnits) {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("content_too_long")));
        return;
    }
    if (options.plain || options.transfer) {
        // A text into another conversation (a forwarded copy, a forward's leave-a-message): none of this
        // chat's modes applies, and this chat's input and mentions stay as the user left them.
        Json map = options.plain ? Json{{"mType", "text"}, {"type", "text"}, {"text", utf8Text(text)}}
                                 : Json{{"mType", "text"}, {"text", utf8Text(text)}};
        // plain and transfer may both be set: the map then has the "type" key as well as the
        // forward marks.
        if (options.transfer) {
            markForwarded(map, options.descriptionText, options.fromUuid);
        }
        map.update(commonMap());
        ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
        message->pushTitle = pushTitleWith(*conversation, framework::translate(QStringLiteral("group_chat")));
        message->pushBody = pushBodyWith(*conversation, text);
        framework::startTask(MessageModelExt::insertMessage(conversation, message),
                             QStringLiteral("insertMessage"));
        // The scroll belongs to the open chat's list; a copy into another conversation must not
        // move it.
        if (conversation == messageBody) {
            sendMessageScroll();
        }
        fireUpdateView(conversation);
        handOverOrKeepPlanned(conversation, message);
        return;
    }
    ChatInputController& input = iController();
    const bool group = conversation->isGroupConversation();
    // Collected once, before the mode is chosen, because both the reply branch and the mention
    // branch depend on it. The first mode that applies decides the kind: forwards, reply, edit,
    // burn, mentions, then plain text. An open reply in a burning chat therefore goes out as a
    // reply.
    const std::vector<AtMention> mentions = input.contentController.mentionsInText();
    Json map;
    QString title;
    QString body;
    if (isTransmit.value() && !transmitMessages.isEmpty()) {
        // The forwards empty the box as every text send does: its text is taken first.
        const QString boxText = input.contentController.text.value();
        // The loop runs over its own copy, so a change to transmitMessages during a forward cannot
        // disturb it.
        const QList<ChatMessagePtr> queued = transmitMessages.value();
        for (const ChatMessagePtr& source : queued) {
            transmitTextToPubnub(*this, conversation, source);
        }
        // The flag and the queue are reset before the nested call below; with both still set it
        // would enter this branch again and forward the same messages a second time.
        isTransmit.setValue(false);
        transmitMessages.clear();
        // The box's text follows the forwards as a message of its own, and the nested call chooses
        // its mode afresh.
        if (!boxText.isEmpty()) {
            sendTextToPubnub(conversation, boxText);
        }
        return;
    } else if (isReply.value() && replyMessage) {
        // The token travels as decimal text, not as a number, just as checkReplyOrBurning() writes
        // it.
        const std::string replied = std::to_string(replyMessage->timetoken);
        if (!mentions.empty()) {
            // Mentions are sent in groups only. Returning before isReply is reset keeps the reply
            // and the typed text, so the user can change the text and send again.
            if (!group) {
                showTranslatedSnackBar(QStringLiteral("message_send_error"));
                return;
            }
            const MentionText encoded = encodeMentionText(input.contentController.text.value(), mentions);
            // "@" in replyType sets a reply with mentions apart from a plain reply: its text is
            // the encoded form, which has to be read together with userList.
            map = Json{{"mType", "reply"},
                       {"text", utf8Text(encoded.text)},
                       {"replyType", "@"},
                       {"replyTimeToken", replied},
                       {"userList", utf8Text(encoded.userList)}};
            title = pushTitleWith(*conversation, groupLabel());
            // The push shows readable names, so the encoded pieces are resolved here rather than
            // pushed as they are.
            body = pushBodyWith(*conversation, getAtMessageBody(encoded.text, encoded.userList));
        } else {
            map = Json{{"mType", "reply"},
                       {"replyType", "text"},
                       {"replyTimeToken", replied},
                       {"text", utf8Text(text)}};
            title = pushTitleWith(*conversation, groupLabel());
            body = pushBodyWith(*conversation, text);
        }
        // Reached only by a reply that goes on to finishText(); the refusal above returns earlier.
        // The next text is then an ordinary one.
        isReply.setValue(false);
        replyMessage.reset();
    } else if (isEdit.value() && editingMessage) {
        // An edit changes an existing message, so nothing is listed and finishText() is not used;
        // the input is emptied here instead. Switching the flag off is enough to leave the mode,
        // since the branch needs both isEdit and editingMessage.
        isEdit.setValue(false);
        if (SendMessage* sender = sendPath()) {
            sender->editMessage(conversation->sendChannel, text, editingMessage, this);
        }
        input.contentController.clear();
        fireUpdateView(conversation);
        return;
    } else if (isBurning.value()) {
        // Tested before the mentions, so a burn text carries no userList. The push gives nothing
        // of the content away: its body is a fixed line, and its title is the writer's nickname
        // even in a group. isBurning stays on, so the next text burns as well.
        map = Json{{"mType", "burning"}, {"replyType", "text"}, {"text", utf8Text(text)}};
        title = selfNickName;
        body = QStringLiteral("你收到一条消息");
    } else if (!mentions.empty()) {
        // The same refusal as for a reply with mentions: nothing has been changed yet, so the box
        // keeps its text.
        if (!group) {
            showTranslatedSnackBar(QStringLiteral("message_send_error"));
            return;
        }
        // The offsets refer to the box's own text; the given text only served the length test.
        const MentionText encoded = encodeMentionText(input.contentController.text.value(), mentions);
        map =
            Json{{"mType", "@"}, {"text", utf8Text(encoded.text)}, {"userList", utf8Text(encoded.userList)}};
        title = pushTitleWith(*conversation, groupLabel());
        body = pushBodyWith(*conversation, getAtMessageBody(encoded.text, encoded.userList));
    } else {
        map = Json{{"mType", "text"}, {"type", "text"}, {"text", utf8Text(text)}};
        title = pushTitleWith(*conversation, framework::translate(QStringLiteral("group_chat")));
        body = pushBodyWith(*conversation, text);
    }
    finishText(conversation, std::move(map), timeToken, title, body, options.clearTextField);
}

void ChatNewController::sendLinkToPubnub(MessageBodyPtr conversation, QString text, bool transfer,
                                         QString descriptionText, QString fromUuid) {
    if (!conversation) {
        return;
    }
    if (text.isEmpty()) {
        showTranslatedSnackBar(QStringLiteral("input"));
        return;
    }
    const qint64 timeToken = newLocalTimeToken();
    Json map;
    QString title;
    QString body;
    // Tested first, so that a forwarded link ignores this chat's burn and edit modes. After it
    // burn comes before edit, while sendTextToPubnub() tests edit before burn.
    if (transfer) {
        map = Json{{"mType", "text"}, {"text", utf8Text(text)}};
        markForwarded(map, descriptionText, fromUuid);
        title = pushTitleWith(*conversation, groupLabel());
        body = pushBodyWith(*conversation, text);
    } else if (isBurning.value()) {
        // Only a burn message marks a link as such, through replyType "link"; otherwise a link
        // goes out with mType "text".
        map = Json{{"mType", "burning"}, {"replyType", "link"}, {"text", utf8Text(text)}};
        title = selfNickName;
        body = text;
    } else if (isEdit.value() && editingMessage) {
        // As in sendTextToPubnub(), an edit lists no new message and returns before the common
        // part below.
        isEdit.setValue(false);
        if (SendMessage* sender = sendPath()) {
            sender->editMessage(conversation->sendChannel, text, editingMessage, this);
        }
        iController().contentController.clear();
        fireUpdateView(conversation);
        return;
    } else {
        map = Json{{"mType", "text"}, {"text", utf8Text(text)}};
        title = pushTitleWith(*conversation, groupLabel());
        body = pushBodyWith(*conversation, text);
    }
    map.update(commonMap());
    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    message->pushTitle = title;
    message->pushBody = body;
    iController().contentController.clear();
    insertAndHandOver(conversation, message, true);
}

ChatNewController::Json ChatNewController::checkReplyOrBurning(Json map, bool transfer) {
    // Wraps a finished map in the chat's mode: the kind moves to replyType and mType becomes the
    // mode. A card sent while a reply is open ends as mType "reply", replyType "card" and the
    // replied message's token. A reply takes precedence over burning, and with neither mode the
    // map comes back unchanged.
    if (isReply.value() && replyMessage) {
        // Must come before mType is overwritten, or the message's own kind would be lost.
        map["replyType"] = message_values::valueAt(map, "mType");
        map["replyTimeToken"] = std::to_string(replyMessage->timetoken);
        map["mType"] = "reply";
        // The reply is used up by this one message, whereas the burn branch leaves its mode on.
        replyMessage.reset();
        isReply.setValue(false);
    } else if (isBurning.value() && !transfer) {
        map["replyType"] = message_values::valueAt(map, "mType");
        map["mType"] = "burning";
    }
    return map;
}

ChatMessagePtr ChatNewController::buildCommonMessage(MessageBodyPtr conversation, Json map, QString pushTitle,
                                                     QString pushBody) {
    const qint64 timeToken = newLocalTimeToken();
    // Merged after any reply or burn rewrite, which is not affected: the sender's fields share no
    // key with it.
    map.update(commonMap());
    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    message->pushTitle = std::move(pushTitle);
    message->pushBody = std::move(pushBody);
    // The message is only listed here. The caller has to pass the returned message to the resend
    // entry, as sendCardToPubnub() and sendTopUpWithdrawMessage() do, or it is never published.
    framework::startTask(MessageModelExt::insertMessage(conversation, message),
                         QStringLiteral("insertMessage"));
    fireUpdateView(conversation);
    sendMessageScroll();
    return message;
}

ChatMessagePtr ChatNewController::buildCardMessage(MessageBodyPtr conversation, FriendList contact,
                                                   QString descriptionText, QString fromUuid, bool transfer) {
    // Missing contact fields become empty text, and a missing userId becomes 0, so each key is
    // present. "id" carries randomNo; the userId goes into "fUserId".
    Json map{{"mType", "card"},
             {"cardAvatar", utf8Text(contact.avatar.value_or(QString()))},
             {"fName", utf8Text(contact.nickName.value_or(QString()))},
             {"id", utf8Text(contact.randomNo.value_or(QString()))},
             {"fUserId", contact.userId.value_or(0)}};
    // The push fields follow the card itself, before a reply or burn rewrite.
    const QString title = pushTitleWith(*conversation, framework::translate(QStringLiteral("group_chat")));
    const QString body = pushBodyWith(*conversation, bracketedText("card"));
    // A forwarded card keeps mType "card" and leaves an open reply of this chat untouched.
    if (transfer) {
        markForwarded(map, descriptionText, fromUuid);
    } else {
        map = checkReplyOrBurning(std::move(map), false);
    }
    // The conversation may be moved away only now, because the title and body above still read it.
    return buildCommonMessage(std::move(conversation), std::move(map), title, body);
}

QCoro::Task<> ChatNewController::sendCardToPubnub(QString channel, FriendList contact, bool transfer,
                                                  QString descriptionText, QString fromUuid) {
    // Taken before the wait: the controller can be destroyed while the conversation is being
    // looked up, and its members may be used afterwards only if the guard still holds.
    const framework::LifeGuard alive = guard();
    auto finding = conversationOfChannel(channel);
    MessageBodyPtr conversation = co_await finding;
    if (!alive || !conversation) {
        co_return;
    }
    ChatMessagePtr message =
        buildCardMessage(conversation, std::move(contact), descriptionText, fromUuid, transfer);
    fireUpdateView(conversation);
    handOverOrKeepPlanned(conversation, message);
}

void ChatNewController::sendServiceMessageMethod(QString text) {
    const UserData& user = UserData::instance();
    // Built without commonMap(): uuid and channel come from UserData rather than from the
    // controller's own fields, and no avatar or nickname is sent.
    Json map{{"mType", "service"},
             {"serviceType", "text"},
             {"text", utf8Text(text)},
             {"uuid", utf8Text(user.uuid())},
             {"channel", utf8Text(user.userChannel())},
             {"device", 3}};
    ChatMessage::Options options;
    options.position = true;
    auto message =
        std::make_shared<ChatMessage>(newLocalTimeToken(), std::make_shared<Json>(std::move(map)), QString(),
                                      QString(), static_cast<int>(SendType::uploading), options);
    // The message is listed only if a conversation is open; it does not pass through the resend
    // entry but goes straight to the send path.
    if (messageBody) {
        framework::startTask(MessageModelExt::insertMessage(messageBody, message),
                             QStringLiteral("insertMessage"));
    }
    if (SendMessage* sender = sendPath()) {
        // The lambda captures nothing on purpose: a coroutine copies its parameters into its
        // frame, while captures would vanish with the temporary lambda at the end of this
        // statement. The sender is copied as a bare pointer, so it has to outlive the publish.
        framework::startTask(
            [](SendMessage* path, QString channel, ChatMessagePtr sent) -> QCoro::Task<> {
                auto publishing = path->sendChatMessage(channel, sent);
                co_await publishing;
            }(sender, messageBody ? messageBody->sendChannel : QString(), message),
            QStringLiteral("sendServiceMessage"));
    }
}

void ChatNewController::onTopUpWithdraw() {
    // The callback tests this pointer first, so if it runs after the controller is gone it opens
    // nothing.
    QPointer<ChatNewController> self(this);
    MaintenanceGate::openUnlessMaintenance([self] {
        framework::Navigator* navigator = framework::Navigator::instance();
        if (!self || !navigator) {
            return;
        }
        QVariantMap arguments;
        // Without friend info a default-made FriendList is passed, so the page finds the
        // "friendModel" argument either way.
        arguments.insert(QStringLiteral("friendModel"),
                         QVariant::fromValue(self->friendInfo.value_or(FriendList{})));
        navigator->open(QStringLiteral("/TopUpSelectMember"), arguments);
    });
}

} // namespace app
