#include "app/shell/root_app.h"

#include "app/shell/app_pages.h"
#include "app/settings/message_floating.h"
#include "app/shell/initial_binding.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/route_trace.h"
#include "engine/engine.h"
#include "framework/frame.h"
#include "framework/navigator.h"

#include <QVBoxLayout>

namespace app {

RootApp::RootApp(QWidget* parent)
    : QWidget(parent)
    , m_navigator(std::make_unique<framework::Navigator>(AppPages::allRouters()))
{
    setObjectName(QStringLiteral("rootApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator->view());
    framework::Navigator::setInstance(m_navigator.get());
    // The page-change trace watches last, after every observer that acts on a change.
    m_navigator->addObserver(&ImRouteObserver::observer());
    // Toasts and dialogs are drawn over the pages of this window.
    OverlayHost::install(this);
}

RootApp::~RootApp()
{
    if (framework::Navigator::instance() == m_navigator.get()) {
        framework::Navigator::setInstance(nullptr);
    }
}

RootApp* runRootApp(engine::Engine* engine)
{
    auto* root = new RootApp;
    if (engine) {
        // "After the frame" means after a rendered frame of the app's content.
        framework::setFrameScheduler([engine](std::function<void()> work) { engine->runAfterNextFrame(std::move(work)); });
        engine->setRootWidget(root);
    }
    InitialBinding().dependencies();
    // The floating message button stands above the pages, dialogs and toasts of this window.
    new MessageFloatingWindow(root);
    root->navigator().open(QStringLiteral("/splash"));
    return root;
}

} // namespace app
