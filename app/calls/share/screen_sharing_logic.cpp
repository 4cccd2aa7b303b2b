#include "app/calls/share/screen_sharing_logic.h"

#include "app/core/console_log.h"
#include "app/core/json_variant.h"
#include "app/core/redaction.h"
#include "framework/navigator.h"

namespace app {

ScreenSharingLogic::ScreenSharingLogic() = default;
ScreenSharingLogic::~ScreenSharingLogic() = default;

QString ScreenSharingLogic::debugLine(const QVariant& arguments)
{
    if (!arguments.isValid() || arguments.isNull()) {
        return QStringLiteral("ScreenSharingLogic");
    }
    const nlohmann::ordered_json parsed = jsonOfVariant(arguments);
    if (!parsed.is_object() && !parsed.is_array()) {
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
