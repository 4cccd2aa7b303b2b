/*
 * Turns one chat message, a width and a page context into a RowLayout: rectangles, laid out text
 * blocks and a height, without painting. layoutRow first unwraps a service message into the
 * message it carries, then picks a row kind with rowKindOf; for ordinary messages bodyKindOf
 * chooses the body, whose parts stack downwards before the bubble is sized round them.
 * rowSignature condenses what the layout depends on into one number, which is stored in the result
 * and can be compared later. TextBlock and RowLayout answer pointer questions from the finished
 * geometry. Contacts, preferences and reply quotes are read from shared stores, so the outcome
 * depends on more than the arguments.
 */
#include "app/chat_screen/chat_row_layout.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/media_row_layout.h"
#include "app/core/emoji_text.h"
#include "app/core/text_utils.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_notices.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/time_labels.h"
#include "framework/translations.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// A missing "mType" reads as "none", so callers compare plain strings and never handle an absent
// kind.
QString kindOrNone(const ChatMessage& message) {
    return message_values::textAt(*message.map, "mType").value_or(QStringLiteral("none"));
}

// 1 marks an edited message, whose shown text and status line differ, and forwardName asks for 2.
// A mark that cannot be read as a number counts as 0, which is neither.
int editMarkOf(const ChatMessage& message) {
    const MessageMap value = message_values::valueAt(*message.map, "isEdit");
    return static_cast<int>(message_values::decimalOf(value).value_or(0));
}

// The kinds whose bodies come from the newer layout's views and stand without bubble.
bool isFramedKind(const QString& kind) {
    static const QStringList kinds = {QStringLiteral("financeFn"),     QStringLiteral("financeOrder"),
                                      QStringLiteral("transfer"),      QStringLiteral("financeReview"),
                                      QStringLiteral("topUpWithdraw"), QStringLiteral("financeNotify")};
    return kinds.contains(kind);
}

// The kinds with a body of their own, painted as a plain placeholder naming the kind for now.
bool isPlaceholderKind(const QString& kind) {
    static const QStringList kinds = {QStringLiteral("reply"), QStringLiteral("burning"),
                                      QStringLiteral("image"), QStringLiteral("file"),
                                      QStringLiteral("card"),  QStringLiteral("video"),
                                      QStringLiteral("voice"), QStringLiteral("service")};
    return kinds.contains(kind);
}

// A service message takes the body of the kind it carries, laid out from a copy naming that kind; a reply
// quotes from the user's own conversation. None for other messages, and for the page card and the fallback,
// which the service message draws itself.
struct ServiceCarried {
    // Owns the copy made by asKind; references taken from it, as in rowSignature and layoutRow,
    // hold only while this struct lives.
    ChatMessagePtr message;
    RowContext context;
};
// Both rowSignature and layoutRow go through this function, so the signature of a service message
// is computed from the same copy and the same channel that its layout uses.
std::optional<ServiceCarried> serviceCarried(const ChatMessage& message, const RowContext& context) {
    if (kindOrNone(message) != QLatin1String("service")) {
        return std::nullopt;
    }
    // Without an inner kind, or with "html5", the message stays a "service" one and ends in the
    // placeholder case of layoutRow.
    const std::optional<QString> inner = newer::ChatServiceBody::innerKind(message);
    if (!inner || *inner == QLatin1String("html5")) {
        return std::nullopt;
    }
    ServiceCarried carried{newer::ChatServiceBody::asKind(message, *inner), context};
    if (*inner == QLatin1String("reply")) {
        carried.context.channel = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kChannel));
    }
    return carried;
}

// A remark that is set but empty counts as no remark. The result is empty when the contact has no
// nickname either.
QString contactName(const FriendList& contact) {
    if (contact.friendRemark && !contact.friendRemark->isEmpty()) {
        return *contact.friendRemark;
    }
    return contact.nickName.value_or(QString());
}

// Lays out text in a width; the layout's lines stack from y 0. A text layout breaks lines only at a line
// separator, so the typed line breaks become those; the length stays, and with it every index into the text.
std::shared_ptr<QTextLayout> layoutText(const QString& text, const QFont& font, double maxWidth,
                                        double* usedWidth, double* usedHeight, double* lastLineWidth) {
    // One character is swapped for one character, so link spans, mention spans and cursor
    // positions computed on the original text fit the layout without conversion.
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(lines, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const QFontMetricsF metrics(font);
    double y = 0;
    double widest = 0;
    double last = 0;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            break;
        }
        // The width has to be set before the line is measured: it decides how many characters the
        // line takes, and with that its height and natural width.
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        // Overwritten on each turn, so the last line's width remains. It is left unrounded, while
        // the widest line and the height are rounded up. Text ending in a line break has an empty
        // last line, hence a width of 0.
        last = line.naturalTextWidth();
    }
    layout->endLayout();
    // Empty text is given the height of one font line, so its block still takes up room. The
    // height is assigned, not added, whatever the loop measured.
    if (text.isEmpty()) {
        y = metrics.height();
    }
    *usedWidth = std::ceil(widest);
    *usedHeight = std::ceil(y);
    *lastLineWidth = last;
    return layout;
}

