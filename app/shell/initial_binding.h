#pragma once

#include "framework/navigator.h"

namespace app {

// The services every page looks up, registered once when the root app starts, before the first page:
// the repository under the tag "Repository" and, in the main app, the remote data source.
class InitialBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
