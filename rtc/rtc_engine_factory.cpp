#include "rtc/rtc_engine_factory.h"

#include <utility>

namespace rtc {

namespace {

RtcEngineFactory& installedFactory()
{
    static RtcEngineFactory factory;
    return factory;
}

RtcEngineFactory& programFactory()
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
    if (const RtcEngineFactory& factory = programFactory()) {
        return factory();
    }
    return nullptr;
}

void setRtcEngineFactory(RtcEngineFactory factory)
{
    installedFactory() = std::move(factory);
}

void setProgramRtcEngineFactory(RtcEngineFactory factory)
{
    programFactory() = std::move(factory);
}

} // namespace rtc