// Makes the block and reports its measured size through size, which must not be null; lastLine may
// be. The origin, links and mentions are left to the caller. The layout itself stays at y 0
// because copies of a block share it: a block is moved by its origin alone.
TextBlock makeBlock(QString text, const QFont& font, QColor color, double maxWidth, QSizeF* size,
                    double* lastLine = nullptr) {
    TextBlock block;
    block.text = std::move(text);
    block.font = font;
    block.color = color;
    double w = 0;
    double h = 0;
    double last = 0;
    block.layout = layoutText(block.text, font, maxWidth, &w, &h, &last);
    *size = QSizeF(w, h);
    if (lastLine) {
        *lastLine = last;
    }
    return block;
}

} // namespace

namespace row_style {
QFont font(double pixelSize, int weight) {
    QFont f;
    f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}
} // namespace row_style

// The layout's own box starts near (0, 0); adding the origin gives the coordinates the block was
// placed in, which are row coordinates once layoutRow is done.
QRectF TextBlock::bounds() const {
    if (!layout) {
        return {};
    }
    return layout->boundingRect().translated(origin);
}

// Returns the text index nearest to a point, or -1 for a miss. With clamp a point outside is
// pulled to the text: above it gives 0, below it the text's length. Without clamp a point counts
// only within 2 pixels of the box, so a local y of -1 still gives 0 while -3 gives -1.
int TextBlock::cursorAt(QPointF point, bool clamp) const {
    if (!layout || layout->lineCount() == 0) {
        return -1;
    }
    const QPointF local = point - origin;
    const QRectF box = layout->boundingRect();
    if (!clamp && !box.adjusted(-2, -2, 2, 2).contains(local)) {
        return -1;
    }
    if (local.y() < 0) {
        return 0;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // The last line is entered for points below it too, so that the inner test can answer them
        // with the end of the text.
        if (local.y() < line.y() + line.height() || i == layout->lineCount() - 1) {
            if (local.y() >= line.y() + line.height()) {
                return static_cast<int>(text.size());
            }
            return line.xToCursor(local.x());
        }
    }
    return static_cast<int>(text.size());
}

// Finds the link under a point, or null. The pointer leads into this block's own list, so it must
// not outlive the block or a change of its links.
const LinkSpan* TextBlock::linkAt(QPointF point) const {
    if (!layout || links.empty()) {
        return nullptr;
    }
    const QPointF local = point - origin;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) {
            continue;
        }
        // The empty space to the right of a short line belongs to no link, even when the link is
        // the last thing on that line.
        if (local.x() < 0 || local.x() > line.naturalTextWidth()) {
            return nullptr;
        }
        // Asks for the character under the point rather than the nearest gap between characters;
        // with the gap, the right half of a link's last character would already count as outside.
        // A span is half open: start 3 and length 4 cover the indexes 3 to 6.
        const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        for (const LinkSpan& link : links) {
            if (at >= link.start && at < link.start + link.length) {
                return &link;
            }
        }
    }
    return nullptr;
}

// The order of the tests is the priority, since the areas overlap: a quote, a picture, a link and
// the text all lie inside the bubble, so the bubble is asked last. A new area inside the bubble
// has to be tested before it.
RowArea RowLayout::areaAt(QPointF point) const {
    // A finance card answers for its button alone; the rest of the card is no area.
    if (finance) {
        return newer::financeButtonAt(*finance, point) ? RowArea::finance : RowArea::none;
    }
    if (kind != RowKind::message) {
        return RowArea::none;
    }
    // The rectangle is also filled in for rows that cannot be ticked, where it only reserves the
    // column, so the flag must be tested with it.
    if (checkable && checkBox.contains(point)) {
        return RowArea::checkBox;
    }
    if (reply && reply->quoteBox.contains(point)) {
        return RowArea::quote;
    }
    if (!avatar.isEmpty() && avatar.contains(point)) {
        return RowArea::avatar;
    }
    if (!media.isEmpty() && media.contains(point)) {
        return RowArea::media;
    }
    if (page && page->box.contains(point)) {
        return RowArea::page;
    }
    // The whole bubble of the fallback acts as one area, so this comes before the link and text
    // tests.
    if (serviceFallback && bubble.contains(point)) {
        return RowArea::serviceFallback;
    }
    if ((transfer && transfer->card.contains(point)) || (topUp && topUp->card.contains(point))) {
        return RowArea::money;
    }
    // A link is part of the text's box and would be reported as plain text if the two tests
    // changed places.
    if (text && text->linkAt(point)) {
        return RowArea::link;
    }
    if (text && text->selectable && text->bounds().contains(point)) {
        return RowArea::text;
    }
    if (bubble.contains(point)) {
        return RowArea::bubble;
    }
    return RowArea::none;
}

// Estimates the room the status line needs behind the last text line, gap included. For an own
// unedited message whose time is 28 wide this gives 28 + 16 + 26.67 = 70.67, while layoutRow
// computes a status width of 40 for it; the difference keeps text and time apart.
double widthForecast(const ChatMessage& message) {
    const bool edited = editMarkOf(message) == 1;
    const QString time = getMessageTimeHM(message.timetoken);
    const QString label = edited ? text("already_edit") + time : time;
    const double w = QFontMetricsF(row_style::font(10)).horizontalAdvance(label);
    return w + (edited ? 4 : 0) + (message.position ? 16 : 0) + 26.67;
}

