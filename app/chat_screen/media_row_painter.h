#pragma once

#include "app/chat_screen/chat_row_layout.h"

#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>

class QPainter;

namespace app {

// Draws the media, card and notification bodies of the message rows and keeps their pictures. A picture is
// fetched and decoded on a worker, never on the UI thread; ready() asks for a repaint. A local path is read
// only for the user's own messages or when it is a regular file in the app's own folders, so a path a peer
// names ("/dev/zero", a FIFO, a huge file) shows the placeholder instead.
class MediaRowPainter final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxLocalPictureBytes = 64LL * 1024 * 1024;
    // The decoded pictures kept, in KiB of pixels.
    static constexpr int kPictureBudgetKb = 24 * 1024;

    explicit MediaRowPainter(QObject* parent = nullptr);

    void paint(QPainter& painter, const ChatMessage& message, const RowLayout& row);
    void paintNotification(QPainter& painter, const RowLayout& row);

    // The decoded picture of a source for a box, when ready; starts its load otherwise (own: the message is
    // the user's).
    QPixmap picture(const QString& source, QSize box, bool own);
    // Whether a source may be read at all for the message.
    [[nodiscard]] static bool mayRead(const QString& source, bool own);
    [[nodiscard]] int loadsStarted() const { return m_started; }

signals:
    void ready();

private:
    void paintImage(QPainter& painter, const ChatMessage& message, const QRectF& box);
    void paintVideo(QPainter& painter, const ChatMessage& message, const QRectF& box);
    void paintVoice(QPainter& painter, const ChatMessage& message, const QRectF& box);
    void paintFile(QPainter& painter, const ChatMessage& message, const QRectF& box);
    void paintCard(QPainter& painter, const ChatMessage& message, const QRectF& box);

    // Decoded pictures up to a budget of pixels: those of rows long out of view go first and are decoded
    // again when their rows come back.
    QCache<QString, QPixmap> m_pictures{kPictureBudgetKb};
    QSet<QString> m_loading;
    int m_started = 0;
};

// The download ring: a circle of radius filled to progress around two bars.
void drawProgressRing(QPainter& painter, QPointF centre, double radius, double line, double progress,
                      QColor fill, QColor track);

} // namespace app
