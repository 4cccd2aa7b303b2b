#pragma once

#include "app/shell/start_mode.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace engine {
class Engine;
}

namespace app {

// The root page of a secondary window: the page named by the arguments' "type".
class SubWindow : public QWidget {
    Q_OBJECT
public:
    // Builds one kind of page from the window id and the decoded arguments; throws when they do not fit.
    using PageFactory = std::function<QWidget*(qint64 windowId, const nlohmann::ordered_json& arguments)>;

    // "voice_call", "test", and "preview" for every other type.
    static void setPageFactory(const QString& kind, PageFactory factory);
    // The page kind that a "type" value selects.
    static QString pageKind(const QString& type);
    static QColor background(const QString& type);

    SubWindow(qint64 windowId, const nlohmann::ordered_json& arguments, QWidget* parent = nullptr);

    qint64 windowId() const { return m_windowId; }
    QWidget* page() const { return m_page; }

private:
    qint64 m_windowId;
    QWidget* m_page = nullptr;
};

// Shows the secondary window's page as the engine's root; a page that cannot be built is logged and the
// window shows nothing. Answers whether the page is shown.
bool showSubWindow(engine::Engine* engine, const StartMode& mode);

} // namespace app
