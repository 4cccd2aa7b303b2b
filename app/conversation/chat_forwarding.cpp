// Forwarding: existing messages re-sent into chosen conversations as new messages of the user's, with the
// first sender's mark when the user's setting shows senders.
#include "app/conversation/chat_new_controller.h"

#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/send_message.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {

// A missing value reads as an empty string, which the code below treats as "not set".
QString mapText(const MessageMap& map, std::string_view key) {
    return message_values::textAt(map, key).value_or(QString());
}

// Builds, lists and hands over one forwarded attachment; the list is not scrolled.
void sendForwarded(ChatNewController& controller, const MessageBodyPtr& conversation, MessageMap map,
                   const QString& descriptionText, const QString& fromUuid, const char* kindKey) {
    if (!conversation) {
        return;
    }
    const qint64 timeToken = newLocalTimeToken();
    // An empty description adds no key to the map at all.
    if (!descriptionText.isEmpty()) {
        map["descriptionText"] = utf8Text(descriptionText);
    }
    // The first sender's mark is kept under "replyType". transmitTextToPubnub reads it back from
    // there when the message is forwarded again, so both places must use the same key.
    if (!fromUuid.isEmpty()) {
        map["replyType"] = utf8Text(fromUuid);
    }
    // The kind here is a translation key for the push text and not the mType: a picture passes
    // "picture" although its mType is "image".
    const QString content =
        QLatin1Char('[') + framework::translate(QString::fromLatin1(kindKey)) + QLatin1Char(']');
    // Values from commonMap replace equal keys already in the map, including those set just above.
    map.update(controller.commonMap());
    ChatMessagePtr message = controller.getChatMessage(std::move(map), timeToken);
    message->pushTitle = controller.pushTitleWith(*conversation, QStringLiteral("群聊"));
    message->pushBody = controller.pushBodyWith(*conversation, content);
    controller.insertAndHandOver(conversation, message, false);
}

} // namespace

// Reads the setting on each call, so a change applies from the next forwarded message on.
bool transmitShowsSender() {
    return UserData::instance().transmitMessageShowFrom();
}

// Finds the real kind of the source, works out the sender mark and passes the content to the
// sender for that kind. A kind without a branch below, such as "burning" or the default "none",
// sends nothing.
void transmitTextToPubnub(ChatNewController& controller, MessageBodyPtr target, ChatMessagePtr source) {
    using message_values::textAt;
    if (!target || !source) {
        return;
    }
    const MessageMap& map = *source->map;
    QString kind = textAt(map, "mType").value_or(QStringLiteral("none"));
    const bool wasReply = kind == QLatin1String("reply");
    if (wasReply) {
        // A reply is forwarded as what it contains: mType "reply" with replyType "image" goes out
        // as a plain image, without the link to the message it answered.
        kind = textAt(map, "replyType").value_or(QStringLiteral("none"));
    }
    QString mark;
    // With the setting off the mark stays empty, and sendForwarded then writes no "replyType".
    if (transmitShowsSender()) {
        const QString carried = mapText(map, "replyType");
        // In a reply "replyType" holds the content's kind, so it must not be taken for a mark. For
        // other messages a non-empty value is taken over unchanged: "u1~Ann" stays "u1~Ann"
        // whoever forwards it.
        if (!wasReply && !carried.isEmpty()) {
            // Forwarded again: the first sender stays.
            mark = carried;
        } else {
            // The name on the message object comes first; the one in the map is used only when
            // that is empty.
            const QString name = source->nickName.isEmpty() ? mapText(map, "nickName") : source->nickName;
            // A first forward joins id and name with a tilde: uuid "u7" and name "Ann" give
            // "u7~Ann".
            mark = mapText(map, "uuid") + QLatin1Char('~') + name;
        }
    }
    const QString description = mapText(map, "descriptionText");
    ChatNewController::SendOptions options;
    options.transfer = true;
    options.descriptionText = description;
    options.fromUuid = mark;
    if (kind == QLatin1String("text")) {
        controller.sendTextToPubnub(target, mapText(map, "text"), options);
    } else if (kind == QLatin1String("@")) {
        // A message with mentions goes out through the text sender, as a string rebuilt from the
        // source.
        controller.sendTextToPubnub(target, buildMessageAtString(*source), options);
    } else if (kind == QLatin1String("link")) {
        controller.sendLinkToPubnub(target, mapText(map, "text"), true, description, mark);
    } else if (kind == QLatin1String("card")) {
        // The contact is rebuilt from the card's three map fields; note that the name is stored
        // under "fName" and the number under "id".
        FriendList contact;
        contact.avatar = mapText(map, "cardAvatar");
        contact.nickName = mapText(map, "fName");
        contact.randomNo = mapText(map, "id");
        // The card sender takes the channel instead of the conversation and is a coroutine, so it
        // is started as a task and not awaited.
        framework::startTask(
            controller.sendCardToPubnub(target->sendChannel, contact, true, description, mark),
            QStringLiteral("sendCardToPubnub"));
    } else if (kind == QLatin1String("image")) {
        transmitImageToPubnub(controller, target, source->originImageUrl().value_or(QString()), description,
                              mark);
    } else if (kind == QLatin1String("file")) {
        // A size that is missing or cannot be read as a number is passed as 0. The stored path and
        // text go on as they are: nothing is copied or uploaded again here.
        transmitFileToPubnub(controller, target, mapText(map, "fileName"),
                             message_values::decimalOf(message_values::valueAt(map, "size")).value_or(0),
                             mapText(map, "path"), mapText(map, "text"), description, mark);
    } else if (kind == QLatin1String("video")) {
        transmitVideoToPubnub(controller, target, mapText(map, "fileName"),
                              message_values::decimalOf(message_values::valueAt(map, "size")).value_or(0),
                              mapText(map, "path"), mapText(map, "url"), mapText(map, "text"), description,
                              mark);
    }
}

// Video has both a "path" and a "url", and both are carried over. All three attachment maps set
// isEdit to 2, while a message edited in place gets 1.
void transmitVideoToPubnub(ChatNewController& controller, MessageBodyPtr conversation, QString fileName,
                           qint64 size, QString path, QString url, QString text, QString descriptionText,
                           QString fromUuid) {
    MessageMap map{
        {"mType", "video"},       {"path", utf8Text(path)}, {"size", size}, {"fileName", utf8Text(fileName)},
        {"text", utf8Text(text)}, {"url", utf8Text(url)},   {"isEdit", 2}};
    sendForwarded(controller, conversation, std::move(map), descriptionText, fromUuid, "video");
}

// Carries the same fields as a video except "url"; the size is the source's recorded one, not
// measured again.
void transmitFileToPubnub(ChatNewController& controller, MessageBodyPtr conversation, QString fileName,
                          qint64 size, QString path, QString text, QString descriptionText,
                          QString fromUuid) {
    MessageMap map{{"mType", "file"}, {"path", utf8Text(path)},         {"isEdit", 2},
                   {"size", size},    {"fileName", utf8Text(fileName)}, {"text", utf8Text(text)}};
    sendForwarded(controller, conversation, std::move(map), descriptionText, fromUuid, "file");
}

// A picture needs only its address: no size, file name or text is carried over. If the source had
// no original image address, the path is empty.
void transmitImageToPubnub(ChatNewController& controller, MessageBodyPtr conversation, QString imageUrl,
                           QString descriptionText, QString fromUuid) {
    MessageMap map{{"mType", "image"}, {"path", utf8Text(imageUrl)}, {"isEdit", 2}};
    sendForwarded(controller, conversation, std::move(map), descriptionText, fromUuid, "picture");
}

} // namespace app
