/*
 * Paints the inside of a message bubble from two inputs: the message for content and state, the
 * RowLayout for geometry. paint() picks a body painter by row.body and then draws the caption;
 * notification lines have their own entry, paintNotification(). The image, video and card bodies
 * ask picture() for a pixmap in the middle of painting and draw something plainer while it comes
 * back null; a finished load stores the pixmap and emits ready(), and the next paint finds it.
 * m_pictures and m_loading, both keyed by source and box size, carry that state from one paint to
 * the next.
 */
#include "app/chat_screen/media_row_painter.h"

#include "app/chat_screen/media_bodies.h"
#include "app/chat_screen/newer_card_bodies.h"
#include "app/conversation/chat_media_download.h"
#include "app/conversation/media_progress.h"
#include "app/messaging/message_fields.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/avatar_views.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Decodes within twice the box, so a huge picture never becomes a huge pixmap.
QImage decode(QIODevice& device, QSize box) {
    QImageReader reader(&device);
    // Applies the orientation recorded in the picture, without which a photo shot with the camera
    // turned would lie on its side.
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // The target has to be settled before read(), which is where setScaledSize() takes effect. For
    // a 200x200 box the limit is 400x400, and a 4000x3000 picture is read at 533x400: one side
    // meets the limit and the other runs over, which leaves enough pixels to cover the box.
    const QSize limit = box * 2;
    if (natural.isValid() && (natural.width() > limit.width() || natural.height() > limit.height())) {
        reader.setScaledSize(natural.scaled(limit, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

// Takes the bytes by value because it runs on a worker: the buffer reads from this copy, which
// lives until decode() has returned.
QImage decodeBytes(QByteArray bytes, QSize box) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer, box);
}

// A refused path, a file that won't open and a failed decode all end in a null QImage, so
// picture() needs one test for the three. The file checks run on the worker too and don't hold up
// painting.
QImage decodeFile(const QString& path, QSize box) {
    const QFileInfo info(path);
    // Only a regular file of a sane size: a device or FIFO would never end.
    if (!info.isFile() || info.size() > MediaRowPainter::kMaxLocalPictureBytes) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return decode(file, box);
}

// Draws an eye over a caption on a light panel. The eye hangs from the top at 22% of the height
// while the caption is measured from the bottom, so the two drift apart as the box grows. With
// pixel 10 the caption strip is 16 high and ends 8 above the lower edge.
void drawPlaceholder(QPainter& painter, const QRectF& box, const QString& caption, double pixel) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF2F2F2));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(QPen(QColor(0xFF918F99), 1.2));
    painter.setBrush(Qt::NoBrush);
    const QRectF eye(box.center().x() - 9, box.top() + box.height() * 0.22, 18, 12);
    painter.drawEllipse(eye);
    painter.drawEllipse(QRectF(eye.center().x() - 2.5, eye.center().y() - 2.5, 5, 5));
    QFont font = row_style::font(pixel);
    painter.setFont(font);
    painter.drawText(QRectF(box.left(), box.bottom() - 8 - pixel * 1.6, box.width(), pixel * 1.6),
                     Qt::AlignCenter, caption);
}

// The triangle is set off to the right of the centre on purpose, so that its mass and not its
// outline is centred. For side 20 it runs from 3 left to 5 right of the centre and is 8.8 high.
void drawPlayMark(QPainter& painter, QPointF centre, double side, QColor disc) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(centre, side / 2, side / 2);
    painter.setBrush(Qt::white);
    QPainterPath triangle;
    triangle.moveTo(centre + QPointF(-side * 0.15, -side * 0.22));
    triangle.lineTo(centre + QPointF(side * 0.25, 0));
    triangle.lineTo(centre + QPointF(-side * 0.15, side * 0.22));
    triangle.closeSubpath();
    painter.drawPath(triangle);
}

