#include "app/message_views/newer_media_bodies.h"

#include "app/chat_screen/media_bodies.h"
#include "app/chat_screen/media_row_painter.h"
#include "app/conversation/chat_media_download.h"
#include "app/core/file_utils.h"
#include "app/message_views/newer_row_parts.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "framework/translations.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app::newer {

namespace {

using message_values::objectInText;
using message_values::textAt;

bool isBurnAfterReading(const ChatMessage& message) {
    return kindOf(message) == QLatin1String("burning");
}

// A number under key; none when absent or not a number.
std::optional<double> doubleAt(const MessageMap& map, std::string_view key) {
    if (!map.is_object() || !map.contains(key)) {
        return std::nullopt;
    }
    const MessageMap& value = map.at(std::string(key));
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.get<double>();
}

// Callers treat a state that is neither one of these nor sendSuccess as a failed send, so a new
// state for a running send has to be added here or it shows the error sign.
bool isUnderWay(SendType state) {
    return state == SendType::sending || state == SendType::uploading || state == SendType::planSend;
}

} // namespace

// ---- Image ----

std::optional<QSizeF> ChatImageBody::computeImageSize(double width, double height) {
    // Sizes come from the wire: a side that is not a positive number would divide by zero.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        return std::nullopt;
    }
    // Only shrinks, keeping the aspect; a picture within kMaxSide on both sides stays as it is.
    // The width is fitted first and the height corrects it: a picture of 2 by 4 times kMaxSide
    // starts with scale 1/2, is still twice too high, and ends with 1/4, giving half of kMaxSide
    // by kMaxSide. When only the height is too large the first scale is above 1, but the second
    // test then always replaces it.
    if (width > kMaxSide || height > kMaxSide) {
        double scale = kMaxSide / width;
        if (height * scale > kMaxSide) {
            scale = kMaxSide / height;
        }
        width *= scale;
        height *= scale;
    }
    return QSizeF(width, height);
}

ChatImageBody::Content ChatImageBody::content(const ChatMessage& message, bool saving) {
    Content out;
    const bool burning = isBurnAfterReading(message);
    const SendType state = message.sendType.value();
    // The sizes kept on the message serve an own picture that is not sent yet. A "fileUrlSize"
    // found in the text below takes precedence over them.
    if (state != SendType::sendSuccess && message.position && message.imageWidth && message.imageHeight) {
        out.size = computeImageSize(*message.imageWidth, *message.imageHeight);
    }
    out.source = textAt(*message.map, "path").value_or(QString());
    if (const std::optional<MessageMap> text = objectInText(message_values::valueAt(*message.map, "text"))) {
        // The original's address replaces the path only when it contains "gif" or "GIF"; for other
        // pictures the path stays the source.
        if (const std::optional<QString> origin = textAt(*text, "originUrl");
            origin && (origin->contains(QLatin1String("gif")) || origin->contains(QLatin1String("GIF")))) {
            out.source = *origin;
        }
        // A received burn picture skips its size, since its frame is fixed anyway. For the others
        // a box with a missing or non-numeric side counts as 0, computeImageSize then returns
        // none, and frame falls back to 200 by 150.
        if (!(burning && !message.position) && text->contains("fileUrlSize") &&
            text->at("fileUrlSize").is_object()) {
            const MessageMap& box = text->at("fileUrlSize");
            out.size =
                computeImageSize(doubleAt(box, "width").value_or(0), doubleAt(box, "height").value_or(0));
        }
    }
    const QString local = message.localPath.value_or(QString());
    // The placeholder is either a file path or an asset name. drawPicture takes one that starts
    // with "/" for a file and anything else for an asset.
    out.placeholder = !local.isEmpty() && MediaRowPainter::mayRead(local, message.position)
                          ? local
                          : QStringLiteral("zavezozor_image_default");
    // Burning is tested first, so the source of such a message never decides its picture. Among
    // the rest an address containing "http" goes to the network case before the local file check
    // is tried.
    if (burning) {
        out.picture = message.position ? Picture::burnOwn : Picture::burnReceived;
    } else if (out.source.contains(QLatin1String("http"))) {
        out.picture = Picture::network;
    } else if (!out.source.isEmpty() && MediaRowPainter::mayRead(out.source, message.position)) {
        // A path a peer names is read only when it is a regular file of the app's own folders.
        out.picture = Picture::local;
    } else {
        out.picture = Picture::placeholder;
    }
    // For a received picture only the saving flag counts, for an own one only the send state.
    // layoutMediaBody passes false for saving, so its received pictures carry no overlay.
    if (!message.position) {
        out.overlay = saving ? Overlay::saveRing : Overlay::none;
    } else if (state != SendType::sendSuccess) {
        out.overlay = isUnderWay(state) ? Overlay::sendProgress : Overlay::sendFailed;
    }
    return out;
}

