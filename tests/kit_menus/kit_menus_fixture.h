#pragma once

#include "app/core/translation_service.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/translations.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kit_menus_test {

// A shown main-sized window with its overlay host, English texts, a preferences file of its own and
// hand-driven time.
class KitMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(
            app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("preferences.json"))));
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        window = std::make_unique<QWidget>();
        window->resize(1066, 772);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        host = app::OverlayHost::install(window.get());
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app::PreferencesStore::instance().unload();
    }

    void advance(int ms) {
        timers.advance(ms);
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
};

} // namespace kit_menus_test
