// The reply body of the message list: the quote of the answered message, read once per row from the
// conversation's table, above the reply's own content.
#include "app/chat_screen/chat_reply_body.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/chat_row_layout.h"
#include "app/chat_screen/messaging_colours.h"
#include "app/core/emoji_text.h"
#include "app/core/file_utils.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_tool.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kQuoteHeight = 54;
constexpr double kThumbSide = 32;
constexpr double kPreviewMax = 290;
constexpr QRgb kOwnQuoteFill = 0xFF7C36FF;
constexpr QRgb kOwnBar = 0xFF956CFF;
constexpr QRgb kOtherBar = 0xFF7C36FF;

QFont quoteFont(bool bold) {
    QFont font = row_style::font(11, bold ? QFont::Bold : QFont::Normal);
    return font;
}

QCoro::Task<> readQuote(QString channel, QString replyTimeToken, std::shared_ptr<ReplyQuote> into,
                        qint64 replyRow) {
    Rows rows;
    try {
        auto selecting = messagingDatabase().selectMessageWithTimeToken(channel, replyTimeToken);
        rows = co_await selecting;
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("reply quote not read: ") + QString::fromUtf8(error.what()));
    }
    into->state = ReplyQuote::State::absent;
    for (const Row& row : rows) {
        try {
            auto decoding = ChatMessage::fromDatabaseJson(row);
            ChatMessagePtr quoted = co_await decoding;
            if (quoted) {
                into->quoted = quoted;
                into->name = senderDisplayName(*quoted);
                into->preview = messagePreviewText(quoted.get());
                into->state = ReplyQuote::State::shown;
            }
        } catch (const MessageDecodeError& error) {
            FileUtils::writeToLogFile(QStringLiteral("reply quote row skipped: ") +
                                      QString::fromStdString(error.column()));
        }
    }
    emit ReplyQuotes::instance().loaded(replyRow);
}

} // namespace

// ---- Quotes ----

ReplyQuotes& ReplyQuotes::instance() {
    static ReplyQuotes quotes;
    return quotes;
}

std::shared_ptr<const ReplyQuote> ReplyQuotes::quoteFor(const QString& channel, const ChatMessage& reply) {
    const QString key = channel + QLatin1Char('/') + QString::number(reply.timetoken);
    if (std::shared_ptr<ReplyQuote>* held = m_quotes.object(key)) {
        return *held;
    }
    auto quote = std::make_shared<ReplyQuote>();
    m_quotes.insert(key, new std::shared_ptr<ReplyQuote>(quote));
    const QString answered = messageTextAt(reply, "replyTimeToken");
    bool numeric = false;
    answered.toLongLong(&numeric);
    if (channel.isEmpty() || !numeric) {
        quote->state = ReplyQuote::State::absent;
        return quote;
    }
    ++m_reads;
    framework::startTask(readQuote(channel, answered, quote, reply.timetoken), QStringLiteral("replyQuote"));
    return quote;
}

void ReplyQuotes::preset(const QString& channel, qint64 replyRow, ReplyQuote quote) {
    m_quotes.insert(channel + QLatin1Char('/') + QString::number(replyRow),
                    new std::shared_ptr<ReplyQuote>(std::make_shared<ReplyQuote>(std::move(quote))));
}

void ReplyQuotes::clear() {
    m_quotes.clear();
}

// ---- Names and previews ----

QString senderDisplayName(const ChatMessage& message) {
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        if (const std::optional<FriendList> contact =
                contacts->getfriendByUuid(messageTextAt(message, "uuid"))) {
            if (contact->friendRemark && !contact->friendRemark->isEmpty()) {
                return *contact->friendRemark;
            }
            return contact->nickName.value_or(QString());
        }
    }
    const QString carried = messageTextAt(message, "nickName");
    return carried.isEmpty() ? message.nickName : carried;
}

QString messagePreviewText(const ChatMessage* message) {
    if (!message) {
        return {};
    }
    if (MessageNoticesLink* notices = messagingParts().notices) {
        return notices->getMessageToText(*message);
    }
    return shownText(*message);
}

QString mentionTextWithNames(const QString& text, const QString& userList) {
    const MentionSegments read = readMentionText(text, userList);
    ContactStoreLink* contacts = messagingParts().contacts;
    return mentionDisplayText(read, [contacts](const MentionEntry& entry) {
        bool numeric = false;
        const qint64 userId = entry.userId.toLongLong(&numeric);
        if (contacts && numeric) {
            if (const std::optional<FriendList> contact = contacts->friendByUserId(userId)) {
                if (contact->friendRemark && !contact->friendRemark->isEmpty()) {
                    return *contact->friendRemark;
                }
                return contact->nickName.value_or(QString());
            }
        }
        return entry.name.value_or(QString());
    });
}

