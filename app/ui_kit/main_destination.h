#pragma once

#include <functional>
#include <optional>

namespace app {

// The destinations of the main page, in the order of its rail.
enum class MainDestination { conversations = 0, contacts = 1, settings = 2 };

// The main page installs how a destination is selected; the subsystems' pages ask for one without
// knowing the main page. Without an installed switch (tests, pages shown alone) a request does nothing.
void installMainDestinationSwitch(std::function<void(MainDestination)> select);
void selectMainDestination(MainDestination destination);
// The destination the main page shows; none without an installed reader.
void installMainDestinationReader(std::function<MainDestination()> read);
[[nodiscard]] std::optional<MainDestination> currentMainDestination();

} // namespace app
