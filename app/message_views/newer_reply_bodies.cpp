/*
 * Turns a reply into what its row shows. The quoted message yields a sender name, one line of text
 * and a thumbnail, chosen by its "mType"; the reply itself yields a content kind, a text to
 * measure and a body width, chosen by its "replyType". layoutQuoteBar gathers the quoted parts
 * into a ReplyBodyLayout, and paintThumbnail later draws from that layout. No state is kept here
 * between calls.
 */
#include "app/message_views/newer_reply_bodies.h"
#include "app/core/translation_service.h"

#include "app/core/emoji_text.h"
#include "app/core/text_utils.h"
#include "app/message_views/kind_placeholders.h"
#include "app/message_views/newer_row_friends.h"
#include "app/message_views/newer_row_parts.h"
#include "app/service/records/message_kinds.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/translations.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>

namespace app::newer::ChatReplyBody {

namespace {

using message_values::textAt;

// Keeps a missing key apart from a held value, so callers can give each case its own fallback. The
// map is dereferenced unchecked, so the message must carry one.
std::optional<QString> fieldOf(const ChatMessage& message, std::string_view key) {
    return textAt(*message.map, key);
}

// The quote text of a mention message; strict: a missing "text" or "userList" has texts of its own.
QString mentionQuote(const ChatMessage& quoted, bool strict) {
    const std::optional<QString> text = fieldOf(quoted, "text");
    const std::optional<QString> users = fieldOf(quoted, "userList");
    // Only a quoted message of type at is read strictly. A quoted reply of kind "@" passes false,
    // and its missing text goes on as an empty string.
    if (strict && !text) {
        return app::text("text_message");
    }
    // Applies in both modes, and an empty list counts as a missing one: with text "hi" and an
    // empty "userList" the tip is returned and "hi" is not shown.
    if (!users || users->isEmpty()) {
        return app::text("update_version_tip");
    }
    return mentionText(text.value_or(QString()), *users);
}

} // namespace

QString quoteName(const ChatMessage& quoted) {
    if (const std::optional<FriendList> contact = friendByUuid(textOf(quoted, "uuid"))) {
        // The friend's record wins over the name carried by the message. With remark "Bo" and
        // nickname "Robert" the result is "Bo"; a friend with neither gives an empty string, not
        // the quoted nickname.
        return contact->friendRemark ? *contact->friendRemark : contact->nickName.value_or(QString());
    }
    return quoted.nickName;
}

QString mentionText(const QString& text, const QString& userList) {
    // The carried text is first split into segments and mention entries, then each name is
    // resolved through the callback by user id, so a friend's own record can replace the carried
    // name.
    const MentionSegments read = readMentionText(text, userList);
    return mentionDisplayText(read, [](const MentionEntry& entry) {
        return mentionDisplayName(entry, friendByUserIdText(entry.userId));
    });
}

QString quoteText(const ChatMessage& quoted) {
    switch (getType(textOf(quoted, "mType"))) {
    case MessageBodyType::text:
    case MessageBodyType::link:
        // Returned whole, line breaks included; layoutQuoteBar joins the lines and cuts them to
        // the bar's width.
        return textOf(quoted, "text");
    case MessageBodyType::image:
        return kindPlaceholder("picture");
    case MessageBodyType::file:
        // The placeholder is used only when "fileName" is missing; a held name is returned as it
        // is.
        return fieldOf(quoted, "fileName").value_or(kindPlaceholder("file"));
    case MessageBodyType::voice:
        return kindPlaceholder("voice");
    case MessageBodyType::video:
        return kindPlaceholder("video");
    case MessageBodyType::card:
        return textOf(quoted, "fName");
    case MessageBodyType::at:
        return mentionQuote(quoted, true);
    // A quoted reply is summed up by its own content, so the message it quotes in turn is not
    // followed. The kinds mirror the outer cases, except that a card name gets a prefix and a
    // mention is read without the strict text check. A missing or unmatched "replyType" ends in
    // the unknown text.
    case MessageBodyType::reply: {
        const QString kind = textOf(quoted, "replyType");
        if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
            return textOf(quoted, "text");
        }
        if (kind == QLatin1String("image")) {
            return kindPlaceholder("picture");
        }
        if (kind == QLatin1String("file")) {
            return fieldOf(quoted, "fileName").value_or(kindPlaceholder("file"));
        }
        if (kind == QLatin1String("voice")) {
            return kindPlaceholder("voice");
        }
        if (kind == QLatin1String("video")) {
            return kindPlaceholder("video");
        }
        if (kind == QLatin1String("card")) {
            return QStringLiteral("卡片人名称") + textOf(quoted, "fName");
        }
        if (kind == QLatin1String("@")) {
            return mentionQuote(quoted, false);
        }
        return text("unknown_msg");
    }
    case MessageBodyType::topUpWithdraw:
        return QStringLiteral("[") + text("top_up_withdraw") + text("message") + QStringLiteral("]");
    default:
        return text("unknown_msg");
    }
}