// ---- Thumbnails ----

QuoteThumb quoteThumbOf(const ChatMessage* quoted, bool inBar) {
    QuoteThumb thumb;
    if (!quoted) {
        return thumb;
    }
    QString kind = messageTextAt(*quoted, "mType");
    bool nested = false;
    if (kind == QLatin1String("reply") && !inBar) {
        kind = messageTextAt(*quoted, "replyType");
        nested = true;
    }
    if (kind == QLatin1String("image")) {
        thumb.kind = QuoteThumb::Kind::image;
        thumb.address = quoted->localPath.value_or(messageTextAt(*quoted, "path"));
        thumb.radius = inBar ? 10.67 : (nested ? 10.67 : 5);
    } else if (kind == QLatin1String("file")) {
        thumb.kind = QuoteThumb::Kind::file;
    } else if (kind == QLatin1String("voice")) {
        thumb.kind = QuoteThumb::Kind::voice;
    } else if (kind == QLatin1String("video")) {
        thumb.kind = QuoteThumb::Kind::video;
        thumb.address = messageTextAt(*quoted, "path");
    } else if (kind == QLatin1String("card")) {
        thumb.kind = QuoteThumb::Kind::card;
        thumb.address = messageTextAt(*quoted, "cardAvatar");
    }
    return thumb;
}

