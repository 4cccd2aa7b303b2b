#pragma once

#include "app/core/translation_service.h"
#include "app/service/files/file_store.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "framework/translations.h"
#include "tests/fakes/tls_certificate.h"
#include "tests/http/http_fixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <memory>

namespace kit_tests {

using Json = nlohmann::ordered_json;
using fakes::ApiAnswer;
inline void run(QCoro::Task<>&& task)
{
    testing_support::await(std::move(task));
}

// A shown main window with its overlay host, the real repository against the fake API and the preferences
// in a temporary file, in English.
class KitTest : public http_tests::HttpFixture {
protected:
    void SetUp() override
    {
        HttpFixture::SetUp();
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::TransferSettings::instance().sslConfiguration =
            fakes::TlsIdentity::forThisRun().clientConfiguration();
        app::MaintenanceGate::setRepository(repository.get());
        window = std::make_unique<QWidget>();
        window->resize(1066, 772);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        host = app::OverlayHost::install(window.get());
    }

    void TearDown() override
    {
        app::MaintenanceGate::setRepository(nullptr);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app::PreferencesStore::instance().unload();
        HttpFixture::TearDown();
    }

    // The top-most overlay's content as T, or null.
    template <typename T> T* top() const { return qobject_cast<T*>(host->topContent()); }

    static void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A press on the mask beside the top-most overlay's content.
    void pressBeside() const
    {
        QWidget* layer = host->topContent() ? host->topContent()->parentWidget() : nullptr;
        ASSERT_NE(layer, nullptr);
        QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The text of the toast on screen, once one shows.
    QString toastText() const
    {
        if (!testing_support::waitUntil([&] { return host->visibleToast() != nullptr; })) {
            return {};
        }
        auto* toast = qobject_cast<app::TextToastView*>(host->visibleToast());
        return toast ? toast->text() : QString();
    }

    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
};

} // namespace kit_tests
