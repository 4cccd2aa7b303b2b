#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace app {

// Values that differ between deployments: service hosts, the real-time keyset and origin, the RTC app id.
// One source for all of them: built-in defaults, then a settings file, then the environment (development).
// Nothing else in the code names these values.
struct DeploymentSettings {
    QString apiHost;
    QString webServiceHost;
    QString realtimeSubscribeKey;
    QString realtimePublishKey;
    QString realtimeCipherKey;
    QString realtimeOrigin;
    QString rtcAppId;
    // The real-time user id under which the server publishes its call signals; a call signal of the
    // server's kinds from any other publisher is dropped.
    QString callSignalPublisher;
    // The media server of voice rooms and screen shares (its WebSocket address), and the one local address
    // the call media use (empty: any; the development run's call network names its client end).
    QString mediaServer;
    QString mediaLocalAddress;
    // Where the user agreement and privacy policy documents lie (an https address).
    QString agreementAddress;
    // A PEM certificate trusted as one more authority for this run's TLS connections, beside the system's
    // own. Empty in production; only a development configuration (the local server) sets it.
    QString trustedCertificateFile;
    // The channel of the screen-share test page and, when the deployment issues one, a fixed RTC token of its
    // share connection. Neither has a built-in value: without a channel the page has nothing to try, and
    // without a token it asks the server's token operation for one.
    QString shareTestChannel;
    QString shareTestToken;
    // The host of the club service web site that the newer layout's own page opens (host and port only).
    QString clubServiceHost;

    // The deployment's own web hosts, lower case: those of the API host and the web service host, each named
    // either bare ("host" or "host:port") or as an address ("https://host:port/path").
    [[nodiscard]] QStringList ownWebHosts() const;

    static DeploymentSettings builtIn();
    // The file is a JSON object with the keys "api_host", "web_service_host", "realtime_subscribe_key",
    // "realtime_publish_key", "realtime_cipher_key", "realtime_origin", "rtc_app_id", "call_signal_publisher", "media_server", "media_local_address", "agreement_address", "trusted_certificate_file",
    // "screen_share_test_channel", "screen_share_test_token", "club_service_host"; the environment
    // variables are the same names in upper case with the prefix "MURVEL_". Missing ones keep the earlier
    // value; a file that cannot be read or parsed changes nothing.
    static DeploymentSettings load(const QString& settingsFile, const QProcessEnvironment& environment);

    // The settings of this run: "deployment.json" in the app's config folder, then the environment. The
    // first call also adds the trusted certificate, if any, to the process's default TLS configuration.
    static const DeploymentSettings& current();
    static void setCurrent(DeploymentSettings settings);
    static QString defaultSettingsFile();

    // Adds the certificates of a PEM file to the authorities of the default TLS configuration; peers are
    // still verified. Answers false (and changes nothing) when the file holds no readable certificate.
    static bool trustCertificateFile(const QString& pemFile);
};

} // namespace app
