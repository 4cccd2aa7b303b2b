#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QWebEngineView;

namespace app {

class AppBar;
class HtmlWebViewController;

// "/webview_page": the web view of the controller registered under the tag, under the white title bar
// "service" when the address was opened with a token request.
class WebViewPage final : public QWidget {
    Q_OBJECT
public:
    explicit WebViewPage(const QString& tag, QWidget* parent = nullptr);

    [[nodiscard]] HtmlWebViewController* controller() const;
    [[nodiscard]] AppBar* titleBar() const { return m_bar; }
    [[nodiscard]] QWebEngineView* view() const { return m_view; }

private:
    QPointer<HtmlWebViewController> m_controller;
    AppBar* m_bar = nullptr;
    QWebEngineView* m_view = nullptr;
};

} // namespace app
