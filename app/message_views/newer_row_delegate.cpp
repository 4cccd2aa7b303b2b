/*
 * Produces the layouts of message rows and paints them. layout() keeps one layout per time token
 * and makes it again when the width or the row's signature changes; paint() then draws from that
 * layout, the message's live values and the passing state of the view. Avatars and pictures come
 * from two loaders whose signals are joined in avatarReady, while small icons are read by asset()
 * and kept. Where an icon cannot be loaded, paint() mostly draws a simple shape in its place.
 */
#include "app/message_views/newer_row_delegate.h"

#include "app/chat_screen/newer_fonts.h"
#include "app/message_views/newer_reply_bodies.h"
#include "app/service/files/image_utils.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

#include <cmath>

namespace app::newer {

namespace {

// Rounded corners, except the top corner on the sender's side (top right for own, top left for others).
QPainterPath bubbleShape(const QRectF& rect, bool own, bool allRound) {
    // The corners are given as top left, top right and the two bottom ones. An own bubble gets {r,
    // 0, r, r}, another's {0, r, r, r}, and allRound gives four times r.
    const double r = row_metrics::kRadius;
    return roundedPath(rect, BubbleCorners{allRound || own ? r : 0, allRound || !own ? r : 0, r, r});
}

// A pixmap tinted in one colour, its alpha kept.
QPixmap tinted(const QPixmap& source, const QColor& color) {
    QPixmap out(source.size());
    // A new pixmap has undefined content, so it is cleared before the source is drawn on it.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawPixmap(0, 0, source);
    // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, so the
    // source has to be drawn first.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    return out;
}

} // namespace

RowDelegate::RowDelegate(QObject* parent)
    : QObject(parent) {
    // Both loaders report through one signal, so a listener needs a single connection to hear of
    // avatars and pictures alike.
    connect(&m_avatars, &ChatRowDelegate::avatarReady, this, &RowDelegate::avatarReady);
    connect(&m_pictures, &MediaRowPainter::ready, this, &RowDelegate::avatarReady);
}

std::shared_ptr<const RowLayout> RowDelegate::layout(const ChatMessage* message, int width,
                                                     const RowContext& context) {
    if (!message) {
        // A layout without a message has no time token to be kept under, so it is made anew on
        // each call and not counted in m_made.
        return std::make_shared<const RowLayout>(layoutRow(nullptr, width, context));
    }
    // Computed on each call and compared below, so a changed message or context is noticed without
    // anyone clearing the cache. Whatever layoutRow reads must therefore go into rowSignature, or
    // an outdated layout is returned.
    const quint64 signature = rowSignature(*message, context);
    if (std::shared_ptr<const RowLayout>* held = m_layouts.object(message->timetoken)) {
        if ((*held)->width == width && (*held)->signature == signature) {
            return *held;
        }
    }
    auto made = std::make_shared<const RowLayout>(layoutRow(message, width, context));
    ++m_made;
    // Replaces any layout held for this time token. The cache has a shared pointer of its own, so
    // a layout handed out earlier stays valid for its holder.
    m_layouts.insert(message->timetoken, new std::shared_ptr<const RowLayout>(made));
    return made;
}

QPixmap RowDelegate::asset(const QString& name, int side) {
    // The side is part of the key because the pixmap is scaled for it: one icon at 16 and at 20
    // makes two entries.
    const QString key = name + QLatin1Char('@') + QString::number(side);
    // A null pixmap stored by an earlier failure also counts as found, so a missing file is not
    // searched for again at every paint.
    if (const auto found = m_assets.constFind(key); found != m_assets.constEnd()) {
        return *found;
    }
    QStringList candidates;
    // A name with a slash is a single path whose leading "assets/", 7 characters, is cut off:
    // "assets/images/a.webp" is looked up as "images/a.webp". A bare name is tried as .webp, then
    // .png, then .svg.
    if (name.contains(QLatin1Char('/'))) {
        candidates << ImageUtils::assetFile(name.startsWith(QLatin1String("assets/")) ? name.mid(7) : name);
    } else {
        for (const char* extension : {".webp", ".png", ".svg"}) {
            candidates << ImageUtils::assetFile(QStringLiteral("images/") + name + QLatin1String(extension));
        }
    }
    QPixmap picture;
    for (const QString& file : candidates) {
        if (!QFileInfo::exists(file)) {
            continue;
        }
        if (file.endsWith(QLatin1String(".svg"))) {
            QSvgRenderer renderer(file);
            // Drawn at twice the side, 32 by 32 pixels for a side of 16, to stay sharp on dense
            // screens. A new QImage is uninitialised, so it is cleared first.
            QImage image(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            picture = QPixmap::fromImage(image);
        } else {
            const QImage image(file);
            // A file that exists but cannot be decoded leaves the picture null, and the loop goes
            // on to the next candidate. The scaling keeps the proportions: a 64 by 32 source at
            // side 16 becomes 32 by 16.
            if (!image.isNull()) {
                picture = QPixmap::fromImage(
                    image.scaled(side * 2, side * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        }
        if (!picture.isNull()) {
            break;
        }
    }
    // Stored even when null; callers test isNull() before they draw.
    m_assets.insert(key, picture);
    return picture;
}

void RowDelegate::paint(QPainter& painter, const ChatMessage& message, const RowLayout& row,
                        const RowPaintState& state) {
    // Paired with the restore at the end. A path that returns early, as for an empty row, must
    // restore the painter itself.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (row.kind == RowKind::empty) {
        painter.restore();
        return;
    }
    // Filled first, so the tint lies behind everything else, across the whole row and not just the
    // bubble.
    if (message.isHighlight.value()) {
        painter.fillRect(QRectF(0, 0, row.width, row.height), QColor(kHighlightTint));
    }
    const auto drawText = [&](const TextBlock& text, QColor linkColor, bool underline, int linkWeight,
                              const std::vector<ZavezozorTextUserBody::Mention>& mentions,
                              const std::optional<std::pair<int, int>>& selection) {
        // Colours, weights and the selection are handed over as ranges at draw time, which leaves
        // the shared layout untouched. A moving selection therefore needs no new layout.
        QList<QTextLayout::FormatRange> formats;
        for (const LinkSpan& link : text.links) {
            QTextLayout::FormatRange range;
            range.start = link.start;
            range.length = link.length;
            range.format.setForeground(linkColor);
            range.format.setFontUnderline(underline);
            range.format.setFontWeight(linkWeight);
            formats.append(range);
        }
        for (const ZavezozorTextUserBody::Mention& mention : mentions) {
            QTextLayout::FormatRange range;
            range.start = mention.start;
            range.length = mention.length;
            range.format.setFontWeight(QFont::Bold);
            formats.append(range);
        }
        // The pair is a start and an end that is not included: (3, 7) marks the 4 characters 3 to
        // 6. An empty or reversed pair draws nothing.
        if (selection && selection->second > selection->first) {
            QTextLayout::FormatRange range;
            range.start = selection->first;
            range.length = selection->second - selection->first;
            QColor selected(kLimitedIconGreen);
            selected.setAlphaF(0.45);
            range.format.setBackground(selected);
            formats.append(range);
        }
        // The pen colours whatever no range recolours. Mentions set only a weight above, so they
        // keep the block's own colour.
        painter.setPen(text.color);
        painter.setFont(text.font);
        text.layout->draw(&painter, text.origin, formats);
    };

    switch (row.kind) {
    case RowKind::empty:
        break;
    case RowKind::daySeparator:
    case RowKind::unreadLine:
    case RowKind::notice: {
        if (row.kind != RowKind::notice) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            // Half the height makes the day separator a capsule, so a pill 24 high gets a radius
            // of 12. The unread line keeps square corners, and a notice has no background at all.
            const double radius = row.kind == RowKind::daySeparator ? row.pill.height() / 2 : 0;
            painter.drawRoundedRect(row.pill, radius, radius);
        }
        painter.setPen(row.kind == RowKind::daySeparator ? QColor(0xFF666666) : QColor(kGrey));
        painter.setFont(pingFangFont(12));
        painter.drawText(row.pill, Qt::AlignCenter | Qt::TextWordWrap, row.pillText);
        break;
    }
    // Three forms, tried in this order: a finance card, a plain outlined pill when there is no
    // notice, and the notice strip. Each break leaves the whole switch and still reaches the final
    // restore.
    case RowKind::bareCard: {
        if (row.finance) {
            paintFinanceCard(painter, *row.finance);
            break;
        }
        if (!row.notice) {
            painter.setPen(QPen(QColor(0xFFD9D9E3), 1));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(row.pill, 8, 8);
            painter.setPen(QColor(0xFF666666));
            painter.setFont(pingFangFont(12));
            painter.drawText(row.pill, Qt::AlignCenter, row.pillText);
            break;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(row.noticeStrip, 8, 8);
        if (!row.noticeIcon.isEmpty()) {
            painter.setBrush(QColor(kLimitedIconGreen));
            painter.drawRoundedRect(row.noticeIcon, 6, 6);
            const QPixmap icon = asset(QStringLiteral("ic_desippiring"), 16);
            // The 16 by 16 icon is centred on the green tile by stepping back 8 from its middle.
            const QRectF inner(row.noticeIcon.center() - QPointF(8, 8), QSizeF(16, 16));
            if (!icon.isNull()) {
                painter.drawPixmap(inner, icon, QRectF(icon.rect()));
            } else {
                // A clock face: the disappearing messages' sign.
                painter.setPen(QPen(Qt::white, 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(inner.adjusted(1.5, 1.5, -1.5, -1.5));
                painter.drawLine(inner.center(), inner.center() + QPointF(0, -4.5));
                painter.drawLine(inner.center(), inner.center() + QPointF(3.5, 0));
            }
        }
        if (row.noticeText) {
            drawText(*row.noticeText, QColor(0, 0, 0, 220), false, QFont::DemiBold, {}, std::nullopt);
        }
        // Only this kind of control has a label drawn apart from the notice text.
        if (row.notice->control == NotificationBody::Control::keepButton) {
            painter.setPen(QColor(kAccent));
            painter.setFont(pingFangFont(12, QFont::DemiBold));
            painter.drawText(row.noticeControl, Qt::AlignCenter, row.notice->controlText);
        }
        break;
    }
    // The parts are painted from back to front: the bubble, then the content on it, then the marks
    // over its corners. Moving a step changes what covers what.
    case RowKind::message: {
        using ZavezozorChatItemWarpper::SelectBox;
        if (row.selectBox == SelectBox::box) {
            // The tick comes from the paint state and not from the layout, so checking a row needs
            // a repaint only.
            const QPixmap picture = asset(ZavezozorChatItemWarpper::selectBoxAsset(state.checked), 20);
            if (!picture.isNull()) {
                painter.drawPixmap(row.selectRect, picture, QRectF(picture.rect()));
            } else {
                // Drawn in by 1 on each side, so the 1.5 wide outline does not spill over the
                // rectangle.
                const QRectF box = row.selectRect.adjusted(1, 1, -1, -1);
                painter.setPen(QPen(state.checked ? QColor(kAccent) : QColor(0xFFBBBBBB), 1.5));
                painter.setBrush(state.checked ? QColor(kAccent) : QColor(Qt::white));
                painter.drawEllipse(box);
                if (state.checked) {
                    drawCheckMarks(painter, box.adjusted(4, 5, -4, -5), Qt::white, false);
                }
            }
        }
        if (!row.avatar.isEmpty()) {
            const QPixmap picture = m_avatars.avatar(row.avatarAddress);
            QPainterPath clip;
            clip.addRoundedRect(row.avatar, 8, 8);
            // The clip has a save and restore of its own; otherwise it would cut off everything
            // painted after the avatar.
            painter.save();
            painter.setClipPath(clip);
            // A grey tile holds the place while the loader has no picture to give.
            if (picture.isNull()) {
                painter.fillRect(row.avatar, QColor(0xFFD9D9E3));
            } else {
                painter.drawPixmap(row.avatar, picture, QRectF(picture.rect()));
            }
            painter.restore();
        }
        if (row.name) {
            drawText(*row.name, QColor(kAccent), false, QFont::Bold, {}, std::nullopt);
        }
        // Transfers and top-ups are painted whole by their own functions. The break skips the
        // bubble and all that follows it here: corner marks, badge, send mark and status line.
        if (row.transfer) {
            TransferBody::paint(painter, *row.transfer);
            break;
        }
        if (row.topUp) {
            ChatGameTopUpBody::paint(painter, *row.topUp,
                                     [this](const QString& address) { return m_avatars.avatar(address); });
            break;
        }
        if (row.bare) {
            painter.setPen(QPen(QColor(0xFFD9D9E3), 1));
            painter.setBrush(QColor(0xFFF7F7FA));
            painter.drawRoundedRect(row.bubble, 8, 8);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(row.own ? QColor(kAccent) : QColor(Qt::white));
            painter.drawPath(bubbleShape(row.bubble, row.own, row.allCornersRound));
        }
        if (row.reply) {
            // The thumbnail is drawn apart: its voice mark takes the quoted sender's colour.
            ReplyBodyLayout bar = *row.reply;
            // Changed on a copy, because the layout may be shared with the cache and with other
            // holders. The thumbnail is then painted from the unchanged original, after the bar,
            // so that it lies on top.
            bar.thumb.kind = QuoteThumb::Kind::none;
            paintReplyBody(painter, bar);
            ChatReplyBody::paintThumbnail(painter, *row.reply);
        }
        if (row.card) {
            painter.save();
            // Clipped to the bubble's outline, so pictures that reach the edge follow its rounded
            // corners. The card's picture callback gets no side argument, so the row's side is
            // captured in it.
            painter.setClipPath(bubbleShape(row.bubble, row.own, row.allCornersRound));
            paintCardBody(painter, *row.card,
                          CardPictures{[this, own = row.own](const QString& address, QSize box) {
                                           return m_pictures.picture(address, box, own);
                                       },
                                       [this](const QString& name, int side) { return asset(name, side); },
                                       [this](const QString& address) { return m_avatars.avatar(address); }});
            painter.restore();
        }
        if (row.media) {
            painter.save();
            // The same clip as for cards, but here the media painter passes the side to the
            // callback itself.
            painter.setClipPath(bubbleShape(row.bubble, row.own, row.allCornersRound));
            paintMediaBody(
                painter, message, *row.media,
                MediaPictures{[this](const QString& source, QSize box, bool own) {
                                  return m_pictures.picture(source, box, own);
                              },
                              [this](const QString& name, int side) { return asset(name, side); }});
            painter.restore();
        }
        // Painted before the texts, which would otherwise be hidden under its fill.
        if (!row.linkBox.isEmpty()) {
            painter.setPen(row.own ? Qt::NoPen : QPen(QColor(0xFFE4E4EA), 1));
            painter.setBrush(row.own ? QColor(kOwnLinkBox) : QColor(Qt::white));
            painter.drawRoundedRect(row.linkBox, 8, 8);
        }
        if (row.forward) {
            drawText(*row.forward, Qt::black, false, QFont::Bold, {}, std::nullopt);
        }
        if (row.hiddenBurning) {
            const QPixmap icon = asset(QString::fromLatin1(kHiddenBurningAsset), 16);
            if (!icon.isNull()) {
                painter.drawPixmap(row.hiddenIcon, icon, QRectF(icon.rect()));
            } else {
                // A closed envelope.
                painter.setPen(QPen(QColor(kGrey), 1.3));
                painter.setBrush(Qt::NoBrush);
                // The box is flattened to envelope proportions; the two lines run from its top
                // corners to a point 1 below the centre and form the flap.
                const QRectF box = row.hiddenIcon.adjusted(1, 3, -1, -3);
                painter.drawRoundedRect(box, 2, 2);
                painter.drawLine(box.topLeft(), QPointF(box.center().x(), box.center().y() + 1));
                painter.drawLine(box.topRight(), QPointF(box.center().x(), box.center().y() + 1));
            }
        }
        if (row.text) {
            // The body decides how links look and whether a selection is shown: only mention and
            // link bodies pass state.selection on, while the other bodies draw none.
            switch (row.body) {
            case ChatBodyItem::Body::text:
                // On the own bubble the accent would vanish into the fill: its links are white there.
                drawText(*row.text, row.own ? QColor(Qt::white) : QColor(kAccent), true, QFont::Normal, {},
                         std::nullopt);
                break;
            case ChatBodyItem::Body::mention:
                drawText(*row.text, QColor(kMentionLinkGreen), false, QFont::Medium, row.mentions,
                         state.selection);
                break;
            case ChatBodyItem::Body::link:
                drawText(*row.text, row.text->color, true, QFont::Normal, {}, state.selection);
                break;
            default:
                drawText(*row.text, row.text->color, false, QFont::Normal, {}, std::nullopt);
                break;
            }
        }
        if (row.caption) {
            drawText(*row.caption, row.own ? QColor(Qt::white) : QColor(kAccent), true, QFont::Normal, {},
                     std::nullopt);
        }
        // Marks in the sender-side top corner.
        if (!row.pinnedMark.isEmpty()) {
            // A full path with its extension, so asset() tries this one file and no other format.
            const QPixmap pin = asset(QStringLiteral("assets/images/chat_icon_message_keep.webp"), 16);
            if (!pin.isNull()) {
                painter.drawPixmap(row.pinnedMark, pin, QRectF(pin.rect()));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xFFFFB020));
                painter.drawEllipse(row.pinnedMark);
                painter.setPen(QPen(Qt::white, 1.4));
                const QPointF c = row.pinnedMark.center();
                painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, -3));
                painter.drawLine(c + QPointF(0, -3), c + QPointF(0, 4));
            }
        }
        if (!row.lockMark.isEmpty()) {
            const QPixmap lock =
                asset(QStringLiteral("assets/images/") + row.marks.lockAsset + QStringLiteral(".webp"), 16);
            if (!lock.isNull()) {
                painter.drawPixmap(row.lockMark, lock, QRectF(lock.rect()));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(kBadgeRed));
                painter.drawEllipse(row.lockMark);
                const QRectF body(row.lockMark.center() + QPointF(-3.5, -0.5), QSizeF(7, 5));
                painter.setBrush(Qt::white);
                painter.drawRect(body);
                painter.setPen(QPen(Qt::white, 1.3));
                painter.setBrush(Qt::NoBrush);
                // The open lock differs from the closed one by its shackle alone, moved 2 to the
                // right. drawArc counts in sixteenths of a degree, so 180 * 16 is the upper half
                // circle.
                const bool open = row.marks.lockAsset == QLatin1String("read_msg_unlock");
                painter.drawArc(QRectF(body.left() + 1 + (open ? 2 : 0), body.top() - 4.5, 5, 8), 0,
                                180 * 16);
            }
        }
        if (!row.badge.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(kBadgeRed));
            painter.drawEllipse(row.badge);
            painter.setPen(Qt::white);
            painter.setFont(pingFangFont(10, QFont::Bold));
            // The number is read from the message at each paint and not from the layout, so what
            // is drawn is the value of that moment.
            painter.drawText(row.badge, Qt::AlignCenter, QString::number(message.burningSecond.value()));
        }
        // The send marks before the bubble.
        if (row.sendMark == ChatBodyItem::SendMark::sending) {
            const QPixmap turning = asset(ChatBodyItem::sendMarkAsset(row.sendMark), 16);
            painter.save();
            // The origin goes to the mark's centre before the turn, so the mark spins in place;
            // the other way round it would swing about the row's corner. The rectangle is
            // therefore centred on zero: a 16 by 16 mark starts at (-8, -8).
            painter.translate(row.sendMarkRect.center());
            // sendingTurn is a fraction of a full turn: 0.25 rotates by 90 degrees.
            painter.rotate(state.sendingTurn * 360);
            const QRectF centred(-row.sendMarkRect.width() / 2, -row.sendMarkRect.height() / 2,
                                 row.sendMarkRect.width(), row.sendMarkRect.height());
            if (!turning.isNull()) {
                painter.drawPixmap(centred, tinted(turning, QColor(kAccent)), QRectF(turning.rect()));
            } else {
                QPen pen(QColor(kAccent), 1.8);
                pen.setCapStyle(Qt::RoundCap);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                // Three quarters of a circle; the gap is what makes the turning visible.
                painter.drawArc(centred.adjusted(2, 2, -2, -2), 0, 270 * 16);
            }
            painter.restore();
        } else if (row.sendMark == ChatBodyItem::SendMark::failed) {
            const QPixmap failed = asset(ChatBodyItem::sendMarkAsset(row.sendMark), 16);
            if (!failed.isNull()) {
                painter.drawPixmap(row.sendMarkRect, failed, QRectF(failed.rect()));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xFFF55151));
                painter.drawEllipse(row.sendMarkRect);
                painter.setPen(Qt::white);
                painter.setFont(pingFangFont(11, QFont::Bold));
                painter.drawText(row.sendMarkRect, Qt::AlignCenter, QStringLiteral("!"));
            }
        }
        if (row.status) {
            // Serves both the time and the edited label. Each of the optional parts is left out
            // when its rectangle is empty.
            painter.setFont(pingFangFont(11));
            painter.setPen(QColor(kGrey));
            painter.drawText(row.timeRect, Qt::AlignCenter, row.status->time);
            if (!row.editedRect.isEmpty()) {
                painter.setPen(QColor(kLightAccent));
                painter.drawText(row.editedRect, Qt::AlignCenter, row.status->edited);
            }
            if (!row.readRect.isEmpty()) {
                // The read icon is used only for its shape, since the tint replaces its colours.
                // Without it, check marks are drawn, with the last argument true only for the
                // "zavezozor_chat_read" state.
                const QPixmap mark = asset(row.status->readAsset, 14);
                if (!mark.isNull()) {
                    painter.drawPixmap(row.readRect, tinted(mark, QColor(kLightAccent)), QRectF(mark.rect()));
                } else {
                    drawCheckMarks(painter, row.readRect.adjusted(1, 2, -1, -2), QColor(kLightAccent),
                                   row.status->readAsset == QLatin1String("zavezozor_chat_read"));
                }
            }
        }
        break;
    }
    }
    // Undoes the fonts, pens and hints set above; every break of the switch ends here.
    painter.restore();
}

} // namespace app::newer
