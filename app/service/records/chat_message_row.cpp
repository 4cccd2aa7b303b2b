// The row of a message in its conversation's table, and the message read back from it.
#include "app/service/records/chat_message.h"

#include "app/core/file_utils.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "framework/task.h"

#include <QDebug>
#include <QFileInfo>

#include <limits>

namespace app {

namespace {

const char* const kCardKeys[] = {"cardAvatar", "fName", "id", "fUserId"};

void copyKeyValues(MessageMap& to, const MessageMap& from, std::initializer_list<const char*> keys) {
    using namespace message_values;
    for (const char* key : keys) {
        to[key] = valueAt(from, key);
    }
}

void copyCardKeys(MessageMap& to, const MessageMap& from) {
    using namespace message_values;
    for (const char* key : kCardKeys) {
        to[key] = valueAt(from, key);
    }
}

// "reply" and "burning" carry the keys of their content kind.
void copyContentKeys(MessageMap& to, const MessageMap& from, const std::string& contentKind) {
    using namespace message_values;
    if (contentKind == "@") {
        to["userList"] = valueAt(from, "userList");
    } else if (contentKind == "card") {
        copyCardKeys(to, from);
    }
}

} // namespace

Row ChatMessage::toJson() const {
    using namespace message_values;
    const Json& m = *map;
    Row row = Row::object();
    row["timeToken"] = std::to_string(timetoken);
    row["avatar"] = avatar.toStdString();
    row["nickName"] = nickName.toStdString();
    row["position"] = flagOf(position);
    row["uuid"] = valueAt(m, "uuid");
    row["channel"] = valueOr(m, "channel", "");
    row["mType"] = valueAt(m, "mType");
    row["replyType"] = valueAt(m, "replyType");
    row["isRead"] = flagOf(isRead);
    row["isKeep"] = valueAt(m, "isKeep");
    row["keepMessageToken"] = toText(valueAt(m, "keepMessageToken"));
    row["isOpen"] = flagOf(isOpen);
    row["device"] = valueAt(m, "device");
    row["isTop"] = flagOf(isTop);
    row["isSendType"] = static_cast<int>(sendType.value());
    row["isNotifyMessage"] = flagOf(isNotifyMessage);
    row["isCancelAccountMessage"] = flagOf(isCancelAccountMessage);
    row["messageId"] = valueOr(m, "messageId", 0);
    row["continuousStatue"] = continuousStatue;
    row["deleteStatue"] = deleteStatue;
    row["isEdit"] = valueOr(m, "isEdit", 2);
    row["descriptionText"] = valueAt(m, "descriptionText");
    row["editTime"] = editTime;
    copyKeyValues(row, m, {"path", "size", "fileName", "url", "timeLength", "sendTimeToken"});
    row["trade_status"] = valueOr(m, "trade_status", 2);
    copyKeyValues(row, m, {"text", "extraInfo"});
    if (isNotifyMessage) {
        // A local notice is read back from its text, which must hold a whole map: the builders write the map
        // of what it shows there, and a notice whose text holds none (one read back already, whose map is
        // that text's) keeps its whole map there instead, or the row would never read back.
        const Json stored = Json::parse(toText(valueAt(m, "text")), nullptr, false);
        if (stored.is_discarded() || !stored.is_object()) {
            row["text"] = m.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    }

    const std::string kind = kindAt(m, "mType");
    const std::string contentKind = kindAt(m, "replyType");
    if (kind == "transfer") {
        row["amount_trensfered"] = valueOr(m, "amount_trensfered", 0);
        row["transaction_id"] = valueOr(m, "transaction_id", 0);
        row["is_increase"] = valueAt(m, "is_increase");
    } else if (kind == "notification") {
        // A group notice keeps its group name and the names, avatars and ids of the users in the columns
        // of other kinds.
        row["fName"] = valueOr(m, "groupName", "");
        row["fileName"] = valueOr(m, "nikeNames", "");
        row["url"] = valueOr(m, "avatars", "");
        row["userList"] = valueOr(m, "userIds", "");
        row["nickName"] = valueOr(m, "nickName", "");
    } else if (kind == "@") {
        row["userList"] = valueAt(m, "userList");
    } else if (kind == "reply") {
        row["replyTimeToken"] = valueAt(m, "replyTimeToken");
        copyContentKeys(row, m, contentKind);
    } else if (kind == "burning") {
        copyContentKeys(row, m, contentKind);
    } else if (kind == "card") {
        copyCardKeys(row, m);
    } else if (kind == "topUpWithdraw") {
        copyKeyValues(row, m, {"amountTrensfered", "transactionID", "isIncrease"});
    } else if (kind == "handleTransaction") {
        row["fName"] = toText(valueAt(m, "timeToken"));
        row["fUserId"] = valueAt(m, "fUserId");
    }
    return row;
}

namespace {

// A state column: 0 when NULL; anything but an integer is a malformed row.
int stateColumn(const Row& row, const char* column, const std::string& token) {
    using namespace message_values;
    const Json value = valueAt(row, column);
    if (value.is_null()) {
        return 0;
    }
    const std::optional<qint64> number = integerOf(value);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
        throw MessageDecodeError(column, token);
    }
    return static_cast<int>(*number);
}

QString textColumn(const Row& row, const char* column) {
    using namespace message_values;
    return QString::fromStdString(toText(valueAt(row, column)));
}

MessageMapPtr mapOfRow(const Row& row) {
    using namespace message_values;
    auto map = std::make_shared<Json>(Json::object());
    Json& m = *map;
    copyKeyValues(m, row,
                  {"mType", "replyType", "channel", "uuid", "device", "messageId", "descriptionText",
                   "isEdit", "isKeep", "keepMessageToken", "avatar", "path", "size", "fileName", "url",
                   "timeLength", "sendTimeToken"});
    m["trade_status"] = valueOr(row, "trade_status", 2);
    copyKeyValues(m, row, {"text", "extraInfo"});

    const std::string kind = kindAt(row, "mType");
    const std::string contentKind = kindAt(row, "replyType");
    if (kind == "notification") {
        m["groupName"] = valueAt(row, "fName");
        m["nikeNames"] = valueAt(row, "fileName");
        m["avatars"] = valueAt(row, "url");
        m["userIds"] = valueAt(row, "userList");
        m["nickName"] = valueAt(row, "nickName");
    } else if (kind == "transfer") {
        copyKeyValues(m, row, {"is_increase", "amount_trensfered", "transaction_id"});
    } else if (kind == "@") {
        m["userList"] = valueAt(row, "userList");
    } else if (kind == "reply") {
        m["replyTimeToken"] = valueAt(row, "replyTimeToken");
        copyContentKeys(m, row, contentKind);
    } else if (kind == "burning") {
        copyContentKeys(m, row, contentKind);
    } else if (kind == "card") {
        copyCardKeys(m, row);
    } else if (kind == "topUpWithdraw") {
        copyKeyValues(m, row, {"amountTrensfered", "transactionID", "isIncrease"});
        m["trade_status"] = valueOr(row, "trade_status", 2);
    } else if (kind == "handleTransaction") {
        m["trade_status"] = valueOr(row, "trade_status", 2);
        m["fUserId"] = valueAt(row, "fUserId");
        m["timeToken"] = valueAt(row, "fName");
    }
    return map;
}

} // namespace

QCoro::Task<ChatMessagePtr> ChatMessage::fromDatabaseJson(Row row) {
    using namespace message_values;
    const Json tokenValue = valueAt(row, "timeToken");
    const std::string token = tokenForLog(tokenValue);
    MessageMapPtr map = mapOfRow(row);
    // Stored tokens are decimal text; a number is accepted as well.
    const std::optional<qint64> timetoken = decimalOf(tokenValue);
    if (!timetoken) {
        throw MessageDecodeError("timeToken", token);
    }
    // A local notice keeps its whole map in its text.
    const std::string text = has(row, "text") ? toText(valueAt(row, "text")) : std::string();
    if (isOne(valueAt(row, "isNotifyMessage")) && !text.empty()) {
        Json notice = Json::parse(text, nullptr, false);
        if (notice.is_discarded() || !notice.is_object()) {
            throw MessageDecodeError("text", token);
        }
        *map = std::move(notice);
    }
    if (map->is_object()) {
        // The map lives as long as the message is listed, for every message a sign-in reads: it keeps its
        // entries without the spare room its growth left (about a third of it).
        map->get_ref<Json::object_t&>().shrink_to_fit();
    }

    Options options;
    options.position = isOne(valueAt(row, "position"));
    options.isRead = isOne(valueAt(row, "isRead"));
    options.isOpen = isOne(valueAt(row, "isOpen"));
    options.isTop = isOne(valueAt(row, "isTop"));
    options.isNotifyMessage = isOne(valueAt(row, "isNotifyMessage"));
    options.isCancelAccountMessage = isOne(valueAt(row, "isCancelAccountMessage"));
    const int state = stateColumn(row, "isSendType", token);
    options.deleteStatue = stateColumn(row, "deleteStatue", token);
    auto message = std::make_shared<ChatMessage>(*timetoken, map, textColumn(row, "avatar"),
                                                 textColumn(row, "nickName"), state, std::move(options));

    // No own message stays in flight across a restart: it is offered for sending again.
    const SendType stored = message->sendType.value();
    if (message->position && stored != SendType::sendSuccess && stored != SendType::stopUploading) {
        message->sendType.setValue(SendType::sendFailed);
    }
    // A failed own video gets its thumbnail made again from its file.
    if (message->position && message->sendType.value() == SendType::sendFailed &&
        (textIs(*map, "mType", "video") || textIs(*map, "replyType", "video"))) {
        const std::optional<QString> path = textAt(row, "path");
        if (!path) {
            throw MessageDecodeError("path", token);
        }
        auto making = ImageUtils::videoThumbnail(*path);
        const std::optional<QString> thumbnail = co_await making;
        (*map)["url"] = thumbnail ? Json(thumbnail->toStdString()) : Json();
    }

    framework::startTask(checkLocalPaths(message), QStringLiteral("checkLocalPaths"));
    co_return message;
}

namespace {

// What the log says of a row that could not be read: its time token and the column, nothing else.
void logSkippedRow(const MessageMap& token, const std::exception_ptr& failure) {
    using namespace message_values;
    QString column = QStringLiteral("?");
    try {
        std::rethrow_exception(failure);
    } catch (const MessageDecodeError& error) {
        column = QString::fromStdString(error.column());
    } catch (...) {
    }
    FileUtils::writeToLogFile(QStringLiteral("skipped a stored message: timeToken ") +
                              QString::fromStdString(tokenForLog(token)) + QStringLiteral(", column ") +
                              column);
}

} // namespace

QCoro::Task<std::vector<ChatMessagePtr>> ChatMessage::fromDatabaseRows(Rows rows) {
    using namespace message_values;
    std::vector<ChatMessagePtr> messages;
    messages.reserve(rows.size());
    for (Row& row : rows) {
        const Json token = valueAt(row, "timeToken");
        std::exception_ptr failure;
        try {
            auto decoding = fromDatabaseJson(std::move(row));
            messages.push_back(co_await decoding);
        } catch (...) {
            failure = std::current_exception();
        }
        // One bad row must not cost the conversation its other messages.
        if (failure) {
            logSkippedRow(token, failure);
        }
    }
    co_return messages;
}

namespace {

// The replacement of one local path of a message, or none to keep it. An own message keeps a path whose
// file exists. Otherwise the file of the same name in the file folder is taken, when there is one; a
// received message's path is never tested itself, its sender wrote it.
std::optional<std::string> relocated(const MessageMap& value, bool own) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString path = QString::fromStdString(value.get<std::string>());
    if (path.isEmpty() || path.startsWith(QLatin1String("http")) || (own && QFileInfo::exists(path))) {
        return std::nullopt;
    }
    const std::optional<QString> stored = LocalFiles::getAndVerifyLocalPathByUrl(path);
    if (!stored || !LocalFiles::liesInside(LocalFiles::fileDirectory(), *stored)) {
        return std::nullopt;
    }
    return stored->toStdString();
}

void relocate(MessageMap& map, const char* key, bool own) {
    const auto found = map.find(key);
    if (found == map.end()) {
        return;
    }
    if (std::optional<std::string> stored = relocated(*found, own)) {
        *found = std::move(*stored);
    }
}

} // namespace

QCoro::Task<> ChatMessage::checkLocalPaths(ChatMessagePtr message) {
    using namespace message_values;
    if (!message) {
        co_return;
    }
    Json& map = *message->map;
    const bool own = message->position;
    relocate(map, "path", own);
    relocate(map, "localImage", own);

    const Json text = valueAt(map, "text");
    if (!text.is_string()) {
        co_return;
    }
    const std::string& body = text.get_ref<const std::string&>();
    if (body.empty() || body.front() != '{' || body.back() != '}') {
        co_return;
    }
    // The console names what was wrong, never the text itself.
    Json object = Json::parse(body, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        qDebug().noquote() << "checkLocalPaths error "
                           << "the text is not a JSON object";
        co_return;
    }
    for (const char* key : {"originUrl", "phonePath"}) {
        const auto found = object.find(key);
        if (found != object.end() && !found->is_null() && !found->is_string()) {
            qDebug().noquote() << "checkLocalPaths error " << key << "is not a text";
            co_return;
        }
    }
    relocate(object, "originUrl", own);
    relocate(object, "phonePath", own);
    map["text"] = object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace app
