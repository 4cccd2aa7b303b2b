#pragma once

class QWidget;

namespace app {

class ChatNewController;

// The two bottom panels of the newer conversation page besides the emoji panel: the slot under the input bar
// makes one of them when the conversation controller's panel switches to it. Each is parented to `parent`
// and reads everything from `controller` (an empty box when no conversation is open).
QWidget* makeToolsPanel(ChatNewController& controller, QWidget* parent);
QWidget* makePhrasesPanel(ChatNewController& controller, QWidget* parent);

} // namespace app
