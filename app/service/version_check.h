#pragma once

#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace app {

class RepositoryImpl;

// What the message copy needs from the messaging core. Until the core installs them a copy is skipped:
// without the keyset's cipher there is nothing safe to send.
struct MessageCopyServices {
    // The real-time client's payload form: the JSON text, encrypted with the keyset's cipher, Base64.
    std::function<QString(const nlohmann::ordered_json& body)> encodeAndEncrypt;
    // The id of the contact store's group whose channel this is; none when no group matches.
    std::function<std::optional<nlohmann::ordered_json>(const QString& channel)> groupIdOf;
};

// What the version check touches outside the repository; each part has the app's default.
struct VersionCheckServices {
    // The running program's version + "." + build number.
    std::function<QString()> localVersion;
    std::function<void(const QString& line)> versionLog;
    std::function<void(const nlohmann::ordered_json& version)> showNewVersionDialog;
    // Marks the settings page (flag, counter and the server's version text) when its controller exists.
    std::function<void(const QString& serverVersion)> markSettings;
};

// The collaborators of NetworkTool::asyncMessageSave and NetworkTool::getAppVersionInfo
// (app/service/files/network_tool.h). The repository is the registered one ("Repository") unless one is
// handed in; parts of the services left empty keep their defaults.
void setNetworkToolRepository(const RepositoryImpl* repository);
void setMessageCopyServices(MessageCopyServices services);
void setVersionCheckServices(VersionCheckServices services);

// The body of a message's server copy (ChatMessage::toNetJson with its conversation's name and kind) before
// encryption, or none when the message is not copied: sign-in control messages, messages not sent
// successfully and control messages without a numeric user id are skipped.
[[nodiscard]] std::optional<nlohmann::ordered_json> messageCopyBody(const ChatMessage& message,
                                                                    const QString& chatChannelName);

// Versions compared part by part as numbers ("2.9.10" is newer than "2.9.9.15"); a text with a part that
// is not a number is never newer.
[[nodiscard]] bool isNewerVersion(const QString& server, const QString& local);

// The program update's download: only an https address is accepted, and the file is kept as
// "release-" + yyyy-MM-dd-hh-mm-ss (12-hour clock) + ".exe" in the Downloads folder, shown in the file
// manager rather than run.
[[nodiscard]] bool isAcceptableDownloadUrl(const QString& url);
[[nodiscard]] QString installerFileName(const QDateTime& localTime);

} // namespace app