void paintQuoteThumb(QPainter& painter, const QRectF& box, const QuoteThumb& thumb) {
    if (thumb.kind == QuoteThumb::Kind::none || box.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, thumb.radius, thumb.radius);
    const auto picture = [&](QColor fallback) {
        const QFileInfo file(thumb.address);
        QPixmap pixmap;
        if (!thumb.address.startsWith(QLatin1String("http")) && file.isFile()) {
            pixmap.load(thumb.address);
        }
        painter.setClipPath(clip);
        if (pixmap.isNull()) {
            painter.fillRect(box, fallback);
        } else {
            painter.drawPixmap(box.toRect(), pixmap.scaled(box.size().toSize(), Qt::KeepAspectRatioByExpanding,
                                                            Qt::SmoothTransformation));
        }
        painter.setClipping(false);
    };
    switch (thumb.kind) {
    case QuoteThumb::Kind::image:
    case QuoteThumb::Kind::card:
        picture(QColor(0xFFD9CCF7));
        break;
    case QuoteThumb::Kind::video: {
        picture(QColor(0xFF3B3355));
        QPainterPath play;
        const QPointF c = box.center();
        play.moveTo(c + QPointF(-5, -7));
        play.lineTo(c + QPointF(8, 0));
        play.lineTo(c + QPointF(-5, 7));
        play.closeSubpath();
        painter.fillPath(play, Qt::white);
        break;
    }
    case QuoteThumb::Kind::file: {
        painter.fillPath(clip, QColor(0xFF06ADB8));
        const QRectF page = box.adjusted(box.width() * 0.3, box.height() * 0.22, -box.width() * 0.3,
                                         -box.height() * 0.22);
        painter.setPen(QPen(Qt::white, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(page, 2, 2);
        break;
    }
    case QuoteThumb::Kind::voice: {
        painter.fillPath(clip, QColor(kMessagingViolet));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = box.center();
        for (int i = -2; i <= 2; ++i) {
            const double h = (i == 0 ? 12 : (std::abs(i) == 1 ? 8 : 4));
            painter.drawLine(QPointF(c.x() + i * 4, c.y() - h / 2), QPointF(c.x() + i * 4, c.y() + h / 2));
        }
        break;
    }
    case QuoteThumb::Kind::none:
        break;
    }
    painter.restore();
}

// ---- The body ----

void ReplyBodyLayout::translate(QPointF by) {
    quoteBox.translate(by);
    bar.translate(by);
    thumbBox.translate(by);
    headingAt += by;
    previewAt += by;
}

ReplyBodyParts layoutReplyBody(const ChatMessage& reply, const QString& channel, bool own, double maxWidth) {
    ReplyBodyParts parts;
    parts.body.own = own;
    const QString replyType = messageTextAt(reply, "replyType");
    if (replyType == QLatin1String("text") || replyType == QLatin1String("link")) {
        parts.contentText = shownText(reply);
        if (replyType == QLatin1String("link")) {
            parts.links = {LinkSpan{0, static_cast<int>(parts.contentText.size()), parts.contentText}};
        } else {
            const LinkifiedText linked = linkifySelectable(parts.contentText);
            parts.contentText = linked.text;
            parts.links = linked.links;
        }
    } else if (replyType == QLatin1String("@")) {
        const MentionBody mention = buildMentionBody(reply);
        parts.contentText = mention.text;
        parts.mentions = mention.mentions;
        parts.links = mention.links;
    } else if (replyType == QLatin1String("image")) {
        parts.contentText = bracketedText("picture");
    } else if (replyType == QLatin1String("video")) {
        parts.contentText = bracketedText("video");
    } else if (replyType == QLatin1String("voice")) {
        parts.contentText = bracketedText("voice");
    } else if (replyType == QLatin1String("file")) {
        parts.contentText = messageTextAt(reply, "fileName");
        if (parts.contentText.isEmpty()) {
            parts.contentText = bracketedText("file");
        }
    } else if (replyType == QLatin1String("card")) {
        parts.contentText = bracketedText("card");
    } else {
        parts.contentText = unknownMessageText();
    }
    if (replyType == QLatin1String("image") || replyType == QLatin1String("video") ||
        replyType == QLatin1String("file")) {
        const QString caption = messageTextAt(reply, "descriptionText");
        if (!caption.isEmpty()) {
            parts.contentText = caption + QLatin1Char('\n') + parts.contentText;
        }
    }
    parts.contentPixel = isEmojiOnly(parts.contentText) ? ChatFontSize::chatEmojiSize : 15;

    const std::shared_ptr<const ReplyQuote> quote = ReplyQuotes::instance().quoteFor(channel, reply);
    const bool answeredImage =
        quote->quoted && messageTextAt(*quote->quoted, "mType") == QLatin1String("image");
    const QFontMetricsF metrics(row_style::font(parts.contentPixel, QFont::Medium));
    const double measured =
        std::min(metrics.boundingRect(QRectF(0, 0, SizeExtension::w(1200), 1e6), Qt::TextWordWrap, parts.contentText)
                     .width(),
                 SizeExtension::w(1200));
    const double base = SizeExtension::w(answeredImage ? 460 : 300);
    parts.minWidth = std::min(maxWidth, std::max(measured, base) + SizeExtension::w(100));

    if (quote->state == ReplyQuote::State::absent) {
        return parts;
    }
    parts.body.quote = quote;
    parts.body.thumb = quoteThumbOf(quote->quoted.get(), false);
    const double width = parts.minWidth;
    parts.body.quoteBox = QRectF(0, 0, width, kQuoteHeight);
    parts.body.bar = QRectF(0, 0, 3, kQuoteHeight);
    double x = 3 + 5;
    if (parts.body.thumb.kind != QuoteThumb::Kind::none) {
        parts.body.thumbBox = QRectF(x, (kQuoteHeight - kThumbSide) / 2, kThumbSide, kThumbSide);
        x += kThumbSide + 5;
    }
    parts.body.heading = text("quote") + QStringLiteral("：");
    parts.body.name = quote->name;
    const QFontMetricsF small(quoteFont(false));
    parts.body.headingAt = QPointF(x, 10 + small.ascent());
    parts.body.previewAt = QPointF(x, 30 + small.ascent());
    parts.body.preview =
        small.elidedText(quote->preview, Qt::ElideRight, std::min(kPreviewMax, std::max(0.0, width - x - 6)));
    parts.quoteHeight = kQuoteHeight + 5;
    return parts;
}

void paintReplyBody(QPainter& painter, const ReplyBodyLayout& body) {
    if (!body.quote || body.quoteBox.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = body.own ? QColor(kOwnQuoteFill) : QColor(kMessagingViolet);
    if (!body.own) {
        fill.setAlphaF(0.1);
    }
    QPainterPath box;
    box.addRoundedRect(body.quoteBox, 6, 6);
    painter.fillPath(box, fill);
    painter.setClipPath(box);
    painter.fillRect(body.bar, QColor(body.own ? kOwnBar : kOtherBar));
    painter.setClipping(false);
    paintQuoteThumb(painter, body.thumbBox, body.thumb);
    const QColor ink = body.own ? QColor(Qt::white) : QColor(Qt::black);
    painter.setPen(ink);
    painter.setFont(quoteFont(false));
    painter.drawText(body.headingAt, body.heading);
    const double headingWidth = QFontMetricsF(quoteFont(false)).horizontalAdvance(body.heading);
    painter.setFont(quoteFont(true));
    painter.drawText(body.headingAt + QPointF(headingWidth, 0), body.name);
    painter.setFont(quoteFont(false));
    painter.drawText(body.previewAt, body.preview);
    painter.restore();
}

} // namespace app
