#pragma once

#include <QString>

class QWidget;

namespace app {

// The success card shown after a page's order is paid: a white check mark of 40 above the text, on a dark
// rounded box, like the app's loading box.
[[nodiscard]] QWidget* makeSuccessCard(const QString& text);

} // namespace app