// An edited message keeps its new wording in "descriptionText"; "text" is read for the others.
QString shownText(const ChatMessage& message) {
    return editMarkOf(message) == 1 ? messageTextAt(message, "descriptionText")
                                    : messageTextAt(message, "text");
}

// The first match wins, and hidden comes first: a message that is not shown takes no room,
// whatever else it is. The flags of local rows are tested before "mType", so such a row needs no
// meaningful kind.
RowKind rowKindOf(const ChatMessage& message) {
    if (!message.isShow()) {
        return RowKind::hidden;
    }
    if (message.isUnReadLine) {
        return RowKind::unreadLine;
    }
    if (message.isCancelAccountMessage) {
        return RowKind::cancelAccount;
    }
    if (message.isTimeMessage) {
        return RowKind::daySeparator;
    }
    if (message.isNotifyMessage) {
        return RowKind::notice;
    }
    const QString kind = kindOrNone(message);
    if (kind == QLatin1String("notification") || newer::isFinanceKind(kind)) {
        return RowKind::standalone;
    }
    return RowKind::message;
}

BodyKind bodyKindOf(const ChatMessage& message) {
    const QString kind = kindOrNone(message);
    if (kind == QLatin1String("text")) {
        return BodyKind::text;
    }
    if (kind == QLatin1String("@")) {
        // A mention message that carries an image, video or file is laid out as that medium; with
        // another "replyType" it is text with mentions.
        const QString replyType = messageTextAt(message, "replyType");
        if (replyType == QLatin1String("image") || replyType == QLatin1String("video") ||
            replyType == QLatin1String("file")) {
            return mediaBodyKindOf(replyType).value_or(BodyKind::placeholder);
        }
        return BodyKind::mention;
    }
    // Asked before the placeholder list, which names the media kinds as well; the other way round
    // they would be drawn as a bracketed kind name.
    if (const std::optional<BodyKind> media = mediaBodyKindOf(kind)) {
        return *media;
    }
    if (kind == QLatin1String("burning")) {
        return burningBodyKindOf(message);
    }
    if (kind == QLatin1String("link")) {
        return BodyKind::link;
    }
    if (kind == QLatin1String("reply")) {
        return BodyKind::reply;
    }
    if (isMoneyKind(kind)) {
        return BodyKind::money;
    }
    if (isFramedKind(kind)) {
        return BodyKind::framed;
    }
    if (isPlaceholderKind(kind)) {
        return BodyKind::placeholder;
    }
    return BodyKind::unknown;
}

// Gives the name for the "forwarded from" line, or none when the message was not forwarded.
// "replyType" holds an id and a name joined by "~": "u1~Ann" gives the translated "you" when u1 is
// the user's own id, else the contact's current name, else "Ann". Without a "~" the first and last
// part are the same, so an unknown id is shown itself.
std::optional<QString> forwardName(const ChatMessage& message, const QString& ownUuid) {
    const QString replyType = messageTextAt(message, "replyType");
    // A reply and a burn-after-reading message keep their inner kind there, never a first author, and the
    // mark 2 alone does not make them forwarded: every stored message without a mark reads back with 2.
    const QString kind = kindOrNone(message);
    if (editMarkOf(message) != 2 || replyType.isEmpty() || kind == QLatin1String("reply") ||
        kind == QLatin1String("burning")) {
        return std::nullopt;
    }
    const QStringList parts = replyType.split(QLatin1Char('~'));
    const QString uuid = parts.first();
    if (!ownUuid.isEmpty() && uuid == ownUuid) {
        return text("you");
    }
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        if (const std::optional<FriendList> contact = contacts->getfriendByUuid(uuid)) {
            return contactName(*contact);
        }
    }
    return parts.last();
}

