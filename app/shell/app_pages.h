#pragma once

#include "framework/navigator.h"

#include <QList>

namespace app {

// The app's route table: every page by its route name.
class AppPages {
public:
    static constexpr int transitionDuration = 400; // ms, the slide routes' default

    static const QList<framework::RoutePage>& allRouters();
};

} // namespace app
