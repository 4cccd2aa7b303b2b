#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace app {

// An image of the newer conversation page: its asset when the app has one, else a small drawing of the same
// meaning in the given colour, so a control keeps its place and sense without the picture file.
class ZavezozorAssetIcon final : public QWidget {
public:
    enum class Glyph { more, remove, forward, pin, allMembers, document, voice, video, play, replyFile };

    ZavezozorAssetIcon(const QString& asset, Glyph glyph, QSize size, QColor color,
                       QWidget* parent = nullptr);

    [[nodiscard]] const QString& asset() const { return m_asset; }
    [[nodiscard]] bool hasPicture() const { return !m_pixmap.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_asset;
    Glyph m_glyph;
    QColor m_color;
    QPixmap m_pixmap;
};

} // namespace app
