#include "app/chat_screen/media_bodies.h"
#include "app/core/translation_service.h"

#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/notification_name.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/translations.h"

#include <QRegularExpression>

namespace app {

namespace {

bool receivedBurning(const ChatMessage& message) {
    return isBurningMessage(message) && !message.position;
}

// A number, or numeric text; anything else 0.
double numberOf(const MessageMap& map, std::string_view key) {
    if (!map.is_object() || !map.contains(key)) {
        return 0;
    }
    const MessageMap& value = map.at(std::string(key));
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

// The JSON object of the message's "text"; none when it has none or it is not one.
std::optional<MessageMap> described(const ChatMessage& message, const char* logPrefix) {
    const MessageMap& map = *message.map;
    if (!map.contains("text") || !map.at("text").is_string() || map.at("text").get<std::string>().empty()) {
        return std::nullopt;
    }
    std::optional<MessageMap> object = message_values::objectInText(map.at("text"));
    if (!object) {
        qDebug().noquote() << logPrefix << "the description is not a JSON object";
    }
    return object;
}

QString nonEmpty(const MessageMap& map, std::string_view key) {
    return message_values::textAt(map, key).value_or(QString());
}

} // namespace

// ---- Images ----

QString ImageBody::shownImage(const ChatMessage& message) {
    QString shown = message_values::textAt(*message.map, "path").value_or(QString());
    const std::optional<MessageMap> object = described(message, "ImageBody====");
    if (!object || object->empty()) {
        return shown;
    }
    static const QRegularExpression gif(QStringLiteral("(gif|GIF)"));
    const QString origin = nonEmpty(*object, "originUrl");
    if (!origin.isEmpty() && gif.match(origin).hasMatch()) {
        return origin;
    }
    if (const QString medium = nonEmpty(*object, "smallBigUrl"); !medium.isEmpty()) {
        return medium;
    }
    if (const QString small = nonEmpty(*object, "smallUrl"); !small.isEmpty()) {
        return small;
    }
    return shown;
}

std::optional<QSizeF> ImageBody::boxSize(const ChatMessage& message) {
    std::optional<QSizeF> size;
    if (message.sendType.value() != SendType::sendSuccess && message.imageWidth && message.imageHeight) {
        size = ImageSizeUtil::computeImageSize(*message.imageWidth, *message.imageHeight);
    }
    if (!receivedBurning(message)) {
        if (const std::optional<MessageMap> object = described(message, "ImageBody====");
            object && object->contains("fileUrlSize") && object->at("fileUrlSize").is_object()) {
            const MessageMap& known = object->at("fileUrlSize");
            size = ImageSizeUtil::computeImageSize(numberOf(known, "width"), numberOf(known, "height"));
        }
    }
    if (size && (size->width() <= 0 || size->height() <= 0)) {
        return std::nullopt;
    }
    return size;
}

bool ImageBody::showsBurnPlaceholder(const ChatMessage& message) {
    return receivedBurning(message);
}

// ---- Videos ----

bool VideoBody::isLandscape(const ChatMessage& message) {
    using message_values::has;
    using message_values::objectInText;
    const MessageMap& map = *message.map;
    if (map.contains("text")) {
        const MessageMap& text = map.at("text");
        if (!text.is_string() || text.get<std::string>().empty()) {
            return true;
        }
        const std::optional<MessageMap> object = objectInText(text);
        if (!object) {
            qDebug().noquote() << "VideoBody: the description is not a JSON object";
            return true;
        }
        if (object->contains("vmUrlSize") && object->at("vmUrlSize").is_object() &&
            !object->at("vmUrlSize").empty()) {
            const MessageMap& size = object->at("vmUrlSize");
            if (!size.contains("width") || !size.contains("height")) {
                return true;
            }
            return numberOf(size, "width") >= numberOf(size, "height");
        }
    }
    if (has(map, "width") && has(map, "height")) {
        return numberOf(map, "width") >= numberOf(map, "height");
    }
    return true;
}

QSizeF VideoBody::boxSize(const ChatMessage& message) {
    return isLandscape(message) ? QSizeF(200, 120) : QSizeF(120, 200);
}

bool VideoBody::showsBurnPlaceholder(const ChatMessage& message) {
    return receivedBurning(message);
}

QString VideoBody::thumbnail(const ChatMessage& message) {
    using message_values::textAt;
    const QString url = textAt(*message.map, "url").value_or(QString());
    return url.isEmpty() ? textAt(*message.map, "localImage").value_or(QString()) : url;
}

VideoBody::Mark VideoBody::markFor(const ChatMessage& message, int downloadState) {
    if (message.position) {
        switch (message.sendType.value()) {
        case SendType::sendSuccess:
            return Mark::play;
        case SendType::uploading:
        case SendType::sending:
            return Mark::uploadRing;
        case SendType::sendFailed:
            return Mark::uploadFailed;
        default:
            return Mark::error;
        }
    }
    const bool burning = isBurningMessage(message);
    switch (downloadState) {
    case 0:
        return burning ? Mark::burnDownload : Mark::download;
    case 1:
        return Mark::none;
    default:
        return burning ? Mark::burnPlay : Mark::play;
    }
}

// ---- Voice ----

QString VoiceBody::secondsToMMSS(qint64 seconds) {
    const qint64 whole = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString VoiceBody::shownLength(const ChatMessage& message) {
    return secondsToMMSS(static_cast<qint64>(
        message_values::integerOf(message_values::valueAt(*message.map, "timeLength")).value_or(0)));
}

// ---- Files ----

QString FileBody::shownName(const ChatMessage& message) {
    if (isBurningMessage(message)) {
        return QStringLiteral("查看文件");
    }
    const QString name = message_values::textAt(*message.map, "fileName").value_or(QString());
    return name.isEmpty() ? text("unknown") : name;
}

QString FileBody::shownSize(const ChatMessage& message) {
    return LocalFiles::formatBytes(
        message_values::integerOf(message_values::valueAt(*message.map, "size")).value_or(0));
}

QString FileBody::iconForName(const QString& name) {
    const QMap<QString, QString>& icons = Config::fileTypeIconMap();
    const QString fallback = icons.value(QStringLiteral("unknown"));
    if (name.isEmpty() || name == text("unknown")) {
        return fallback;
    }
    // Compared as written: "PDF" is not in the table.
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    return icons.value(extension, fallback);
}

QString FileBody::iconFor(const ChatMessage& message) {
    if (isBurningMessage(message)) {
        return message.position ? QStringLiteral("read_file_send") : QStringLiteral("read_file_receive");
    }
    return iconForName(message_values::textAt(*message.map, "fileName").value_or(QString()));
}

// ---- Burn after reading ----

BurningBody::Inner BurningBody::innerOf(const ChatMessage& message) {
    const QString inner = message_values::textAt(*message.map, "replyType").value_or(QStringLiteral("none"));
    if (inner == QLatin1String("text")) {
        return Inner::text;
    }
    if (inner == QLatin1String("@")) {
        return Inner::mention;
    }
    if (inner == QLatin1String("image")) {
        return Inner::image;
    }
    if (inner == QLatin1String("file")) {
        return Inner::file;
    }
    if (inner == QLatin1String("link")) {
        return Inner::link;
    }
    if (inner == QLatin1String("video")) {
        return Inner::video;
    }
    if (inner == QLatin1String("voice")) {
        return Inner::voice;
    }
    return Inner::other;
}

bool BurningBody::hasFixedBox(const ChatMessage& message) {
    if (!isBurningMessage(message) || message.isBurningOpen.value()) {
        return false;
    }
    switch (innerOf(message)) {
    case Inner::text:
        return !message.position;
    case Inner::link:
        return true;
    default:
        return false;
    }
}

QSizeF BurningBody::fixedBox() {
    // The desktop window is laid out in its own logical pixels: the design units alone.
    return {SizeExtension::w(336), SizeExtension::w(144)};
}

// ---- Notifications ----

bool NotificationBody::isCallKind(const QString& kind) {
    static const QStringList kinds = {QStringLiteral("voiceInvite"), QStringLiteral("cancelInvite"),
                                      QStringLiteral("callTimeOut"), QStringLiteral("reject"),
                                      QStringLiteral("busyMessage"), QStringLiteral("leaveRoom"),
                                      QStringLiteral("close"),       QStringLiteral("groupInvite")};
    return kinds.contains(kind);
}

QString NotificationBody::formatDuration(const ChatMessage& message) {
    const MessageMap& map = *message.map;
    const qint64 seconds = static_cast<qint64>(numberOf(map, "timeLength"));
    FileUtils::writeToLogFile(QStringLiteral("PC端收到语音通话时长：") +
                              (map.contains("timeLength")
                                   ? QString::fromStdString(map.at("timeLength").dump())
                                   : QStringLiteral("null")));
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600) {
        return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
    }
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds % 3600 / 60) + QLatin1Char(':') +
           two(seconds % 60);
}

QString NotificationBody::getDisplayContent(const ChatMessage& message, const QString& kind,
                                            const QString& ownUuid) {
    using message_values::textAt;
    const QString uuid = textAt(*message.map, "uuid").value_or(QString());
    const QString nick = textAt(*message.map, "nickName").value_or(QString());
    const bool own = !ownUuid.isEmpty() && uuid == ownUuid;
    const QString caller = own ? text("you") : nick;
    const auto join = [](const QStringList& parts) { return parts.join(QLatin1Char(' ')); };
    if (kind == QLatin1String("voiceInvite")) {
        return join({caller, text("start_chat")});
    }
    if (kind == QLatin1String("cancelInvite")) {
        return join({caller, text("cancel_chat")});
    }
    if (kind == QLatin1String("callTimeOut")) {
        return join({caller, text("missed")});
    }
    if (kind == QLatin1String("reject")) {
        return join({caller, text("rejected_chat")});
    }
    if (kind == QLatin1String("busyMessage")) {
        return own ? join({text("you"), text("chat_busy")}) : join({nick, text("chat_busying")});
    }
    if (kind == QLatin1String("leaveRoom")) {
        return join({text("chat_duration"), formatDuration(message)});
    }
    if (kind == QLatin1String("close")) {
        return text("chat_end");
    }
    if (kind == QLatin1String("groupInvite")) {
        return join({caller, text("start_group_chat")});
    }
    return QString();
}

QStringList NotificationBody::lines(const ChatMessage& message, const QString& ownUuid) {
    using message_values::textAt;
    const MessageMap& map = *message.map;
    const QString kind = textAt(map, "text").value_or(QString());
    const QString actor = chatNotificationName(message);
    const QStringList names =
        textAt(map, "nikeNames").value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString namesText =
        names.size() == 1 ? names.first()
                          : QStringLiteral("[") + names.join(QStringLiteral(", ")) + QStringLiteral("]");
    const auto join = [](const QStringList& parts) { return parts.join(QLatin1Char(' ')); };
    if (kind == QLatin1String("createMembers") || kind == QLatin1String("joinMembers")) {
        return {join({actor, text("invitation"), namesText, text("group_chat_joined")})};
    }
    if (kind == QLatin1String("removeMembers")) {
        return {join({actor, text("have"), namesText, text("remove")})};
    }
    if (kind == QLatin1String("groupNameModify")) {
        return {join(
            {actor, text("group_chat_to_change_group_name"), textAt(map, "groupName").value_or(QString())})};
    }
    if (kind == QLatin1String("addGroupManagers") || kind == QLatin1String("removeGroupManagers")) {
        const char* tail =
            kind == QLatin1String("addGroupManagers") ? "add_to_group_manager" : "remove_from_group_manager";
        QStringList result;
        for (const QString& name : names) {
            result.append(join({actor, text("have"), name, text(tail)}));
        }
        return result;
    }
    if (kind == QLatin1String("initiativeDeleteGroup")) {
        return {join({textAt(map, "nickName").value_or(QString()), text("group_chat_exit")})};
    }
    if (kind == QLatin1String("agreeApply")) {
        const bool own = !ownUuid.isEmpty() && textAt(map, "uuid").value_or(QString()) == ownUuid;
        const QString second = own ? textAt(map, "groupName").value_or(QString()) : text("you");
        return {framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"), {actor, second})};
    }
    if (kind == QLatin1String("MsgTimeLimited")) {
        // The change of the period is news in the chat as in the list's preview.
        const std::optional<TimeLimitedNotice> notice = timeLimitedNotice(message, actor);
        return notice ? QStringList{notice->tip} : QStringList{};
    }
    if (isCallKind(kind)) {
        return {getDisplayContent(message, kind, ownUuid)};
    }
    return {};
}

} // namespace app
