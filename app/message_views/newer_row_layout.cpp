/*
 * Turns a message into the geometry of its row at a given width, and answers which part of that
 * row lies under a point. layoutRow picks the row's kind, stores a signature of what the layout
 * depends on, then places a pill, a card or a message bubble. A bubble's content is measured in
 * bubble coordinates first, shifted once into the row, and then surrounded by its marks and status
 * line. The hit tests take points in row coordinates and rely on that shift. A context must be
 * stamped after its fields change, because the signature takes most of them from its key.
 */
#include "app/message_views/newer_row_layout.h"

#include "app/chat_screen/newer_fonts.h"
#include "app/core/emoji_text.h"
#include "app/message_views/newer_reply_bodies.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/time_labels.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace app::newer {

namespace {

// A width below 1 is raised to 1, so a row narrower than its margins still gives the text a
// positive width to wrap in.
TextBlock block(const QString& text, const QFont& font, QColor color, double maxWidth, QSizeF* size) {
    return makeRowTextBlock(text, font, color, std::max(1.0, maxWidth), size);
}

// Centres a pill in the row and sets the row's height from it. With padY 4 and gap 8, a text 17
// high gives a pill of 25 and a row of 8 + 25 + 8 = 41.
void placePill(RowLayout& out, const QString& text, double fontSize, double padX, double padY, double gap) {
    using namespace row_metrics;
    const QFontMetricsF metrics(pingFangFont(fontSize));
    const double maxText = std::max(1.0, out.width - 2 * kSideGap - 2 * padX);
    // A long notice wraps at word boundaries inside the row.
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, maxText, 1e6), Qt::TextWordWrap | Qt::AlignCenter, text);
    // The measured width is rounded up so the text does not wrap again when drawn in the pill, and
    // the cap keeps the pill inside the side gaps when a single word is wider than the row.
    const double w = std::min(std::ceil(needed.width()) + 2 * padX, out.width - 2 * kSideGap);
    const double h = std::max(metrics.height(), std::ceil(needed.height())) + 2 * padY;
    out.pill = QRectF((out.width - w) / 2, gap, w, h);
    out.pillText = text;
    out.height = static_cast<int>(std::ceil(gap + h + gap));
}

// Stacks the icon, the tip and the control from top to bottom. Here y counts from the top of the
// strip, which itself starts 6 below the row's top, so each item is placed at 6 + y.
void layoutNoticeCard(RowLayout& out, const ChatMessage& message, const RowContext& context) {
    using namespace row_metrics;
    using NotificationBody::Control;
    const bool oneToOne = context.hasConversation && !context.isGroup;
    NotificationBody::Content content =
        NotificationBody::content(message, context.ownUuid, oneToOne, context.mayChangeTimeLimit);
    const double stripW = out.width - 2 * kSideGap;
    const double inner = stripW - 2 * kPadX;
    double y = kPadY;
    if (content.limitedIcon) {
        out.noticeIcon = QRectF((out.width - 24) / 2, 6 + y, 24, 24);
        y += 24 + 6;
    }
    if (!content.text.isEmpty()) {
        QString shown = content.text;
        std::vector<LinkSpan> spans;
        if (content.control == Control::timeLimitedLink) {
            shown += QLatin1Char(' ');
            // The span is taken after the space is added and before the link's own text is: a tip
            // of 3 characters gives a link that starts at 4.
            spans.push_back({static_cast<int>(shown.size()), static_cast<int>(content.controlText.size()),
                             QStringLiteral("time_limited")});
            shown += content.controlText;
        }
        QSizeF size;
        TextBlock text = block(shown, pingFangFont(12), QColor(0, 0, 0, 178), inner, &size);
        text.links = std::move(spans);
        text.origin = QPointF((out.width - size.width()) / 2, 6 + y);
        y += size.height();
        out.noticeText = std::move(text);
    }
    if (content.control == Control::keepButton) {
        const QFontMetricsF metrics(pingFangFont(12, QFont::DemiBold));
        const double w = metrics.horizontalAdvance(content.controlText) + 16;
        // The button sits 4 below the tip and is 6 higher than its text; y grows by the same two
        // amounts so that the strip closes below it.
        out.noticeControl = QRectF((out.width - w) / 2, 6 + y + 4, w, metrics.height() + 6);
        y += 4 + metrics.height() + 6;
    } else if (content.control == Control::timeLimitedLink && out.noticeText) {
        // The link is the tail of the tip: its box is that of its last characters.
        const TextBlock& text = *out.noticeText;
        // The tip has a link here: with this control, a tip that exists was given its span above.
        const LinkSpan& span = text.links.front();
        QRectF box;
        for (int i = 0; i < text.layout->lineCount(); ++i) {
            const QTextLine line = text.layout->lineAt(i);
            // The link may wrap, so its range is cut to each line and the pieces are united. A
            // link over characters 10 to 19 with a line break at 15 gives pieces 10 to 15 and 15
            // to 20, and one box round both.
            const int from = std::max(span.start, line.textStart());
            const int to = std::min(span.start + span.length, line.textStart() + line.textLength());
            if (from >= to) {
                continue;
            }
            const double x1 = line.cursorToX(from);
            const double x2 = line.cursorToX(to);
            box = box.united(QRectF(x1, line.y(), x2 - x1, line.height()).translated(text.origin));
        }
        out.noticeControl = box;
    }
    y += kPadY;
    out.noticeStrip = QRectF(kSideGap, 6, stripW, std::max(y, 2.0 * kPadY));
    // The content is moved away here, so whatever reads its control or texts has to come before
    // this line.
    out.notice = std::move(content);
    out.height = static_cast<int>(std::ceil(out.noticeStrip.bottom() + 6));
}