// Two looks share one arrow. Circled: ring and arrow in the given colour with nothing behind them.
// Not circled: a translucent black disc outlined in the colour, with the arrow in white.
void drawDownloadMark(QPainter& painter, QPointF centre, double side, QColor colour, bool circled) {
    QPen pen(colour, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(circled ? Qt::NoBrush : QBrush(QColor(0, 0, 0, 110)));
    painter.drawEllipse(centre, side / 2, side / 2);
    if (!circled) {
        // Set after the ellipse, so the given colour keeps the outline and white goes to the arrow
        // alone.
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    }
    painter.drawLine(centre + QPointF(0, -side * 0.25), centre + QPointF(0, side * 0.2));
    painter.drawLine(centre + QPointF(-side * 0.18, side * 0.03), centre + QPointF(0, side * 0.2));
    painter.drawLine(centre + QPointF(side * 0.18, side * 0.03), centre + QPointF(0, side * 0.2));
}

void drawErrorMark(QPainter& painter, QPointF centre, double side) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF55151));
    painter.drawEllipse(centre, side / 2, side / 2);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(0, -side * 0.25), centre + QPointF(0, side * 0.05));
    // The dot of the exclamation mark: a point takes the pen's width and, through the round cap, a
    // round shape.
    painter.drawPoint(centre + QPointF(0, side * 0.22));
}

// gap is the space between the inner edges, so the pair is two bars plus the gap wide: bars of 3
// with a gap of 6 take 12, centred on the point.
void drawPauseBars(QPainter& painter, QPointF centre, QSizeF bar, double gap, QColor colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(
        QRectF(centre.x() - gap / 2 - bar.width(), centre.y() - bar.height() / 2, bar.width(), bar.height()));
    painter.drawRect(QRectF(centre.x() + gap / 2, centre.y() - bar.height() / 2, bar.width(), bar.height()));
}

// The colours of the file type icons, by the asset they stand for.
QColor fileIconColour(const QString& icon) {
    // The first match wins, so the order of the tests counts: a name that starts with read_file
    // but also contains pdf gets the pdf colour. A name that matches nothing ends in grey.
    if (icon.contains(QLatin1String("pdf")) || icon.contains(QLatin1String("ppt"))) {
        return QColor(0xFFF04D19);
    }
    if (icon.contains(QLatin1String("word"))) {
        return QColor(0xFF2B7BF0);
    }
    if (icon.contains(QLatin1String("excel"))) {
        return QColor(0xFF1FA463);
    }
    if (icon.contains(QLatin1String("jpeg")) || icon.contains(QLatin1String("png")) ||
        icon.contains(QLatin1String("svg"))) {
        return QColor(0xFFFFB020);
    }
    if (icon.contains(QLatin1String("mp4")) || icon.contains(QLatin1String("mp3"))) {
        return QColor(0xFF8A4DFF);
    }
    if (icon.startsWith(QLatin1String("read_file"))) {
        return QColor(0xFFFB6533);
    }
    return QColor(0xFF9A98A6);
}

} // namespace

void drawProgressRing(QPainter& painter, QPointF centre, double radius, double line, double progress,
                      QColor fill, QColor track) {
    const QRectF ring(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, line));
    painter.drawEllipse(ring);
    QPen pen(fill, line);
    // A flat cap ends the arc exactly at the progress; a round one would add half a line at both
    // ends.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16
    // therefore starts at the top, and the negative span runs clockwise: progress 0.25 gives
    // -1440, a quarter turn. The clamp keeps a progress outside 0 to 1 from drawing more than a
    // circle or running backwards.
    painter.drawArc(ring, 90 * 16, -static_cast<int>(std::clamp(progress, 0.0, 1.0) * 360 * 16));
}

MediaRowPainter::MediaRowPainter(QObject* parent)
    : QObject(parent) {}

// Uses the same test as picture(): a source that ImageLoad::sourceOf() sorts as defaultAvatar is
// one that is not to be loaded. Keep the two in step.
bool MediaRowPainter::mayRead(const QString& source, bool own) {
    return ImageLoad::sourceOf(source, own) != ImageLoad::Source::defaultAvatar;
}

