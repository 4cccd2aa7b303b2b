#include "app/calls/share/screen_sharing_logic.h"

#include "app/core/console_log.h"
#include "app/core/redaction.h"
#include "framework/navigator.h"

#include <QJsonDocument>

namespace app {

ScreenSharingLogic::ScreenSharingLogic() = default;
ScreenSharingLogic::~ScreenSharingLogic() = default;

QString ScreenSharingLogic::debugLine(const QVariant& arguments)
{
    if (!arguments.isValid() || arguments.isNull()) {
        return QStringLiteral("ScreenSharingLogic");
    }
    const QByteArray json = QJsonDocument::fromVariant(arguments).toJson(QJsonDocument::Compact);
    const auto parsed = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (parsed.is_discarded() || json.isEmpty()) {
        // Not a map or a list: a plain value names no key, and the console's own redaction still applies.
        return QStringLiteral("ScreenSharingLogic ") + redactText(arguments.toString());
    }
    return QStringLiteral("ScreenSharingLogic ") + QString::fromStdString(redactJson(parsed).dump());
}

void ScreenSharingLogic::onInit()
{
    const framework::Navigator* navigator = framework::Navigator::instance();
    ConsoleLog::write(debugLine(navigator ? navigator->arguments() : QVariant()));
}

} // namespace app
