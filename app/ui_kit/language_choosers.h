#pragma once

class QWidget;

namespace app {

// The language choosers of the account pages, the content of a dialog the caller shows: the title
// "setting_local" and the options 0 to 3 (Chinese, English, Chinese TW, Russian) in that order, the current
// one checked. A tap applies the option's locale and closes the dialog.
// The newer layout's: a light grey header with rounded top corners; the tap closes the top-most overlay.
[[nodiscard]] QWidget* languageWidget();
// The desktop's: the title in dark violet-grey and 64-pixel rows; the tap goes back from the top-most dialog.
[[nodiscard]] QWidget* pcLanguageWidget();

} // namespace app