// The burn frames come before the size, because content may have set a size for an own burn
// picture that must not stretch its fixed block. Without a usable size the frame is 200 by 150.
QSizeF ChatImageBody::frame(const Content& content) {
    switch (content.picture) {
    case Picture::burnReceived:
        return {80, 60};
    case Picture::burnOwn:
        return {80, 56};
    default:
        break;
    }
    if (content.size) {
        return *content.size;
    }
    return {200, 150};
}

// ---- Video ----

bool ChatVideoBody::isLandscape(const ChatMessage& message) {
    // The message's map must not be null. The sizes are sought in "vmUrlSize" inside the text
    // first and in the map's own "width" and "height" when the text is absent or null or has no
    // such box. Whatever cannot be decided counts as landscape, and so does a square; 720 by 1280
    // is portrait.
    const MessageMap& map = *message.map;
    const auto ownSizes = [&] {
        const std::optional<double> width = doubleAt(map, "width");
        const std::optional<double> height = doubleAt(map, "height");
        return !width || !height || *width >= *height;
    };
    if (!map.contains("text") || map.at("text").is_null()) {
        return ownSizes();
    }
    const MessageMap& text = map.at("text");
    // A text that is present but empty or not a string ends the search as landscape, without a
    // look at the map's own sizes. Only a null or absent text leads to those.
    if (!text.is_string() || text.get<std::string>().empty()) {
        return true;
    }
    const std::optional<MessageMap> object = objectInText(text);
    if (!object) {
        FileUtils::writeToLogFile(QStringLiteral("VideoBody -- VideoBody"));
        return true;
    }
    if (!object->contains("vmUrlSize") || !object->at("vmUrlSize").is_object() ||
        object->at("vmUrlSize").empty()) {
        return ownSizes();
    }
    const MessageMap& box = object->at("vmUrlSize");
    const std::optional<double> width = doubleAt(box, "width");
    const std::optional<double> height = doubleAt(box, "height");
    return !width || !height || *width >= *height;
}

// The first key that yields a text wins: "url", then "localImage", then "path". With none of them
// the result is empty and drawPicture shows the placeholder.
QString ChatVideoBody::thumbnailSource(const ChatMessage& message) {
    if (const std::optional<QString> url = textAt(*message.map, "url")) {
        return *url;
    }
    if (const std::optional<QString> local = textAt(*message.map, "localImage")) {
        return *local;
    }
    return textAt(*message.map, "path").value_or(QString());
}

ChatVideoBody::Mark ChatVideoBody::markFor(const ChatMessage& message, int downloadState) {
    const bool burning = isBurnAfterReading(message);
    // The download state is ignored for an own video. While it is being sent, or after a failure,
    // it has no play mark, which leaves the middle free for the upload ring.
    if (message.position) {
        return message.sendType.value() == SendType::sendSuccess ? Mark::ownPlay : Mark::none;
    }
    switch (downloadState) {
    case ChatVideoDownloadController::downloaded:
        return burning ? Mark::burnPlay : Mark::play;
    case ChatVideoDownloadController::notDownloaded:
        return burning ? Mark::burnDownload : Mark::download;
    // A running download has no mark because progressFor gives it a ring in the same place.
    default:
        return Mark::none;
    }
}

