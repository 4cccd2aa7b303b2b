#include "app/message_views/newer_notification_body.h"
#include "app/core/translation_service.h"

#include "app/core/file_utils.h"
#include "app/message_views/newer_row_parts.h"
#include "app/messaging/message_notices.h"
#include "app/service/records/message_values.h"
#include "framework/translations.h"

namespace app::newer {

namespace {

using message_values::textAt;

bool isSelf(const ChatMessage& message, const QString& ownUuid) {
    return !ownUuid.isEmpty() && textOf(message, "uuid") == ownUuid;
}

QString spaceJoined(const QStringList& parts) {
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString NotificationBody::actor(const ChatMessage& message, const QString& ownUuid) {
    return isSelf(message, ownUuid) ? text("you") : textOf(message, "nickName");
}

QString NotificationBody::names(const ChatMessage& message, const QString& kind) {
    const QStringList pieces = textOf(message, "nikeNames").split(QLatin1Char(','));
    if (pieces.size() == 1 && kind != QLatin1String("createMembers")) {
        return pieces.first();
    }
    return QStringLiteral("[") + pieces.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString NotificationBody::getDisplayContent(const ChatMessage& message, const QString& kind,
                                            const QString& ownUuid) {
    const QString who = actor(message, ownUuid);
    if (kind == QLatin1String("voiceInvite")) {
        return spaceJoined({who, text("start_chat")});
    }
    if (kind == QLatin1String("cancelInvite")) {
        return spaceJoined({who, text("cancel_chat")});
    }
    if (kind == QLatin1String("callTimeOut")) {
        return spaceJoined({who, text("missed")});
    }
    if (kind == QLatin1String("reject")) {
        return spaceJoined({who, text("rejected_chat")});
    }
    if (kind == QLatin1String("busyMessage")) {
        return isSelf(message, ownUuid) ? spaceJoined({text("you"), text("chat_busy")})
                                        : spaceJoined({textOf(message, "nickName"), text("chat_busying")});
    }
    if (kind == QLatin1String("leaveRoom")) {
        return spaceJoined({text("chat_duration"), formatDuration(message)});
    }
    if (kind == QLatin1String("close")) {
        return text("chat_end");
    }
    if (kind == QLatin1String("groupInvite")) {
        return spaceJoined({who, text("start_group_chat")});
    }
    return text("unknown_msg");
}

QString NotificationBody::formatDuration(const ChatMessage& message) {
    const MessageMap raw = message_values::valueAt(*message.map, "timeLength");
    FileUtils::writeToLogFile(QStringLiteral("手机端收到语音通话时长：") +
                              QString::fromStdString(message_values::toText(raw)));
    const qint64 seconds = message_values::integerOf(raw).value_or(0);
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 secs = seconds % 60;
    if (hours < 1) {
        return two(minutes) + QLatin1Char(':') + two(secs);
    }
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(secs);
}

std::optional<NotificationBody::TimeLimited> NotificationBody::timeLimited(const ChatMessage& message,
                                                                           const QString& ownUuid,
                                                                           bool oneToOne, bool mayChange) {
    const std::optional<TimeLimitedNotice> notice = timeLimitedNotice(message, actor(message, ownUuid));
    if (!notice) {
        return std::nullopt;
    }
    TimeLimited out;
    out.period = notice->period;
    out.tip = notice->tip;
    if (out.period > 0 && (oneToOne || mayChange)) {
        out.link = text("click_to_change");
    }
    return out;
}

NotificationBody::Keep NotificationBody::keep(const ChatMessage& message) {
    Keep out;
    out.tip = framework::translateArgs(QStringLiteral("chat_action_keep_tip"), {textOf(message, "nickName")});
    out.button = text("chat_check_message");
    const MessageMap raw = message_values::valueAt(*message.map, "keepMessageToken");
    out.token = raw.is_null() ? std::optional<qint64>(0) : message_values::decimalOf(raw);
    return out;
}

NotificationBody::Content NotificationBody::content(const ChatMessage& message, const QString& ownUuid,
                                                    bool oneToOne, bool mayChange) {
    Content out;
    out.kind = textOf(message, "text");
    const QString& kind = out.kind;
    const QString who = actor(message, ownUuid);
    if (kind == QLatin1String("createMembers") || kind == QLatin1String("joinMembers")) {
        out.text = spaceJoined({who, text("invitation"), names(message, kind), text("group_chat_joined")});
    } else if (kind == QLatin1String("removeMembers")) {
        out.text = spaceJoined({who, text("have"), names(message, kind), text("remove")});
    } else if (kind == QLatin1String("groupNameModify")) {
        out.text = spaceJoined({who, text("group_chat_to_change_group_name"), textOf(message, "groupName")});
    } else if (kind == QLatin1String("addGroupManagers") || kind == QLatin1String("removeGroupManagers")) {
        const char* tail =
            kind == QLatin1String("addGroupManagers") ? "add_to_group_manager" : "remove_from_group_manager";
        out.text = who + QStringLiteral(" ") + text("have") + QStringLiteral(" [") +
                   textOf(message, "nikeNames") + QStringLiteral("] ") + text(tail);
    } else if (kind == QLatin1String("initiativeDeleteGroup")) {
        out.text = spaceJoined({textOf(message, "nickName"), text("group_chat_exit")});
    } else if (kind == QLatin1String("agreeApply")) {
        const QString other = isSelf(message, ownUuid) ? textOf(message, "groupName") : text("you");
        out.text = framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"), {who, other});
    } else if (kind == QLatin1String("voiceInvite") || kind == QLatin1String("cancelInvite") ||
               kind == QLatin1String("callTimeOut") || kind == QLatin1String("reject") ||
               kind == QLatin1String("busyMessage") || kind == QLatin1String("leaveRoom") ||
               kind == QLatin1String("close") || kind == QLatin1String("groupInvite")) {
        out.text = getDisplayContent(message, kind, ownUuid);
    } else if (kind == QLatin1String("MsgTimeLimited")) {
        if (const std::optional<TimeLimited> limited = timeLimited(message, ownUuid, oneToOne, mayChange)) {
            out.text = limited->tip;
            out.limitedIcon = true;
            out.period = limited->period;
            if (!limited->link.isEmpty()) {
                out.control = Control::timeLimitedLink;
                out.controlText = limited->link;
            }
        }
    } else if (kind == QLatin1String("keepMessage")) {
        const Keep saved = keep(message);
        out.text = saved.tip;
        out.control = Control::keepButton;
        out.controlText = saved.button;
        out.keepToken = saved.token;
    }
    return out;
}

} // namespace app::newer