QuoteThumb thumbnail(const ChatMessage& quoted) {
    QuoteThumb thumb;
    // Set before the switch, so it holds for each kind. A quoted reply has no case below: even
    // when its "replyType" is "image" it keeps the initial kind, while quoteText gives it the
    // picture placeholder.
    thumb.radius = 5;
    switch (getType(textOf(quoted, "mType"))) {
    case MessageBodyType::image:
        thumb.kind = QuoteThumb::Kind::image;
        // The key of the picture differs by kind: "path" for an image, "url" for a video,
        // "cardAvatar" for a card. File and voice set no address.
        thumb.address = textOf(quoted, "path");
        break;
    case MessageBodyType::file:
        thumb.kind = QuoteThumb::Kind::file;
        break;
    case MessageBodyType::voice:
        thumb.kind = QuoteThumb::Kind::voice;
        break;
    case MessageBodyType::video:
        thumb.kind = QuoteThumb::Kind::video;
        thumb.address = textOf(quoted, "url");
        break;
    case MessageBodyType::card:
        thumb.kind = QuoteThumb::Kind::card;
        thumb.address = textOf(quoted, "cardAvatar");
        break;
    default:
        break;
    }
    return thumb;
}

Content contentOf(const ChatMessage& reply) {
    // "none" matches no entry of the table, so a missing "replyType" and an unknown one both end
    // as Content::fallback. The comparison is exact, case included.
    const QString kind = fieldOf(reply, "replyType").value_or(QStringLiteral("none"));
    const std::pair<const char*, Content> kinds[] = {{"text", Content::text},   {"@", Content::mention},
                                                     {"link", Content::link},   {"card", Content::card},
                                                     {"image", Content::image}, {"file", Content::file},
                                                     {"video", Content::video}, {"voice", Content::voice}};
    for (const auto& [name, content] : kinds) {
        if (kind == QLatin1String(name)) {
            return content;
        }
    }
    return Content::fallback;
}

// Counts fallback as text, so a reply of unknown kind is measured by its "text" instead of being
// left without a width.
bool isTextLike(Content content) {
    return content == Content::text || content == Content::mention || content == Content::link ||
           content == Content::fallback;
}

std::optional<QString> contentKind(Content content) {
    switch (content) {
    case Content::card:
        return QStringLiteral("card");
    case Content::image:
        return QStringLiteral("image");
    case Content::file:
        return QStringLiteral("file");
    case Content::video:
        return QStringLiteral("video");
    case Content::voice:
        return QStringLiteral("voice");
    // Reached by the four contents that isTextLike accepts. A content added to the enum would land
    // here too, so it must be entered either there or in a case above.
    default:
        return std::nullopt;
    }
}

QString measuredText(const ChatMessage& reply) {
    // The names put in for the mentions can be longer or shorter than the carried text, so the
    // width must be taken from the expanded form.
    if (contentOf(reply) == Content::mention) {
        return mentionText(textOf(reply, "text"), textOf(reply, "userList"));
    }
    return textOf(reply, "text");
}

