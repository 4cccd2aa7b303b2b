#pragma once

#include <functional>

namespace framework {

// Runs work after the current frame. By default that is the next turn of the event loop; the app installs
// its engine's frame callback so that "after the frame" means after a rendered frame.
void afterFrame(std::function<void()> work);

using FrameScheduler = std::function<void(std::function<void()>)>;
void setFrameScheduler(FrameScheduler scheduler);

} // namespace framework
