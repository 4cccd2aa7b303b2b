#pragma once

#include "app/ui_kit/base_controller.h"

namespace app {

// Controllers of the profile and settings pages; their pages fill them in.
class MeController final : public BaseController {
    Q_OBJECT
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
