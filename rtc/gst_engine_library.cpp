// The library "app_rtc": the program's media engine, loaded with the first call.
#include "rtc/gst_rtc_engine.h"
#include "rtc/rtc_engine_factory.h"
#include "rtc/rtc_engine_library.h"

namespace {

std::unique_ptr<rtc::IRtcEngine> createEngine(const QUrl& server, const QString& localAddress)
{
    rtc::setProgramMediaServer(server, localAddress);
    return rtc::createProgramRtcEngine();
}

const rtc::RtcEngineLibraryTable kRtcEngineTable{createEngine};

} // namespace

extern "C" Q_DECL_EXPORT const rtc::RtcEngineLibraryTable* murvelRtcEngineLibrary()
{
    return &kRtcEngineTable;
}
