#pragma once

#include <QString>

namespace app {

// The web service's customer-service list page: "https://" + host + "/#/route/service/list?" + "token=" +
// the service token, or "loginOut=1" without one, + "&language=" + the locale ("en_US"). Every value put
// into the address is percent-encoded, so a token cannot add parameters or a fragment of its own.
[[nodiscard]] QString serviceListAddress(const QString& host, const QString& serviceToken, const QString& locale);

// Opens that page on the deployment's web-service host for the signed-in user (the stored "service_token")
// in the app's language, in the web-view window. The log names the page without its query.
void openServiceListPage();

} // namespace app