// Weaves the mentions between the pieces of text: entries with index k go before piece k, and the
// extra last turn places those behind the final piece. With the pieces "hi" and "ok" and Bob at
// index 1 the result is "hi@Bob ok", with the mention span (2, 4).
MentionBody buildMentionBody(const ChatMessage& message) {
    MentionBody body;
    const MentionSegments read = readMentionText(shownText(message), messageTextAt(message, "userList"));
    const int pieces = static_cast<int>(read.segments.size());
    ContactStoreLink* contacts = messagingParts().contacts;
    for (int k = 0; k <= pieces; ++k) {
        const QString key = QString::number(k);
        bool placed = false;
        // The second condition lets the walk take one more step when the unreadable entry lies
        // just past the readable ones; otherwise the loop would stop without noticing it. An empty
        // unreadableAt equals no position.
        for (std::size_t position = 0; position < read.entries.size() || position == read.unreadableAt;
             ++position) {
            // An entry that cannot be read ends the text where the walk meets it.
            if (read.unreadableAt && position == *read.unreadableAt) {
                // Each turn walks the entries from the start, so an unreadable one is met on the
                // first turn, before a piece of text was added. The body then holds at most the
                // mentions of index 0 that precede it.
                return body;
            }
            const MentionEntry& entry = read.entries[position];
            if (entry.index != key) {
                continue;
            }
            QString name = entry.name.value_or(QString());
            bool isNumber = false;
            // An id that is not a number, or one unknown to the contacts, leaves the name written
            // in the message.
            const qint64 userId = entry.userId.toLongLong(&isNumber);
            if (contacts && isNumber) {
                if (const std::optional<FriendList> contact = contacts->friendByUserId(userId)) {
                    name = contactName(*contact);
                }
            }
            const QString mention = QStringLiteral("@") + name;
            // Recorded before the text is appended, so the start is the current length. The span
            // includes the "@" but not the space that follows.
            body.mentions.emplace_back(static_cast<int>(body.text.size()), static_cast<int>(mention.size()));
            body.text += mention;
            placed = true;
        }
        // One space follows all the mentions of a place, not each of them, and none is added at
        // the very end.
        if (placed && k != pieces) {
            body.text += QLatin1Char(' ');
        }
        if (k < pieces) {
            const QString& piece = read.segments[k];
            const int offset = static_cast<int>(body.text.size());
            for (LinkSpan link : parseTextWithLinks(piece)) {
                // Links are found within the piece, so they are shifted by what stands before it:
                // in "hi@Bob ok" a link starting at 0 of the second piece moves to 7.
                link.start += offset;
                body.links.push_back(std::move(link));
            }
            body.text += piece;
        }
    }
    return body;
}

// Tells whether a stored layout still fits its message. A field that the layout begins to depend
// on has to be added here, or a changed message would keep its old picture. The width is not part
// of the number and must be compared separately, as the delegate's Height does by keeping both.
quint64 rowSignature(const ChatMessage& message, const RowContext& context) {
    using message_values::textAt;
    if (const std::optional<ServiceCarried> carried = serviceCarried(message, context)) {
        // A service message changes with what its carried kind depends on (a reply's quote among them).
        return rowSignature(*carried->message, carried->context) ^ 0x9E3779B97F4A7C15ULL;
    }
    const MessageMap& map = *message.map;
    QString key = kindOrNone(message);
    for (const std::string_view field :
         {"text",       "descriptionText", "replyType",  "userList", "uuid",
          "type",       "nickName",        "name",       "path",     "url",
          "localImage", "width",           "height",     "fileName", "size",
          "timeLength", "cardAvatar",      "fName",      "id",       "nikeNames",
          "groupName",  "service_type",    "serviceType"}) {
        // The separator keeps neighbouring fields apart: "ab" and "c" must not give the same key
        // as "a" and "bc". An absent field and an empty one count as equal.
        key += QChar(0x1F);
        key += textAt(map, field).value_or(QString());
    }
    // The money cards read numbers as well as texts.
    for (const std::string_view field : {"is_increase", "amount_trensfered", "trade_status", "transaction_id",
                                         "isIncrease", "amountTrensfered", "extraInfo"}) {
        key += QChar(0x1F);
        key += QString::fromStdString(message_values::toText(message_values::valueAt(map, field)));
    }
    key += QChar(0x1F) + QString::number(editMarkOf(message));
    key += QChar(0x1F) + message.nickName + QChar(0x1F) + message.avatar;
    // Each flag has its own bit, so no two combinations give the same number: an own, visible
    // message in a group is 1 + 4 + 128 = 133. A new flag needs the next free power of two.
    const int flags = (message.position ? 1 : 0) | (message.isBurningOpen.value() ? 2 : 0) |
                      (message.isShow() ? 4 : 0) | (message.isTimeMessage ? 8 : 0) |
                      (message.isUnReadLine ? 16 : 0) | (message.isNotifyMessage ? 32 : 0) |
                      (message.isCancelAccountMessage ? 64 : 0) | (context.isGroup ? 128 : 0) |
                      (context.isMultiSelect ? 256 : 0);
    // A picture being sent takes the size it was picked with, a sent one the size the server names.
    const bool sizedBySending = kindOrNone(message) == QLatin1String("image") ||
                                textAt(map, "replyType").value_or(QString()) == QLatin1String("image");
    // Adds a mark once the sending succeeded, so that a picture laid out with its picked size is
    // laid out again with the other one.
    if (sizedBySending && message.sendType.value() == SendType::sendSuccess) {
        key += QStringLiteral("\x1fsent");
    }
    key += QChar(0x1F) + QString::number(flags) + QChar(0x1F) +
           QString::number(context.currentMemberType.value_or(-1));
    key += QChar(0x1F) + context.ownUuid;
    if (kindOrNone(message) == QLatin1String("reply")) {
        // A reply is laid out again once its quote was read.
        const std::shared_ptr<const ReplyQuote> quote = ReplyQuotes::instance().quoteFor(context.channel, message);
        key += QChar(0x1F) + QString::number(static_cast<int>(quote->state));
    }
    return static_cast<quint64>(qHash(key, 0x5bd1e995U));
}

