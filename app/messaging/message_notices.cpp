#include "app/messaging/message_notices.h"
#include "app/core/translation_service.h"

#include "app/core/file_utils.h"
#include "app/core/lifecycle_timer.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/notification_name.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "app/ui_kit/mention_text.h"
#include "framework/navigator.h"
#include "framework/translations.h"
#include "realtime/scheduler.h"

#include <QDebug>

namespace app {

namespace {

QString noticeField(const ChatMessage& message, const char* key) {
    return message_values::textAt(*message.map, key).value_or(QString());
}

// "extraInfo" as a JSON object: its text parsed ("{}" when absent). Fails on a text that is not JSON.
MessageMap extraInfo(const ChatMessage& message) {
    const MessageMap value = message_values::valueAt(*message.map, "extraInfo");
    if (value.is_null()) {
        return MessageMap::object();
    }
    if (value.is_object()) {
        return value;
    }
    if (!value.is_string()) {
        throw std::invalid_argument("extraInfo");
    }
    const MessageMap parsed = MessageMap::parse(value.get<std::string>());
    return parsed.is_null() ? MessageMap::object() : parsed;
}

// The kinds whose preview is one bracketed word.
const char* mediaWord(const QString& kind) {
    if (kind == QLatin1String("image")) {
        return "picture";
    }
    if (kind == QLatin1String("file")) {
        return "file";
    }
    if (kind == QLatin1String("video")) {
        return "video";
    }
    if (kind == QLatin1String("voice")) {
        return "voice";
    }
    if (kind == QLatin1String("card")) {
        return "card";
    }
    return nullptr;
}

QString financeOrderText(const ChatMessage& message) {
    using namespace message_values;
    try {
        const MessageMap info = extraInfo(message);
        if (!info.is_object() || info.empty()) {
            return app::text("Reminder_Notification");
        }
        const QString source = integerOf(valueAt(info, "source_type")) == 1 ? app::text("Alliance") : app::text("Player");
        const std::optional<qint64> gold = integerOf(valueAt(info, "gold_type"));
        const QString goldText = gold == 4 ? app::text("Diamond") : gold == 5 ? app::text("colored_Diamond") : QString();
        return framework::translateArgs(QStringLiteral("finance_order_buy_remind"), {source, goldText});
    } catch (const std::exception&) {
        return app::text("Reminder_Notification");
    }
}

QString financeReviewText(const ChatMessage& message) {
    using namespace message_values;
    try {
        const MessageMap info = extraInfo(message);
        return integerOf(valueAt(info, "order_status")) == 2 ? app::text("abormal_transact")
                                                             : app::text("order_amount_change_notification");
    } catch (const std::exception&) {
        return app::text("Reminder_Notification");
    }
}

// The names of "nikeNames": none, the one name, or the list form.
QString nameList(const ChatMessage& message) {
    QStringList names;
    const MessageMap value = message_values::valueAt(*message.map, "nikeNames");
    if (value.is_string()) {
        const QString joined = QString::fromStdString(value.get<std::string>());
        if (!joined.isEmpty()) {
            names = joined.split(QLatin1Char(','));
        }
    } else if (value.is_array()) {
        for (const MessageMap& name : value) {
            names << QString::fromStdString(message_values::toText(name));
        }
    }
    if (names.isEmpty()) {
        return QString();
    }
    if (names.size() == 1) {
        return names.front();
    }
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString concatenated(std::initializer_list<QString> parts) {
    QString line;
    for (const QString& part : parts) {
        line += part;
    }
    return line;
}

} // namespace

MessageNotices::MessageNotices(Options options)
    : m_options(std::move(options)) {}

QString MessageNotices::getTextByServiceKey(const QString& command) {
    if (command == QLatin1String("/init_follow")) {
        return QStringLiteral("hello");
    }
    if (command == QLatin1String("/bind_club")) {
        return QStringLiteral("查询俱乐部");
    }
    if (command == QLatin1String("/bind_tribe")) {
        return QStringLiteral("查询联盟");
    }
    return QString();
}

QString MessageNotices::getMessageToText(const ChatMessage& message) const {
    try {
        return previewText(message);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("no preview of %1: %2")
                                      .arg(message.timetoken)
                                      .arg(QString::fromUtf8(error.what())));
        return QString();
    }
}

QString MessageNotices::previewText(const ChatMessage& message) const {
    if (message.isCancelAccountMessage) {
        return QStringLiteral("[此账号已注销]");
    }
    if (!message.map || !message.map->is_object() || message.map->empty()) {
        return QString();
    }
    const QString kind = noticeField(message, "mType");
    if (kind == QLatin1String("clearHistory")) {
        return QString();
    }
    if (message.isNotifyMessage) {
        return noticeLine(message);
    }
    if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
        return noticeField(message, "text");
    }
    if (kind == QLatin1String("notification")) {
        return notificationNotice(message);
    }
    if (kind == QLatin1String("reply")) {
        const QString replyType = noticeField(message, "replyType");
        if (replyType == QLatin1String("text")) {
            return noticeField(message, "text");
        }
        if (replyType == QLatin1String("@")) {
            return mentionText(message);
        }
        if (const char* word = mediaWord(replyType)) {
            return bracketedText(word);
        }
        return QString();
    }
    if (kind == QLatin1String("@")) {
        const QString replyType = noticeField(message, "replyType");
        if (replyType == QLatin1String("image") || replyType == QLatin1String("video") ||
            replyType == QLatin1String("file")) {
            return noticeField(message, "descriptionText") + bracketedText(mediaWord(replyType));
        }
        return mentionText(message);
    }
    if (kind == QLatin1String("burning")) {
        return message.position ? QStringLiteral("你发送一条消息") : QStringLiteral("你收到一条消息");
    }
    if (const char* word = mediaWord(kind)) {
        return bracketedText(word);
    }
    if (kind == QLatin1String("service")) {
        return getTextByServiceKey(noticeField(message, "text"));
    }
    if (kind == QLatin1String("topUpWithdraw")) {
        return QLatin1Char('[') + app::text("top_up_withdraw") + app::text("message") + QLatin1Char(']');
    }
    if (kind == QLatin1String("financeOrder")) {
        return financeOrderText(message);
    }
    if (kind == QLatin1String("transfer")) {
        return bracketedText("transfer");
    }
    if (kind == QLatin1String("financeFn")) {
        return app::text("withdrawal_reminder");
    }
    if (kind == QLatin1String("financeReview")) {
        return financeReviewText(message);
    }
    if (kind == QLatin1String("financeNotify")) {
        return app::text("Reminder_Notification");
    }
    return unknownMessageText();
}

