#pragma once

#include <QString>

namespace app {

// The noise-suppression mode of voice calls: the stored "ainsMode" when it is one the call room knows
// ("ainsModeBalanced", "ainsModeAggressive", "ainsModeUltralowlatency"), else "ainsModeAggressive". Read
// from the preferences at every call, so the settings home and the voice room agree.
[[nodiscard]] QString storedAinsMode();

} // namespace app
