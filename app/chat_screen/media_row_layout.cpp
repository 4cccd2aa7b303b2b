#include "app/chat_screen/media_row_layout.h"

#include "app/chat_screen/media_bodies.h"
#include "app/chat_screen/newer_card_bodies.h"
#include "app/messaging/message_fields.h"
#include "app/service/records/message_values.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The kind the body shows: a burn-after-reading or mention message shows its inner kind.
QString shownKind(const ChatMessage& message) {
    const QString kind = messageKind(message);
    if (kind == QLatin1String("burning") || kind == QLatin1String("@")) {
        return message_values::textAt(*message.map, "replyType").value_or(QString());
    }
    return kind;
}

} // namespace

std::optional<BodyKind> mediaBodyKindOf(const QString& kind) {
    if (kind == QLatin1String("image")) {
        return BodyKind::image;
    }
    if (kind == QLatin1String("video")) {
        return BodyKind::video;
    }
    if (kind == QLatin1String("voice")) {
        return BodyKind::voice;
    }
    if (kind == QLatin1String("file")) {
        return BodyKind::file;
    }
    if (kind == QLatin1String("card")) {
        return BodyKind::card;
    }
    return std::nullopt;
}

BodyKind burningBodyKindOf(const ChatMessage& message) {
    switch (BurningBody::innerOf(message)) {
    case BurningBody::Inner::text:
        return BodyKind::text;
    case BurningBody::Inner::mention:
        return BodyKind::mention;
    case BurningBody::Inner::link:
        return BodyKind::link;
    case BurningBody::Inner::image:
        return BodyKind::image;
    case BurningBody::Inner::file:
        return BodyKind::file;
    case BurningBody::Inner::video:
        return BodyKind::video;
    case BurningBody::Inner::voice:
        return BodyKind::voice;
    case BurningBody::Inner::other:
        break;
    }
    return BodyKind::unknown;
}

std::optional<QSizeF> burnFixedBox(const ChatMessage& message, BodyKind body) {
    if ((body == BodyKind::text || body == BodyKind::link) && BurningBody::hasFixedBox(message)) {
        return BurningBody::fixedBox();
    }
    return std::nullopt;
}

QSizeF mediaBoxSize(const ChatMessage& message, BodyKind body) {
    switch (body) {
    case BodyKind::image:
        if (ImageBody::showsBurnPlaceholder(message)) {
            return ImageBody::kBurnBox;
        }
        return ImageBody::boxSize(message).value_or(ImageBody::kUnsizedBox);
    case BodyKind::video:
        return VideoBody::showsBurnPlaceholder(message) ? QSizeF(80, 60) : VideoBody::boxSize(message);
    case BodyKind::voice:
        return {230, 20};
    case BodyKind::file:
        return {253.33, 66};
    case BodyKind::card:
        return newer::ChatCardNewBody::kBox;
    default:
        return {};
    }
}

double layoutMediaBody(RowLayout& out, const ChatMessage& message, double innerMax, double y,
                       double* contentWidth) {
    using namespace row_style;
    const QColor ink = out.own ? QColor(Qt::white) : QColor(Qt::black);
    if (out.body == BodyKind::image && !out.own) {
        QSizeF nameSize;
        out.name = makeRowTextBlock(message.nickName, font(12), QColor(kOwnFill), innerMax, &nameSize);
        out.name->origin = QPointF(0, y);
        y += nameSize.height() + 2;
        *contentWidth = std::max(*contentWidth, nameSize.width());
    }
    const QSizeF box = mediaBoxSize(message, out.body);
    out.media = QRectF(QPointF(0, y), box);
    y += box.height();
    *contentWidth = std::max(*contentWidth, box.width());
    const QString caption = message_values::textAt(*message.map, "descriptionText").value_or(QString());
    if (!caption.isEmpty() && shownKind(message) == messageKind(message)) {
        QSizeF size;
        const double pixel = out.body == BodyKind::image ? 15 : (out.body == BodyKind::card ? 12 : 16);
        out.caption = makeRowTextBlock(caption, font(pixel), ink, std::max(box.width(), 120.0), &size);
        out.caption->origin = QPointF(0, y + 4);
        y += size.height() + 4;
        *contentWidth = std::max(*contentWidth, size.width());
    }
    return y + 2;
}

void layoutNotification(RowLayout& out, const ChatMessage& message, const QString& ownUuid) {
    const QStringList lines = NotificationBody::lines(message, ownUuid);
    out.callNotice =
        NotificationBody::isCallKind(message_values::textAt(*message.map, "text").value_or(QString()));
    const QFontMetricsF metrics(row_style::font(out.callNotice ? 12 : 15));
    double y = 6;
    for (const QString& line : lines) {
        const double w = std::min<double>(metrics.horizontalAdvance(line) + 24, out.width - 20);
        const double h = metrics.height() + 8;
        out.noticeLines.emplace_back(QRectF((out.width - w) / 2, y, w, h), line);
        y += h + 4;
    }
    out.height = lines.isEmpty() ? 0 : static_cast<int>(std::ceil(y + 2));
}

} // namespace app
