#pragma once

#include "app/ui_kit/open_arguments.h"

#include <QString>

namespace app {

// What a development run opens a conversation's page with: '{"channel": "chdev_10001_10002"}' names the
// conversation by its channel ("name" is shown while the store has not listed it yet); the other texts
// become the route's parameters. The chat pages and the history pages register it for their routes.
[[nodiscard]] OpenArguments conversationArguments(const QString& json);

} // namespace app