// Called from paint code, so it never waits: it answers from the cache, or starts at most one load
// per key and returns a null pixmap. A null result can mean loading, refused or failed, and
// callers draw the same filler for each.
QPixmap MediaRowPainter::picture(const QString& source, QSize box, bool own) {
    // The box is part of the key because the decode is fitted to it; the same source in two sizes
    // is held as two pictures.
    const QString key = source + QLatin1Char('@') + QString::number(box.width()) + QLatin1Char('x') +
                        QString::number(box.height());
    if (const QPixmap* found = m_pictures.object(key)) {
        // Handed out as a copy, which shares the pixels, because a later insert may evict the
        // cached object behind the pointer.
        return *found;
    }
    const ImageLoad::Source kind = ImageLoad::sourceOf(source, own);
    // A key that failed to load stays in m_loading. That stops a broken picture from being fetched
    // again on each repaint; it stays without a picture for the life of this painter.
    if (kind == ImageLoad::Source::defaultAvatar || m_loading.contains(key)) {
        return {};
    }
    m_loading.insert(key);
    ++m_started;
    QPointer<MediaRowPainter> self(this);
    // The lambda captures nothing and gets all it needs as parameters, because a coroutine copies
    // its parameters into its own frame, while captures would die with the temporary lambda at the
    // first suspension.
    framework::startTask(
        [](QPointer<MediaRowPainter> owner, QString address, QString cacheKey, QSize size,
           bool network) -> QCoro::Task<> {
            QImage image;
            if (network) {
                auto fetching = NetworkImageCache::instance().fetch(address);
                const std::optional<QByteArray> bytes = co_await fetching;
                // The painter may have been destroyed while the fetch was under way, so owner is
                // tested after the wait and before any use. Missing bytes leave the key in
                // m_loading as a failure.
                if (!owner || !bytes) {
                    co_return;
                }
                QFuture<QImage> decoding = QtConcurrent::run(decodeBytes, *bytes, size);
                image = co_await decoding;
            } else {
                // A path that is not a network source is opened on the worker, since even looking
                // at a file can block.
                QFuture<QImage> decoding = QtConcurrent::run(decodeFile, address, size);
                image = co_await decoding;
            }
            if (!owner) {
                co_return;
            }
            if (!image.isNull()) {
                // Loaded: once dropped from the budget, the picture may be read again.
                owner->m_loading.remove(cacheKey);
                // The cost is the picture's size in KiB at 4 bytes a pixel: 400x300 costs 468, so
                // about 52 of them fit the budget. Widening to qint64 before multiplying avoids
                // int overflow, and the minimum of 1 keeps tiny pictures from counting as free.
                const qint64 kb = std::max<qint64>(1, qint64(image.width()) * image.height() * 4 / 1024);
                // The worker delivers a QImage and the QPixmap is made here, because pixmaps
                // belong to the GUI thread. The cache owns the new object. It has to be stored
                // before ready() is emitted, or the repaint would miss it.
                owner->m_pictures.insert(cacheKey, new QPixmap(QPixmap::fromImage(image)), kb);
                emit owner->ready();
            }
        }(self, source, key, box, kind == ImageLoad::Source::network),
        QStringLiteral("mediaPicture"));
    return {};
}

// A row with an empty media box draws nothing here, not even its caption. The body painters set
// clips, pens and fonts freely, since save() and restore() bracket them; the caption comes after
// restore(), so a body's clip can't cut it off.
void MediaRowPainter::paint(QPainter& painter, const ChatMessage& message, const RowLayout& row) {
    if (row.media.isEmpty()) {
        return;
    }
    painter.save();
    switch (row.body) {
    case BodyKind::image:
        paintImage(painter, message, row.media);
        break;
    case BodyKind::video:
        paintVideo(painter, message, row.media);
        break;
    case BodyKind::voice:
        paintVoice(painter, message, row.media);
        break;
    case BodyKind::file:
        paintFile(painter, message, row.media);
        break;
    case BodyKind::card:
        paintCard(painter, message, row.media);
        break;
    default:
        break;
    }
    painter.restore();
    if (row.caption && row.caption->layout) {
        painter.setPen(row.caption->color);
        painter.setFont(row.caption->font);
        row.caption->layout->draw(&painter, row.caption->origin);
    }
}

