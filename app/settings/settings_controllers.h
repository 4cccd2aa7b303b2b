#pragma once

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/base_controller.h"

namespace app {

// Controllers of the profile and settings pages; their pages fill them in.
class MeController final : public BaseController {
    Q_OBJECT
public:
    // The noise suppression of calls: "ainsModeBalanced", "ainsModeAggressive" (the default) or
    // "ainsModeUltralowlatency".
    [[nodiscard]] QString ainsMode() const
    {
        return PreferencesStore::instance().getString(QString::fromLatin1(prefs::kAinsMode),
                                                      QStringLiteral("ainsModeAggressive"));
    }
};

class PersonalInforController final : public BaseController {
    Q_OBJECT
};

class LanguageController final : public BaseController {
    Q_OBJECT
};

class FeedbackController final : public BaseController {
    Q_OBJECT
};

} // namespace app
