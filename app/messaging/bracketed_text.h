#pragma once

#include "app/core/translation_service.h"

#include <QString>

namespace app {

// The text of a translation key in square brackets, as previews name a message they do not quote
// ("[Picture]").
[[nodiscard]] inline QString bracketedText(const char* key) {
    return QLatin1Char('[') + app::text(key) + QLatin1Char(']');
}

} // namespace app
