/*
 * Turns a message's field map into the contact card, the page card and the size of the
 * burn-after-reading frame, then lays out and paints the two cards. The layout functions take the
 * strings from the content functions once and keep them beside the rectangles in a CardBodyLayout,
 * so painting needs neither the message nor its map. Pictures come through callbacks at paint
 * time, which lets one that was not ready appear on a later paint of the same layout.
 */
#include "app/chat_screen/newer_card_bodies.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/chat_reply_body.h"
#include "app/chat_screen/newer_fonts.h"
#include "app/core/deployment_settings.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/message_fields.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace app::newer {

namespace {

using message_values::textAt;

// A key without text gives an empty string, so callers cannot tell an absent field from an empty
// one. The map is dereferenced directly, so the message must have one.
QString field(const ChatMessage& message, std::string_view key) {
    return textAt(*message.map, key).value_or(QString());
}

// Cuts the text to the box with the same font it is drawn in. The font and pen stay set on the
// painter; the caller's save and restore undo them.
void drawLeftElided(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                    QColor colour) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

// ---- Contact card ----

ChatCardNewBody::Content ChatCardNewBody::content(const ChatMessage& message) {
    Content out;
    out.heading = text("contact_card");
    out.avatar = field(message, "cardAvatar");
    out.name = field(message, "fName");
    // The id may be a text or a number: "1024" and 1024 both show as 1024. Another type leaves
    // nothing after the colon.
    const MessageMap id = message_values::valueAt(*message.map, "id");
    const QString number = id.is_string() ? QString::fromStdString(id.get<std::string>())
                                          : (id.is_number() ? QString::fromStdString(id.dump()) : QString());
    out.number = text("user_im") + QStringLiteral(":") + number;
    return out;
}

// ---- Page card ----

ZavezozorChatHtmlBody::Content ZavezozorChatHtmlBody::content(const ChatMessage& message) {
    Content out;
    out.picture = field(message, "path");
    // Holds either a file path or the bare asset name; paintCardBody tells them apart by a slash.
    out.placeholder = message.localPath.value_or(QStringLiteral("zavezozor_image_default"));
    out.title = field(message, "fileName");
    out.subtitle = field(message, "fName");
    out.url = field(message, "url");
    return out;
}

QMap<QString, QString> ZavezozorChatHtmlBody::pageParameters(const QString& url,
                                                             const MessageBodyPtr& conversation) {
    QMap<QString, QString> parameters{{QStringLiteral("url"), url}};
    const bool serviceConversation = conversation && conversation->isServiceConversation();
    // Strict parsing makes a malformed address invalid instead of repairing it, and such an
    // address returns with "url" alone.
    const QUrl address(url, QUrl::StrictMode);
    if (!serviceConversation || !address.isValid() || address.scheme() != QLatin1String("https") ||
        address.host().isEmpty()) {
        return parameters;
    }
    // Only the host is looked up, so path, query and port play no part in the choice.
    if (DeploymentSettings::current().ownWebHosts().contains(address.host().toLower())) {
        parameters.insert(QStringLiteral("getToken"), QStringLiteral("get"));
    }
    return parameters;
}

void ZavezozorChatHtmlBody::open(const ChatMessage& message, const MessageBodyPtr& conversation) {
    // Without a navigator the tap does nothing.
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(QStringLiteral("/webview_page"), {},
                           pageParameters(field(message, "url"), conversation));
    }
}

// ---- Burn-after-reading frame ----

bool isHiddenBurning(const ChatMessage& message) {
    // A message with position set is the user's own and is never hidden. Once the open flag is
    // set, frame gives another size for the same message, so its row has to be laid out again.
    return isBurningMessage(message) && !message.position && !message.isBurningOpen.value();
}

ChatBurningBody::Inner ChatBurningBody::innerOf(const ChatMessage& message) {
    const QString kind = field(message, "replyType");
    const std::pair<const char*, Inner> kinds[] = {
        {"text", Inner::text}, {"@", Inner::mention},   {"image", Inner::image}, {"file", Inner::file},
        {"link", Inner::link}, {"video", Inner::video}, {"voice", Inner::voice}};
    for (const auto& [name, inner] : kinds) {
        if (kind == QLatin1String(name)) {
            return inner;
        }
    }
    // An absent or unlisted "replyType" ends here too.
    return Inner::fallback;
}

