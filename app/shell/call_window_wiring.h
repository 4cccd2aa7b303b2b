#pragma once

#include <QString>

namespace app {

// Lets the program open its secondary windows in process: the call window's page for "voice_call", and the
// window facility's root (a SubWindow of the window's arguments).
void installCallWindows();

// Development builds only: opens a secondary window of the page kind with the argument (a JSON object
// text, its "type" set to the kind), and lets the main window answer its methods from the development
// server (true for the asked bools, the room's member list, a log line for each call). Answers the window's
// id, 0 when it could not be opened.
qint64 openDevelopmentWindow(const QString& kind, const QString& argument);

} // namespace app