namespace {

// A link body's text: blue on others' white bubbles; that blue on the own purple fill is barely apart from it
// (about 1.1:1), so the own link is white like the own text.
QColor linkInk(bool own) {
    return own ? QColor(Qt::white) : QColor(0xFF0D39FF);
}

// The notice line of a local notice: the names replaced by contacts' remarks (written back into the map).
QString noticeText(const ChatMessage& message) {
    using message_values::textAt;
    MessageMap& map = *message.map;
    QString nick = textAt(map, "nickName").value_or(QString());
    QString name = textAt(map, "name").value_or(QString());
    // A contact whose nickname equals the shown name gives its remark.
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        for (QString* shown : {&nick, &name}) {
            if (const std::optional<FriendList> contact = contacts->friendByNickName(*shown);
                contact && contact->friendRemark && !contact->friendRemark->isEmpty()) {
                *shown = *contact->friendRemark;
            }
        }
    }
    // Afterwards both keys exist in the map, as empty strings if they were absent. The map is
    // reached through a pointer, so the constness of the message does not prevent the write.
    map["nickName"] = nick.toStdString();
    map["name"] = name.toStdString();
    // The notices made on this client name their kind in "mType" alone.
    const QString type = textAt(map, "type").value_or(textAt(map, "mType").value_or(QString()));
    if (type == QLatin1String("agreeAddFriendRequest")) {
        return framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"), {nick, name});
    }
    if (type == QLatin1String("isInBlackList")) {
        return text("submit_black_alert_tip");
    }
    return QString();
}

// Centres a one-line label and sets the row's height from it; out.width must be set before. The
// pill leaves at least 10 pixels on each side: in a row of 400, text 60 wide with padX 12 gives a
// pill of 84 starting at x 158. A longer text is stored whole, only its box is limited.
void layoutPill(RowLayout& out, const QString& text, const QFont& font, double above, double below,
                double padX, double padY, QColor textColor, QColor fill) {
    const QFontMetricsF metrics(font);
    const double w = std::min<double>(metrics.horizontalAdvance(text) + 2 * padX, out.width - 20);
    const double h = metrics.height() + 2 * padY;
    out.pill = QRectF((out.width - w) / 2, above, w, h);
    out.pillText = text;
    out.pillTextColor = textColor;
    out.pillFill = fill;
    out.height = static_cast<int>(std::ceil(above + h + below));
}

} // namespace

// makeBlock for callers outside the unnamed namespace, without the last line's width.
TextBlock makeRowTextBlock(QString text, const QFont& font, QColor color, double maxWidth, QSizeF* size) {
    return makeBlock(std::move(text), font, color, maxWidth, size);
}