void MediaRowPainter::paintImage(QPainter& painter, const ChatMessage& message, const QRectF& box) {
    // Leaves before picture() is called, so an unopened burn-after-reading image is not even
    // loaded by this row.
    if (ImageBody::showsBurnPlaceholder(message)) {
        drawPlaceholder(painter, box, QStringLiteral("点击查看"), 10);
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(box, 5, 5);
    painter.setClipPath(clip);
    const QString shown = ImageBody::shownImage(message);
    QPixmap image = picture(shown, box.size().toSize(), message.position);
    // For the user's own message the local file fills in while the shown source is loading or
    // after it has failed. Both loads may then be under way, each under its own key.
    if (image.isNull() && message.localPath && message.position) {
        image = picture(*message.localPath, box.size().toSize(), true);
    }
    if (image.isNull()) {
        painter.fillRect(box, QColor(0xFFE6E4EE));
        painter.setPen(QPen(QColor(0xFFB5B2C2), 1.5));
        const QRectF frame(box.center().x() - 14, box.center().y() - 10, 28, 20);
        painter.drawRoundedRect(frame, 3, 3);
        painter.drawLine(frame.bottomLeft() + QPointF(3, -3), frame.center() + QPointF(0, 2));
        painter.drawLine(frame.center() + QPointF(0, 2), frame.bottomRight() + QPointF(-3, -3));
    } else {
        // Cover: the picture fills the box, centred.
        const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // The target may be larger than the box and relies on the clip above to trim it. A 533x400
        // pixmap in a 200x200 box is drawn 266.5 wide, losing about 33 on either side.
        const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawPixmap(target, image, QRectF(image.rect()));
    }
    // The send marks below are drawn without the rounded clip.
    painter.setClipping(false);
    if (message.position) {
        const SendType state = message.sendType.value();
        const QPointF centre = box.center();
        if (state == SendType::uploading) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 70));
            painter.drawEllipse(centre, 30, 30);
            drawProgressRing(painter, centre, 25, 4, message.sendProgress.value(), Qt::white,
                             QColor(128, 128, 128, 128));
            drawPauseBars(painter, centre, QSizeF(3, 14), 6, Qt::white);
        } else if (state == SendType::sendFailed) {
            drawErrorMark(painter, centre, 24);
        }
    }
}

