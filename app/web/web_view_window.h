#pragma once

#include "app/web/web_view_util.h"

#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

class QWebEngineView;

namespace app {

class WebViewWindow;

// The page of a web-service window: every address it asks to open passes the bridge first.
class BridgePage final : public QWebEnginePage {
    Q_OBJECT
public:
    BridgePage(WebViewWindow* window, QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    WebViewWindow* m_window;
};

// A top-level window with one browser view on a web-service page, 1280 by 720, without a title, placed by
// the system. It lives until the page asks "sw://close" or the user closes it.
class WebViewWindow final : public QWidget, public BridgeWindow {
    Q_OBJECT
public:
    static constexpr QSize kSize{1280, 720};

    // Makes a window on url and shows it. Development builds also open the page's developer tools.
    static WebViewWindow* open(const QUrl& url);

    explicit WebViewWindow(QWidget* parent = nullptr);
    ~WebViewWindow() override;

    [[nodiscard]] QWebEngineView* view() const { return m_view; }
    [[nodiscard]] BridgePage* page() const { return m_page; }
    [[nodiscard]] QWidget* devTools() const { return m_devTools; }

    QObject* object() override { return this; }
    void closeWindow() override;
    void reloadPage() override;
    void runScript(const QString& script, std::function<void(const QString& result)> done) override;

private:
    void openDevTools();

    QWebEngineView* m_view = nullptr;
    BridgePage* m_page = nullptr;
    QPointer<QWidget> m_devTools;
};

} // namespace app
