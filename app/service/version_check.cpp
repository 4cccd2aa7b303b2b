/*
 * Asks the server for the current app version and offers it in a dialog when it is newer than the
 * running one. The local version, the log, the dialog and a final notification are functions in
 * one shared set, which can be replaced without changing the check. Versions are compared number
 * by number, and one that can't be read never counts as newer. The check ends quietly on failure,
 * so its caller learns nothing of the outcome.
 */
#include "app/service/version_check.h"

#include "app/core/common_dialog.h"
#include "app/core/date_pattern.h"
#include "app/service/app_file_utils.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/repository_impl.h"

#include <QStringList>
#include <QUrl>

namespace app {

const RepositoryImpl* networkToolRepository(); // repository_copy.cpp

namespace {
using Json = nlohmann::ordered_json;

VersionCheckServices defaults()
{
    return {
        [] { return QStringLiteral(MURVEL_VERSION_NAME) + QLatin1Char('.') + QStringLiteral(MURVEL_BUILD_NUMBER); },
        [](const QString& line) { AppFileUtils::writeVersionLogToFile(line); },
        [](const Json& version) { CommonDialog::instance().showNewVersionDialog(version); },
        [](const QString&) {},
    };
}

VersionCheckServices& versionServices()
{
    // Filled with the defaults on first use and shared by later checks, so a replacement stays in
    // force until the next setVersionCheckServices.
    static VersionCheckServices instance = defaults();
    return instance;
}

std::optional<QList<qint64>> numericParts(const QString& version)
{
    QList<qint64> parts;
    for (const QString& part : version.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        // One bad part rejects the whole version: "1.2-beta" fails at "2-beta", "1..2" at its
        // empty middle part, and an empty text at its single empty part.
        if (!ok || value < 0) {
            return std::nullopt;
        }
        parts.append(value);
    }
    return parts;
}

QString versionText(const Json& value)
{
    // Strings are taken as they are because dump would put them in quotes. Other values appear as
    // JSON text, with null as "null".
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}
} // namespace

void setVersionCheckServices(VersionCheckServices next)
{
    // Functions left empty go back to the defaults, not to the previous replacement, so passing an
    // empty set restores normal behaviour.
    const VersionCheckServices base = defaults();
    versionServices().localVersion = next.localVersion ? std::move(next.localVersion) : base.localVersion;
    versionServices().versionLog = next.versionLog ? std::move(next.versionLog) : base.versionLog;
    versionServices().showNewVersionDialog = next.showNewVersionDialog ? std::move(next.showNewVersionDialog)
                                                                       : base.showNewVersionDialog;
    versionServices().markSettings = next.markSettings ? std::move(next.markSettings) : base.markSettings;
}

bool isNewerVersion(const QString& server, const QString& local)
{
    const std::optional<QList<qint64>> theirs = numericParts(server);
    const std::optional<QList<qint64>> ours = numericParts(local);
    if (!theirs || !ours) {
        return false;
    }
    // The first differing part decides. "1.10.0" is newer than "1.9.5" because 10 is greater than
    // 9, where comparing as text would say the opposite.
    const qsizetype length = std::max(theirs->size(), ours->size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 a = i < theirs->size() ? theirs->at(i) : 0;
        const qint64 b = i < ours->size() ? ours->at(i) : 0;
        if (a != b) {
            return a > b;
        }
    }
    return false;
}

bool isAcceptableDownloadUrl(const QString& url)
{
    const QUrl address(url, QUrl::StrictMode);
    // QUrl returns the scheme in lower case, so "HTTPS" is accepted too. An empty or relative
    // address fails because it has no scheme.
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty();
}

QString installerFileName(const QDateTime& localTime)
{
    // Hyphens separate the time parts because Windows allows no colon in a file name.
    return QStringLiteral("release-") + formatDatePattern(localTime, u"yyyy-MM-dd-hh-mm-ss") +
           QStringLiteral(".exe");
}

QCoro::Task<> NetworkTool::getAppVersionInfo()
{
    const RepositoryImpl* repository = networkToolRepository();
    if (!repository) {
        co_return;
    }
    // The block also covers the replaceable functions, so an exception from the log or the dialog
    // ends the check just like a network failure.
    try {
        Json body = Json::object();
        body["app_env"] = 1;
        body["device_type"] = 4;
        auto pending = repository->getAppVersionInfo(std::move(body));
        const ApiResponse reply = co_await std::move(pending);
        if (!reply.isSuccess()) {
            co_return;
        }
        const QString local = versionServices().localVersion();
        const Json& data = RepositoryImpl::dataMap(reply);
        // The key occurs on two levels: here it holds the version record, and inside that record
        // the same name holds the version text.
        const auto found = data.find("app_version");
        const Json version = found == data.end() ? Json() : *found;
        // Logged before the checks below, so that a reply of unexpected shape still leaves a
        // trace.
        versionServices().versionLog(QStringLiteral("Obtain the interface version information  ") +
                                     versionText(version) + QStringLiteral(" \n Local version number: ") +
                                     local + QStringLiteral("  "));
        if (!version.is_object()) {
            co_return;
        }
        const auto serverText = version.find("app_version");
        if (serverText == version.end() || !serverText->is_string()) {
            co_return;
        }
        const QString server = QString::fromStdString(serverText->get<std::string>());
        // An equal, older or unreadable server version ends here, so markSettings is not called
        // for it.
        if (!isNewerVersion(server, local)) {
            co_return;
        }
        versionServices().versionLog(QStringLiteral("Enter the version upgrade pop-up window."));
        const auto download = version.find("download_url");
        // A missing address or one that is not text becomes the empty text, which the https check
        // then turns down.
        const QString address = download != version.end() && download->is_string()
                                    ? QString::fromStdString(download->get<std::string>())
                                    : QString();
        // The dialog downloads the installer; an address that is not https is not offered at all.
        if (isAcceptableDownloadUrl(address)) {
            versionServices().showNewVersionDialog(version);
        } else {
            versionServices().versionLog(
                QStringLiteral("The new version's download address is not https; not offered."));
        }
        // Runs for each newer version, whether or not the dialog was shown.
        versionServices().markSettings(server);
    } catch (...) {
        // No network, a refused reply or a malformed one: nothing to announce.
    }
}

} // namespace app
