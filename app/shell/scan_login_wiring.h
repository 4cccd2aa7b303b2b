#pragma once

namespace app {

// Connects the QR sign-in pages to the real-time client, the send path, the event bus and the main window.
// Part of installSignInHooks.
void installScanLoginHooks();

} // namespace app
