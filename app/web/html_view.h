#pragma once

#include "app/web/route_arguments.h"

#include <QString>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>

class QWebEngineView;

namespace app {

class AppBar;

// The page of a link from a chat: web addresses only, on the link profile, without the bridge.
class LinkPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit LinkPage(QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

// A white page with a white title bar on top (the title at titlePixelSize, a back arrow that closes the page)
// and below it a web view on the link profile, filling the rest; what a link's or a document's page is made of.
struct LinkPageFrame {
    AppBar* bar = nullptr;
    QWebEngineView* view = nullptr;
};
// onBack replaces the arrow's plain close.
LinkPageFrame buildLinkPageFrame(QWidget* page, const QString& title, int titlePixelSize,
                                 std::function<void()> onBack = {});

// A web address from a link message, under a white title bar with the title "webpage" and a back arrow
// that closes the page.
class HtmlView final : public QWidget {
    Q_OBJECT
public:
    explicit HtmlView(QString url, QWidget* parent = nullptr);

    // Opens the page for url on the app's navigator, as a page of its own outside the route table.
    static void open(const QString& url);

    [[nodiscard]] QString url() const { return m_url; }
    [[nodiscard]] AppBar* titleBar() const { return m_bar; }
    // The web view that shows the page (the page's controller).
    [[nodiscard]] QWebEngineView* controller() const { return m_controller; }

private:
    QString m_url;
    AppBar* m_bar = nullptr;
    QWebEngineView* m_controller = nullptr;
};

} // namespace app
