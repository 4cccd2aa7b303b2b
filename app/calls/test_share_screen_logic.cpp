#include "app/calls/test_share_screen_logic.h"

#include "app/ui_kit/page_sources.h"
#include "framework/registry.h"

#include <stdexcept>

namespace app {

TestShareScreenLogic::TestShareScreenLogic() = default;

// The engine goes before the handler it reports to.
TestShareScreenLogic::~TestShareScreenLogic() { engine.reset(); }

void TestShareScreenLogic::setRtcEngineEventHandler(std::unique_ptr<rtc::IRtcEventHandler> handler)
{
    if (m_rtcEngineEventHandler) {
        throw std::logic_error("the screen-share test page's engine handler is set already");
    }
    m_rtcEngineEventHandler = std::move(handler);
}

void TestShareScreenBinding::dependencies()
{
    framework::Registry::instance().lazyPut<TestShareScreenLogic>(
        [] { return std::make_unique<TestShareScreenLogic>(); });
}

namespace {
// The page itself comes with the test page's operations; until then the route shows its placeholder.
const bool kTestShareScreenRouteRegistered = PageSources::registerPage(
    QStringLiteral("/screen_share"), {nullptr, std::make_shared<TestShareScreenBinding>()});
} // namespace

} // namespace app
