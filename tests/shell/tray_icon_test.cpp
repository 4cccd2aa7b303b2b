// The tray's icon comes from the app's assets folder, whichever folder the program was started in.

#include "app/shell/pc_main_view.h"
#include "engine/engine.h"
#include "tests/support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(TrayIcon, IsTheAssetOfTheAssetsFolderAtTheTraySizes)
{
    engine::Project project;
    project.assetsPath = testing_support::sourceDir() + QStringLiteral("/assets");
    engine::Engine engine(project, nullptr);
    // The test runs in a folder of its own, where no "assets/" is: a path taken from the working folder fails.
    ASSERT_FALSE(QDir(QStringLiteral("assets")).exists());

    const QIcon icon = app::HomePageWidget::trayIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int side : {16, 22, 32, 48, 128}) {
        const QPixmap pixmap = icon.pixmap(QSize(side, side));
        EXPECT_EQ(pixmap.size(), QSize(side, side)) << side;
        // The icon's violet face at the centre, not a transparent or empty image.
        const QColor centre = pixmap.toImage().pixelColor(side / 2, side / 4);
        EXPECT_GT(centre.alpha(), 200) << side;
        EXPECT_GT(centre.blue(), centre.green() + 100) << side;
    }
}

} // namespace
