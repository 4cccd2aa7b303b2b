#pragma once

#include "framework/controller.h"

namespace app {

// The controller the application root rebuilds through when the theme changes; it holds no state.
class ThemeController final : public framework::Controller {
    Q_OBJECT
public:
    using framework::Controller::Controller;

    // Puts one into the registry for the whole run, unless one is there already.
    static void registerOnce();
};

} // namespace app
