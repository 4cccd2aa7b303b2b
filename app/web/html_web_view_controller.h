#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace app {

// What an address handed to the in-app web page may become. The address comes from a message another
// user sent, so the user's one-time sign-in token goes only to the deployment's own hosts over https.
enum class WebPageTarget {
    refused,   // no web address: nothing is loaded
    plain,     // a web address of another host: loaded without the token
    withToken, // an https address of one of the own hosts
};
[[nodiscard]] WebPageTarget webPageTarget(const QUrl& address, const QStringList& ownHosts);
// The hosts of the deployment's API and web-service addresses.
[[nodiscard]] QStringList deploymentWebHosts();
// The address with the query item "token" set to the token (percent-encoded), its other items kept.
[[nodiscard]] QUrl withPageToken(QUrl address, const QString& token);

// The embedded web view's controller as the page logic sees it: the addresses asked to be loaded. The
// page's web view follows loadRequested.
class WebPageLoads final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void load(const QUrl& address);
    [[nodiscard]] QList<QUrl> requested() const { return m_requested; }

signals:
    void loadRequested(const QUrl& address);

private:
    QList<QUrl> m_requested;
};

// The state of "/webview_page": the address and token request from the route's parameters, loaded when
// the page is ready.
class HtmlWebViewController final : public BaseController {
    Q_OBJECT
public:
    static constexpr char kTagKey[] = "webViewControllerTagKey";

    HtmlWebViewController();
    explicit HtmlWebViewController(RepositoryImpl& repository);

    // The tag of the page whose route is being built: the one of its arguments, else one of its own for
    // that route, so that two pages opened without a tag never share a controller.
    [[nodiscard]] static QString tagForBuildingRoute();

    QString url;
    QString getToken;
    [[nodiscard]] WebPageLoads* controller() const { return m_controller; }
    // The own hosts the token may go to; the deployment's when empty (tests set their own).
    void setOwnHosts(QStringList hosts) { m_ownHosts = std::move(hosts); }
    // Sets the parameters as the route gave them (done when the controller is made for a route).
    void setParameters(const QMap<QString, QString>& parameters);

    QCoro::Task<> load();

protected:
    void onInit() override;
    void onReady() override;

private:
    WebPageLoads* m_controller = nullptr;
    QStringList m_ownHosts;
};

// The binding of "/webview_page": a factory of the page's controller under the page's tag.
[[nodiscard]] std::shared_ptr<framework::Binding> makeWebViewBinding();

} // namespace app
