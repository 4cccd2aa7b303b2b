#include "app/ui_kit/main_destination.h"

#include <utility>

namespace app {

namespace {
std::function<void(MainDestination)>& destinationSwitch()
{
    static std::function<void(MainDestination)> select;
    return select;
}
} // namespace

void installMainDestinationSwitch(std::function<void(MainDestination)> select)
{
    destinationSwitch() = std::move(select);
}

void selectMainDestination(MainDestination destination)
{
    if (const auto& select = destinationSwitch()) {
        select(destination);
    }
}

} // namespace app