// The character under a point of the row, -1 outside the text's lines.
int characterAt(const TextBlock& text, QPointF point) {
    const QPointF local = point - text.origin;
    for (int i = 0; i < text.layout->lineCount(); ++i) {
        const QTextLine line = text.layout->lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) {
            continue;
        }
        // A point beside a short line counts as outside, though it may lie within the block's
        // bounds. Without this test xToCursor would still name a character near the line's end.
        if (local.x() < 0 || local.x() > line.naturalTextWidth()) {
            return -1;
        }
        return line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    }
    return -1;
}

// The signed-in user's own channel: a service account's reply quotes from there.
QString signedInUserChannel() {
    return PreferencesStore::instance().getString(QString::fromLatin1(prefs::kChannel));
}

// The conversation a reply's quote is read from: the open one, or the user's own for a service message.
QString quoteChannel(const ChatMessage& message, const RowContext& context) {
    return kindOf(message) == QLatin1String("service") ? signedInUserChannel() : context.channel;
}

// A bare money card stands alone in its row: no bubble, name, status line or send marks.
void layoutMoneyCard(RowLayout& out, const ChatMessage& message, const MoneyBodyPlace& place) {
    // The body is set here because layoutRow returns straight after this call, before the step
    // that sets it for the other bodies.
    out.body = ChatBodyItem::Body::money;
    double bottom = 0;
    if (out.mType == QLatin1String("transfer")) {
        auto card = std::make_shared<TransferBodyLayout>(TransferBody::layout(message, place));
        bottom = card->rowHeight;
        // The card's rectangle doubles as the bubble, since areaAt turns away points outside the
        // bubble before it looks for a money card.
        out.bubble = card->card;
        out.transfer = std::move(card);
    } else {
        // The card's decoded text and members are run-time caches of the message itself.
        auto card = std::make_shared<TopUpBodyLayout>(
            ChatGameTopUpBody::layout(const_cast<ChatMessage&>(message), place));
        bottom = card->rowHeight;
        out.bubble = card->card;
        out.topUp = std::move(card);
    }
    // An own row has no avatar and takes the card's height alone; otherwise the row reaches at
    // least 6 below the avatar.
    bottom = std::max(bottom, out.avatar.isEmpty() ? 0.0 : out.avatar.bottom() + 6);
    out.height = static_cast<int>(std::ceil(bottom));
}

} // namespace

// Hashes the context's fields into the key that rowSignature mixes into each row. Call it again
// after changing a field, or layouts made under the old values still count as current.
void RowContext::stamp() {
    QString text = channel + QChar(0x1F) + ownUuid;
    // One bit for each flag: a group conversation in multi-select gives 1 + 2 + 4 = 7.
    text += QChar(0x1F) + QString::number((isGroup ? 1 : 0) | (hasConversation ? 2 : 0) |
                                          (multiSelect ? 4 : 0) | (mayChangeTimeLimit ? 8 : 0));
    text += QChar(0x1F) + QString::number(memberType.value_or(-1));
    for (const FriendList& member : members) {
        // The separators keep neighbouring fields apart, so a remark "ab" with nickname "c" does
        // not give the same text as "a" with "bc".
        text += QChar(0x1E) + member.userUUid.value_or(QString()) + QChar(0x1F) +
                member.friendRemark.value_or(QString()) + QChar(0x1F) + member.nickName.value_or(QString()) +
                QChar(0x1F) + member.avatar.value_or(QString());
    }
    key = static_cast<quint64>(qHash(text, 0x2545F491U));
}

