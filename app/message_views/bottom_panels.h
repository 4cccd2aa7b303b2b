#pragma once

#include <QMap>
#include <QString>

class QWidget;

namespace app {

class ChatNewController;

// The two bottom panels of the newer conversation page besides the emoji panel: the slot under the input bar
// makes one of them when the conversation controller's panel switches to it. Each is parented to `parent`
// and reads everything from `controller`. The tools panel is an empty box while no conversation is open.
QWidget* makeToolsPanel(ChatNewController& controller, QWidget* parent);
QWidget* makePhrasesPanel(ChatNewController& controller, QWidget* parent);

// The slot's height on the desktop, which has no soft keyboard to measure.
inline constexpr int kBottomPanelHeight = 300;

// No control of the page selects these panels; a development run names the one to show first in the page's
// open parameters ("panel": "tools" or "phrases"). Sets the controller's panel and answers whether the
// parameters named one.
bool applyOpenPanel(ChatNewController& controller, const QMap<QString, QString>& parameters);

} // namespace app