// Three layers in order: thumbnail or burn placeholder, the mark chosen by VideoBody::markFor(),
// and the ring of a running download.
void MediaRowPainter::paintVideo(QPainter& painter, const ChatMessage& message, const QRectF& box) {
    const bool burning = isBurningMessage(message);
    if (VideoBody::showsBurnPlaceholder(message)) {
        drawPlaceholder(painter, box, QStringLiteral("点击查看"), 7);
    } else {
        QPainterPath clip;
        clip.addRoundedRect(box, 5, 5);
        painter.setClipPath(clip);
        const QString thumbnail = VideoBody::thumbnail(message);
        // No thumbnail means no load is started; the dark panel stands behind the mark instead.
        const QPixmap image =
            thumbnail.isEmpty() ? QPixmap() : picture(thumbnail, box.size().toSize(), message.position);
        if (image.isNull()) {
            painter.fillRect(box, QColor(0xFF2C2A33));
        } else {
            const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawPixmap(
                QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image,
                QRectF(image.rect()));
        }
        painter.setClipping(false);
    }
    // The user's own videos count as downloaded, so the controller is asked about received ones
    // alone.
    const int state = message.position ? ChatVideoDownloadController::downloaded
                                       : ChatVideoDownloadController::stateOf(message);
    const QRectF inset = box.adjusted(5, 5, -5, -5);
    const QPointF centre = inset.center();
    switch (VideoBody::markFor(message, state)) {
    case VideoBody::Mark::play:
        drawPlayMark(painter, centre, 26.67, QColor(0, 0, 0, 120));
        break;
    case VideoBody::Mark::burnPlay:
        drawPlayMark(painter, centre, 26.67, QColor(0xFFFB6533));
        break;
    case VideoBody::Mark::download:
        drawDownloadMark(painter, centre, 26.67, Qt::white, false);
        break;
    case VideoBody::Mark::burnDownload:
        drawDownloadMark(painter, QPointF(centre.x(), inset.top() + 14), 24, QColor(0xFFFB6533), true);
        break;
    case VideoBody::Mark::uploadRing: {
        // Half the mark's size in from the inset edges, so a mark 26.67 across just touches both.
        const QPointF corner(inset.right() - 13.33, inset.bottom() - 13.33);
        drawProgressRing(painter, corner, 13.33, 2, message.sendProgress.value(), Qt::white,
                         QColor(128, 128, 128, 128));
        painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(corner + QPointF(0, 4), corner + QPointF(0, -4));
        painter.drawLine(corner + QPointF(-3, -1), corner + QPointF(0, -4));
        painter.drawLine(corner + QPointF(3, -1), corner + QPointF(0, -4));
        break;
    }
    case VideoBody::Mark::uploadFailed:
        drawPlayMark(painter, QPointF(inset.right() - 13.33, inset.bottom() - 13.33), 26.67,
                     QColor(0xFFF55151));
        break;
    case VideoBody::Mark::error:
        drawErrorMark(painter, QPointF(inset.right() - 13.33, inset.bottom() - 13.33), 22);
        break;
    case VideoBody::Mark::none:
        break;
    }
    // The ring follows the download state and not the mark. On a burning message it moves down,
    // its radius of 16 ending 25 above the box's lower edge, clear of the middle.
    if (!message.position && state == ChatVideoDownloadController::downloading) {
        const QColor fill = burning ? QColor(0xFFF04D19) : QColor(Qt::white);
        QColor track = burning ? QColor(0xFFF04D19) : QColor(128, 128, 128);
        track.setAlphaF(burning ? 0.2 : 0.5);
        const QPointF ring = burning ? QPointF(centre.x(), box.bottom() - 25 - 16) : centre;
        drawProgressRing(painter, ring, 16, 3, MediaProgress::instance().stateOf(message.timetoken).progress,
                         fill, track);
        drawPauseBars(painter, ring, QSizeF(2, 10), 4, fill);
    }
}

void MediaRowPainter::paintVoice(QPainter& painter, const ChatMessage& message, const QRectF& box) {
    const bool own = message.position;
    const QRectF icon(box.left(), box.top(), 20, 20);
    if (message.isPlaying.value()) {
        drawPauseBars(painter, icon.center(), QSizeF(3, 10), 4, own ? QColor(Qt::white) : QColor(0xFF6715FF));
    } else {
        drawPlayMark(painter, icon.center(), 20, own ? QColor(255, 255, 255, 70) : QColor(0xFF6715FF));
    }
    // The fixed waveform: 26 bars 4 wide with 2 on either side, cut to the strip's height.
    const double stripH = 13.33;
    double x = icon.right() + 15;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFCDCAD9));
    for (const int height : VoiceBody::kWaveHeights) {
        // Heights are scaled down by 1.5 and then capped: 12 becomes 8, while 30 would be 20 and
        // is cut to 13.33. Bars grow from the middle line both ways, and the step of 5 leaves 1
        // between bars 4 wide.
        const double h = std::min(height / 1.5, stripH);
        painter.drawRoundedRect(QRectF(x + 2 - 2, box.center().y() - h / 2, 4, h), 2, 2);
        x += 5;
    }
    painter.setPen(own ? QColor(Qt::white) : QColor(Qt::black));
    painter.setFont(row_style::font(10, QFont::Bold));
    painter.drawText(QRectF(box.right() - 60, box.top(), 50, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                     VoiceBody::shownLength(message));
}