// Finds the mention by the character under the point. The result points into this layout's own
// list, so it is good only while the layout lives.
const ZavezozorTextUserBody::Mention* RowLayout::mentionAt(QPointF point) const {
    if (!text || mentions.empty() || hiddenBurning || !text->bounds().contains(point)) {
        return nullptr;
    }
    const int at = characterAt(*text, point);
    if (at < 0) {
        return nullptr;
    }
    for (const ZavezozorTextUserBody::Mention& mention : mentions) {
        // The end is exclusive: a mention at 3 with length 4 covers characters 3 to 6.
        if (at >= mention.start && at < mention.start + mention.length) {
            return &mention;
        }
    }
    return nullptr;
}

// The body text is asked first, then the caption. A hidden burning text closes the body's links
// but leaves those of the caption open. The result belongs to this layout.
const LinkSpan* RowLayout::linkAt(QPointF point) const {
    if (text && !hiddenBurning) {
        if (const LinkSpan* link = text->linkAt(point)) {
            return link;
        }
    }
    if (caption) {
        return caption->linkAt(point);
    }
    return nullptr;
}

// The first match wins, so the order of the tests is part of the behaviour: parts outside the
// bubble come first, then whole bodies, then the pieces of a text from the quote down to plain
// text.
RowArea RowLayout::areaAt(QPointF point) const {
    if (kind == RowKind::bareCard) {
        if (finance) {
            return financeButtonAt(*finance, point) ? RowArea::financeButton : RowArea::none;
        }
        return !noticeControl.isEmpty() && noticeControl.contains(point) ? RowArea::noticeControl
                                                                         : RowArea::none;
    }
    if (kind != RowKind::message) {
        return RowArea::none;
    }
    // The box and the fail mark below are small, so each takes clicks up to 4 beyond its edges.
    // Both lie outside the bubble and must be tested before the bubble check turns the point away.
    if (selectBox == ZavezozorChatItemWarpper::SelectBox::box &&
        selectRect.adjusted(-4, -4, 4, 4).contains(point)) {
        return RowArea::selectBox;
    }
    if (!avatar.isEmpty() && avatar.contains(point)) {
        return RowArea::avatar;
    }
    if (sendMark == ChatBodyItem::SendMark::failed && sendMarkRect.adjusted(-4, -4, 4, 4).contains(point)) {
        return RowArea::failMark;
    }
    if (!bubble.contains(point)) {
        return RowArea::none;
    }
    if (transfer || topUp) {
        return RowArea::money;
    }
    // This stands before the link, mention and text tests, so a click on a hidden text is reported
    // as such and not as a part of it.
    if (hiddenBurning) {
        return RowArea::hiddenBurning;
    }
    if (media && media->box.contains(point)) {
        return RowArea::media;
    }
    if (card && card->box.contains(point)) {
        return RowArea::card;
    }
    if (body == ChatBodyItem::Body::serviceFallback) {
        return RowArea::serviceFallback;
    }
    if (reply && reply->quoteBox.contains(point)) {
        return RowArea::replyQuote;
    }
    // Links and mentions lie inside the text's bounds, so they are asked before the plain text,
    // which would otherwise answer for them.
    if (linkAt(point)) {
        return RowArea::link;
    }
    if (mentionAt(point)) {
        return RowArea::mention;
    }
    if (text && selectable && text->bounds().contains(point)) {
        return RowArea::text;
    }
    return RowArea::bubble;
}

// The order settles messages that carry several flags. A notice is decided before isShow is asked,
// so it keeps its row even when isShow is false, and an unread line wins over a day separator.
RowKind rowKindOf(const ChatMessage* message) {
    if (!message) {
        return RowKind::empty;
    }
    // A local notice names its kind in "mType", "delete" (a member left) among them.
    if (message->isNotifyMessage) {
        return RowKind::notice;
    }
    if (!message->isShow()) {
        return RowKind::empty;
    }
    if (message->isUnReadLine) {
        return RowKind::unreadLine;
    }
    if (message->isTimeMessage) {
        return RowKind::daySeparator;
    }
    if (ZavezozorChatItemWarpper::isBareCard(kindOf(*message))) {
        return RowKind::bareCard;
    }
    return RowKind::message;
}