QString ChatVideoBody::markAsset(Mark mark) {
    switch (mark) {
    case Mark::play:
        return QStringLiteral("zavezozor_preview_play");
    case Mark::burnPlay:
        return QStringLiteral("zavezozor_read_video_play");
    case Mark::download:
        return QStringLiteral("zavezozor_video_download");
    case Mark::ownPlay:
        return QStringLiteral("br_video_play");
    case Mark::burnDownload: // a drawn glyph
    case Mark::none:
        break;
    }
    // An empty name tells drawMark to draw a glyph itself, which is how the burn download arrow
    // comes about.
    return {};
}

ChatVideoBody::Progress ChatVideoBody::progressFor(const ChatMessage& message, int downloadState) {
    if (message.position) {
        return isUnderWay(message.sendType.value()) ? Progress::upload : Progress::none;
    }
    return downloadState == ChatVideoDownloadController::downloading ? Progress::download : Progress::none;
}

// ---- Voice ----

double ChatVoiceBody::barHeight(int designHeight) {
    // A design height of 30 becomes 30 / 1.5 = 20, and no bar grows higher than the strip.
    return std::min(designHeight / 1.5, kStrip.height());
}

QString ChatVoiceBody::glyphAsset(bool playing) {
    return playing ? QStringLiteral("assets/images/ic_pause_.png")
                   : QStringLiteral("assets/images/zavezozor_voice_play.png");
}

QString ChatVoiceBody::duration(const ChatMessage& message) {
    // "timeLength" is taken as whole seconds; a missing or unreadable value shows as zero seconds.
    const qint64 seconds =
        message_values::integerOf(message_values::valueAt(*message.map, "timeLength")).value_or(0);
    return VoiceBody::secondsToMMSS(seconds);
}

// ---- File ----

ChatFileBody::Icon ChatFileBody::iconFor(const ChatMessage& message) {
    const SendType state = message.sendType.value();
    // The send state comes before burning, so a burn file that is not sent successfully shows the
    // ring or the error sign and not its burn icon.
    if (state != SendType::sendSuccess) {
        return isUnderWay(state) ? Icon::sendProgress : Icon::sendFailed;
    }
    if (isBurnAfterReading(message)) {
        return message.position ? Icon::burnOwn : Icon::burnReceived;
    }
    return Icon::type;
}

QString ChatFileBody::iconAsset(Icon icon) {
    switch (icon) {
    case Icon::burnOwn:
        return QStringLiteral("zavezozor_icon_file_type_unknown");
    case Icon::burnReceived:
        return QStringLiteral("br_chat_burning_file");
    case Icon::type:
        return QStringLiteral("assets/images/ic_ppt.png");
    case Icon::sendProgress:
    case Icon::sendFailed:
        break;
    }
    return {};
}