void MediaRowPainter::paintFile(QPainter& painter, const ChatMessage& message, const QRectF& box) {
    const bool own = message.position;
    const QString iconName = FileBody::iconFor(message);
    // The icon sits 6 down in a block 53.33 high that is centred in the box. The path below cuts a
    // 10 by 10 corner off its top right, like a folded sheet.
    const QRectF icon(box.left() + 4, box.top() + (box.height() - 53.33) / 2 + 6, 36, 42);
    QPainterPath sheet;
    sheet.moveTo(icon.topLeft());
    sheet.lineTo(icon.topRight() - QPointF(10, 0));
    sheet.lineTo(icon.topRight() + QPointF(0, 10));
    sheet.lineTo(icon.bottomRight());
    sheet.lineTo(icon.bottomLeft());
    sheet.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fileIconColour(iconName));
    painter.drawPath(sheet);
    painter.setPen(Qt::white);
    painter.setFont(row_style::font(9, QFont::Bold));
    // The label is what follows the last underscore of the icon name, cut to four characters: a
    // name ending in _excel shows EXCE. The flame takes two UTF-16 units, so the cut leaves it
    // whole.
    QString label = iconName.section(QLatin1Char('_'), -1).toUpper();
    if (iconName.startsWith(QLatin1String("read_file"))) {
        label = QStringLiteral("🔥");
    }
    painter.drawText(icon.adjusted(0, 14, 0, 0), Qt::AlignCenter, label.left(4));
    const QColor ink = own ? QColor(Qt::white) : QColor(Qt::black);
    // The width is chosen so that the column ends 4 short of the box's right edge.
    const QRectF column(icon.right() + 12, box.top() + 10, box.right() - icon.right() - 16,
                        box.height() - 20);
    painter.setPen(ink);
    QFont nameFont = row_style::font(15);
    painter.setFont(nameFont);
    // Measured with the same font the painter has just been given; with another font the cut would
    // not match the column.
    const QString name =
        QFontMetricsF(nameFont).elidedText(FileBody::shownName(message), Qt::ElideRight, column.width());
    painter.drawText(QRectF(column.left(), column.top(), column.width(), 22),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.setFont(row_style::font(12));
    painter.drawText(QRectF(column.left(), column.top() + 24, column.width(), 18),
                     Qt::AlignLeft | Qt::AlignVCenter, FileBody::shownSize(message));
    // Unlike the image body, which marks sendFailed alone, this shows the error mark for any state
    // of an own message other than sendSuccess and uploading.
    if (own && message.sendType.value() != SendType::sendSuccess) {
        const QPointF centre = box.center();
        if (message.sendType.value() == SendType::uploading) {
            drawProgressRing(painter, centre, 15, 3, message.sendProgress.value(), Qt::white,
                             QColor(128, 128, 128, 128));
            drawPauseBars(painter, centre, QSizeF(3, 14), 4, Qt::white);
        } else {
            drawErrorMark(painter, centre, 24);
        }
    }
}

// The card is laid out afresh on each paint, from the box's top left corner. Its pictures go
// through this painter's cache at 44x44 and are requested with own false even on the user's own
// messages, so the rule for other people's sources applies to them.
void MediaRowPainter::paintCard(QPainter& painter, const ChatMessage& message, const QRectF& box) {
    // The newer rows' contact card, in the bubble's colours.
    newer::paintCardBody(painter, newer::layoutCardBody(message, box.topLeft()),
                         newer::CardPictures{{}, {}, [this](const QString& address) {
                                                 return picture(address, QSize(44, 44), false);
                                             }});
}

// Not reached through paint(), so the caller has to choose it for notification rows. Pen and brush
// are set again for each line, because drawing the text leaves a pen that would outline the next
// box.
void MediaRowPainter::paintNotification(QPainter& painter, const RowLayout& row) {
    painter.save();
    for (const auto& [box, line] : row.noticeLines) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(row.callNotice ? QColor(0xFF918F99) : QColor(0, 0, 0, 178));
        painter.setFont(row_style::font(row.callNotice ? 12 : 15));
        painter.drawText(box, Qt::AlignCenter, line);
    }
    painter.restore();
}

} // namespace app