QString MessageNotices::noticeLine(const ChatMessage& message) const {
    const QString type = noticeField(message, "type");
    const QString n = noticeField(message, "nickName");
    const QString m = noticeField(message, "name");
    const QString space = QStringLiteral(" ");
    if (type == QLatin1String("join")) {
        return concatenated(
            {n, space, app::text("invitation"), space, m, space, app::text("group_chat_joined")});
    }
    if (type == QLatin1String("addGroupManagers")) {
        return concatenated(
            {n, space, app::text("have"), space, m, space, app::text("add_to_group_manager")});
    }
    if (type == QLatin1String("removeGroupManagers")) {
        return concatenated(
            {n, space, app::text("have"), space, m, space, app::text("remove_from_group_manager")});
    }
    if (type == QLatin1String("remove")) {
        return concatenated({n, space, app::text("have"), space, m, space, app::text("remove")});
    }
    if (type == QLatin1String("delete")) {
        return concatenated({n, space, app::text("group_chat_exit")});
    }
    if (type == QLatin1String("agreeAddFriendRequest")) {
        return framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"), {n, m});
    }
    if (type == QLatin1String("isInBlackList")) {
        return app::text("submit_black_alert_tip");
    }
    if (type == QLatin1String("groupNameModify")) {
        return concatenated(
            {n, space, app::text("group_chat_to_change_group_name"), noticeField(message, "groupName")});
    }
    return QString();
}

QString timeLimitedPeriodLabel(qint64 period) {
    switch (period) {
    case 86400:
        return framework::translateArgs(QStringLiteral("hours_later"), {QStringLiteral("24")});
    case 604800:
        return framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("7")});
    case 7776000:
        return framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("90")});
    case 180:
        return QStringLiteral("3分钟");
    default:
        return QString();
    }
}

