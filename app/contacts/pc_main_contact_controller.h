#pragma once

#include "framework/controller.h"
#include "framework/rx.h"

namespace app {

// Which right-hand panel the desktop contacts pane shows.
class PcMainContactController final : public framework::Controller {
    Q_OBJECT
public:
    enum class Panel { leftContact, detail };
    framework::Rx<Panel> panel{Panel::leftContact};
    void showLeftContact() { panel.setValue(Panel::leftContact); }
};

} // namespace app
