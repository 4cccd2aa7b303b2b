#pragma once

#include "app/core/translation_service.h"

#include <QString>

namespace app {

// What a quote or a pinned line shows for a message kind without a text of its own ("picture", "file",
// "voice", "video"): the translated word in square brackets.
[[nodiscard]] inline QString kindPlaceholder(const char* key) {
    return QStringLiteral("[") + text(key) + QStringLiteral("]");
}

} // namespace app
