/*
 * Runs an engine over a temporary assets folder and checks how asset names become files, how icons
 * become tinted pixmaps, and where overlays go without an installed window. The asset functions
 * and `OverlayHost::current` are not handed an engine, so the one made in `SetUp` has to stay
 * alive during each test.
 */
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "engine/engine.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace app;

namespace {

// An engine whose assets folder holds one vector icon, one picture and a file just outside it.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString assets = dir.filePath(QStringLiteral("assets"));
        QDir().mkpath(assets + QStringLiteral("/icons"));
        QDir().mkpath(assets + QStringLiteral("/images"));
        write(assets + QStringLiteral("/icons/Edit.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='18' height='18'>"
              "<rect width='18' height='18' fill='black'/></svg>");
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        picture.save(assets + QStringLiteral("/images/br_stop_service.png"));
        // Sits beside the assets folder, so "../secret" names a file that really exists and must
        // still resolve to nothing.
        write(dir.filePath(QStringLiteral("secret.svg")), "<svg/>");
        engine::Project project;
        project.assetsPath = assets;
        engine = std::make_unique<engine::Engine>(project, nullptr);
    }

    static void write(const QString& path, const char* text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Declared before the engine, so it is destroyed after it and the folder outlives its user.
    QTemporaryDir dir;
    std::unique_ptr<engine::Engine> engine;
};

TEST_F(AssetsTest, NamesResolveInsideTheAssetsFolderOnly)
{
    struct Case {
        const char* name;
        const char* file; // relative to the assets folder; "" for none
    };
    const std::vector<Case> cases = {
        {"Edit", "icons/Edit.svg"},
        {"br_stop_service", "images/br_stop_service.png"},
        {"missing", ""},
        {"", ""},
        {"../secret", ""},
        {"icons/Edit", ""},
        {"..\\secret", ""},
        {".hidden", ""},
    };
    const QDir assets(engine->project().assetsPath);
    for (const auto& c : cases) {
        // An empty `file` stands for no match, which is expected as an empty string.
        const QString expected = *c.file ? assets.filePath(QLatin1String(c.file)) : QString();
        EXPECT_EQ(uiAssetFile(QLatin1String(c.name)), expected) << c.name;
    }
}

TEST_F(AssetsTest, IconsAreDrawnAtTheirSizeAndTinted)
{
    const QPixmap icon = uiAssetPixmap(QStringLiteral("Edit"), QSize(18, 18), QColor(0x67, 0x15, 0xFF));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.deviceIndependentSize().toSize(), QSize(18, 18));
    const QImage image = icon.toImage();
    // The icon is drawn in black, so this colour at its centre can only come from the tint. The
    // centre is taken from the image's own size, which exceeds 18 pixels on a scaled display.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), QColor(0x67, 0x15, 0xFF).rgb());
    EXPECT_TRUE(uiAssetPixmap(QStringLiteral("missing"), QSize(18, 18)).isNull());
}

TEST_F(AssetsTest, OverlaysGoToTheEngineViewWhenNoWindowWasInstalled)
{
    OverlayHost* host = OverlayHost::current();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->window(), engine->view());
}

} // namespace
