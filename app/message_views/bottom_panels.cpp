#include "app/message_views/bottom_panels.h"

#include "app/conversation/chat_new_controller.h"
#include "app/message_views/new_input_more_view.h"
#include "app/message_views/zavezozor_useful_expressions_view.h"

#include <QWidget>

namespace app {

QWidget* makeToolsPanel(ChatNewController& controller, QWidget* parent) {
    QWidget* panel = controller.messageBody
                         ? new NewInputMoreView(controller.messageBody, controller, {}, parent)
                         : new QWidget(parent);
    panel->setFixedHeight(kBottomPanelHeight);
    return panel;
}

QWidget* makePhrasesPanel(ChatNewController& controller, QWidget* parent) {
    auto* panel = new ZavezozorUsefulExpressionsView(controller, parent);
    panel->setFixedHeight(kBottomPanelHeight);
    return panel;
}

bool applyOpenPanel(ChatNewController& controller, const QMap<QString, QString>& parameters) {
    const QString panel = parameters.value(QStringLiteral("panel"));
    if (panel == QLatin1String("tools")) {
        controller.panelController.setValue(PanelType::tool);
        return true;
    }
    if (panel == QLatin1String("phrases")) {
        controller.panelController.setValue(PanelType::commonPhrases);
        return true;
    }
    return false;
}

} // namespace app