QString ChatBurningBody::measuredText(const ChatMessage& message) {
    switch (innerOf(message)) {
    case Inner::fallback:
        return unknownMessageText();
    case Inner::mention:
        // Names are filled in only when "burningType" is "@" as well; other mentions are measured
        // by their plain text.
        if (field(message, "burningType") == QLatin1String("@")) {
            return mentionTextWithNames(field(message, "text"), field(message, "userList"));
        }
        return field(message, "text");
    default:
        return field(message, "text");
    }
}

ChatBurningBody::Frame ChatBurningBody::frame(const ChatMessage& message, double windowWidth) {
    const Inner inner = innerOf(message);
    switch (inner) {
    case Inner::image:
    case Inner::video:
        return {SizeExtension::w(240), SizeExtension::w(180)};
    case Inner::file:
        return {224, std::nullopt};
    case Inner::voice:
        return {};
    case Inner::text:
    case Inner::mention:
    case Inner::link:
    case Inner::fallback:
        break;
    }
    // An unknown kind is measured even while hidden, because its text is the general notice and
    // not the message's content.
    if (inner != Inner::fallback && isHiddenBurning(message)) {
        return {134, 38};
    }
    const QString text = measuredText(message);
    // The font depends on the text, 17 for emoji only and 15 otherwise, so the text has to be
    // known before the metrics are made.
    const QFontMetricsF metrics(pingFangFont(textPixelSize(text)));
    const QRectF measured = metrics.boundingRect(
        QRectF(0, 0, SizeExtension::w(1200), metrics.lineSpacing() * 200), Qt::TextWordWrap, text);
    // For a window of 1000 and a scaled 120 that comes to 60, the limit is 640.
    const double limit = windowWidth * 0.7 - SizeExtension::w(120);
    const double w = std::ceil(measured.width());
    const double h = std::ceil(measured.height());
    if (w >= limit) {
        return {w + 16, h + 24};
    }
    // A text of 100 by 20 below the limit gives 174 by 36 for an own message and 160 by 36 for
    // another user's.
    return {w + (message.position ? 74 : 60), h + 16};
}

// ---- Layout and painting ----

void CardBodyLayout::translate(QPointF by) {
    // Moves the rectangles of both kinds; those the kind does not use stay empty. A rectangle
    // added to the layout has to be listed here, or it stays at the origin.
    for (QRectF* part : {&box, &heading, &avatar, &name, &number, &picture, &title, &subtitle}) {
        part->translate(by);
    }
}

CardBodyLayout layoutCardBody(const ChatMessage& message, QPointF topLeft) {
    CardBodyLayout out;
    out.kind = CardBodyLayout::Kind::card;
    out.own = message.position;
    out.card = ChatCardNewBody::content(message);
    const QSizeF box = ChatCardNewBody::kBox;
    out.box = QRectF(QPointF(0, 0), box);
    out.heading = QRectF(12, 8, box.width() - 24, 18);
    out.avatar = QRectF(12, 32, 44, 44);
    // Text starts 8 right of the avatar (12 + 44 + 8 = 64) and ends 12 before the box's edge: 64 +
    // 144 = 208 of 220.
    out.name = QRectF(64, 34, box.width() - 76, 20);
    out.number = QRectF(64, 56, box.width() - 76, 18);
    out.translate(topLeft);
    return out;
}

CardBodyLayout layoutPageBody(const ChatMessage& message, QPointF topLeft, double room) {
    using ZavezozorChatHtmlBody::kMaxSide;
    using ZavezozorChatHtmlBody::kMinSide;
    CardBodyLayout out;
    out.kind = CardBodyLayout::Kind::page;
    out.own = message.position;
    out.page = ZavezozorChatHtmlBody::content(message);
    // Room of 500 gives 260, 230 stays 230, and 150 is raised to 200, wider than the room.
    const double width = std::clamp(std::min(room, 260.0), kMinSide, kMaxSide);
    const double pictureHeight = std::round(width * 9 / 16);
    out.picture = QRectF(0, 0, width, pictureHeight);
    out.title = QRectF(10, pictureHeight + 8, width - 20, 20);
    out.subtitle = QRectF(10, out.title.bottom() + 2, width - 20, 18);
    // At width 260 the picture is 146 high, the subtitle ends at 194 and the box is 204 high. At
    // width 200 the same sum is 171, raised to 200.
    out.box = QRectF(0, 0, width, std::clamp(out.subtitle.bottom() + 10, kMinSide, kMaxSide));
    out.translate(topLeft);
    return out;
}

