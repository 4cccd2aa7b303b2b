#include "app/messaging/message_views/bottom_panels.h"

#include <QWidget>

namespace app {

// Empty boxes until the tools and phrases panels are drawn.
QWidget* makeToolsPanel(ChatNewController& controller, QWidget* parent) {
    (void)controller;
    return new QWidget(parent);
}

QWidget* makePhrasesPanel(ChatNewController& controller, QWidget* parent) {
    (void)controller;
    return new QWidget(parent);
}

} // namespace app