// Hashes what a row's layout depends on apart from its width, so equal values mean a made layout
// may be used again. State newly read by layoutRow has to be added here too, or rows keep their
// old look when it changes. The message's map must be set.
quint64 rowSignature(const ChatMessage& message, const RowContext& context) {
    QString key = QString::fromStdString(message.map->dump());
    key += QChar(0x1F) + message.nickName + QChar(0x1F) + message.avatar;
    // One bit for each flag: an own message that is read and shown gives 1 + 4 + 8 = 13.
    const int flags = (message.position ? 1 : 0) | (message.isBurningOpen.value() ? 2 : 0) |
                      (message.isRead ? 4 : 0) | (message.isShow() ? 8 : 0) |
                      (message.isTimeMessage ? 16 : 0) | (message.isUnReadLine ? 32 : 0) |
                      (message.isNotifyMessage ? 64 : 0);
    key += QChar(0x1F) + QString::number(flags) + QChar(0x1F) +
           QString::number(static_cast<int>(message.sendType.value()));
    key += QChar(0x1F) + QString::number(context.key);
    if (ChatBodyItem::bodyFor(message) == ChatBodyItem::Body::reply) {
        // A reply is laid out again once its quote was read.
        key += QChar(0x1F) +
               QString::number(static_cast<int>(
                   ReplyQuotes::instance().quoteFor(quoteChannel(message, context), message)->state));
    }
    // Texts read off the clock: the day pill turns from "today" to a date, a time-less message shows now.
    if (message.isTimeMessage || message.timetoken == 0) {
        key += QChar(0x1F) + getMessageTimeHM() + getMessageTimeCheckDay(nowTimeToken());
    }
    return static_cast<quint64>(qHash(key, 0x5bd1e995U));
}

