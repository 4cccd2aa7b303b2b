#include "rtc/rtc_engine_factory.h"

#include <utility>

namespace rtc {

namespace {

RtcEngineFactory& installedFactory()
{
    static RtcEngineFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<IRtcEngine> createRtcEngine()
{
    if (const RtcEngineFactory& factory = installedFactory()) {
        return factory();
    }
    return createProgramRtcEngine();
}

void setRtcEngineFactory(RtcEngineFactory factory)
{
    installedFactory() = std::move(factory);
}

} // namespace rtc