std::optional<double> bodyWidth(const ChatMessage& reply, bool quoteFound, double windowWidth) {
    const double full = SizeExtension::w(600);
    // With a quote the bar sets the width, so the content is not measured at all.
    if (quoteFound) {
        return full;
    }
    if (!isTextLike(contentOf(reply))) {
        return std::nullopt;
    }
    const QString text = measuredText(reply);
    QFont font(QStringLiteral("PingFang SC"));
    // Emoji-only text is measured at the larger size. The cast drops the fraction: a scaled size
    // of 16.8 becomes 16.
    font.setPixelSize(static_cast<int>(SizeExtension::sp(isEmojiOnly(text) ? 25 : 16)));
    const QFontMetricsF metrics(font);
    // Measured with word wrap inside the full width, then rounded up, so that a lost fraction
    // cannot push the last word onto another line.
    const double measured = std::ceil(
        metrics.boundingRect(QRectF(0, 0, full, metrics.lineSpacing() * 200), Qt::TextWordWrap, text)
            .width());
    // With a window of 500 and w(60) at 40 the limit is 350 - 40 = 310. A measured 200 gives 274
    // for an own reply and 260 for another's; a measured 320 gives 336 on either side.
    if (measured < windowWidth * 0.7 - SizeExtension::w(60)) {
        return measured + (reply.position ? 74 : 60);
    }
    return measured + 16;
}

} // namespace app::newer::ChatReplyBody

#include <QPainter>
#include <QPainterPath>

namespace app::newer::ChatReplyBody {

ReplyBodyLayout layoutQuoteBar(const std::shared_ptr<const ReplyQuote>& quote, bool own, QPointF topLeft,
                               double width) {
    ReplyBodyLayout bar;
    bar.own = own;
    // Without a quoted message the bar comes back with only its side set, not moved to topLeft.
    if (!quote || !quote->quoted) {
        return bar;
    }
    constexpr double kThumbSide = 32;
    bar.quote = quote;
    bar.thumb = thumbnail(*quote->quoted);
    bar.quoteBox = QRectF(0, 0, width, kQuoteBarHeight);
    bar.bar = QRectF(0, 0, 3, kQuoteBarHeight);
    // x is the left edge of the next part. It starts at 9, after the 3 wide bar and a gap of 6. A
    // thumbnail sits at (9, 11), since (54 - 32) / 2 = 11, and moves x to 47. In a width of 400
    // the preview then has 400 - 47 - 8 = 345, or 383 without a thumbnail.
    double x = 3 + 6;
    if (bar.thumb.kind != QuoteThumb::Kind::none) {
        bar.thumbBox = QRectF(x, (kQuoteBarHeight - kThumbSide) / 2, kThumbSide, kThumbSide);
        x += kThumbSide + 6;
    }
    QFont small(QStringLiteral("PingFang SC"));
    small.setPixelSize(11);
    const QFontMetricsF metrics(small);
    bar.heading = text("quote") + QStringLiteral("：");
    bar.name = quoteName(*quote->quoted);
    // Text points are baselines, so the ascent is added to put the tops of the two lines at 10 and
    // 30.
    bar.headingAt = QPointF(x, 10 + metrics.ascent());
    bar.previewAt = QPointF(x, 30 + metrics.ascent());
    // One line, cut with an ellipsis; a multi-line text shows its lines joined.
    bar.preview =
        metrics.elidedText(oneLine(quoteText(*quote->quoted)), Qt::ElideRight, std::max(0.0, width - x - 8));
    // Everything above is laid out from (0, 0) and moved in one step. A part set after this call
    // would stay behind at the origin.
    bar.translate(topLeft);
    return bar;
}

void paintThumbnail(QPainter& painter, const ReplyBodyLayout& bar) {
    if (bar.thumb.kind != QuoteThumb::Kind::voice) {
        paintQuoteThumb(painter, bar.thumbBox, bar.thumb);
        return;
    }
    // The voice mark in the quoted sender's colour: white for the user's own note, else black, each on a
    // tile that keeps it readable on either bubble.
    const bool ownQuoted = bar.quote && bar.quote->quoted && bar.quote->quoted->position;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ownQuoted ? QColor(0xFF6715FF) : QColor(0xFFE6E3EF));
    painter.drawRoundedRect(bar.thumbBox, bar.thumb.radius, bar.thumb.radius);
    painter.setPen(QPen(ownQuoted ? QColor(Qt::white) : QColor(Qt::black), 2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = bar.thumbBox.center();
    // Five upright strokes 4 apart around the centre, 5, 9, 14, 9 and 5 high. They span x from -8
    // to 8, well inside the 32 wide tile.
    for (int i = -2; i <= 2; ++i) {
        const double h = i == 0 ? 14 : (std::abs(i) == 1 ? 9 : 5);
        painter.drawLine(QPointF(c.x() + i * 4, c.y() - h / 2), QPointF(c.x() + i * 4, c.y() + h / 2));
    }
    painter.restore();
}

} // namespace app::newer::ChatReplyBody
