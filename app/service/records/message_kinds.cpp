// The message kinds and the properties of a message derived from its map.
#include "app/service/records/message_kinds.h"

#include "app/core/file_utils.h"
#include "app/service/local_files.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/message_values.h"

#include <QFileInfo>
#include <QHash>

namespace app {

// Looks the kind up in a table built on the first call. The match is exact and case-sensitive:
// "text" is found, while "Text", an empty text and "delete", which isShow tests by itself, all
// give none.
MessageBodyType getType(const QString& mType) {
    static const QHash<QString, MessageBodyType> types{
        {QStringLiteral("text"), MessageBodyType::text},
        {QStringLiteral("@"), MessageBodyType::at},
        {QStringLiteral("link"), MessageBodyType::link},
        {QStringLiteral("reply"), MessageBodyType::reply},
        {QStringLiteral("image"), MessageBodyType::image},
        {QStringLiteral("file"), MessageBodyType::file},
        {QStringLiteral("voice"), MessageBodyType::voice},
        {QStringLiteral("video"), MessageBodyType::video},
        {QStringLiteral("card"), MessageBodyType::card},
        {QStringLiteral("burning"), MessageBodyType::burning},
        {QStringLiteral("notification"), MessageBodyType::notification},
        {QStringLiteral("date"), MessageBodyType::date},
        {QStringLiteral("service"), MessageBodyType::service},
        {QStringLiteral("topUpWithdraw"), MessageBodyType::topUpWithdraw},
        {QStringLiteral("voiceCall"), MessageBodyType::voiceCall},
        {QStringLiteral("videoCall"), MessageBodyType::videoCall},
        {QStringLiteral("financeOrder"), MessageBodyType::financeOrder},
        {QStringLiteral("financeNotify"), MessageBodyType::financeNotify},
        {QStringLiteral("financeFn"), MessageBodyType::financeFn},
        {QStringLiteral("transfer"), MessageBodyType::transfer},
        {QStringLiteral("financeReview"), MessageBodyType::financeReview},
    };
    return types.value(mType, MessageBodyType::none);
}

QString directionText(Direction direction) {
    return direction == Direction::up ? QStringLiteral("up") : QStringLiteral("down");
}

// Index 0 is the delete entry; any other index, negative ones included, means cancel, so an
// unexpected index cannot delete.
ChatHistoryBottomClickType chatHistoryBottomClickTypeFromIndex(int index) {
    return index == 0 ? ChatHistoryBottomClickType::delete_ : ChatHistoryBottomClickType::cancel;
}

QString labelKey(ChatHistoryBottomClickType type) {
    return type == ChatHistoryBottomClickType::delete_ ? QStringLiteral("pop_delete")
                                                       : QStringLiteral("cancel");
}

// ---- Derived properties ----

namespace {

// The JSON object of an image message's "text"; none when the text is absent or is not one.
std::optional<MessageMap> imageText(const MessageMap& map) {
    using namespace message_values;
    // The details of an image are JSON packed into a string, hence the second parse. An object
    // placed directly under "text" is not a string and is turned away here.
    const Json text = valueAt(map, "text");
    if (!text.is_string()) {
        return std::nullopt;
    }
    // With the last argument false, a failed parse gives a discarded value instead of throwing.
    // "hello" is discarded; "[1]" parses but fails the object test.
    Json parsed = Json::parse(text.get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<QString> imageTextAt(const MessageMap& map, const char* key) {
    using namespace message_values;
    const std::optional<Json> object = imageText(map);
    return object ? textAt(*object, key) : std::nullopt;
}

} // namespace

// The reply kind counts too, so a reply or burning message that carries an image answers true and
// its image properties can be read.
bool ChatMessage::isImage() const {
    using namespace message_values;
    return textIs(*map, "mType", "image") || textIs(*map, "replyType", "image");
}

bool ChatMessage::isVideo() const {
    using namespace message_values;
    return textIs(*map, "mType", "video") || textIs(*map, "replyType", "video");
}

std::optional<QString> ChatMessage::videoUrl() const {
    using namespace message_values;
    return isVideo() ? textAt(*map, "path") : std::nullopt;
}

// An image whose "text" is a JSON object answers with that object's "originUrl" alone, even when
// the key is missing. "path" is used only when "text" holds no object, as for an image with a
// plain or absent text.
std::optional<QString> ChatMessage::originImageUrl() const {
    using namespace message_values;
    if (!isImage()) {
        return std::nullopt;
    }
    if (const std::optional<Json> object = imageText(*map)) {
        return textAt(*object, "originUrl");
    }
    return textAt(*map, "path");
}

// Unlike originImageUrl, this has no fallback to "path": without a JSON object in "text" there is
// no small image address.
std::optional<QString> ChatMessage::smallImageUrl() const {
    return isImage() ? imageTextAt(*map, "smallUrl") : std::nullopt;
}

std::optional<QString> ChatMessage::smallBigImageUrl() const {
    return isImage() ? imageTextAt(*map, "smallBigUrl") : std::nullopt;
}

bool ChatMessage::isOrigin() const {
    using namespace message_values;
    if (!isImage()) {
        return false;
    }
    const std::optional<Json> object = imageText(*map);
    // Without an object the value is a JSON null, which fails the boolean test below. Only a real
    // true counts; the text "true" or the number 1 gives false.
    const Json value = object ? valueAt(*object, "isOrigin") : Json();
    return value.is_boolean() && value.get<bool>();
}

// Reads the size from the object in "text", not from the message's own "size" key. 0 stands for a
// message that is no image, for a missing object and for an unreadable number alike.
qint64 ChatMessage::fileSize() const {
    using namespace message_values;
    if (!isImage()) {
        return 0;
    }
    const std::optional<Json> object = imageText(*map);
    return object ? integerOf(valueAt(*object, "fileSize")).value_or(0) : 0;
}

bool ChatMessage::isShow() const {
    using namespace message_values;
    return !textIs(*map, "mType", "delete");
}

bool ChatMessage::isKeep() const {
    using namespace message_values;
    const std::optional<QString> text = textAt(*map, "isKeep");
    // Testing the braces first lets an absent or ordinary text return quietly; only a braced text
    // that fails to parse reaches the log.
    if (!text || !text->startsWith(QLatin1Char('{')) || !text->endsWith(QLatin1Char('}'))) {
        return false;
    }
    const Json parsed = Json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // A peer's braced text that is not JSON must not break the insertion that asks.
        FileUtils::writeToLogFile(QStringLiteral("isKeep is not a JSON object, timeToken ") +
                                  QString::number(timetoken));
        return false;
    }
    // An absent number compares unequal to 1, so {"is_keep":1} gives true, while {"is_keep":2} and
    // {} give false.
    return integerOf(valueAt(parsed, "is_keep")) == 1;
}

QCoro::Task<QString> ChatMessage::filePath() {
    // Nothing here waits, so the record is not touched after a suspension.
    co_return resolveFilePath();
}

// Finds the path to open for the message's file and may change the map on the way. An empty path
// or one starting with "http" is returned as it is; otherwise the sender's own existing file comes
// first, then the copy in the file folder.
QString ChatMessage::resolveFilePath() {
    using namespace message_values;
    const QString path = textAt(*map, "path").value_or(QString());
    if (path.isEmpty() || path.startsWith(QLatin1String("http"))) {
        return path;
    }
    // A received message's path was written by its sender: it is never opened, only its name looked up
    // in the file folder.
    if (position && QFileInfo(path).isFile()) {
        return path;
    }
    // The looked-up path counts only when it lies inside the file folder. It is then stored in the
    // map, so later calls, and every other holder of the same map, start from the local copy.
    const std::optional<QString> stored = LocalFiles::getAndVerifyLocalPathByUrl(path);
    if (stored && LocalFiles::liesInside(LocalFiles::fileDirectory(), *stored)) {
        (*map)["path"] = stored->toStdString();
        return *stored;
    }
    // When nothing was found, an own message keeps its original path, while a received one gives
    // empty text so that the sender's path is not handed on.
    return position ? path : QString();
}

// ---- Pinned messages ----

namespace {

// The content keys of a kind as the server names them.
void addPinContent(MessageMap& map, const MessageMap& entry, const std::string& kind) {
    using namespace message_values;
    // Writes the target key whatever the entry holds, so code reading the map finds all keys of
    // the kind. A kind not listed below adds nothing.
    auto copy = [&](const char* to, const char* from) { map[to] = valueAt(entry, from); };
    if (kind == "text" || kind == "link") {
        copy("text", "text");
    } else if (kind == "@") {
        copy("text", "text");
        copy("userList", "userList");
    } else if (kind == "image") {
        copy("path", "file_path");
        copy("text", "text");
    } else if (kind == "video") {
        copy("path", "file_path");
        copy("size", "file_size");
        copy("fileName", "file_name");
        // For a video, "url" comes from "th_path"; the video itself is under "path", where
        // videoUrl reads it.
        copy("url", "th_path");
        copy("text", "text");
    } else if (kind == "file") {
        copy("path", "file_path");
        copy("size", "file_size");
        copy("fileName", "file_name");
        copy("text", "text");
    } else if (kind == "voice") {
        copy("path", "file_path");
        copy("size", "file_size");
        copy("fileName", "file_name");
        copy("timeLength", "time_length");
    } else if (kind == "card") {
        copy("cardAvatar", "card_avatar");
        copy("fName", "f_name");
        // Both "id" and "fUserId" are filled from the one "card_id".
        copy("id", "card_id");
        copy("fUserId", "card_id");
    }
}

} // namespace

// Builds a message from a server's pinned entry by renaming its keys to those the derived
// properties read. The time token, "avatar" and "nick_name" are required, and a missing one throws
// MessageDecodeError before any map is built.
ChatMessagePtr ChatMessage::convertFromTopPinMessage(const MessageMap& topMessage, const QString& ownUuid) {
    using namespace message_values;
    const Json token = valueAt(topMessage, "time_token");
    const std::optional<qint64> timetoken = decimalOf(token);
    // Taken before the token is tested, because the errors below carry it to tell which entry
    // failed.
    const std::string tokenText = tokenForLog(token);
    if (!timetoken) {
        throw MessageDecodeError("time_token", tokenText);
    }
    for (const char* required : {"avatar", "nick_name"}) {
        if (!has(topMessage, required)) {
            throw MessageDecodeError(required, tokenText);
        }
    }
    const QString avatar = QString::fromStdString(toText(valueAt(topMessage, "avatar")));
    const QString nickName = QString::fromStdString(toText(valueAt(topMessage, "nick_name")));

    auto map = std::make_shared<Json>(Json::object());
    Json& m = *map;
    m["mType"] = valueAt(topMessage, "m_type");
    m["channel"] = valueAt(topMessage, "channel");
    m["uuid"] = valueAt(topMessage, "uuid");
    m["isEdit"] = valueOr(topMessage, "is_edit", 2);
    m["descriptionText"] = valueAt(topMessage, "description_text");
    m["replyType"] = valueAt(topMessage, "reply_type");
    m["isKeep"] = valueAt(topMessage, "is_keep");
    // A missing "m_type" becomes empty text, which ends in the last branch and adds no content
    // keys.
    const std::string kind = textAt(topMessage, "m_type").value_or(QString()).toStdString();
    // For these two the content follows "reply_type", not the message's own kind. With "m_type"
    // "reply" and "reply_type" "image", "file_path" becomes "path" and isImage answers true.
    if (kind == "reply" || kind == "burning") {
        m["replyType"] = valueAt(topMessage, "reply_type");
        m["replyTimeToken"] = valueAt(topMessage, "reply_time_token");
        addPinContent(m, topMessage, textAt(topMessage, "reply_type").value_or(QString()).toStdString());
    } else if (kind == "topUpWithdraw") {
        m["text"] = valueAt(topMessage, "text");
        m["amountTrensfered"] = valueAt(topMessage, "amount_trensfered");
        m["transactionID"] = valueAt(topMessage, "transaction_id");
        m["isIncrease"] = valueAt(topMessage, "is_increase");
        m["trade_status"] = valueOr(topMessage, "trade_status", 2);
    } else {
        addPinContent(m, topMessage, kind);
    }

    Options options;
    const std::optional<QString> uuid = textAt(topMessage, "uuid");
    // True only for the user's own message. An empty ownUuid never matches, not even an empty
    // sender uuid. The result matters beyond display: resolveFilePath opens the path as written
    // only when position is set.
    options.position = uuid && !ownUuid.isEmpty() && *uuid == ownUuid;
    options.isRead = isOne(valueAt(topMessage, "is_read"));
    options.isOpen = false;
    options.isTop = true;
    // The map is handed over here, so every key has to be set before this line.
    return std::make_shared<ChatMessage>(*timetoken, std::move(map), avatar, nickName, 0, std::move(options));
}

} // namespace app
