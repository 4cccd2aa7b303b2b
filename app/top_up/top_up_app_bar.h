#pragma once

#include <QList>

class QLabel;
class QWidget;

namespace app {

class IMAppBar;

// The flow's title bar on its white pages: the kit's bar with a dark back arrow (the kit's own is white, made
// for the coloured pages) and the given title and actions.
[[nodiscard]] IMAppBar* topUpAppBar(QLabel* title, QList<QWidget*> actions, QWidget* parent);
// Places the bar's title again after its text changed (the bar sizes the title when it is laid out).
void refreshTopUpAppBar(IMAppBar* bar);

} // namespace app
