#pragma once

#include "app/chat_screen/chat_row_layout.h"
#include "app/chat_screen/media_row_painter.h"
#include "app/core/text_utils.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace app {

// What a row draws of the page's state at paint time: the selection inside its text, its tick, and the
// turn of the sending mark.
struct RowPaintState {
    std::optional<std::pair<int, int>> selection;
    bool checked = false;
    bool hovered = false;
    qreal sendingTurn = 0;
};

// A rectangle with each corner rounded by its own radius (each at most half the height); both row painters
// draw their bubbles with it.
QPainterPath roundedPath(const QRectF& rect, const BubbleCorners& corners);

// The tick of a read or selected mark, doubled for "read"; both row painters draw it.
void drawCheckMarks(QPainter& painter, const QRectF& box, const QColor& color, bool twice);

// The one painter of every row kind of the message list. Layouts are made off the paint path, once per
// message content and width, and kept in a bounded cache by time token; the heights of loaded rows are kept
// apart (a number each). Avatars are fetched and decoded on a worker; avatarReady asks for a repaint.
class ChatRowDelegate final : public QObject {
    Q_OBJECT
public:
    static constexpr int kLayoutCacheSize = 400;

    explicit ChatRowDelegate(QObject* parent = nullptr);

    // The layout of a message at a width, from the cache when its content and the context are unchanged.
    std::shared_ptr<const RowLayout> layout(const ChatMessage& message, int width, const RowContext& context);
    // The height alone; cheaper to keep for every loaded row.
    int height(const ChatMessage& message, int width, const RowContext& context);
    void paint(QPainter& painter, const ChatMessage& message, const RowLayout& layout,
               const RowPaintState& state);
    // Drops everything (fonts or translations changed).
    void clear();
    // A row left the list: its layout and its height go with it.
    void forget(qint64 timeToken);
    // Keeps the layouts of the rows near the view only (the heights stay).
    void keepLayoutsOf(const std::function<bool(qint64 timeToken)>& near);

    [[nodiscard]] int cachedLayouts() const { return static_cast<int>(m_layouts.size()); }
    [[nodiscard]] int layoutsMade() const { return m_made; }

    // The avatar picture of an address, when decoded; starts its load otherwise.
    QPixmap avatar(const QString& address);

    [[nodiscard]] MediaRowPainter& media() { return m_media; }

signals:
    void avatarReady(const QString& address);
    // A picture of a media body was decoded.
    void mediaReady();

private:
    struct Height {
        int width = 0;
        quint64 signature = 0;
        int height = 0;
    };
    QCache<qint64, std::shared_ptr<const RowLayout>> m_layouts{kLayoutCacheSize};
    QHash<qint64, Height> m_heights;
    QHash<QString, QPixmap> m_avatars;
    QSet<QString> m_loading;
    QPixmap m_defaultAvatar;
    int m_made = 0;
    MediaRowPainter m_media;
};

} // namespace app