QString ChatFileBody::extensionLabel(const ChatMessage& message) {
    const QString name = textAt(*message.map, "fileName").value_or(QString());
    // Both an empty name and the translated word for unknown give the literal "unknown", which
    // keeps the label the same in each language.
    if (name.isEmpty() || name == framework::translate(QStringLiteral("unknown"))) {
        return QStringLiteral("unknown");
    }
    // "report.tar.gz" gives "gz". Without a dot lastIndexOf returns -1, the cut starts at 0 and
    // the whole name is the label; the painter shortens it to fit the icon.
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

QString ChatFileBody::title(const ChatMessage& message) {
    return FileBody::shownName(message);
}

QString ChatFileBody::sizeText(const ChatMessage& message) {
    return LocalFiles::formatBytes(
        message_values::integerOf(message_values::valueAt(*message.map, "size")).value_or(0));
}

// ---- Layout ----

std::optional<MediaBodyLayout> layoutMediaBody(const ChatMessage& message, QPointF topLeft) {
    QString kind = kindOf(message);
    MediaBodyLayout out;
    out.own = message.position;
    out.timetoken = message.timetoken;
    out.burning = kind == QLatin1String("burning");
    // From here on kind is the real one, and burning survives only in out.burning. A burn message
    // without "replyType" matches no branch below and gets no layout, like any other kind not
    // handled here.
    if (out.burning) {
        kind = textAt(*message.map, "replyType").value_or(QString());
    }
    if (kind == QLatin1String("image")) {
        out.kind = MediaBodyLayout::Kind::image;
        out.image = ChatImageBody::content(message, false);
        out.box = QRectF(topLeft, ChatImageBody::frame(out.image));
        return out;
    }
    if (kind == QLatin1String("video")) {
        out.kind = MediaBodyLayout::Kind::video;
        out.landscape = ChatVideoBody::isLandscape(message);
        out.thumbnail = ChatVideoBody::thumbnailSource(message);
        // The file check runs once per layout, not on every draw.
        out.downloadState = ChatVideoDownloadController::stateOf(message);
        // A burn video has a fixed box that depends only on who sent it; the orientation matters
        // for the normal ones alone.
        const QSizeF size = out.burning ? (out.own ? QSizeF(106.67, 66.67) : QSizeF(80, 60))
                                        : (out.landscape ? QSizeF(200, 120) : QSizeF(120, 200));
        out.box = QRectF(topLeft, size);
        return out;
    }
    if (kind == QLatin1String("voice")) {
        out.kind = MediaBodyLayout::Kind::voice;
        out.label = ChatVoiceBody::duration(message);
        // Size and weight must match the font paintMediaBody sets for the voice label, or the
        // width measured here would not fit the text drawn there.
        QFont font;
        font.setPixelSize(13);
        font.setBold(true);
        const double labelW = std::ceil(QFontMetricsF(font).horizontalAdvance(out.label)) + 2;
        const double height = 40;
        // y is the middle line of the row, and each part is placed half its height above it. With
        // the top at 100 it is 120, and the label's rectangle runs from 111 to 129.
        const double y = topLeft.y() + height / 2;
        double x = topLeft.x() + 10;
        out.glyph = QRectF(x, y - ChatVoiceBody::kGlyph / 2, ChatVoiceBody::kGlyph, ChatVoiceBody::kGlyph);
        x += ChatVoiceBody::kGlyph + 8;
        out.strip = QRectF(x, y - ChatVoiceBody::kStrip.height() / 2, ChatVoiceBody::kStrip.width(),
                           ChatVoiceBody::kStrip.height());
        x += ChatVoiceBody::kStrip.width() + 8;
        out.labelRect = QRectF(x, y - 9, labelW, 18);
        // The box is made last because its width follows the label's: x has by now moved past the
        // left margin, the glyph, the strip and their gaps, so adding the label and the right
        // margin of 10 gives the full width.
        out.box = QRectF(topLeft, QSizeF(x + labelW + 10 - topLeft.x(), height));
        return out;
    }
    if (kind == QLatin1String("file")) {
        out.kind = MediaBodyLayout::Kind::file;
        out.box = QRectF(topLeft, ChatFileBody::kBox);
        out.fileIcon = ChatFileBody::iconFor(message);
        out.extension = ChatFileBody::extensionLabel(message);
        out.title = ChatFileBody::title(message);
        out.label = ChatFileBody::sizeText(message);
        out.glyph = QRectF(topLeft.x() + 10, topLeft.y() + 7, 40, 40);
        // With the left edge at 0 the icon ends at 50, the text starts at 60 and, with 10 kept
        // free on the right, is 70 narrower than the box. Title and size share this column.
        const double textX = out.glyph.right() + 10;
        const double textW = out.box.right() - 10 - textX;
        out.titleRect = QRectF(textX, topLeft.y() + 8, textW, 20);
        out.sizeRect = QRectF(textX, topLeft.y() + 29, textW, 17);
        return out;
    }
    return std::nullopt;
}

// ---- Painting ----

namespace {

void drawBurnBlock(QPainter& painter, const QRectF& box, const QPixmap& icon, QColor fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    // The icon is optional: the received burn video passes an empty pixmap, so that only the label
    // is drawn here and the middle stays free for its mark or ring.
    if (!icon.isNull()) {
        const QRectF at(box.center().x() - 12, box.top() + 8, 24, 24);
        painter.drawPixmap(at, icon, QRectF(icon.rect()));
    }
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(box.adjusted(0, 0, 0, -6), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("点击查看"));
}

void drawCover(QPainter& painter, const QRectF& box, const QPixmap& picture) {
    // Cover fit: the middle of the picture at the box's aspect.
    const QSizeF source = picture.size();
    // The larger ratio makes the picture fill the box on both axes, and the surplus is cut evenly
    // at two sides. A 400 by 100 picture in a 200 by 100 box gives max(0.5, 1) = 1, so the part is
    // 200 by 100 starting at x = 100. The picture must not be null, as its sides are divisors;
    // drawPicture checks that.
    const double scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF part(box.width() / scale, box.height() / scale);
    const QRectF from(QPointF((source.width() - part.width()) / 2, (source.height() - part.height()) / 2),
                      part);
    painter.drawPixmap(box, picture, from);
}

void drawPicture(QPainter& painter, const QRectF& box, const QString& source, bool own,
                 const QString& placeholder, const MediaPictures& pictures) {
    QPixmap picture = source.isEmpty() ? QPixmap() : pictures.picture(source, box.size().toSize(), own);
    // The placeholder stands in both for an empty source and for one that pictures returns as a
    // null pixmap.
    if (picture.isNull()) {
        picture = placeholder.startsWith(QLatin1Char('/'))
                      ? pictures.picture(placeholder, box.size().toSize(), own)
                      : pictures.asset(placeholder, 48);
    }
    // The grey ground is painted in either case, so the body keeps its shape when the placeholder
    // is missing too, and see-through pictures have a ground.
    painter.fillRect(box, QColor(0xFFE9E8EE));
    if (!picture.isNull()) {
        drawCover(painter, box, picture);
    }
}

void drawRing(QPainter& painter, const QRectF& box, double progress) {
    const QPointF centre = box.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(centre, 22, 22);
    drawProgressRing(painter, centre, 18, 3, progress, Qt::white, QColor(255, 255, 255, 90));
    // Pen and brush are set again so that the two pause bars do not depend on what
    // drawProgressRing leaves behind. The bars span -5 to -2 and 2 to 5, even on both sides of the
    // centre.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(centre.x() - 5, centre.y() - 6, 3, 12));
    painter.drawRect(QRectF(centre.x() + 2, centre.y() - 6, 3, 12));
}

void drawError(QPainter& painter, const QRectF& box) {
    const QPointF centre = box.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFFF3B30));
    painter.drawEllipse(centre, 12, 12);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(centre.x(), centre.y() - 6), QPointF(centre.x(), centre.y() + 2));
    // The round cap of the pen turns this single point into the dot of the exclamation mark.
    painter.drawPoint(QPointF(centre.x(), centre.y() + 6));
}

