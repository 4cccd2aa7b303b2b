#include "app/web/agreement_address.h"

#include "app/core/deployment_settings.h"

namespace app {

QString agreementLanguageCode(const QString& appLanguage)
{
    if (appLanguage == QLatin1String("zh")) {
        return QStringLiteral("cn");
    }
    if (appLanguage == QLatin1String("en")) {
        return QStringLiteral("en");
    }
    return QStringLiteral("ru");
}

QUrl agreementAddress(const QString& type, const QString& languageCode)
{
    QString document;
    if (type == QLatin1String("1")) {
        document = QStringLiteral("privacy");
    } else if (type == QLatin1String("2")) {
        document = QStringLiteral("user");
    } else {
        return {};
    }
    QUrl base(DeploymentSettings::current().agreementAddress, QUrl::StrictMode);
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()) {
        return {};
    }
    QString path = base.path();
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    base.setPath(path + document + QLatin1Char('_') + languageCode + QStringLiteral(".html"));
    return base;
}

} // namespace app
