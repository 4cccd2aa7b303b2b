#pragma once

#include "app/chat_screen/chat_row_delegate.h"
#include "app/chat_screen/media_row_painter.h"
#include "app/message_views/newer_row_layout.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>

#include <memory>
#include <optional>

class QPainter;

namespace app::newer {

// What a row draws of the page's state at paint time: the selection inside its text, its tick and the
// turn of the sending mark.
struct RowPaintState {
    std::optional<std::pair<int, int>> selection;
    bool checked = false;
    qreal sendingTurn = 0;
};

// The painter of the newer page's rows. Layouts are made off the paint path, once per message content,
// observed state and width, and kept in a bounded cache by time token. Avatars come from the desktop rows'
// loader (fetched and decoded on a worker); avatarReady asks for a repaint.
class RowDelegate final : public QObject {
    Q_OBJECT
public:
    static constexpr int kLayoutCacheSize = 400;

    explicit RowDelegate(QObject* parent = nullptr);

    // The layout of a message at a width, from the cache when nothing it depends on changed.
    std::shared_ptr<const RowLayout> layout(const ChatMessage* message, int width, const RowContext& context);
    void paint(QPainter& painter, const ChatMessage& message, const RowLayout& layout,
               const RowPaintState& state);
    // Drops every layout (names, fonts or translations changed).
    void clear() { m_layouts.clear(); }

    [[nodiscard]] int layoutsMade() const { return m_made; }
    // An image of the assets folder by name (".webp", ".png" or ".svg"), or the path as given; null when
    // none.
    QPixmap asset(const QString& name, int side);

signals:
    void avatarReady();

private:
    QCache<qint64, std::shared_ptr<const RowLayout>> m_layouts{kLayoutCacheSize};
    QHash<QString, QPixmap> m_assets;
    ChatRowDelegate m_avatars;
    // Pictures of the image and video bodies, decoded on a worker.
    MediaRowPainter m_pictures;
    int m_made = 0;
};

} // namespace app::newer