void drawMark(QPainter& painter, const QRectF& box, ChatVideoBody::Mark mark, const MediaPictures& pictures) {
    if (mark == ChatVideoBody::Mark::none) {
        return;
    }
    const QPointF centre = box.center();
    const QString name = ChatVideoBody::markAsset(mark);
    const QPixmap icon = name.isEmpty() ? QPixmap() : pictures.asset(name, 40);
    // The dark disc backs the own play icon, which is drawn smaller at 24, and the drawn glyphs.
    // The other icons fill 40 by 40 without it.
    if (mark == ChatVideoBody::Mark::ownPlay || icon.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 120));
        painter.drawEllipse(centre, 20, 20);
    }
    if (!icon.isNull()) {
        const double side = mark == ChatVideoBody::Mark::ownPlay ? 24 : 40;
        painter.drawPixmap(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), icon,
                           QRectF(icon.rect()));
        return;
    }
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Reached only without an icon. Both download marks become an arrow pointing down, and the
    // play marks a triangle, so a missing asset still tells the two actions apart.
    if (mark == ChatVideoBody::Mark::burnDownload || mark == ChatVideoBody::Mark::download) {
        painter.drawLine(QPointF(centre.x(), centre.y() - 8), QPointF(centre.x(), centre.y() + 6));
        painter.drawLine(QPointF(centre.x() - 6, centre.y()), QPointF(centre.x(), centre.y() + 6));
        painter.drawLine(QPointF(centre.x() + 6, centre.y()), QPointF(centre.x(), centre.y() + 6));
    } else {
        QPainterPath triangle;
        triangle.moveTo(centre.x() - 6, centre.y() - 9);
        triangle.lineTo(centre.x() + 9, centre.y());
        triangle.lineTo(centre.x() - 6, centre.y() + 9);
        triangle.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(triangle);
    }
}

} // namespace

