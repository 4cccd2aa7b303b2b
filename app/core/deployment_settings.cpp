#include "app/core/deployment_settings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

namespace {
struct Field {
    const char* key;
    QString DeploymentSettings::*member;
};

const Field kFields[] = {
    {"api_host", &DeploymentSettings::apiHost},
    {"web_service_host", &DeploymentSettings::webServiceHost},
    {"realtime_subscribe_key", &DeploymentSettings::realtimeSubscribeKey},
    {"realtime_publish_key", &DeploymentSettings::realtimePublishKey},
    {"realtime_cipher_key", &DeploymentSettings::realtimeCipherKey},
    {"realtime_origin", &DeploymentSettings::realtimeOrigin},
    {"rtc_app_id", &DeploymentSettings::rtcAppId},
    {"call_signal_publisher", &DeploymentSettings::callSignalPublisher},
    {"media_server", &DeploymentSettings::mediaServer},
    {"media_local_address", &DeploymentSettings::mediaLocalAddress},
    {"agreement_address", &DeploymentSettings::agreementAddress},
    {"trusted_certificate_file", &DeploymentSettings::trustedCertificateFile},
    {"screen_share_test_channel", &DeploymentSettings::shareTestChannel},
    {"screen_share_test_token", &DeploymentSettings::shareTestToken},
    {"club_service_host", &DeploymentSettings::clubServiceHost},
};

std::optional<DeploymentSettings>& overridden()
{
    static std::optional<DeploymentSettings> settings;
    return settings;
}
} // namespace

QStringList DeploymentSettings::ownWebHosts() const {
    QStringList hosts;
    for (const QString& own : {apiHost, webServiceHost}) {
        const QString written = own.trimmed();
        // A bare "host[:port]" is read as the authority of an address, so a port or brackets never end up in
        // the host.
        const QUrl address =
            written.contains(QLatin1String("://")) ? QUrl(written) : QUrl(QStringLiteral("//") + written);
        const QString host = address.host().toLower();
        if (!host.isEmpty() && !hosts.contains(host)) {
            hosts << host;
        }
    }
    return hosts;
}

DeploymentSettings DeploymentSettings::builtIn()
{
    DeploymentSettings settings;
    // Production hosts are supplied by the deployment; the keys have no built-in value at all.
    settings.apiHost = QStringLiteral("api.murvel.app");
    settings.webServiceHost = QStringLiteral("web.murvel.app");
    settings.realtimeOrigin = QStringLiteral("rt.murvel.app");
    settings.callSignalPublisher = QStringLiteral("murvel-call-server");
    settings.mediaServer = QStringLiteral("wss://media.murvel.app");
    settings.agreementAddress = QStringLiteral("https://web.murvel.app/agreement");
    return settings;
}

DeploymentSettings DeploymentSettings::load(const QString& settingsFile, const QProcessEnvironment& environment)
{
    DeploymentSettings settings = builtIn();
    QFile file(settingsFile);
    if (!settingsFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (json.is_object()) {
            for (const Field& field : kFields) {
                const auto it = json.find(field.key);
                if (it != json.end() && it->is_string()) {
                    settings.*field.member = QString::fromStdString(it->get<std::string>());
                }
            }
        }
    }
    for (const Field& field : kFields) {
        const QString name = QStringLiteral("MURVEL_") + QString::fromLatin1(field.key).toUpper();
        if (environment.contains(name)) {
            settings.*field.member = environment.value(name);
        }
    }
    return settings;
}

const DeploymentSettings& DeploymentSettings::current()
{
    if (!overridden()) {
        overridden() = load(defaultSettingsFile(), QProcessEnvironment::systemEnvironment());
        if (!overridden()->trustedCertificateFile.isEmpty() &&
            !trustCertificateFile(overridden()->trustedCertificateFile)) {
            qWarning().noquote() << "the trusted certificate file holds no certificate:"
                                 << overridden()->trustedCertificateFile;
        }
    }
    return *overridden();
}

void DeploymentSettings::setCurrent(DeploymentSettings settings) { overridden() = std::move(settings); }

QString DeploymentSettings::defaultSettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("deployment.json"));
}

bool DeploymentSettings::trustCertificateFile(const QString& pemFile)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace app
