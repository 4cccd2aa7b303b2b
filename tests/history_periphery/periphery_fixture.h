/*
 * Gives a page test an emptied registry, a built engine and a temporary folder, and lets it read
 * back what the pages showed or reported. SetUp fills process-wide state (registry, locale,
 * notices, folders) and TearDown resets the notices, folders and registry, so later tests don't
 * inherit them. The hooks write straight into toasts and usage, so both lists have to outlive
 * them.
 */
#pragma once

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/app_file_utils.h"
#include "app/service/files/file_store.h"
#include "app/service/usage_tracking.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace periphery_test {

// The usage codes the pages post, in order.
class RecordingUsage final : public app::RemoteDataSource {
public:
    explicit RecordingUsage(QStringList* codes) : m_codes(codes) {}
    // Can be const and still record, because constness covers the pointer and not the list it
    // points to.
    QCoro::Task<app::ApiResponse> addGoLangLog(QString code) const override {
        *m_codes << code;
        co_return app::ApiResponse{};
    }

private:
    QStringList* m_codes;
};

// The app's assets, English texts, recorded toasts, and the file and temporary folders in a folder of
// the test's own.
class PeripheryTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework::Registry::instance().clear();
        engine::Project project;
        project.assetsPath = QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets"));
        assets = std::make_unique<engine::Engine>(project, nullptr);
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::UserNotices::install({[this](const QString& text) { toasts << text; }, [] {}, [] {}});
        // On failure this leaves SetUp early; GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(folder.isValid());
        app::FileStore::setFileDirectory(folder.filePath(QStringLiteral("file")));
        app::AppFileUtils::setLocalCachePath(folder.filePath(QStringLiteral("cache")));
        framework::Registry::instance().put<app::RemoteDataSource>(
            std::make_unique<RecordingUsage>(&usage), QString::fromLatin1(app::RemoteDataSource::kTag));
    }
    void TearDown() override {
        // Comes first, so work that finishes in these 10 ms still finds the notices and the
        // registry entries.
        testing_support::spin(std::chrono::milliseconds(10));
        app::UserNotices::install({});
        app::FileStore::setFileDirectory(QString());
        app::AppFileUtils::setLocalCachePath(QString());
        framework::Registry::instance().clear();
        assets.reset();
    }

    // A picture file of the given size, one colour, as PNG.
    QString pictureFile(const QString& name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        // A fatal ASSERT can't be used here, since it returns without a value.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // A file that can't be opened gives the same empty result as an empty one.
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    std::unique_ptr<engine::Engine> assets;
    QStringList toasts;
    QStringList usage;
};

} // namespace periphery_test