void paintMediaBody(QPainter& painter, const ChatMessage& message, const MediaBodyLayout& layout,
                    const MediaPictures& pictures) {
    // The helpers change pen, brush and font without putting them back; this save and the restore
    // at the end keep that from the caller. A new early return in between would have to restore as
    // well.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF& box = layout.box;
    if (layout.kind == MediaBodyLayout::Kind::image) {
        const ChatImageBody::Content& image = layout.image;
        switch (image.picture) {
        case ChatImageBody::Picture::burnReceived:
            drawBurnBlock(painter, box, pictures.asset(QStringLiteral("zavezozor_read_receive_image"), 24),
                          QColor(0xFFFF5F82));
            break;
        case ChatImageBody::Picture::burnOwn: {
            const QPixmap icon = pictures.asset(QStringLiteral("read_image_default"), 56);
            painter.fillRect(box, QColor(0xFFE9E8EE));
            if (!icon.isNull()) {
                painter.drawPixmap(box, icon, QRectF(icon.rect()));
            }
            break;
        }
        case ChatImageBody::Picture::network:
        case ChatImageBody::Picture::local:
            drawPicture(painter, box, image.source, layout.own, image.placeholder, pictures);
            break;
        case ChatImageBody::Picture::placeholder:
            // The empty source makes drawPicture go straight to the placeholder.
            drawPicture(painter, box, {}, layout.own, image.placeholder, pictures);
            break;
        }
        if (image.overlay == ChatImageBody::Overlay::sendFailed) {
            drawError(painter, box);
        } else if (image.overlay == ChatImageBody::Overlay::sendProgress) {
            drawRing(painter, box, message.sendProgress.value());
        }
    } else if (layout.kind == MediaBodyLayout::Kind::voice) {
        const QPixmap glyph = pictures.asset(ChatVoiceBody::glyphAsset(message.isPlaying.value()), 24);
        // Without the asset a plain circle keeps the place of the play button, in white on the
        // sender's own side and in purple on the other.
        if (!glyph.isNull()) {
            painter.drawPixmap(layout.glyph, glyph, QRectF(glyph.rect()));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(layout.own ? QColor(Qt::white) : QColor(0xFF6715FF));
            painter.drawEllipse(layout.glyph);
        }
        const QColor ink = layout.own ? QColor(Qt::white) : QColor(Qt::black);
        const double step = layout.strip.width() / ChatVoiceBody::kBars.size();
        painter.setPen(Qt::NoPen);
        painter.setBrush(layout.own ? QColor(255, 255, 255, 200) : QColor(0xFF9D6FFF));
        for (std::size_t i = 0; i < ChatVoiceBody::kBars.size(); ++i) {
            const double height = ChatVoiceBody::barHeight(ChatVoiceBody::kBars[i]);
            // Each bar takes the middle half of its step: with a step of 4 it starts 1 in and is 2
            // wide, leaving a gap of 2 to the next. All are centred on the strip's middle line, so
            // they grow up and down alike.
            painter.drawRoundedRect(QRectF(layout.strip.left() + i * step + step / 4,
                                           layout.strip.center().y() - height / 2, step / 2, height),
                                    1, 1);
        }
        QFont font = painter.font();
        font.setPixelSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(layout.labelRect, Qt::AlignVCenter | Qt::AlignLeft, layout.label);
    } else if (layout.kind == MediaBodyLayout::Kind::file) {
        switch (layout.fileIcon) {
        case ChatFileBody::Icon::sendProgress:
            drawRing(painter, layout.glyph, message.sendProgress.value());
            break;
        case ChatFileBody::Icon::sendFailed:
            drawError(painter, layout.glyph);
            break;
        // Covers the type icon and both burn icons. Only the type icon carries the extension, cut
        // to 4 less than the icon's width to match the inset of 2 on each side below.
        default: {
            const QPixmap icon = pictures.asset(ChatFileBody::iconAsset(layout.fileIcon), 40);
            if (!icon.isNull()) {
                painter.drawPixmap(layout.glyph, icon, QRectF(icon.rect()));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xFFFF9D3F));
                painter.drawRoundedRect(layout.glyph, 6, 6);
            }
            if (layout.fileIcon == ChatFileBody::Icon::type) {
                QFont font = painter.font();
                font.setPixelSize(9);
                font.setBold(true);
                painter.setFont(font);
                painter.setPen(Qt::white);
                const QString label = QFontMetricsF(font).elidedText(layout.extension, Qt::ElideRight,
                                                                     layout.glyph.width() - 4);
                painter.drawText(layout.glyph.adjusted(2, 0, -2, -4), Qt::AlignHCenter | Qt::AlignBottom,
                                 label);
            }
            break;
        }
        }
        QFont font = painter.font();
        // Size and weight are both set again because the extension label may have left the painter
        // with a small bold font.
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(layout.own ? QColor(Qt::white) : QColor(Qt::black));
        painter.drawText(
            layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(layout.title, Qt::ElideRight, layout.titleRect.width()));
        font.setPixelSize(12);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(QColor(0xFF918F99));
        painter.drawText(
            layout.sizeRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(layout.label, Qt::ElideRight, layout.sizeRect.width()));
    } else {
        if (layout.burning) {
            if (layout.own) {
                const QPixmap icon = pictures.asset(QStringLiteral("read_image_default"), 66);
                painter.fillRect(box, QColor(0xFFE9E8EE));
                if (!icon.isNull()) {
                    painter.drawPixmap(box, icon, QRectF(icon.rect()));
                }
            } else {
                drawBurnBlock(painter, box, QPixmap(), QColor(0xFFFF3B30));
            }
        } else {
            drawPicture(painter, box, layout.thumbnail, layout.own, QStringLiteral("zavezozor_image_default"),
                        pictures);
        }
        // The download state as it is now: the controller's, else the check made with the layout.
        const int state = ChatVideoDownloadController::stateOf(message);
        // A received burn video shows a mark only while it is not downloaded; once it is there the
        // block has just its label, although markFor would name a play mark. The other videos take
        // the mark from markFor.
        if (!layout.burning || layout.own) {
            drawMark(painter, box, ChatVideoBody::markFor(message, state), pictures);
        } else if (state == ChatVideoDownloadController::notDownloaded) {
            drawMark(painter, box, ChatVideoBody::Mark::burnDownload, pictures);
        }
        // The ring and the mark never overlap: an own video has no mark until it is sent, and a
        // received one has none while its download runs.
        switch (ChatVideoBody::progressFor(message, state)) {
        case ChatVideoBody::Progress::upload:
            drawRing(painter, box, message.sendProgress.value());
            break;
        case ChatVideoBody::Progress::download:
            drawRing(painter, box, ChatVideoDownloadController::progressOf(message));
            break;
        case ChatVideoBody::Progress::none:
            break;
        }
    }
    painter.restore();
}

} // namespace app::newer
