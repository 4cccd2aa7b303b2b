/*
 * Builds the in-memory record of a message. The constructors take over the map and copy the flags
 * from Options, turning the stored state index into a SendType. fromEnvelope() goes the same way
 * for a live message: it makes a map from the payload, works out whether the message is the user's
 * own and adds the publisher afterwards.
 */
#include "app/service/records/chat_message.h"

namespace app {

// The base is initialised before the members, so the text is composed while both parameters still
// hold their values.
MessageDecodeError::MessageDecodeError(std::string column, std::string timeToken)
    : std::runtime_error("column \"" + column + "\" of the message " + timeToken + " cannot be read")
    , m_column(std::move(column))
    , m_timeToken(std::move(timeToken))
{
}

SendType sendTypeFromIndex(int index)
{
    // The bound is the last enumerator, so 7 and -1 both give sendSuccess. A state added after
    // sending has to move it.
    if (index < 0 || index > static_cast<int>(SendType::sending)) {
        return SendType::sendSuccess;
    }
    return static_cast<SendType>(index);
}

// A null map is replaced by a new empty object, so a freshly built record can be read through map
// without a test.
ChatMessage::ChatMessage(qint64 timetoken_, MessageMapPtr map_, QString avatar_, QString nickName_, int stateIndex,
                         Options options)
    : timetoken(timetoken_)
    , map(map_ ? std::move(map_) : std::make_shared<MessageMap>(MessageMap::object()))
    , avatar(std::move(avatar_))
    , nickName(std::move(nickName_))
    , position(options.position)
    , sendType(sendTypeFromIndex(stateIndex))
    , isRead(options.isRead)
    , isOpen(options.isOpen)
    , isTop(options.isTop)
    , isTimeMessage(options.isTimeMessage)
    , isUnReadLine(options.isUnReadLine)
    , isNotifyMessage(options.isNotifyMessage)
    , isCancelAccountMessage(options.isCancelAccountMessage)
    , pushTitle(std::move(options.pushTitle))
    , pushBody(std::move(options.pushBody))
    , deleteStatue(options.deleteStatue)
{
}

ChatMessage::ChatMessage(qint64 timetoken_, MessageMapPtr map_, QString avatar_, QString nickName_, int stateIndex)
    : ChatMessage(timetoken_, std::move(map_), std::move(avatar_), std::move(nickName_), stateIndex, Options{})
{
}

namespace {
// A missing value reads as the text "null", as the sender's views have always shown it.
QString textOrNull(const MessageMap& map, const char* key)
{
    auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return QStringLiteral("null");
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    // Other types are shown as their JSON text: the number 5 gives "5".
    return QString::fromStdString(found->dump());
}
} // namespace

std::shared_ptr<ChatMessage> ChatMessage::fromEnvelope(const realtime::Envelope& envelope, const QString& ownUuid)
{
    // The payload is copied, so later changes to the record's map do not reach the envelope.
    auto map = std::make_shared<MessageMap>(envelope.payload.is_object() ? envelope.payload : MessageMap::object());
    Options options;
    auto uuid = map->find("uuid");
    // The test for an empty ownUuid keeps a message with an empty uuid from counting as the user's
    // own when nobody is signed in.
    options.position = uuid != map->end() && uuid->is_string() && !ownUuid.isEmpty() &&
                       QString::fromStdString(uuid->get<std::string>()) == ownUuid &&
                       envelope.publisher == ownUuid;
    // Both texts are read before the map is moved into the record below.
    const QString avatar = textOrNull(*map, "avatar");
    const QString nickName = textOrNull(*map, "nickName");
    auto message = std::make_shared<ChatMessage>(envelope.timetoken, std::move(map), avatar, nickName, 0,
                                                 std::move(options));
    message->publisher = envelope.publisher;
    return message;
}

} // namespace app