void paintCardBody(QPainter& painter, const CardBodyLayout& layout, const CardPictures& pictures) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // No card background is painted here, so the ink has to suit what the caller drew beneath.
    const QColor ink = layout.own ? QColor(Qt::white) : QColor(Qt::black);
    if (layout.kind == CardBodyLayout::Kind::card) {
        drawLeftElided(painter, layout.heading, layout.card.heading, pingFangFont(12, QFont::Bold), ink);
        QPainterPath round;
        round.addEllipse(layout.avatar);
        const QPixmap face = pictures.avatar ? pictures.avatar(layout.card.avatar) : QPixmap();
        // The inner save confines the round clip to the avatar; without its restore the name and
        // number would be clipped away.
        painter.save();
        painter.setClipPath(round);
        if (face.isNull()) {
            painter.fillRect(layout.avatar, QColor(0xFFD9D9E3));
        } else {
            painter.drawPixmap(layout.avatar, face, QRectF(face.rect()));
        }
        painter.restore();
        drawLeftElided(painter, layout.name, layout.card.name, pingFangFont(15, QFont::Bold), ink);
        QColor faint = ink;
        faint.setAlphaF(0.6);
        drawLeftElided(painter, layout.number, layout.card.number, pingFangFont(12), faint);
        painter.restore();
        return;
    }
    // The page card: the picture cropped to cover with rounded corners, its placeholder until it is ready.
    QPainterPath clip;
    clip.addRoundedRect(layout.picture, 8, 8);
    painter.save();
    painter.setClipPath(clip);
    QPixmap shown = pictures.picture && !layout.page.picture.isEmpty()
                        ? pictures.picture(layout.page.picture, layout.picture.size().toSize())
                        : QPixmap();
    // A placeholder with a slash is a file and goes through the same callback as the network
    // picture. The bare asset name is left to the next step.
    if (shown.isNull() && pictures.picture && layout.page.placeholder.contains(QLatin1Char('/'))) {
        shown = pictures.picture(layout.page.placeholder, layout.picture.size().toSize());
    }
    // The default picture is an icon, so it is centred at 48 by 48 on a grey fill instead of being
    // stretched to cover. The fill shows alone when the asset is null.
    if (shown.isNull() && pictures.asset) {
        shown = pictures.asset(QStringLiteral("zavezozor_image_default"), 48);
        painter.fillRect(layout.picture, QColor(0xFFE9E6F2));
        if (!shown.isNull()) {
            const QRectF centred(layout.picture.center() - QPointF(24, 24), QSizeF(48, 48));
            painter.drawPixmap(centred, shown, QRectF(shown.rect()));
        }
    } else if (!shown.isNull()) {
        // A square 400 by 400 picture in a 260 by 146 box becomes 260 by 260 and reaches 57 beyond
        // the top and bottom, where the clip cuts it.
        const QSizeF cover =
            QSizeF(shown.size()).scaled(layout.picture.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(layout.picture.center() - QPointF(cover.width() / 2, cover.height() / 2), cover);
        painter.drawPixmap(target, shown, QRectF(shown.rect()));
    } else {
        painter.fillRect(layout.picture, QColor(0xFFE9E6F2));
    }
    // Ends the clip before the title and subtitle, which lie below the picture.
    painter.restore();
    drawLeftElided(painter, layout.title, layout.page.title, pingFangFont(14, QFont::Medium), ink);
    QColor faint = ink;
    faint.setAlphaF(0.65);
    drawLeftElided(painter, layout.subtitle, layout.page.subtitle, pingFangFont(12), faint);
    painter.restore();
}

} // namespace app::newer
