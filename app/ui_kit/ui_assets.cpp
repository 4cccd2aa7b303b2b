/*
 * Finds a named picture in the current project's assets folder and draws it into a pixmap at the
 * screen's density, recoloured on request. uiAssetPixmap resolves the name through uiAssetFile on
 * every call, and the path it gets becomes part of the key under which the finished drawing is
 * kept in QPixmapCache. The disk is therefore asked for the file even when the drawing itself
 * comes from the cache. An unknown name gives an empty path, and that in turn a null pixmap.
 */
#include "app/ui_kit/ui_assets.h"

#include "engine/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace app {

namespace {

QString assetsRoot()
{
    // Without a running engine or a configured path the root stays empty, and uiAssetFile gives up
    // early; an empty QDir would mean the working directory.
    if (auto* engine = engine::Engine::current(); engine && !engine->project().assetsPath.isEmpty()) {
        return engine->project().assetsPath;
    }
    return {};
}

} // namespace

QString uiAssetFile(const QString& name)
{
    const QString root = assetsRoot();
    // Only plain names are looked up: a name never leaves the assets folder.
    if (root.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.'))) {
        return {};
    }
    // The folder is the outer loop, so icons/Edit.png wins over images/Edit.svg.
    for (const char* folder : {"icons", "images"}) {
        for (const char* suffix : {".svg", ".png"}) {
            const QString candidate = QDir(root).filePath(QLatin1String(folder) + QLatin1Char('/') + name +
                                                          QLatin1String(suffix));
            if (QFileInfo::exists(candidate)) {
                return candidate;
            }
        }
    }
    return {};
}

QPixmap uiAssetPixmap(const QString& name, QSize size, std::optional<QColor> tint)
{
    const QString file = uiAssetFile(name);
    if (file.isEmpty() || size.isEmpty()) {
        return {};
    }
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The app's own pictures do not change while it runs; painters ask for the same one on every paint.
    const QString key = QStringLiteral("ui-asset|%1|%2x%3|%4|%5")
                            .arg(file)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(tint ? QString::number(quint64(tint->rgba64())) : QStringLiteral("-"));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    // At ratio 1.5 a 16 by 16 request gets 24 by 24 real pixels, while the painter still works in
    // 16 by 16 logical ones.
    pixmap = QPixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        // The block around the painter ends the painting before the pixmap is cached and returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF target(QPointF(0, 0), QSizeF(size));
        if (file.endsWith(QLatin1String(".svg"))) {
            QSvgRenderer renderer(file);
            renderer.render(&painter, target);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, QPixmap(file), QRectF());
        }
        if (tint) {
            // SourceIn keeps the alpha drawn so far and replaces the colour, so the background
            // stays clear.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(target, *tint);
        }
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace app
