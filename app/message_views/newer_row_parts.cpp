#include "app/message_views/newer_row_parts.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/money_bodies.h"
#include "app/chat_screen/newer_service_bodies.h"
#include "app/core/text_utils.h"
#include "app/message_views/newer_row_friends.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/message_notices.h"
#include "app/service/records/message_kinds.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/time_labels.h"
#include "framework/translations.h"

#include <QTextBoundaryFinder>

namespace app::newer {

namespace {

std::optional<TimeToken> tokenOf(const ChatMessage& message) {
    return message.timetoken == 0 ? std::nullopt : std::optional<TimeToken>(message.timetoken);
}

bool kindIsOneOf(const QString& kind, std::initializer_list<const char*> kinds) {
    for (const char* k : kinds) {
        if (kind == QLatin1String(k)) {
            return true;
        }
    }
    return false;
}

} // namespace

QString kindOf(const ChatMessage& message) {
    return message_values::textAt(*message.map, "mType").value_or(QStringLiteral("none"));
}

int editMarkOf(const ChatMessage& message) {
    const MessageMap value = message_values::valueAt(*message.map, "isEdit");
    return static_cast<int>(message_values::decimalOf(value).value_or(0));
}

QString textOf(const ChatMessage& message, std::string_view key) {
    return message_values::textAt(*message.map, key).value_or(QString());
}

// ---- The outer row ----

bool ZavezozorChatItemWarpper::isBareCard(const QString& kind) {
    return kindIsOneOf(kind, {"notification", "financeFn", "financeOrder", "financeReview", "financeNotify"});
}

ZavezozorChatItemWarpper::SelectBox ZavezozorChatItemWarpper::selectBox(const ChatMessage& message,
                                                                        bool multiSelect, bool isGroup,
                                                                        bool hasConversation,
                                                                        std::optional<int> memberType) {
    if (!multiSelect) {
        return SelectBox::none;
    }
    const bool manager = memberType == 1 || memberType == 3;
    if (!message.position && (isGroup || !hasConversation) && !manager) {
        return SelectBox::gap;
    }
    return SelectBox::box;
}

QString ZavezozorChatItemWarpper::selectBoxAsset(bool checked) {
    return checked ? QStringLiteral("br_selected") : QStringLiteral("br_unselected");
}

// ---- Avatar, sides and marks ----

std::optional<FriendList> ZavezozorRowBody::senderRecord(const std::vector<FriendList>& members,
                                                         const ChatMessage& message) {
    const QString uuid = textOf(message, "uuid");
    for (const FriendList& member : members) {
        if (member.userUUid && *member.userUUid == uuid) {
            return member;
        }
    }
    return std::nullopt;
}

QString ZavezozorRowBody::avatarAddress(const std::optional<FriendList>& member, const ChatMessage& message) {
    if (member && member->avatar && !member->avatar->isEmpty() && *member->avatar != QLatin1String("null")) {
        return *member->avatar;
    }
    return message.avatar;
}

ZavezozorRowBody::Marks ZavezozorRowBody::marks(const ChatMessage& message) {
    Marks marks;
    marks.pinned = message.isKeep();
    if (kindOf(message) == QLatin1String("burning")) {
        if (!message.isBurningOpen.value()) {
            marks.lockAsset =
                message.position ? QStringLiteral("read_msg_unlock") : QStringLiteral("read_msg_lock");
        } else if (!message.position) {
            marks.countDown = message.burningSecond.value();
        }
    }
    return marks;
}

// ---- The bubble ----

ChatBodyItem::Body ChatBodyItem::bodyFor(const ChatMessage& message) {
    QString kind = kindOf(message);
    if (kind == QLatin1String("burning")) {
        const QString inner = textOf(message, "replyType");
        if (!kindIsOneOf(inner, {"text", "@", "link", "image", "video", "voice", "file"})) {
            return Body::fallback;
        }
        kind = inner;
    }
    if (kind == QLatin1String("service")) {
        const std::optional<QString> inner = ChatServiceBody::innerKind(message);
        if (!inner) {
            return Body::serviceFallback;
        }
        kind = *inner;
    }
    if (kind == QLatin1String("card")) {
        return Body::card;
    }
    if (kind == QLatin1String("html5")) {
        return Body::page;
    }
    if (kind == QLatin1String("text")) {
        return Body::text;
    }
    if (kind == QLatin1String("@")) {
        return Body::mention;
    }
    if (kind == QLatin1String("link")) {
        return Body::link;
    }
    if (isMoneyKind(kind)) {
        return Body::money;
    }
    if (kind == QLatin1String("reply")) {
        return Body::reply;
    }
    if (kindIsOneOf(kind, {"image", "video", "voice", "file"})) {
        return Body::media;
    }
    // Their bodies are drawn by views of their own, which plug in here.
    if (kindIsOneOf(kind, {"financeFn", "financeOrder", "financeReview", "financeNotify"})) {
        return Body::placeholder;
    }
    return Body::fallback;
}

bool ChatBodyItem::isBareKind(const QString& kind) {
    return kindIsOneOf(kind, {"voiceCall", "videoCall", "transfer", "topUpWithdraw"});
}

QString ChatBodyItem::fallbackText() {
    return unknownMessageText();
}

int ChatBodyItem::getEditType(const ChatMessage& message) {
    const auto textLike = [](MessageBodyType type) {
        return type == MessageBodyType::text || type == MessageBodyType::link || type == MessageBodyType::at;
    };
    const MessageBodyType type = getType(kindOf(message));
    if (textLike(type)) {
        return 1;
    }
    if (type != MessageBodyType::reply && type != MessageBodyType::burning) {
        return 2;
    }
    return textLike(getType(textOf(message, "replyType"))) ? 1 : 2;
}

std::optional<QString> ChatBodyItem::forwardLine(const ChatMessage& message, const QString& ownUuid) {
    const QString replyType = textOf(message, "replyType");
    // A reply and a burn-after-reading message keep their inner kind there, never a first author, and the
    // mark 2 alone does not make them forwarded: every stored message without a mark reads back with 2.
    const QString kind = kindOf(message);
    if (editMarkOf(message) != 2 || replyType.isEmpty() || kind == QLatin1String("reply") ||
        kind == QLatin1String("burning")) {
        return std::nullopt;
    }
    const QStringList parts = replyType.split(QLatin1Char('~'));
    const QString& uuid = parts.first();
    QString name;
    if (!ownUuid.isEmpty() && uuid == ownUuid) {
        name = text("you");
    } else if (const std::optional<FriendList> contact = friendByUuid(uuid)) {
        name = friendShownName(*contact);
    } else {
        name = parts.last();
    }
    return text("forward_from") + QStringLiteral(": ") + name;
}

QString ChatBodyItem::cutToGraphemes(const QString& value, int limit) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value);
    int count = 0;
    qsizetype end = 0;
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        if (count == limit) {
            end = graphemes.position();
        }
        if (count > limit) {
            return value.left(end) + QStringLiteral("...");
        }
    }
    return value;
}

