#pragma once

class QLayout;

namespace app {

// Empties a layout; its widgets are hidden at once and deleted once the current event is handled, as a
// button of the layout may be rebuilding the view from its own click.
void clearLayout(QLayout* layout);

} // namespace app
