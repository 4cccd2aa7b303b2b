#pragma once

namespace app {

// The app-wide network state that CheckNetWork keeps: every state but connected counts as offline.
enum class NetworkStatus { connecting, connected, notConnect };

} // namespace app
