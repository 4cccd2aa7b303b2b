// The copy of a message that the server keeps, and the message read back from a server entry.
#include "app/service/records/chat_message.h"

#include "app/core/file_utils.h"
#include "app/service/records/message_values.h"

namespace app {

namespace {

// The content keys of a kind in the server's names.
void addNetContent(MessageMap& copy, const MessageMap& m, const std::string& kind) {
    using namespace message_values;
    // Copies a value under its own name. A key missing from the message still appears in the copy,
    // holding null. The server's entries use other names for several of these: path is written
    // here, but addEntryContent() reads file_path.
    auto same = [&](const char* key) { copy[key] = valueAt(m, key); };
    // A kind without a branch adds nothing, and the copy keeps just its common keys.
    if (kind == "text" || kind == "link") {
        same("text");
    } else if (kind == "@") {
        same("text");
        same("userList");
    } else if (kind == "image") {
        same("path");
        same("text");
    } else if (kind == "video") {
        same("path");
        same("size");
        same("fileName");
        // Renamed on the way out; addEntryContent() turns th_path back into url.
        copy["th_path"] = valueAt(m, "url");
        same("timeLength");
        same("text");
    } else if (kind == "voice") {
        same("path");
        same("size");
        same("fileName");
        same("timeLength");
    } else if (kind == "file") {
        same("path");
        same("size");
        same("fileName");
        same("text");
    } else if (kind == "card") {
        same("cardAvatar");
        same("fName");
        same("id");
        copy["user_id"] = valueAt(m, "fUserId");
    }
}

// An extension has its own set of keys and takes none of the common ones from toNetJson(). Its
// numeric user id is required in decimal form, so this is the step that can make toNetJson() fail.
MessageMap extensionCopy(const MessageMap& m, qint64 timetoken) {
    using namespace message_values;
    Json copy = Json::object();
    copy["mType"] = "extension";
    copy["text"] = valueAt(m, "text");
    // A missing userId counts as "0" and passes as 0, and "42" becomes the integer 42. A text such
    // as "abc" has no decimal value and throws.
    const Json userId = valueOr(m, "userId", "0");
    const std::optional<qint64> loginUserId = decimalOf(userId);
    if (!loginUserId) {
        throw MessageDecodeError("userId", std::to_string(timetoken));
    }
    copy["login_user_id"] = *loginUserId;
    copy["uuid"] = valueOr(m, "uuid", "");
    copy["group_id"] = valueOr(m, "groupId", 0);
    copy["device"] = valueOr(m, "device", "");
    copy["timeToken"] = timetoken;
    // The extension's status travels as message_id; one that is missing or not an integer becomes
    // 0.
    copy["message_id"] = integerOf(valueAt(m, "status")).value_or(0);
    copy["channel"] = valueOr(m, "sendChannel", "");
    copy["nickName"] = valueOr(m, "nickName", "");
    copy["fName"] = valueOr(m, "fName", "");
    // A read receipt carries its count in "size".
    if (textIs(m, "text", "read")) {
        copy["size"] = valueAt(m, "size");
    } else {
        // For the other extensions "size" carries a switch: JSON true is sent as 1, anything else
        // as 0. mapOfEntry() does the reverse when it makes "value" true for a file_size of 1.
        const Json value = valueAt(m, "value");
        // The type is tested first because get<bool>() throws on a value that is not a boolean.
        copy["size"] = value.is_boolean() && value.get<bool>() ? 1 : 0;
    }
    // The default differs from the one in toNetJson(), which uses 1 for this key.
    copy["transaction_id"] = valueOr(m, "transaction_id", 12);
    copy["trade_status"] = valueOr(m, "trade_status", 2);
    return copy;
}

} // namespace

// Writes the keys common to the kinds first and then lets the branch of the kind add to them or
// overwrite them. The branches rely on that order, so a common key set after them would undo their
// values.
MessageMap ChatMessage::toNetJson() const {
    using namespace message_values;
    const Json& m = *map;
    // Handled before anything else, as extensionCopy() builds a complete copy of its own.
    if (textIs(m, "mType", "extension")) {
        return extensionCopy(m, timetoken);
    }
    Json copy = Json::object();
    copy["timeToken"] = timetoken;
    // Avatar and nickname come from the record's fields, not from the map. The notification branch
    // takes the nickname from the map again, and the voiceCall branch takes both.
    copy["avatar"] = avatar.toStdString();
    copy["nickName"] = nickName.toStdString();
    copy["uuid"] = valueAt(m, "uuid");
    copy["channel"] = valueAt(m, "channel");
    copy["mType"] = valueAt(m, "mType");
    copy["isRead"] = flagOf(isRead);
    copy["is_keep"] = valueAt(m, "isKeep");
    copy["position"] = flagOf(position);
    copy["isNotifyMessage"] = flagOf(isNotifyMessage);
    // The column is numeric, so a messageId that is missing or not an integer is sent as 0.
    copy["message_id"] = integerOf(valueAt(m, "messageId")).value_or(0);
    copy["device"] = valueAt(m, "device");
    copy["is_edit"] = valueOr(m, "isEdit", 2);
    copy["trade_status"] = valueOr(m, "trade_status", 2);
    copy["transaction_id"] = valueOr(m, "transaction_id", 1);
    copy["description_text"] = valueAt(m, "descriptionText");
    copy["replyType"] = valueAt(m, "replyType");
    copy["sendTimeToken"] = valueAt(m, "sendTimeToken");
    copy["extra_info"] = valueAt(m, "extraInfo");

    const std::string kind = kindAt(m, "mType");
    if (kind == "edit") {
        // This is the timeToken inside the map, not the record's own, which is already in the copy
        // under that name. It goes out as text in fName, and mapOfEntry() restores it from f_name.
        copy["fName"] = toText(valueAt(m, "timeToken"));
        copy["userList"] = valueOr(m, "userList", "");
        copy["replyType"] = valueAt(m, "replyType");
        copy["descriptionText"] = valueAt(m, "descriptionText");
        copy["path"] = valueAt(m, "path");
        copy["size"] = valueAt(m, "size");
        copy["th_path"] = valueAt(m, "url");
        copy["text"] = valueAt(m, "text");
    } else if (kind == "transfer") {
        copy["amount_trensfered"] = valueAt(m, "amount_trensfered");
        // Replaces the common value set above, including its default of 1.
        copy["transaction_id"] = valueAt(m, "transaction_id");
        copy["is_increase"] = valueAt(m, "is_increase");
    } else if (kind == "notification") {
        copy["text"] = valueAt(m, "text");
        // A notification borrows the names of other fields: the group name goes in fName, the
        // nicknames in fileName, the avatars in th_path and the user ids in userList. mapOfEntry()
        // has to undo exactly this mapping.
        copy["fName"] = valueOr(m, "groupName", "");
        copy["fileName"] = valueOr(m, "nikeNames", "");
        copy["th_path"] = valueOr(m, "avatars", "");
        copy["userList"] = valueOr(m, "userIds", "");
        copy["nickName"] = valueOr(m, "nickName", "");
        copy["keep_message_token"] = valueAt(m, "keepMessageToken");
    } else if (kind == "delete") {
        copy["text"] = valueAt(m, "text");
        // The ids are sent as JSON text, so the array [101,102] becomes the string "[101,102]".
        // The replace handler substitutes invalid UTF-8 where dump() would otherwise throw.
        copy["delete_msg_ids"] = valueAt(m, "ts").dump(-1, ' ', false, Json::error_handler_t::replace);
    } else if (kind == "reply") {
        copy["replyType"] = valueAt(m, "replyType");
        copy["replyTimeToken"] = valueAt(m, "replyTimeToken");
        // The content follows the kind named by replyType: a reply of kind "image" gets path and
        // text.
        addNetContent(copy, m, kindAt(m, "replyType"));
    } else if (kind == "burning") {
        copy["replyType"] = valueAt(m, "replyType");
        addNetContent(copy, m, kindAt(m, "replyType"));
    } else if (kind == "topUpWithdraw") {
        copy["text"] = valueAt(m, "text");
        // Sent under the key names a transfer uses; mapOfEntry() gives them back their own
        // spelling.
        copy["amount_trensfered"] = valueAt(m, "amountTrensfered");
        copy["transaction_id"] = valueAt(m, "transactionID");
        copy["is_increase"] = valueAt(m, "isIncrease");
        copy["trade_status"] = valueOr(m, "trade_status", 2);
    } else if (kind == "handleTransaction") {
        copy["text"] = valueAt(m, "text");
        // As for an edit, the map's timeToken travels as text in fName.
        copy["fName"] = toText(valueAt(m, "timeToken"));
        copy["trade_status"] = valueOr(m, "trade_status", 2);
        copy["user_id"] = valueAt(m, "fUserId");
    } else if (kind == "voiceCall") {
        copy["text"] = valueAt(m, "text");
        copy["fName"] = valueOr(m, "groupName", "");
        copy["nickName"] = valueOr(m, "nickName", "");
        copy["avatar"] = valueOr(m, "avatar", "");
        copy["keep_message_token"] = valueAt(m, "keepMessageToken");
        // The map's userId leaves as receive_user_id, apart from the uuid among the common keys.
        copy["receive_user_id"] = valueAt(m, "userId");
    } else {
        // Plain kinds such as text, image or file name their content directly through mType.
        addNetContent(copy, m, kind);
    }
    return copy;
}

namespace {

// The content keys of a kind read from a server entry. Inside a reply the sizes come from "size".
void addEntryContent(MessageMap& m, const MessageMap& entry, const std::string& kind, bool inReply) {
    using namespace message_values;
    // As in the other direction, a key missing from the entry leaves a null under the map's name.
    auto from = [&](const char* to, const char* key) { m[to] = valueAt(entry, key); };
    // For an entry with size 10 and file_size 20, a video inside a reply gets 10 and a plain video
    // gets 20.
    const char* sizeKey = inReply ? "size" : "file_size";
    if (kind == "text" || kind == "link") {
        from("text", "text");
    } else if (kind == "@") {
        from("text", "text");
        from("userList", "userList");
    } else if (kind == "image") {
        from("path", "file_path");
        from("text", "text");
    } else if (kind == "video") {
        from("path", "file_path");
        from("size", sizeKey);
        from("fileName", "file_name");
        from("url", "th_path");
        from("timeLength", "time_length");
        from("text", "text");
    } else if (kind == "file") {
        from("path", "file_path");
        from("size", sizeKey);
        from("fileName", "file_name");
        from("text", "text");
    } else if (kind == "voice") {
        from("path", "file_path");
        from("size", sizeKey);
        from("fileName", "file_name");
        from("timeLength", "time_length");
    } else if (kind == "card") {
        from("cardAvatar", "card_avatar");
        from("fName", "f_name");
        // One entry key fills two map keys: card_id is both the id and the fUserId of the card.
        from("id", "card_id");
        from("fUserId", "card_id");
    }
}

// Translates the entry's names into those of a message map. The common keys are read for every
// kind, and the branch of the kind then overrides some of them. The token serves only to name the
// message in an error.
MessageMapPtr mapOfEntry(const MessageMap& entry, const std::string& token) {
    using namespace message_values;
    auto map = std::make_shared<Json>(Json::object());
    Json& m = *map;
    auto from = [&](const char* to, const char* key) { m[to] = valueAt(entry, key); };
    from("mType", "m_type");
    from("transaction_id", "transaction_id");
    from("replyType", "reply_type");
    from("text", "text");
    from("channel", "channel");
    from("uuid", "uuid");
    from("device", "device");
    from("messageId", "message_id");
    from("nickName", "nick_name");
    from("myUserId", "user_id");
    from("groupId", "group_id");
    from("isEdit", "is_edit");
    from("isKeep", "is_keep");
    from("keepMessageToken", "keep_message_token");
    from("descriptionText", "description_text");
    from("avatar", "avatar");
    // True only for an integer 1; a missing file_size, 0 or a larger number gives false.
    m["value"] = integerOf(valueAt(entry, "file_size")) == 1;
    from("path", "file_path");
    // A first value only: for a plain video, file or voice message addEntryContent() replaces it
    // with file_size.
    from("size", "size");
    from("fileName", "file_name");
    from("sendTimeToken", "sendTimeToken");
    from("extraInfo", "extra_info");
    m["trade_status"] = valueOr(entry, "trade_status", 2);

    const std::string kind = kindAt(entry, "m_type");
    if (kind == "edit") {
        // Restores the token that toNetJson() put in fName for an edit. It stays in the map, while
        // the record's own time token comes from time_token.
        from("timeToken", "f_name");
        // Overrides the common value so that an edit without a text holds an empty one instead of
        // null.
        m["text"] = valueOr(entry, "text", "");
        m["userList"] = valueOr(entry, "userList", "");
        from("replyType", "reply_type");
        from("descriptionText", "description_text");
        from("path", "file_path");
        from("size", "size");
        from("url", "th_path");
    } else if (kind == "transfer") {
        from("amount_trensfered", "amount_trensfered");
        from("transaction_id", "transaction_id");
        from("is_increase", "is_increase");
    } else if (kind == "topUpWithdraw") {
        // The copy names these as a transfer does; the card reads them under the message's own keys.
        from("amountTrensfered", "amount_trensfered");
        from("transactionID", "transaction_id");
        from("isIncrease", "is_increase");
    } else if (kind == "text" || kind == "link") {
        from("text", "text");
    } else if (kind == "notification") {
        from("text", "text");
        from("groupName", "f_name");
        from("userIds", "userList");
        from("nikeNames", "file_name");
        from("avatars", "th_path");
        // Replaces the raw value read above with its text form, whatever type the entry used.
        m["nickName"] = toText(valueAt(entry, "nick_name"));
        m["fName"] = toText(valueAt(entry, "f_name"));
        from("timeLength", "time_length");
    } else if (kind == "delete") {
        from("text", "text");
        // Reverses the dump() of toNetJson(): the string "[101,102]" becomes an array again under
        // "ts". A value that is not a string is turned into a discarded one, so it ends in the
        // same error as a string that does not parse.
        const Json ids = valueAt(entry, "delete_msg_ids");
        Json decoded = ids.is_string() ? Json::parse(ids.get<std::string>(), nullptr, false)
                                       : Json(Json::value_t::discarded);
        if (decoded.is_discarded()) {
            throw MessageDecodeError("delete_msg_ids", token);
        }
        m["ts"] = std::move(decoded);
    } else if (kind == "@") {
        from("text", "text");
        from("userList", "userList");
    } else if (kind == "reply") {
        from("replyType", "reply_type");
        from("replyTimeToken", "reply_time_token");
        // The flag makes the sizes come from "size", as the content belongs to a reply.
        addEntryContent(m, entry, kindAt(entry, "reply_type"), true);
    } else if (kind == "burning") {
        from("replyType", "reply_type");
        // Burning content is laid out like that of a plain message, so its sizes come from
        // file_size.
        addEntryContent(m, entry, kindAt(entry, "reply_type"), false);
    } else if (kind == "topUpWithdraw") {
        from("text", "text");
        from("amountTrensfered", "amount_trensfered");
        from("transactionID", "transaction_id");
        from("isIncrease", "is_increase");
        m["trade_status"] = valueOr(entry, "trade_status", 2);
    } else if (kind == "handleTransaction") {
        from("text", "text");
        // The counterpart of fName in toNetJson(), as for an edit.
        from("timeToken", "f_name");
        m["trade_status"] = valueOr(entry, "trade_status", 2);
        from("fUserId", "user_id");
    } else {
        // The remaining kinds carry their content directly; one that addEntryContent() does not
        // know keeps the common keys alone.
        addEntryContent(m, entry, kind, false);
    }
    return map;
}

// An integer entry key with its value when absent; anything but an integer is a malformed entry.
qint64 integerKey(const MessageMap& entry, const char* key, qint64 absent, const std::string& token) {
    using namespace message_values;
    // Null stands for an absent key here, so a key that is present but null also gets the default.
    // A text such as "abc" throws and names the key.
    const Json value = valueAt(entry, key);
    if (value.is_null()) {
        return absent;
    }
    const std::optional<qint64> number = integerOf(value);
    if (!number) {
        throw MessageDecodeError(key, token);
    }
    return *number;
}

} // namespace

// Decodes in steps that each may throw, so a record is returned only when the whole entry could be
// read. The publisher is left unset, which makes isPublishedBy() accept the record for any uuid.
ChatMessagePtr ChatMessage::fromNetJson(const MessageMap& entry, const QString& ownUuid) {
    using namespace message_values;
    const Json tokenValue = valueAt(entry, "time_token");
    // Made before the first check, so that every error below can name the message, even when the
    // token itself is malformed.
    const std::string token = tokenForLog(tokenValue);
    if (!entry.is_object()) {
        throw MessageDecodeError("entry", token);
    }
    MessageMapPtr map = mapOfEntry(entry, token);
    const std::optional<qint64> timetoken = decimalOf(tokenValue);
    if (!timetoken) {
        throw MessageDecodeError("time_token", token);
    }
    const std::string text = has(entry, "text") ? toText(valueAt(entry, "text")) : std::string();
    // Such an entry carries its whole map as JSON in the text, and that object replaces everything
    // mapOfEntry() collected. With an empty text the collected map stays.
    if (isOne(valueAt(entry, "isNotifyMessage")) && !text.empty()) {
        Json notice = Json::parse(text, nullptr, false);
        if (notice.is_discarded() || !notice.is_object()) {
            throw MessageDecodeError("text", token);
        }
        *map = std::move(notice);
    }

    Options options;
    const std::optional<QString> uuid = textAt(entry, "uuid");
    // The uuid alone decides here, since a server entry has no publisher to compare. An empty
    // ownUuid matches nothing.
    options.position = uuid && !ownUuid.isEmpty() && *uuid == ownUuid;
    // The API marks a read message with 2.
    options.isRead = toText(valueAt(entry, "is_read")) == "2";
    options.isOpen = isOne(valueAt(entry, "isOpen"));
    options.isTop = isOne(valueAt(entry, "is_top"));
    options.isNotifyMessage = isOne(valueAt(entry, "isNotifyMessage"));
    options.isCancelAccountMessage = isOne(valueAt(entry, "isCancelAccountMessage"));
    // Both integer keys may be missing. isSendType then counts as 0 and status as 1, which gives a
    // deleteStatue of 0, while status 2 gives 1.
    const qint64 state = integerKey(entry, "isSendType", 0, token);
    // "status" 2 is a message deleted on the server.
    options.deleteStatue = static_cast<int>(integerKey(entry, "status", 1, token) - 1);
    // The range is tested on the 64-bit value, before narrowing; a number such as 4294967297 could
    // otherwise wrap to 1 and pass as a valid state.
    const int stateIndex = state < 0 || state > 6 ? 0 : static_cast<int>(state);
    return std::make_shared<ChatMessage>(
        *timetoken, std::move(map), QString::fromStdString(toText(valueAt(entry, "avatar"))),
        QString::fromStdString(toText(valueAt(entry, "nick_name"))), stateIndex, std::move(options));
}

// The result keeps the order of the entries but can be shorter than the list, so positions in the
// two need not match.
std::vector<ChatMessagePtr> ChatMessage::fromNetList(const MessageMap& entries, const QString& ownUuid) {
    using namespace message_values;
    std::vector<ChatMessagePtr> messages;
    // Anything but an array, null included, gives an empty result without a log line.
    if (!entries.is_array()) {
        return messages;
    }
    messages.reserve(entries.size());
    for (const Json& entry : entries) {
        // The try block sits inside the loop so that one bad entry costs only itself.
        try {
            messages.push_back(fromNetJson(entry, ownUuid));
        } catch (const std::exception& error) {
            // Other exceptions, such as those of the JSON library, are caught as well; they know
            // no column, and the log shows "?" instead.
            const auto* decode = dynamic_cast<const MessageDecodeError*>(&error);
            FileUtils::writeToLogFile(QStringLiteral("skipped a server message: timeToken ") +
                                      QString::fromStdString(tokenForLog(valueAt(entry, "time_token"))) +
                                      QStringLiteral(", column ") +
                                      QString::fromStdString(decode ? decode->column() : std::string("?")));
        }
    }
    return messages;
}

} // namespace app
