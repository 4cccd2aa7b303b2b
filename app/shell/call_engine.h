#pragma once

#include <QString>
#include <QUrl>

namespace app {

// Makes rtc::createRtcEngine give the program's media engines, from the library app_rtc
// (rtc/rtc_engine_library.h), which is loaded with the first engine; they use the media server at server from
// localAddress.
void useProgramCallEngine(const QUrl& server, const QString& localAddress);

} // namespace app
