#pragma once

#include "app/core/translation_service.h"

#include <QString>

namespace app {

// The text of a translation key in square brackets, as previews name a message they do not quote
// ("[Picture]").
[[nodiscard]] inline QString bracketedText(const char* key) {
    return QLatin1Char('[') + app::text(key) + QLatin1Char(']');
}

// What names a message of a kind nobody shows: one phrase ("Unknown message"), where the words "unknown" and
// "message" put side by side read glued in the languages that part words with spaces.
[[nodiscard]] inline QString unknownMessageText() {
    return app::text("unknown_msg");
}

} // namespace app
