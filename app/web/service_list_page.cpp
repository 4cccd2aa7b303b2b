#include "app/web/service_list_page.h"

#include "app/core/file_utils.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/web/web_bridge.h"
#include "app/web/web_view_util.h"
#include "framework/translations.h"

#include <QUrl>

namespace app {

QString serviceListAddress(const QString& host, const QString& serviceToken, const QString& locale)
{
    const auto item = [](const char* key, const QString& value) {
        return QString::fromLatin1(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    QString address = QStringLiteral("https://") + host + QStringLiteral("/#/route/service/list?");
    address += serviceToken.isEmpty() ? QStringLiteral("loginOut=1") : item("token", serviceToken);
    address += QLatin1Char('&') + item("language", locale);
    return address;
}

void openServiceListPage()
{
    const auto& translations = framework::Translations::instance();
    const QString locale = translations.language() + QLatin1Char('_') + translations.country();
    const QString token = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kServiceToken));
    WebViewUtil& web = WebViewUtil::instance();
    const QString address = serviceListAddress(web.webServiceHost(), token, locale);
    FileUtils::writeToLogFile(QStringLiteral("opening the service list page %1").arg(bridgeUrlForLog(QUrl(address))));
    web.openWebView(address);
}

} // namespace app