std::optional<TimeLimitedNotice> timeLimitedNotice(const ChatMessage& message, const QString& actor) {
    const QString extra = message_values::textAt(*message.map, "extraInfo").value_or(QStringLiteral("{}"));
    if (extra.isEmpty() || extra.trimmed() == QLatin1String("{}")) {
        return std::nullopt;
    }
    const MessageMap document = MessageMap::parse(extra.toStdString(), nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    TimeLimitedNotice out;
    // A period that is not a whole number counts as absent.
    if (const auto time = document.find("time"); time != document.end()) {
        if (time->is_number_integer()) {
            out.period = time->get<qint64>();
        } else if (time->is_number_float() &&
                   time->get<double>() == static_cast<double>(time->get<qint64>())) {
            out.period = time->get<qint64>();
        }
    }
    out.tip =
        framework::translateArgs(out.period == -1 ? QStringLiteral("chat_time_limited_message_closed_tip")
                                                  : QStringLiteral("chat_time_limited_message_opened_tip"),
                                 {actor, timeLimitedPeriodLabel(out.period)});
    return out;
}

QString MessageNotices::notificationNotice(const ChatMessage& message) const {
    using namespace message_values;
    const QString word = noticeField(message, "text");
    const QString a = chatNotificationName(message);
    const QString l = nameList(message);
    const QString space = QStringLiteral(" ");
    const QString ownUuid = messagingOwnUuid();
    const bool fromOwnUser = !ownUuid.isEmpty() && textAt(*message.map, "uuid") == ownUuid;
    if (word == QLatin1String("createMembers") || word == QLatin1String("joinMembers")) {
        return concatenated(
            {a, space, app::text("invitation"), space, l, space, app::text("group_chat_joined")});
    }
    if (word == QLatin1String("addGroupManagers")) {
        return concatenated(
            {a, space, app::text("have"), space, l, space, app::text("add_to_group_manager")});
    }
    if (word == QLatin1String("removeGroupManagers")) {
        return concatenated(
            {a, space, app::text("have"), space, l, space, app::text("remove_from_group_manager")});
    }
    if (word == QLatin1String("removeMembers")) {
        return concatenated({a, space, app::text("have"), space, l, space, app::text("remove")});
    }
    if (word == QLatin1String("groupNameModify")) {
        return concatenated(
            {a, space, app::text("group_chat_to_change_group_name"), space, noticeField(message, "groupName")});
    }
    if (word == QLatin1String("initiativeDeleteGroup")) {
        return concatenated({a, space, app::text("group_chat_exit")});
    }
    if (word == QLatin1String("agreeApply")) {
        const QString b = fromOwnUser ? noticeField(message, "groupName") : app::text("you");
        return framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"), {a, b});
    }
    if (word == QLatin1String("MsgTimeLimited")) {
        const QString y = fromOwnUser ? app::text("you") : noticeField(message, "nickName");
        qint64 time = -1;
        try {
            time = integerOf(valueAt(extraInfo(message), "time")).value_or(-1);
        } catch (const std::exception&) {
            time = -1;
        }
        // Both tips name the period after the actor; a closed one's label is empty.
        return framework::translateArgs(time < 1 ? QStringLiteral("chat_time_limited_message_closed_tip")
                                                 : QStringLiteral("chat_time_limited_message_opened_tip"),
                                        {y, time < 1 ? QString() : timeLimitedPeriodLabel(time)});
    }
    if (word == QLatin1String("keepMessage")) {
        return framework::translateArgs(QStringLiteral("chat_action_keep_tip"), {a});
    }
    return bracketedText("edit_voice");
}

QString MessageNotices::mentionText(const ChatMessage& message) const {
    const std::optional<QString> body = message_values::textAt(*message.map, "text");
    if (!body) {
        return app::text("text_message");
    }
    const QString userList = noticeField(message, "userList");
    if (userList.isEmpty()) {
        return app::text("update_version_tip");
    }
    const MentionSegments read = readMentionText(*body, userList);
    const ContactStoreLink* contacts = messagingParts().contacts;
    const auto displayName = [contacts](const MentionEntry& entry) {
        bool number = false;
        const qint64 userId = entry.userId.toLongLong(&number);
        if (contacts && number) {
            const std::optional<FriendList> named = contacts->friendByUserId(userId);
            if (named && named->userId && QString::number(*named->userId) == entry.userId) {
                if (named->friendRemark && !named->friendRemark->isEmpty()) {
                    return *named->friendRemark;
                }
                return named->nickName.value_or(QString());
            }
        }
        return entry.name.value_or(QString());
    };
    QString rendered;
    const qsizetype pieces = read.segments.size();
    for (qsizetype position = 0; position <= pieces; ++position) {
        const QString index = QString::number(position);
        bool any = false;
        for (const MentionEntry& entry : read.entries) {
            if (entry.indexIsText && entry.index == index) {
                rendered += QLatin1Char('@') + displayName(entry);
                any = true;
            }
        }
        if (any) {
            rendered += QLatin1Char(' ');
        }
        if (position < pieces) {
            rendered += read.segments[position];
        }
    }
    return rendered;
}

// ---- Desktop notifications ----

std::optional<PlainNotification> MessageNotices::notificationFor(const ChatMessage& message,
                                                                 const MessageBody& conversation) const {
    const QString kind = noticeField(message, "mType");
    QString body;
    if (kind == QLatin1String("text") || kind == QLatin1String("@")) {
        body = noticeField(message, "text");
    } else if (const char* word = mediaWord(kind)) {
        body = bracketedText(word);
    } else if (kind == QLatin1String("burning")) {
        body = QStringLiteral("你收到一条消息");
    } else if (kind == QLatin1String("reply")) {
        body = QStringLiteral("你收到一条回复");
    } else if (kind == QLatin1String("financeOrder")) {
        body = getMessageToText(message);
    }
    const QString route = m_options.currentRoute ? m_options.currentRoute() : [] {
        const framework::Navigator* navigator = framework::Navigator::instance();
        return navigator ? navigator->currentName() : QString();
    }();
    if (route == QLatin1String("/main") && m_options.newerMainPage && m_options.newerMainPage() == 1) {
        return std::nullopt;
    }
    const QString ownChannel =
        m_options.ownChannel ? m_options.ownChannel() : UserData::instance().userChannel();
    if (!ownChannel.isEmpty() && noticeField(message, "channel") == ownChannel) {
        return std::nullopt;
    }
    const ConversationStoreLink* store = messagingParts().store;
    const int destination = m_options.selectedDestination ? m_options.selectedDestination() : 0;
    qDebug().noquote() << "当前消息:" << destination;
    if (store && conversation.sendChannel == store->currentChannelId() && !store->isBackground() &&
        destination == 0) {
        return std::nullopt;
    }
    if (body.isEmpty()) {
        return std::nullopt;
    }
    const qint64 nowUs = m_options.nowUs ? m_options.nowUs() : appScheduler().nowUs();
    if (message.timetoken <= nowUs * 10 - kMaxAge) {
        return std::nullopt;
    }
    PlainNotification notification;
    notification.title = conversation.nickName.value_or(QString());
    notification.body = body;
    notification.unread = store ? store->allUnReadNumber() : 0;
    notification.payload =
        QStringLiteral("channel.%1.%2").arg(message.timetoken).arg(conversation.sendChannel);
    return notification;
}

QCoro::Task<> MessageNotices::showNotification(ChatMessagePtr message, MessageBodyPtr conversation) {
    if (!message || !conversation) {
        co_return;
    }
    std::optional<PlainNotification> notification = notificationFor(*message, *conversation);
    if (!notification) {
        co_return;
    }
    // The texts come from other users and stay plain: the native side escapes them for a service that
    // reads markup.
    if (m_options.show) {
        m_options.show(*notification);
    } else if (DesktopNotifierLink* notifier = messagingParts().notifier) {
        notifier->showNotification(notification->title, notification->body, notification->unread,
                                   notification->payload);
    } else {
        FileUtils::writeToLogFile(QStringLiteral("no desktop notification service"));
    }
}

} // namespace app
