#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

namespace file_dialogs {

// A shown window with its overlay host and a temporary folder for the files a test opens.
class DialogFixture {
public:
    DialogFixture();
    ~DialogFixture();

    // Writes bytes (or a picture as PNG) to name in the folder and answers its path.
    QString writeFile(const QString& name, const QByteArray& bytes);
    QString writePicture(const QString& name, QSize size, QColor color = Qt::darkCyan);

    // Hover and clicks as the pointer gives them; a throttled button's last click is forgotten first.
    static void hover(QWidget* widget, bool inside);
    static void click(QWidget* widget);

    QTemporaryDir dir;
    QWidget window;
    app::OverlayHost* host = nullptr;
};

} // namespace file_dialogs