// Measures from the top down: select box, avatar and name, then the content in bubble coordinates,
// then the bubble itself, its marks and the status line. Each step moves x, y or cy on for the
// next, so a step cannot change place without moving what follows it.
RowLayout layoutRow(const ChatMessage* message, int width, const RowContext& context) {
    using namespace row_metrics;
    RowLayout out;
    out.width = width;
    out.kind = rowKindOf(message);
    if (out.kind == RowKind::empty) {
        // An empty row leaves before the signature is taken, as the message may be null here.
        return out;
    }
    out.signature = rowSignature(*message, context);
    out.own = message->position;
    out.mType = kindOf(*message);
    switch (out.kind) {
    case RowKind::empty:
        return out;
    case RowKind::daySeparator:
        placePill(out, ZavezozorTimeMessage::text(*message), 12, 12, 4, 8);
        return out;
    case RowKind::unreadLine:
        out.pillText = ZavezozorUnreadMessage::text();
        // The unread line spans the full width, side gaps included, and its row is always 6 + 32 +
        // 6 = 44 high.
        out.pill = QRectF(0, 6, width, 32);
        out.height = 6 + 32 + 6;
        return out;
    case RowKind::notice:
        placePill(out, ZavezozorNotifyMessage::text(*message), 12, 0, 0, 10);
        return out;
    case RowKind::bareCard:
        if (out.mType == QLatin1String("notification")) {
            layoutNoticeCard(out, *message, context);
        } else if (isFinanceKind(out.mType)) {
            auto card = std::make_shared<FinanceCardLayout>(
                layoutFinanceCard(*message, kSideGap, width - kSideGap, 6));
            out.height = card->rowHeight;
            out.finance = std::move(card);
        } else {
            // A bare kind without a card of its own shows its kind in brackets, so the row does
            // not vanish.
            placePill(out, QStringLiteral("[") + out.mType + QStringLiteral("]"), 12, 12, 6, 8);
        }
        return out;
    case RowKind::message:
        break;
    }

    // A service message is drawn by the body of the kind it carries, laid out from a copy naming that kind.
    const ChatMessagePtr carried =
        out.mType == QLatin1String("service") && ChatServiceBody::innerKind(*message)
            ? ChatServiceBody::asKind(*message, *ChatServiceBody::innerKind(*message))
            : nullptr;
    // The reference may point into the carried copy, which therefore has to live to the end of
    // this function.
    const ChatMessage& m = carried ? *carried : *message;
    // Asked of the original message: the copy names its inner kind, so the service test would fail
    // on it and the quote would be looked up in the open conversation.
    const QString channel = quoteChannel(*message, context);
    const QColor ink = out.own ? QColor(Qt::white) : QColor(Qt::black);
    out.bare = ChatBodyItem::isBareKind(out.mType);
    double x = kSideGap;
    double y = 6;
    out.selectBox = ZavezozorChatItemWarpper::selectBox(m, context.multiSelect, context.isGroup,
                                                        context.hasConversation, context.memberType);
    if (out.selectBox != ZavezozorChatItemWarpper::SelectBox::none) {
        out.selectRect = QRectF(x, y + 8, kBoxSide, kBoxSide);
        // The box pushes the avatar and the bubbles of others to the right. An own bubble hangs on
        // the right edge, so for it the box only takes away room.
        x += kBoxSide + kBoxGap;
    }
    const std::optional<FriendList> member = ZavezozorRowBody::senderRecord(context.members, m);
    if (!out.own) {
        out.avatar = QRectF(x, y, kAvatarSide, kAvatarSide);
        out.avatarAddress = ZavezozorRowBody::avatarAddress(member, m);
        x += kAvatarSide + 8;
    }
    const double right = width - kSideGap - (out.own ? 0 : 24);
    // Room on the own side for the send mark before the bubble.
    const double left = out.own ? x + kMarkSide + 12 : x;
    // The floor of 60 keeps texts readable in a very narrow row, at the price of a bubble that may
    // reach past its bounds.
    const double room = std::max(60.0, right - left);

    if (!out.own && !out.bare) {
        QSizeF size;
        // The name is laid out straight in row coordinates and is not shifted with the bubble
        // later; y then moves below it, so the bubble starts under the name.
        out.name = block(ChatBodyItem::senderName(member, m), pingFangFont(13, QFont::Bold), QColor(kAccent),
                         std::min(room, 260.0), &size);
        out.name->origin = QPointF(x, y);
        y += size.height() + 3;
    }

    if (ChatBodyItem::bodyFor(m) == ChatBodyItem::Body::money) {
        layoutMoneyCard(out, m, MoneyBodyPlace{x, out.own ? width - kSideGap : right, y, out.own});
        return out;
    }

    // The bubble's content, in bubble coordinates. A picture fills its bubble edge to edge.
    out.body = ChatBodyItem::bodyFor(m);
    // Decided by the message's own body and not by the slot's: a picture inside a reply keeps the
    // bubble's padding.
    const bool flush = out.body == ChatBodyItem::Body::media || out.body == ChatBodyItem::Body::card ||
                       out.body == ChatBodyItem::Body::page;
    const bool burning = out.mType == QLatin1String("burning");
    const double padX = flush ? 0 : kPadX;
    const double padY = flush ? 0 : kPadY;
    double contentW = 0;
    double cy = padY;
    if (!out.bare) {
        if (const std::optional<QString> line = ChatBodyItem::forwardLine(m, context.ownUuid)) {
            QSizeF size;
            out.forward = block(*line, pingFangFont(12, QFont::Bold), ink, room - 2 * kPadX, &size);
            out.forward->origin = QPointF(padX, cy);
            cy += size.height() + 4;
            // The widest of the forward line, the body and the caption sets the bubble's width.
            contentW = std::max(contentW, size.width());
        }
    }
    const QString kind = out.mType;
    double bodyMax = room - 2 * kPadX;
    double bodyMin = 0;
    QString bodyText;
    std::vector<LinkSpan> links;
    int pixel = 15;
    int weight = QFont::Normal;
    // The message whose media or card body fills the content slot: the message itself, or a reply's own
    // content under its quote bar.
    ChatMessagePtr slotMessage;
    ChatBodyItem::Body slotBody = out.body;
    if (burning && (out.body == ChatBodyItem::Body::text || out.body == ChatBodyItem::Body::mention ||
                    out.body == ChatBodyItem::Body::link)) {
        // The frame of a shown text fits the measured text: the text may use the room.
        bodyMax = room - 2 * kPadX;
    }
    switch (out.body) {
    case ChatBodyItem::Body::text: {
        const QString shown = ChatTextBody::text(m);
        const LinkedText linked = ChatTextUtil::buildTextWithLinks(shown);
        bodyText = linked.text;
        links = linked.links;
        pixel = textPixelSize(shown);
        // The cap bounds the wrapping width, while kMinWidth widens the bubble of a very short
        // text when the size is taken below.
        bodyMax = std::min(bodyMax, ChatTextBody::kMaxWidth);
        bodyMin = ChatTextBody::kMinWidth;
        break;
    }
    case ChatBodyItem::Body::mention: {
        ZavezozorTextUserBody::Pieces pieces = ZavezozorTextUserBody::pieces(m);
        bodyText = pieces.text;
        links = std::move(pieces.links);
        out.mentions = std::move(pieces.mentions);
        pixel = textPixelSize(newer::rowBodyText(m));
        bodyMax = std::min(bodyMax, width * ZavezozorTextUserBody::kMaxWidthShare);
        out.selectable = true;
        break;
    }
    case ChatBodyItem::Body::link: {
        const LinkedText linked = ChatLinkBody::pieces(m);
        bodyText = linked.text;
        links = linked.links;
        pixel = textPixelSize(bodyText);
        // The frame round a link takes 8 on each side, so the text gets that much less. With a cap
        // of 300 it wraps at 284, and the box comes out at 300 at most.
        bodyMax = std::min(bodyMax, width * ChatLinkBody::kMaxWidthShare) - 2 * 8;
        out.selectable = true;
        break;
    }
    case ChatBodyItem::Body::placeholder:
        bodyText = QStringLiteral("[") + kind + QStringLiteral("]");
        pixel = 14;
        break;
    case ChatBodyItem::Body::media: // laid out below
        break;
    case ChatBodyItem::Body::reply: {
        const std::shared_ptr<const ReplyQuote> quote = ReplyQuotes::instance().quoteFor(channel, m);
        // The bar needs both the shown state and a quoted message; in any other state the reply is
        // laid out without it, and the state in rowSignature brings a new layout once that
        // changes.
        const bool found = quote->state == ReplyQuote::State::shown && quote->quoted;
        const std::optional<double> bodyW = ChatReplyBody::bodyWidth(m, found, width);
        // The reply's width is held to the room and loses its padding on both sides. With a width
        // of 300 in a room of 240, the content gets 240 - 2 * kPadX.
        const double inner = bodyW ? std::max(1.0, std::min(*bodyW, room) - 2 * kPadX) : 0;
        if (found) {
            out.reply = ChatReplyBody::layoutQuoteBar(quote, out.own, QPointF(kPadX, cy), inner);
            // The reply's own content starts 5 below the bar.
            cy += ChatReplyBody::kQuoteBarHeight + 5;
        }
        const ChatReplyBody::Content content = ChatReplyBody::contentOf(m);
        if (const std::optional<QString> drawnAs = ChatReplyBody::contentKind(content)) {
            // The reply's own keys drawn by the body of its kind.
            slotMessage = ChatServiceBody::asKind(m, *drawnAs);
            slotBody = content == ChatReplyBody::Content::card ? ChatBodyItem::Body::card
                                                               : ChatBodyItem::Body::media;
        } else if (content == ChatReplyBody::Content::mention) {
            ZavezozorTextUserBody::Pieces pieces = ZavezozorTextUserBody::pieces(m);
            bodyText = pieces.text;
            links = std::move(pieces.links);
            out.mentions = std::move(pieces.mentions);
            pixel = textPixelSize(newer::rowBodyText(m));
        } else if (content == ChatReplyBody::Content::link) {
            const LinkedText linked = ChatLinkBody::pieces(m);
            bodyText = linked.text;
            links = linked.links;
            pixel = textPixelSize(bodyText);
        } else if (content == ChatReplyBody::Content::text) {
            const LinkedText linked = ChatTextUtil::buildTextWithLinks(newer::rowBodyText(m));
            bodyText = linked.text;
            links = linked.links;
            pixel = textPixelSize(bodyText);
        } else {
            // A reply of a reply shows its own text: a quoted reply never nests a second reply body.
            const QString own = newer::rowBodyText(m);
            bodyText = textOf(m, "replyType") == QLatin1String("reply") && !own.isEmpty()
                           ? own
                           : ChatBodyItem::fallbackText();
        }
        if (bodyW) {
            // Equal limits make the text wrap at the quote bar's width and the bubble no narrower
            // than the bar, however short the text is.
            bodyMax = inner;
            bodyMin = inner;
        }
        break;
    }
    case ChatBodyItem::Body::card:
    case ChatBodyItem::Body::page:
        break;
    case ChatBodyItem::Body::serviceFallback:
        bodyText = ChatServiceBody::fallbackText();
        break;
    case ChatBodyItem::Body::fallback:
    case ChatBodyItem::Body::money: // laid out above
        bodyText = ChatBodyItem::fallbackText();
        break;
    }
    const bool textual = out.body == ChatBodyItem::Body::text || out.body == ChatBodyItem::Body::mention ||
                         out.body == ChatBodyItem::Body::link;
    // Replies are not among the textual bodies, so their text is laid out in the open here.
    out.hiddenBurning = textual && isHiddenBurning(m);
    QSizeF size;
    std::shared_ptr<MediaBodyLayout> media;
    std::shared_ptr<CardBodyLayout> card;
    const ChatMessage& slotted = slotMessage ? *slotMessage : m;
    // The slot begins below a forward line or quote bar, since cy has already moved past them.
    const QPointF slotAt(flush ? 0 : kPadX, cy);
    if (slotBody == ChatBodyItem::Body::media) {
        // When no media can be laid out, the pointer stays null and the size zero; the steps below
        // test the pointer before they touch its parts.
        if (std::optional<MediaBodyLayout> laid = layoutMediaBody(slotted, slotAt)) {
            media = std::make_shared<MediaBodyLayout>(std::move(*laid));
            size = media->box.size();
        }
    } else if (slotBody == ChatBodyItem::Body::card) {
        card = std::make_shared<CardBodyLayout>(layoutCardBody(slotted, slotAt));
        size = card->box.size();
    } else if (slotBody == ChatBodyItem::Body::page) {
        card = std::make_shared<CardBodyLayout>(layoutPageBody(slotted, slotAt, room));
        size = card->box.size();
    } else if (out.hiddenBurning) {
        // The hidden text is not laid out at all: only the icon and the label.
        const int labelPixel = isEmojiOnly(newer::rowBodyText(m)) ? 19 : 15;
        out.text = block(QString::fromUtf8(kHiddenBurningLabel), pingFangFont(labelPixel), QColor(kGrey),
                         bodyMax, &size);
        out.hiddenIcon = QRectF(kPadX, cy + (size.height() - 16) / 2, 16, 16);
        out.text->origin = QPointF(kPadX + 16 + 6, cy);
        // The text's pieces were already gathered above, so its mentions and selection are taken
        // back here; the links were not yet attached and are simply dropped.
        out.mentions.clear();
        out.selectable = false;
        // The icon's 16 and its gap of 6 widen the content by the same 22 that the label was moved
        // right.
        size.setWidth(size.width() + 16 + 6);
    } else {
        out.text =
            block(bodyText, pingFangFont(pixel, weight), out.bare ? QColor(0xFF666666) : ink, bodyMax, &size);
        out.text->links = std::move(links);
        const double inset = out.body == ChatBodyItem::Body::link ? 8 : 0;
        out.text->origin = QPointF(kPadX + inset, cy + inset);
        // For a link body the size includes the frame: a text of 100 by 20 gives a box of 116 by
        // 36.
        size = QSizeF(std::max(size.width(), bodyMin) + 2 * inset, size.height() + 2 * inset);
        if (inset > 0) {
            out.linkBox = QRectF(kPadX, cy, size.width(), size.height());
        }
    }
    if (slotMessage && size.width() > 0) {
        // Under a quote bar the content keeps the bubble's padding; the reply is at least as wide.
        size.setWidth(std::max(size.width(), bodyMin));
    }
    if (burning) {
        // The burn-after-reading frame: fixed boxes for pictures, files and hidden texts, a box fitted to
        // the measured text once shown; the content sits at its centre (pictures) or top-left (texts).
        const ChatBurningBody::Frame frame = ChatBurningBody::frame(m, width);
        // A side the frame leaves open takes the measured size, and the frame does not shrink
        // below its content. A picture of 120 by 90 in a frame of 200 by 150 with room for it
        // moves by 40 and 30 to sit at the centre.
        const double frameW = frame.width ? std::min(*frame.width, room) - 2 * padX : size.width();
        const double frameH = frame.height ? *frame.height - 2 * padY : size.height();
        const QSizeF framed(std::max(size.width(), frameW), std::max(size.height(), frameH));
        if (media) {
            const QPointF centre((framed.width() - size.width()) / 2, (framed.height() - size.height()) / 2);
            // The parts carry positions of their own, so they move one by one. The same list
            // stands in the shift below: a rectangle added to the media layout has to join both.
            for (QRectF* part : {&media->box, &media->glyph, &media->strip, &media->labelRect,
                                 &media->titleRect, &media->sizeRect}) {
                part->translate(centre);
            }
        }
        size = framed;
    }
    cy += size.height();
    contentW = std::max(contentW, size.width());
    if (!out.bare) {
        if (const std::optional<QString> caption = ChatBodyItem::caption(m)) {
            const LinkedText linked = ChatTextUtil::buildTextWithLinks(*caption);
            QSizeF captionSize;
            out.caption =
                block(linked.text, pingFangFont(textPixelSize(*caption)), ink, kCaptionMax, &captionSize);
            out.caption->links = linked.links;
            // A flush bubble has no padding, so the caption brings its own inset of at least 6,
            // and the same 6 closes the bubble below it.
            out.caption->origin = QPointF(std::max(padX, 6.0), cy + 4);
            cy += 4 + captionSize.height();
            contentW = std::max(contentW, captionSize.width());
        }
    }
    cy += out.caption && flush ? 6 : padY;
    const double bubbleW = std::ceil(contentW + 2 * padX);
    const double bubbleH = std::ceil(cy);
    // An own bubble grows to the left from a fixed right edge: with right at 388 and a width of
    // 150.2 rounded up to 151, it starts at 237.
    const double bubbleX = out.own ? right - bubbleW : x;
    out.bubble = QRectF(bubbleX, y, bubbleW, bubbleH);
    // Has to be worked out before the media pointer is moved into the layout further down.
    out.allCornersRound =
        media && !slotMessage &&
        (media->kind == MediaBodyLayout::Kind::image || media->kind == MediaBodyLayout::Kind::video);
    // From here on the content is in row coordinates. Each part placed inside the bubble is moved
    // exactly once; one left out would be drawn, and hit, near the row's top left corner. Mentions
    // and links need no shift, being kept as character ranges.
    const QPointF shift = out.bubble.topLeft();
    for (std::optional<TextBlock>* part : {&out.forward, &out.text, &out.caption}) {
        if (*part) {
            (*part)->origin += shift;
        }
    }
    if (out.reply) {
        out.reply->translate(shift);
    }
    if (media) {
        for (QRectF* part : {&media->box, &media->glyph, &media->strip, &media->labelRect, &media->titleRect,
                             &media->sizeRect}) {
            part->translate(shift);
        }
        out.media = std::move(media);
    }
    if (card) {
        card->translate(shift);
        out.card = std::move(card);
    }
    out.hiddenIcon.translate(shift);
    out.linkBox.translate(shift);

    // Marks over the sender-side top corner: top right for own messages, top left for the others.
    out.marks = ZavezozorRowBody::marks(m);
    int slot = 0;
    // Gives the next free place along the corner, 6 outside the bubble's edge, and counts it as
    // taken. Only marks that exist ask for one, so without a pin the lock takes the first place.
    // Places run inwards: to the left on own bubbles, to the right on the others.
    const auto nextMark = [&](double side) {
        const double at = out.own ? out.bubble.right() - side + 6 - slot * (kMarkSide + 2)
                                  : out.bubble.left() - 6 + slot * (kMarkSide + 2);
        ++slot;
        return QRectF(at, out.bubble.top() - 6, side, side);
    };
    if (out.marks.pinned) {
        out.pinnedMark = nextMark(kMarkSide);
    }
    if (!out.marks.lockAsset.isEmpty()) {
        out.lockMark = nextMark(kMarkSide);
    }
    if (out.marks.countDown) {
        out.badge = nextMark(18);
    }

    double bottom = out.bubble.bottom();
    if (!out.bare) {
        out.sendMark = ChatBodyItem::sendMark(m);
        if (out.sendMark != ChatBodyItem::SendMark::none) {
            // Stands 6 left of the bubble, level with its middle, within the kMarkSide + 12 that
            // was kept free on the own side.
            out.sendMarkRect = QRectF(out.bubble.left() - 6 - kMarkSide,
                                      out.bubble.center().y() - kMarkSide / 2, kMarkSide, kMarkSide);
        }
        // The status line under the bubble, on its side.
        out.status = ChatStatusView::line(m);
        const QFontMetricsF small(pingFangFont(11));
        // The boxes are measured in the font of size 11, so the painter has to draw these texts in
        // the same font for them to fit.
        const double timeW = small.horizontalAdvance(out.status->time);
        const double editW = out.status->edited.isEmpty() ? 0 : small.horizontalAdvance(out.status->edited);
        const double readW = out.status->readAsset.isEmpty() ? 0 : 14;
        const double sy = out.bubble.bottom() + 2;
        if (out.own) {
            // Filled from the right edge inwards. With the edge at 388, a read mark of 14 starts
            // at 374; an edited label of 30 starts at 340, after a gap of 4; a time of 28 starts
            // at 308.
            double sx = out.bubble.right();
            if (readW > 0) {
                out.readRect = QRectF(sx - readW, sy + 1, readW, readW);
                sx -= readW + 4;
            }
            if (editW > 0) {
                out.editedRect = QRectF(sx - editW, sy, editW, kStatusHeight);
                sx -= editW + 4;
            }
            out.timeRect = QRectF(sx - timeW, sy, timeW, kStatusHeight);
        } else {
            // The rows of others fill from the left, the edited label before the time, and place
            // no read mark.
            double sx = out.bubble.left();
            if (editW > 0) {
                out.editedRect = QRectF(sx, sy, editW, kStatusHeight);
                sx += editW + 4;
            }
            out.timeRect = QRectF(sx, sy, timeW, kStatusHeight);
        }
        bottom = sy + kStatusHeight;
    }
    // A short bubble must not cut off the avatar, so the lower of the two ends the row, with 6
    // left below it.
    bottom = std::max(bottom, out.avatar.isEmpty() ? 0.0 : out.avatar.bottom());
    out.height = static_cast<int>(std::ceil(bottom + 6));
    return out;
}

} // namespace app::newer