QString ChatBodyItem::senderName(const std::optional<FriendList>& member, const ChatMessage& message) {
    if (member) {
        return friendShownName(*member);
    }
    return cutToGraphemes(message.nickName, kNameLimit);
}

std::optional<QString> ChatBodyItem::caption(const ChatMessage& message) {
    const QString description = textOf(message, "descriptionText");
    if (description.isEmpty() || getEditType(message) != 2) {
        return std::nullopt;
    }
    return description;
}

ChatBodyItem::SendMark ChatBodyItem::sendMark(const ChatMessage& message) {
    if (!message.position) {
        return SendMark::none;
    }
    switch (message.sendType.value()) {
    case SendType::sendFailed:
        return SendMark::failed;
    case SendType::sending:
    case SendType::uploading:
    case SendType::planSend:
        return kindOf(message) == QLatin1String("text") ? SendMark::sending : SendMark::none;
    default:
        return SendMark::none;
    }
}

QString ChatBodyItem::sendMarkAsset(SendMark mark) {
    switch (mark) {
    case SendMark::sending:
        return QStringLiteral("br_sending_msg");
    case SendMark::failed:
        return QStringLiteral("br_send_msg_fail");
    case SendMark::none:
        break;
    }
    return QString();
}

// ---- The small rows and the status line ----

QString ZavezozorTitleTime::text(const ChatMessage& message) {
    return getMessageTimeHM(tokenOf(message));
}

QString ZavezozorTimeMessage::text(const ChatMessage& message) {
    return getMessageTimeViewDay(tokenOf(message));
}

QString ZavezozorUnreadMessage::text() {
    return app::text("unread_message");
}

ChatStatusView::Line ChatStatusView::line(const ChatMessage& message) {
    Line line;
    line.own = message.position;
    line.time = ZavezozorTitleTime::text(message);
    if (editMarkOf(message) == 1) {
        line.edited = app::text("already_edit");
    }
    if (message.position && message.sendType.value() == SendType::sendSuccess) {
        line.readAsset =
            message.isRead ? QStringLiteral("zavezozor_chat_read") : QStringLiteral("zavezozor_chat_unread");
    }
    return line;
}

