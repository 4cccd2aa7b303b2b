#pragma once

#include "framework/navigator.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace app {

// The pages of the route table, by route name. A page's own subsystem hands in its factory and binding
// from a static registration; the shell's route table reads them when it is first built, and a route
// without a page shows a placeholder with its name.
class PageSources final {
public:
    struct PageSource {
        std::function<QWidget*()> page;
        std::shared_ptr<framework::Binding> binding;
    };

    static bool registerPage(const QString& name, PageSource source);
    // The registered page of a route; empty when none is registered.
    [[nodiscard]] static PageSource find(const QString& name);
};

} // namespace app
