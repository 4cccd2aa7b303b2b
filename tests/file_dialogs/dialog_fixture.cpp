#include "dialog_fixture.h"

#include "app/service/app_file_utils.h"
#include "app/ui_kit/throttle.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace file_dialogs {

DialogFixture::DialogFixture()
{
    EXPECT_TRUE(dir.isValid());
    app::AppFileUtils::setLocalCachePath(dir.filePath("cache"));
    window.resize(1000, 760);
    window.show();
    host = app::OverlayHost::install(&window);
}

DialogFixture::~DialogFixture()
{
    host->dismissAll();
    host->clearToasts();
    app::AppFileUtils::setLocalCachePath({});
}

QString DialogFixture::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

QString DialogFixture::writePicture(const QString& name, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

void DialogFixture::hover(QWidget* widget, bool inside)
{
    if (inside) {
        const QPointF at(2, 2);
        QEnterEvent event(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
}

void DialogFixture::click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    app::clearThrottle(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
}

} // namespace file_dialogs
