#pragma once

#include "app/service/preferences_store.h"

#include <QString>

namespace app {

// A text of the signed-in user's stored preferences under one of the keys of preference_keys.h (the
// calls read the user's uuid, name, avatar and channel).
[[nodiscard]] inline QString userPreferenceText(const char* key) {
    return PreferencesStore::instance().getString(QString::fromLatin1(key));
}

} // namespace app