QString ZavezozorNotifyMessage::text(const ChatMessage& message) {
    MessageMap& map = *message.map;
    QString actor = message_values::textAt(map, "nickName").value_or(QString());
    QString person = message_values::textAt(map, "name").value_or(QString());
    for (QString* shown : {&actor, &person}) {
        if (const std::optional<FriendList> contact = friendByNickName(*shown);
            contact && contact->friendRemark && !contact->friendRemark->isEmpty()) {
            *shown = *contact->friendRemark;
        }
    }
    map["nickName"] = actor.toStdString();
    map["name"] = person.toStdString();
    const QString kind = message_values::textAt(map, "mType").value_or(QString());
    const QString groupName = message_values::textAt(map, "groupName").value_or(QString());
    const QString space = QStringLiteral(" ");
    const auto t = [](const char* key) { return app::text(key); };
    if (kind == QLatin1String("join")) {
        return actor + space + t("invitation") + space + person + space + t("group_chat_joined");
    }
    if (kind == QLatin1String("remove")) {
        return actor + space + t("have") + space + person + space + t("remove");
    }
    if (kind == QLatin1String("delete")) {
        return actor + space + t("group_chat_exit");
    }
    if (kind == QLatin1String("addGroupManagers")) {
        return actor + space + t("have") + space + person + space + t("add_to_group_manager");
    }
    if (kind == QLatin1String("removeGroupManagers")) {
        return actor + space + t("have") + space + person + space + t("remove_from_group_manager");
    }
    if (kind == QLatin1String("groupNameModify")) {
        return actor + space + t("group_chat_to_change_group_name") + space + groupName;
    }
    if (kind == QLatin1String("agreeAddFriendRequest")) {
        return framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"), {actor, person});
    }
    if (kind == QLatin1String("isInBlackList")) {
        return t("submit_black_alert_tip");
    }
    return QString();
}

// ---- The text bodies ----

QString rowBodyText(const ChatMessage& message) {
    return editMarkOf(message) == 1 ? textOf(message, "descriptionText") : textOf(message, "text");
}

QString ChatTextBody::text(const ChatMessage& message) {
    const QString shown = rowBodyText(message);
    if (shown == QLatin1String("/init_follow") || shown == QLatin1String("/bind_club") ||
        shown == QLatin1String("/bind_tribe")) {
        return MessageNotices::getTextByServiceKey(shown);
    }
    return shown;
}

LinkedText ChatTextUtil::buildTextWithLinks(const QString& value) {
    LinkedText out;
    for (const LinkElement& element : preserveLinkifierParse({{false, value, {}}})) {
        if (element.isLink) {
            out.links.push_back(
                {static_cast<int>(out.text.size()), static_cast<int>(element.text.size()), element.url});
        }
        out.text += element.text;
    }
    return out;
}

ZavezozorTextUserBody::Pieces ZavezozorTextUserBody::pieces(const ChatMessage& message) {
    Pieces out;
    const MentionSegments read = readMentionText(rowBodyText(message), textOf(message, "userList"));
    const int segments = static_cast<int>(read.segments.size());
    for (int e = 0; e <= segments; ++e) {
        const QString index = QString::number(e);
        for (const MentionEntry& entry : read.entries) {
            if (entry.index != index) {
                continue;
            }
            Mention mention;
            mention.userId = entry.userId;
            mention.contact = friendByUserIdText(entry.userId);
            const QString name =
                mention.contact ? friendShownName(*mention.contact) : entry.name.value_or(QString());
            const QString drawn = QStringLiteral("@") + name;
            mention.start = static_cast<int>(out.text.size());
            mention.length = static_cast<int>(drawn.size());
            out.text += drawn;
            out.mentions.push_back(std::move(mention));
        }
        if (e < segments) {
            const QString& segment = read.segments[e];
            const int offset = static_cast<int>(out.text.size());
            for (LinkSpan link : parseTextWithLinks(segment)) {
                link.start += offset;
                out.links.push_back(std::move(link));
            }
            out.text += segment;
        }
    }
    return out;
}

LinkedText ChatLinkBody::pieces(const ChatMessage& message) {
    LinkedText out;
    for (const MatchedString& piece : findMatchedStrings(rowBodyText(message), {QStringLiteral("web")})) {
        if (piece.type == MatchType::link) {
            out.links.push_back(
                {static_cast<int>(out.text.size()), static_cast<int>(piece.text.size()), piece.text});
        }
        out.text += piece.text;
    }
    return out;
}

} // namespace app::newer
