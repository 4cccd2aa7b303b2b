#pragma once

#include <functional>

namespace app {

// Runs a view's callback from an input event. An exception must not unwind through Qt's event
// dispatch, so it is reported to the app's error sink (the application log) and the app carries on.
void runUiCallback(const std::function<void()>& callback);

} // namespace app
