#include "app/shell/start_mode.h"

namespace app {

namespace {
QString startArgument(const nlohmann::ordered_json& object, const char* key, const char* fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return QString::fromLatin1(fallback);
    }
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

QString StartMode::language() const { return startArgument(arguments, "code", "en"); }

QString StartMode::country() const { return startArgument(arguments, "countryCode", "US"); }

QString StartMode::pageType() const { return startArgument(arguments, "type", ""); }

StartMode chooseStartMode(const QStringList& arguments)
{
    StartMode mode;
    if (arguments.isEmpty()) {
        return mode;
    }
    bool ok = false;
    if (arguments.first() == QLatin1String("web_view_title_bar") && arguments.size() >= 2) {
        const qint64 id = arguments.at(1).toLongLong(&ok);
        // A title-bar start whose id is not an integer is no title-bar start at all.
        if (ok) {
            mode.kind = StartMode::Kind::TitleBar;
            mode.webViewId = id;
            if (arguments.size() >= 3) {
                mode.topOffset = arguments.at(2).toInt(&ok);
                if (!ok) {
                    mode.topOffset = 0;
                }
            }
            return mode;
        }
    }
    if (arguments.first() != QLatin1String("multi_window")) {
        return mode;
    }

    mode.kind = StartMode::Kind::SubWindow;
    mode.windowId = arguments.value(1).toLongLong(&ok);
    if (arguments.size() < 2 || !ok) {
        mode.error = QStringLiteral("the window id is not an integer");
        return mode;
    }
    const QString last = arguments.last();
    if (!last.isEmpty()) {
        const auto decoded = nlohmann::ordered_json::parse(last.toStdString(), nullptr, false);
        if (decoded.is_discarded() || !decoded.is_object()) {
            mode.error = QStringLiteral("the window arguments are not a JSON object");
            return mode;
        }
        mode.arguments = decoded;
    }
    for (const char* key : {"code", "countryCode"}) {
        const auto it = mode.arguments.find(key);
        if (it != mode.arguments.end() && !it->is_string()) {
            mode.error = QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key));
            return mode;
        }
    }
    return mode;
}

} // namespace app
