/*
 * Keeps two process-wide callbacks, one that selects a destination and one that reads the current
 * one, so callers reach whatever was installed last; with nothing installed, a selection is
 * ignored and a read gives nullopt.
 */
#include "app/ui_kit/main_destination.h"

#include <utility>

namespace app {

namespace {
std::function<void(MainDestination)>& destinationSwitch()
{
    static std::function<void(MainDestination)> select;
    return select;
}
std::function<MainDestination()>& destinationReader()
{
    static std::function<MainDestination()> read;
    return read;
}
} // namespace

void installMainDestinationReader(std::function<MainDestination()> read)
{
    destinationReader() = std::move(read);
}

std::optional<MainDestination> currentMainDestination()
{
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (const auto& read = destinationReader()) {
        return read();
    }
    return std::nullopt;
}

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
