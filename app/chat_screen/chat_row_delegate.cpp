#include "app/chat_screen/chat_row_delegate.h"

#include "app/core/text_utils.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/avatar_views.h"
#include "framework/task.h"

#include <QCoroFuture>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace app {

namespace {

QPainterPath bubblePath(const QRectF& rect, bool own) {
    return roundedPath(rect, getBorderRadius(own));
}

void drawBlock(QPainter& painter, const TextBlock& block,
               const std::optional<std::pair<int, int>>& selection) {
    if (!block.layout) {
        return;
    }
    QList<QTextLayout::FormatRange> formats;
    for (const LinkSpan& link : block.links) {
        QTextLayout::FormatRange range;
        range.start = link.start;
        range.length = link.length;
        range.format.setForeground(block.linkColor);
        range.format.setFontUnderline(true);
        formats.append(range);
    }
    for (const auto& [start, length] : block.mentions) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setForeground(QColor(row_style::kLinkColor));
        formats.append(range);
    }
    if (selection && selection->second > selection->first) {
        QTextLayout::FormatRange range;
        range.start = selection->first;
        range.length = selection->second - selection->first;
        QColor selected(0xFF14924D);
        selected.setAlphaF(0.5);
        range.format.setBackground(selected);
        formats.append(range);
    }
    painter.setPen(block.color);
    painter.setFont(block.font);
    block.layout->draw(&painter, block.origin, formats);
}

} // namespace

QPainterPath roundedPath(const QRectF& rect, const BubbleCorners& corners) {
    QPainterPath path;
    const double tl = std::min(corners.topLeft, rect.height() / 2);
    const double tr = std::min(corners.topRight, rect.height() / 2);
    const double bl = std::min(corners.bottomLeft, rect.height() / 2);
    const double br = std::min(corners.bottomRight, rect.height() / 2);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    path.quadTo(rect.right(), rect.top(), rect.right(), rect.top() + tr);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.quadTo(rect.right(), rect.bottom(), rect.right() - br, rect.bottom());
    path.lineTo(rect.left() + bl, rect.bottom());
    path.quadTo(rect.left(), rect.bottom(), rect.left(), rect.bottom() - bl);
    path.lineTo(rect.left(), rect.top() + tl);
    path.quadTo(rect.left(), rect.top(), rect.left() + tl, rect.top());
    path.closeSubpath();
    return path;
}

