#pragma once

// The one header through which the app code gets an engine. The program gets its media engine; a test
// installs the factory of the engine it runs on (the in-process loopback engine, say) before the code under
// test creates one.

#include "rtc/rtc_engine.h"

#include <functional>
#include <memory>

namespace rtc {

using RtcEngineFactory = std::function<std::unique_ptr<IRtcEngine>()>;

// A new, uninitialised engine from the installed factory, or the program's engine when none is installed;
// null when neither factory is set.
[[nodiscard]] std::unique_ptr<IRtcEngine> createRtcEngine();

// Installs the factory createRtcEngine uses from now on; an empty one restores the program's engine.
void setRtcEngineFactory(RtcEngineFactory factory);

// Sets how the program's engine is made: the start-up points it at the media engine's library
// (rtc_engine_library.h), which is loaded with the first engine.
void setProgramRtcEngineFactory(RtcEngineFactory factory);

// The program's engine, made in the media engine's library (which defines it).
[[nodiscard]] std::unique_ptr<IRtcEngine> createProgramRtcEngine();

} // namespace rtc
