#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

namespace app {

// The file of a picture or vector asset by its name ("br_stop_service", "Edit"), looked up in the app's
// assets folder ("icons" for vector icons, then "images"; ".svg" before ".png"); empty when none exists.
QString uiAssetFile(const QString& name);

// The asset drawn at size (logical pixels), tinted with tint when given; a null pixmap when the asset is
// missing, so a view keeps its layout without it.
QPixmap uiAssetPixmap(const QString& name, QSize size, std::optional<QColor> tint = std::nullopt);

} // namespace app