void drawCheckMarks(QPainter& painter, const QRectF& box, const QColor& color, bool twice) {
    QPen pen(color, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto tick = [&](double dx) {
        QPainterPath path;
        path.moveTo(box.left() + dx, box.top() + box.height() * 0.55);
        path.lineTo(box.left() + dx + box.width() * 0.3, box.bottom() - box.height() * 0.1);
        path.lineTo(box.left() + dx + box.width() * 0.8, box.top() + box.height() * 0.1);
        painter.drawPath(path);
    };
    tick(twice ? -2.5 : 0);
    if (twice) {
        tick(1.5);
    }
}

ChatRowDelegate::ChatRowDelegate(QObject* parent)
    : QObject(parent) {
    connect(&m_media, &MediaRowPainter::ready, this, &ChatRowDelegate::mediaReady);
}

void ChatRowDelegate::clear() {
    m_layouts.clear();
    m_heights.clear();
}

void ChatRowDelegate::forget(qint64 timeToken) {
    m_layouts.remove(timeToken);
    m_heights.remove(timeToken);
}

void ChatRowDelegate::keepLayoutsOf(const std::function<bool(qint64 timeToken)>& near) {
    for (const qint64 token : m_layouts.keys()) {
        if (!near(token)) {
            m_layouts.remove(token);
        }
    }
}

std::shared_ptr<const RowLayout> ChatRowDelegate::layout(const ChatMessage& message, int width,
                                                         const RowContext& context) {
    const quint64 signature = rowSignature(message, context);
    if (std::shared_ptr<const RowLayout>* held = m_layouts.object(message.timetoken)) {
        if ((*held)->width == width && (*held)->signature == signature) {
            return *held;
        }
    }
    auto made = std::make_shared<const RowLayout>(layoutRow(message, width, context));
    ++m_made;
    m_layouts.insert(message.timetoken, new std::shared_ptr<const RowLayout>(made));
    m_heights.insert(message.timetoken, Height{width, made->signature, made->height});
    return made;
}

int ChatRowDelegate::height(const ChatMessage& message, int width, const RowContext& context) {
    if (!message.isShow()) {
        return 0;
    }
    const auto found = m_heights.constFind(message.timetoken);
    if (found != m_heights.constEnd() && found->width == width &&
        found->signature == rowSignature(message, context)) {
        return found->height;
    }
    return layout(message, width, context)->height;
}

QPixmap ChatRowDelegate::avatar(const QString& address) {
    if (const auto found = m_avatars.constFind(address); found != m_avatars.constEnd()) {
        return *found;
    }
    if (m_defaultAvatar.isNull()) {
        const QImage image(ImageUtils::assetFile(ImageUtils::imagePngResStr(QStringLiteral("login_avater"))));
        m_defaultAvatar =
            image.isNull()
                ? QPixmap()
                : QPixmap::fromImage(image.scaled(60, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (ImageLoad::sourceOf(address) != ImageLoad::Source::network || m_loading.contains(address)) {
        return m_defaultAvatar;
    }
    m_loading.insert(address);
    QPointer<ChatRowDelegate> self(this);
    framework::startTask(
        [](QPointer<ChatRowDelegate> owner, QString url) -> QCoro::Task<> {
            auto fetching = NetworkImageCache::instance().fetch(url);
            const std::optional<QByteArray> bytes = co_await fetching;
            if (!owner || !bytes) {
                co_return;
            }
            // Decoded and scaled on a worker; the row repaints when it is ready.
            QFuture<QImage> decoding = QtConcurrent::run([data = *bytes] {
                QImage image = QImage::fromData(data);
                return image.isNull()
                           ? image
                           : image.scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            });
            const QImage image = co_await decoding;
            if (owner && !image.isNull()) {
                owner->m_avatars.insert(url, QPixmap::fromImage(image));
                emit owner->avatarReady(url);
            }
        }(self, address),
        QStringLiteral("avatar"));
    return m_defaultAvatar;
}

void ChatRowDelegate::paint(QPainter& painter, const ChatMessage& message, const RowLayout& row,
                            const RowPaintState& state) {
    using namespace row_style;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (message.isHighlight.value() && row.kind != RowKind::hidden) {
        painter.fillRect(QRectF(0, 0, row.width, row.height), QColor(kHighlight));
    }
    if (row.kind != RowKind::message) {
        if (row.finance) {
            newer::paintFinanceCard(painter, *row.finance);
        }
        if (!row.noticeLines.empty()) {
            m_media.paintNotification(painter, row);
        }
        if (!row.pillText.isEmpty() || row.kind == RowKind::unreadLine) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(row.pillFill);
            const double radius =
                row.kind == RowKind::daySeparator ? 18 : (row.kind == RowKind::standalone ? 8 : 0);
            painter.drawRoundedRect(row.pill, std::min(radius, row.pill.height() / 2),
                                    std::min(radius, row.pill.height() / 2));
            painter.setPen(row.pillTextColor);
            painter.setFont(font(row.kind == RowKind::cancelAccount ? 13 : 12));
            painter.drawText(row.pill, Qt::AlignCenter, row.pillText);
        }
        painter.restore();
        return;
    }
    // Selection box.
    if (row.checkable) {
        const QRectF box = row.checkBox.adjusted(1, 1, -1, -1);
        painter.setPen(QPen(state.checked ? QColor(kOwnFill) : QColor(0xFFBBBBBB), 1.5));
        painter.setBrush(state.checked ? QColor(kOwnFill) : QColor(Qt::white));
        painter.drawEllipse(box);
        if (state.checked) {
            drawCheckMarks(painter, box.adjusted(5, 6, -5, -6), Qt::white, false);
        }
    }
    // Avatar.
    if (!row.avatar.isEmpty()) {
        const QPixmap picture = avatar(row.avatarAddress);
        QPainterPath clip;
        clip.addEllipse(row.avatar);
        painter.save();
        painter.setClipPath(clip);
        if (picture.isNull()) {
            painter.fillRect(row.avatar, QColor(0xFFD9D9E3));
        } else {
            painter.drawPixmap(row.avatar, picture, QRectF(picture.rect()));
        }
        painter.restore();
    }
    if (row.body == BodyKind::money) {
        // The bare cards draw themselves whole.
        if (row.transfer) {
            TransferBody::paint(painter, *row.transfer);
        }
        if (row.topUp) {
            ChatGameTopUpBody::paint(painter, *row.topUp, [this](const QString& address) { return avatar(address); });
        }
        painter.restore();
        return;
    }
    // Bubble.
    if (row.bubbleFilled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.own ? QColor(kOwnFill) : QColor(Qt::white));
        painter.drawPath(bubblePath(row.bubble, row.own));
    }
    if (row.forward) {
        drawBlock(painter, *row.forward, std::nullopt);
    }
    if (row.name) {
        drawBlock(painter, *row.name, std::nullopt);
    }
    m_media.paint(painter, message, row);
    if (row.page) {
        newer::paintCardBody(painter, *row.page,
                             newer::CardPictures{[this, own = row.own](const QString& address, QSize box) {
                                                     return m_media.picture(address, box, own);
                                                 },
                                                 {},
                                                 [this](const QString& address) { return avatar(address); }});
    }
    if (row.burnHidden) {
        painter.setPen(QPen(QColor(0xFF918F99), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(row.burnIcon.adjusted(1, 1, -1, -1), 2, 2);
    }
    if (row.text) {
        if (row.reply) {
            paintReplyBody(painter, *row.reply);
        }
        drawBlock(painter, *row.text, row.text->selectable ? state.selection : std::nullopt);
    }
    // Status line.
    const QColor statusInk = row.own ? QColor(255, 255, 255, 190) : QColor(0xFF999999);
    painter.setFont(font(10));
    if (!row.editPill.isEmpty()) {
        QColor fill(kOwnFill);
        fill.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.own ? QColor(255, 255, 255, 60) : fill);
        painter.drawRoundedRect(row.editPill, 7, 7);
        painter.setPen(row.own ? QColor(Qt::white) : QColor(kOwnFill));
        painter.drawText(row.editPill, Qt::AlignCenter, row.editText);
    }
    painter.setPen(statusInk);
    painter.drawText(row.timeRect, Qt::AlignRight | Qt::AlignVCenter, row.timeText);
    if (row.own) {
        switch (message.sendType.value()) {
        case SendType::sendFailed: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFFF55151));
            painter.drawEllipse(row.mark);
            painter.setPen(QPen(Qt::white, 1.2));
            painter.drawLine(QPointF(row.mark.center().x(), row.mark.top() + 1.8),
                             QPointF(row.mark.center().x(), row.mark.center().y() + 0.6));
            painter.drawPoint(QPointF(row.mark.center().x(), row.mark.bottom() - 1.6));
            break;
        }
        case SendType::sending:
        case SendType::uploading:
        case SendType::planSend: {
            QPen pen(Qt::white, 1.3);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const int start = static_cast<int>(-state.sendingTurn * 360 * 16);
            painter.drawArc(row.mark.adjusted(0.5, 0.5, -0.5, -0.5), start, 270 * 16);
            break;
        }
        case SendType::sendSuccess:
            drawCheckMarks(painter, row.mark.adjusted(-1, -0.5, 1, 0.5), Qt::white, message.isRead);
            break;
        case SendType::uploadFailed:
        case SendType::stopUploading:
            break;
        }
    }
    painter.restore();
}

} // namespace app
