/*
 * Builds the single page that fills a secondary window. Page factories are first registered by
 * kind through setPageFactory; the constructor then turns the arguments' "type" into a kind,
 * reshapes the arguments for that kind, and calls the matching factory. Arguments that do not fit,
 * or a kind with no factory, end the constructor with an exception, which showSubWindow catches,
 * logs and turns into false.
 */
#include "app/shell/sub_window.h"

#include "app/core/file_utils.h"
#include "app/ui_kit/layout_utils.h"
#include "engine/engine.h"

#include <QHash>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {
QHash<QString, SubWindow::PageFactory>& factories()
{
    // Built on first use, so a factory may be registered from another file's static initializer.
    static QHash<QString, SubWindow::PageFactory> map;
    return map;
}
} // namespace

void SubWindow::setPageFactory(const QString& kind, PageFactory factory) { factories().insert(kind, std::move(factory)); }

QString SubWindow::pageKind(const QString& type)
{
    if (type == QLatin1String("voice_call") || type == QLatin1String("test")) {
        return type;
    }
    return QStringLiteral("preview");
}

QColor SubWindow::background(const QString& type)
{
    return type == QLatin1String("voice_call") ? QColor(0xFF312B3E) : QColor(0xFFFDFAFF);
}

SubWindow::SubWindow(qint64 windowId, const nlohmann::ordered_json& arguments, QWidget* parent)
    : QWidget(parent)
    , m_windowId(windowId)
{
    // A missing or non-text "type" becomes an empty string, which pageKind maps to "preview", so
    // previewData is then required.
    const auto typeIt = arguments.find("type");
    const QString type =
        typeIt != arguments.end() && typeIt->is_string() ? QString::fromStdString(typeIt->get<std::string>()) : QString();
    const QString kind = pageKind(type);

    nlohmann::ordered_json pageArguments = arguments;
    if (kind == QLatin1String("voice_call")) {
        // The call page reads its window id from inside the call data.
        if (!pageArguments.contains("data") || !pageArguments["data"].is_object()) {
            pageArguments["data"] = nlohmann::ordered_json::object();
        }
        pageArguments["data"]["windowId"] = windowId;
    } else if (kind == QLatin1String("preview")) {
        const auto preview = arguments.find("previewData");
        if (preview == arguments.end() || !preview->is_string()) {
            throw std::invalid_argument("the preview window has no previewData");
        }
        // With exceptions switched off, bad JSON comes back as a discarded value and meets the
        // same error as JSON that is no object.
        const auto decoded = nlohmann::ordered_json::parse(preview->get<std::string>(), nullptr, false);
        if (decoded.is_discarded() || !decoded.is_object()) {
            throw std::invalid_argument("previewData is not a JSON object");
        }
        pageArguments["previewData"] = decoded;
    }
    // value() gives an empty function for an unknown kind and adds no entry to the map.
    const auto factory = factories().value(kind);
    if (!factory) {
        throw std::runtime_error(("no page for secondary windows of kind " + kind).toStdString());
    }
    fillBackground(this, background(type));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = factory(windowId, pageArguments);
    layout->addWidget(m_page);
}

bool showSubWindow(engine::Engine* engine, const StartMode& mode) {
    try {
        // If the constructor throws, setRootWidget is not reached.
        engine->setRootWidget(new SubWindow(mode.windowId, mode.arguments));
        return true;
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("secondary window page failed: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace app
