#include "app/shell/call_engine.h"

#include "app/core/app_libraries.h"
#include "rtc/rtc_engine_factory.h"
#include "rtc/rtc_engine_library.h"

namespace app {

void useProgramCallEngine(const QUrl& server, const QString& localAddress)
{
    rtc::setProgramRtcEngineFactory([server, localAddress]() -> std::unique_ptr<rtc::IRtcEngine> {
        const auto* engines = AppLibraries::table<rtc::RtcEngineLibraryTable>(
            QString::fromLatin1(rtc::kRtcEngineLibraryName), rtc::kRtcEngineLibraryEntry);
        return engines ? engines->createEngine(server, localAddress) : nullptr;
    });
}

} // namespace app