// Bodies are built in coordinates relative to the bubble, because an own bubble hangs from the
// right edge and its left side is unknown until its width is. Only after the bubble is placed are
// the parts moved into row coordinates. The row kinds without a bubble return early.
RowLayout layoutRow(const ChatMessage& message, int width, const RowContext& context) {
    using namespace row_style;
    if (const std::optional<ServiceCarried> carried = serviceCarried(message, context)) {
        RowLayout laid = layoutRow(*carried->message, width, carried->context);
        // The carried message has a signature of its own; the result must bear the service
        // message's, since that is what a later comparison computes.
        laid.signature = rowSignature(message, context);
        return laid;
    }
    RowLayout out;
    out.width = width;
    out.kind = rowKindOf(message);
    out.own = message.position;
    out.signature = rowSignature(message, context);
    // The height is not known yet and is filled in before each later return, except for a hidden
    // row, whose height stays 0.
    out.row = QRectF(0, 0, width, 0);
    switch (out.kind) {
    case RowKind::hidden:
        out.height = 0;
        return out;
    case RowKind::unreadLine: {
        out.pill = QRectF(0, 5, width, 32);
        out.pillText = text("unread_message");
        out.pillTextColor = QColor(0xFF999999);
        out.pillFill = Qt::white;
        out.height = 5 + 32 + 10;
        break;
    }
    case RowKind::cancelAccount:
        layoutPill(out, QStringLiteral("对方无法接收消息"), font(13), 5, 5, 0, 0, QColor(0xFFFF5F82),
                   Qt::transparent);
        break;
    case RowKind::daySeparator:
        layoutPill(out, getMessageTimeViewDay(message.timetoken), font(12), 6.67, 6.67, 12, 4,
                   QColor(0xFF666666), Qt::white);
        break;
    case RowKind::notice: {
        const QString text = noticeText(message);
        layoutPill(out, text, font(12), 10, 18, 0, 0, QColor(0xFF999999), Qt::transparent);
        // Only the margins remain: 10 above and 18 below, without the line of text that layoutPill
        // counted.
        if (text.isEmpty()) {
            out.height = 28;
        }
        break;
    }
    case RowKind::standalone:
        if (kindOrNone(message) == QLatin1String("notification")) {
            layoutNotification(out, message, context.ownUuid);
            break;
        }
        if (newer::isFinanceKind(kindOrNone(message))) {
            auto card = std::make_shared<newer::FinanceCardLayout>(
                newer::layoutFinanceCard(message, kAvatarLeft, width - kAvatarLeft, 8));
            out.height = card->rowHeight;
            out.finance = std::move(card);
            break;
        }
        layoutPill(out, QStringLiteral("[") + kindOrNone(message) + QStringLiteral("]"), font(12), 10, 10, 12,
                   6, QColor(0xFF666666), QColor(0xFFFFFFFF));
        break;
    case RowKind::message:
        break;
    }
    // Each case above has to leave out.height set, because the row's rectangle takes it from here.
    if (out.kind != RowKind::message) {
        out.row.setHeight(out.height);
        return out;
    }

    const double top = 6;
    const double bottom = 6;
    // Selection column.
    double x = 0;
    if (context.isMultiSelect) {
        const int memberType = context.currentMemberType.value_or(2);
        // Own messages and those of a private chat can always be ticked; in a group, others'
        // messages can for member types 1 and 3. An unknown member type counts as 2 and therefore
        // cannot.
        out.checkable = out.own || !context.isGroup || memberType == 1 || memberType == 3;
        if (out.checkable) {
            out.checkBox = QRectF(kBoxLeft, top + 4, kBoxSide, kBoxSide);
            x = kBoxLeft + kBoxSide;
        } else {
            // A row that cannot be ticked still gives up some width at the left, through x, so its
            // contents are shifted during selection too.
            out.checkBox = QRectF(0, top, kBlankWidth, kBoxSide);
            x = kBlankWidth;
        }
    }
    if (!out.own) {
        out.avatar = QRectF(x + kAvatarLeft, top, kAvatarSide, kAvatarSide);
        QString address = message.avatar;
        // A contact's non-empty avatar wins over the one stored in the message, which remains the
        // fallback for strangers.
        if (ContactStoreLink* contacts = messagingParts().contacts) {
            if (const std::optional<FriendList> contact =
                    contacts->getfriendByUuid(messageTextAt(message, "uuid"));
                contact && contact->avatar && !contact->avatar->isEmpty()) {
                address = *contact->avatar;
            }
        }
        out.avatarAddress = address;
        x = out.avatar.right() + 8;
    }
    const double rightLimit = out.own ? width - kOwnRightGap : width - 10;
    out.body = bodyKindOf(message);
    if (out.body == BodyKind::money) {
        // A bare card: no bubble, name, status line or send marks.
        out.bubbleFilled = false;
        const MoneyBodyPlace place{x, rightLimit, top, out.own};
        double bottomEdge = 0;
        if (kindOrNone(message) == QLatin1String("transfer")) {
            auto card = std::make_shared<TransferBodyLayout>(TransferBody::layout(message, place));
            bottomEdge = card->rowHeight;
            out.bubble = card->card;
            out.transfer = std::move(card);
        } else {
            // The card's decoded text and members are run-time caches of the message itself.
            auto card = std::make_shared<TopUpBodyLayout>(
                ChatGameTopUpBody::layout(const_cast<ChatMessage&>(message), place));
            bottomEdge = card->rowHeight;
            out.bubble = card->card;
            out.topUp = std::move(card);
        }
        // The card's own row height is used as it is, while the avatar still needs the bottom
        // margin added. The larger of the two keeps a low card from cutting off the avatar.
        const double rowH =
            std::max(bottomEdge, out.avatar.isEmpty() ? 0.0 : out.avatar.bottom() + bottom);
        out.height = static_cast<int>(std::ceil(rowH));
        out.row.setHeight(out.height);
        return out;
    }
    // In a narrow window, or when x already passes the right limit, 60 is used, so the room for
    // text never drops below 60 - 16 = 44.
    const double whole = std::max(60.0, std::min(kMaxWhole, rightLimit - x));
    const double padL = 8;
    const double padR = 8;
    const double padTop = 5;
    const double padBottom = 8;
    const QColor ink = out.own ? QColor(Qt::white) : QColor(0, 0, 0, 222);

    double innerMax = whole - padL - padR;
    double contentW = 0;
    // The running bottom edge of the content, measured from the bubble's top. It already includes
    // the top padding, so only the bottom padding is added when the bubble is sized.
    double y = padTop;
    std::vector<TextBlock*> blocks;

    if (out.body == BodyKind::framed) {
        // The newer layout's body stands alone, without bubble and forward line.
        out.bubbleFilled = false;
    } else if (const std::optional<QString> name = forwardName(message, context.ownUuid)) {
        QSizeF size;
        out.forward =
            makeBlock(text("forward_from") + QStringLiteral(": ") + *name, font(10), ink, innerMax, &size);
        out.forward->origin = QPointF(0, y);
        y += size.height() + 5;
        contentW = std::max(contentW, size.width());
    }

    const QString kind = kindOrNone(message);
    const bool burnHidden =
        kind == QLatin1String("burning") && !message.isBurningOpen.value() && !message.position;
    double lastLine = 0;
    QSizeF size;
    switch (out.body) {
    case BodyKind::text: {
        QString text = shownText(message);
        // These command words are stored as the message's text and are shown as the notice
        // belonging to them.
        if (text == QLatin1String("/init_follow") || text == QLatin1String("/bind_club") ||
            text == QLatin1String("/bind_tribe")) {
            text = MessageNotices::getTextByServiceKey(text);
        }
        const double pixel = isEmojiOnly(text) ? 22 : 15;
        // innerMax itself is lowered, not a copy, so the later test for room beside the last line
        // uses the same limit the text was wrapped at.
        innerMax = std::min(innerMax, kTextBodyMax);
        if (!out.own) {
            QSizeF nameSize;
            out.name = makeBlock(message.nickName, font(12), QColor(kOwnFill), innerMax, &nameSize);
            out.name->origin = QPointF(0, y);
            y += nameSize.height() + 2;
            contentW = std::max(contentW, nameSize.width());
        }
        const LinkifiedText linked = linkifySelectable(text);
        // The block takes linked.text, not text, because the link spans are indexes into the
        // former.
        out.text = makeBlock(linked.text, font(pixel, QFont::Medium), ink, innerMax, &size, &lastLine);
        out.text->links = linked.links;
        out.text->selectable = true;
        break;
    }
    case BodyKind::mention: {
        const MentionBody mention = buildMentionBody(message);
        // The size depends on the message's own wording, before names are woven in; an "@name"
        // would keep the text from being emoji only.
        const double pixel = isEmojiOnly(shownText(message)) ? 17 : 15;
        if (!out.own) {
            QSizeF nameSize;
            out.name = makeBlock(message.nickName, font(12), QColor(kOwnFill), innerMax, &nameSize);
            out.name->origin = QPointF(0, y);
            y += nameSize.height() + 2;
            contentW = std::max(contentW, nameSize.width());
        }
        out.text = makeBlock(mention.text, font(pixel, QFont::Medium), ink, innerMax, &size, &lastLine);
        out.text->links = mention.links;
        out.text->mentions = mention.mentions;
        out.text->selectable = true;
        break;
    }
    case BodyKind::link: {
        QString address = messageTextAt(message, "text");
        // An address accepted only by isSimpleUrl gets a scheme for opening; the text on screen
        // stays as it was written.
        if (!isUrl(address) && isSimpleUrl(address)) {
            address = QStringLiteral("https://") + address;
        }
        out.linkAddress = address;
        const QString text = shownText(message);
        out.text = makeBlock(text, font(16), linkInk(out.own), std::min(innerMax, 400.0), &size, &lastLine);
        // A single span from 0 to the text's length makes the whole body clickable.
        out.text->links = {LinkSpan{0, static_cast<int>(text.size()), address}};
        out.text->selectable = true;
        break;
    }
    case BodyKind::reply: {
        // The quote and the text share one width: the text is wrapped at parts.minWidth and the
        // content is made at least that wide, so the bubble encloses both. The quote is laid out
        // from y 0 and then moved below a possible forward line.
        const ReplyBodyParts parts = layoutReplyBody(message, context.channel, out.own, rightLimit - x - padL - padR);
        if (parts.body.quote) {
            out.reply = parts.body;
            out.reply->translate(QPointF(0, y));
            y += parts.quoteHeight;
        }
        contentW = std::max(contentW, parts.minWidth);
        out.text = makeBlock(parts.contentText, font(parts.contentPixel, QFont::Medium), ink, parts.minWidth, &size,
                             &lastLine);
        out.text->links = parts.links;
        out.text->mentions = parts.mentions;
        out.text->selectable = true;
        break;
    }
    case BodyKind::placeholder:
        if (kind == QLatin1String("service")) {
            // A service message that the carried kind did not lay out: a page card, or the fallback text.
            if (newer::ChatServiceBody::innerKind(message) == QStringLiteral("html5")) {
                auto card = std::make_shared<newer::CardBodyLayout>(
                    newer::layoutPageBody(message, QPointF(0, y), innerMax));
                contentW = std::max(contentW, card->box.width());
                // The card was laid out starting at y, so its bottom is already the new running
                // edge; adding its height would count the start twice.
                y = card->box.bottom();
                out.page = std::move(card);
            } else {
                out.serviceFallback = true;
                out.text = makeBlock(newer::ChatServiceBody::fallbackText(), font(15), ink, innerMax, &size,
                                     &lastLine);
            }
            break;
        }
        [[fallthrough]];
    case BodyKind::framed:
    case BodyKind::money:
        out.text = makeBlock(QStringLiteral("[") + kind + QStringLiteral("]"), font(14), ink, innerMax, &size,
                             &lastLine);
        break;
    case BodyKind::unknown:
        // A burn-after-reading message of a kind without a body says only that.
        out.text =
            makeBlock(kind == QLatin1String("burning") ? unknownMessageText()
                                                       : unknownMessageText() + QStringLiteral(" ") + kind,
                      font(15), ink, innerMax, &size, &lastLine);
        break;
    case BodyKind::image:
    case BodyKind::video:
    case BodyKind::voice:
    case BodyKind::file:
    case BodyKind::card:
        // Returns the new bottom edge and reports its width through contentW, so the steps below
        // continue as for text.
        y = layoutMediaBody(out, message, innerMax, y, &contentW);
        break;
    }
    // The block built above is replaced as a whole, so the hidden words and their link spans do
    // not reach the row. The icon's width and a gap of 4 are added to the size, since the label
    // starts behind the icon.
    if (burnHidden && (out.body == BodyKind::text || out.body == BodyKind::link)) {
        // A received burn-after-reading text not yet opened.
        out.burnHidden = true;
        const double pixel = out.body == BodyKind::link ? 16 : 15;
        const double icon = out.body == BodyKind::link ? 18 : 12;
        out.text = makeBlock(QStringLiteral("点击查看"), font(pixel), QColor(0xFF918F99), innerMax, &size,
                             &lastLine);
        out.burnIcon = QRectF(0, 0, icon, icon);
        size.setWidth(size.width() + icon + 4);
    }
    if (out.text) {
        out.text->origin = QPointF(out.burnHidden ? out.burnIcon.width() + 4 : 0, y);
        out.text->linkColor = QColor(kLinkColor);
        if (out.body == BodyKind::link) {
            out.text->linkColor = linkInk(out.own);
        }
        out.burnIcon.moveTop(y + 2);
        y += size.height();
        contentW = std::max(contentW, size.width());
    }

    // Status line: on the last line when it leaves room, else under it.
    const bool edited = editMarkOf(message) == 1;
    out.timeText = getMessageTimeHM(message.timetoken);
    out.editText = edited ? text("already_edit") : QString();
    const QFontMetricsF small(font(10));
    const double timeW = small.horizontalAdvance(out.timeText);
    const double editW = edited ? small.horizontalAdvance(out.editText) + 8 : 0;
    // For an own edited message with a time 28 wide and an edit label 30 wide, editW is 38 and the
    // line takes 38 + 4 + 28 + 12 = 82. The 12 are the send mark of 8 and its gap of 4.
    const double statusW = editW + (edited ? 4 : 0) + timeW + (out.own ? 4 + 8 : 0);
    const double statusH = 14;
    const double forecast = widthForecast(message);
    // With innerMax 300 and a forecast of 60, a last line of 180 shares its line with the time and
    // the content becomes at least 240 wide. A last line of 260 would need 320, so the status line
    // goes below and adds 14 to the height. Bodies without a text block take the second way.
    if (out.text && lastLine + forecast <= innerMax && out.text->layout->lineCount() > 0) {
        contentW = std::max(contentW, lastLine + forecast);
        y = std::max(y, y - 0.0);
    } else {
        contentW = std::max(contentW, statusW);
        y += statusH;
    }
    // The paddings are subtracted here because they are added again just below, which brings the
    // bubble to the fixed size. The box is a minimum: larger content still widens it.
    if (const std::optional<QSizeF> fixed = burnFixedBox(message, out.body)) {
        // An unopened burn-after-reading text or link stands in its fixed box.
        contentW = std::max(contentW, fixed->width() - padL - padR);
        y = std::max(y, fixed->height() - padBottom);
    }
    const double bubbleW = std::ceil(contentW + padL + padR);
    const double bubbleH = std::ceil(y + padBottom);
    // An own bubble ends at the right limit and grows to the left; another's starts beside the
    // avatar.
    const double bubbleX = out.own ? rightLimit - bubbleW : x;
    out.bubble = QRectF(bubbleX, top, bubbleW, bubbleH);
    // Put the blocks into row coordinates.
    const QPointF inner(bubbleX + padL, top);
    // The offset has no top padding in it, since y began with that. What is left out of the moves
    // below stays in bubble coordinates and would be drawn near the row's left edge.
    out.media.translate(inner);
    if (out.page) {
        // The shared card is const, so a copy is moved and put in its place.
        auto placed = std::make_shared<newer::CardBodyLayout>(*out.page);
        placed->translate(inner);
        out.page = std::move(placed);
    }
    // Covers the text blocks by their origins; a block added to RowLayout has to join this list.
    for (std::optional<TextBlock>* block : {&out.forward, &out.name, &out.text, &out.caption}) {
        if (*block) {
            (*block)->origin += inner;
        }
    }
    if (out.burnHidden) {
        out.burnIcon.translate(inner);
    }
    if (out.reply) {
        out.reply->translate(inner);
    }
    // The line sinks 3 pixels into the bottom padding: with the bubble's bottom at 100 it runs
    // from 81 to 95.
    const double statusY = out.bubble.bottom() - padBottom - statusH + 3;
    // sx walks from right to left, past the mark, the time and the edit label. With the bubble
    // ending at 300, the mark takes 284 to 292, a time of 28 takes 252 to 280 and a label of 38
    // takes 210 to 248. The status rectangle then spans 210 to 292, the 82 reckoned as statusW.
    double sx = out.bubble.right() - padR;
    if (out.own) {
        out.mark = QRectF(sx - 8, statusY + 3, 8, 8);
        sx -= 8 + 4;
    }
    out.timeRect = QRectF(sx - timeW, statusY, timeW, statusH);
    sx -= timeW;
    if (edited) {
        out.editPill = QRectF(sx - 4 - editW, statusY, editW, statusH);
        sx -= 4 + editW;
    }
    out.status = QRectF(sx, statusY, out.bubble.right() - padR - sx, statusH);
    // The avatar can reach lower than a short bubble, so the row ends below whichever is lower;
    // own rows have no avatar and count 0 for it.
    const double rowH =
        std::max(out.bubble.bottom(), out.avatar.isEmpty() ? 0.0 : out.avatar.bottom()) + bottom;
    out.height = static_cast<int>(std::ceil(rowH));
    out.row.setHeight(out.height);
    return out;
}

} // namespace app
