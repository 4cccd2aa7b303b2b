#pragma once

#include "app/ui_kit/receive_file_dialog.h"

#include <memory>

namespace app {

// The download state of the chat's receive-file dialog: the file download page's controller, made
// directly (not registered, not started), so that the dialog and the page read one state.
[[nodiscard]] std::unique_ptr<ReceiveFileDownload> createReceiveFileDownload();

} // namespace app
