/*
 * Builds the JSON copy of a sent chat message and posts it through the repository.
 * asyncMessageSave drives the path: messageCopyBody decides whether a copy exists and shapes it,
 * networkToolRepository finds the sender, and the installed encodeAndEncrypt hook turns the body
 * into the single "text" value that is posted. The repository override and the hooks live in
 * function-local statics shared by the setters and these functions, so the hook must be installed
 * before a message is saved, or no copy goes out.
 */
#include "app/core/file_utils.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/version_check.h"

#include "framework/registry.h"

#include <QSet>

// The server-side copy of sent chat messages, encrypted with the real-time service's cipher.
namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Returns a reference to the pointer itself, so the setter can assign through it. The pointer does
// not own the repository; whoever sets it keeps that object alive or resets it to null.
const RepositoryImpl*& networkToolOverride()
{
    static const RepositoryImpl* repository = nullptr;
    return repository;
}

MessageCopyServices& copyServices()
{
    static MessageCopyServices services;
    return services;
}

// Sign-in control commands: they concern one device's session and are never kept.
bool isSignInCommand(const Json& map)
{
    static const QSet<QString> commands{
        QStringLiteral("PCAuthorizationRequest"), QStringLiteral("appAuthorization"), QStringLiteral("appScanFinish"),
        QStringLiteral("pc_already_login"),       QStringLiteral("PCRequestCancelLogin"), QStringLiteral("single_login"),
        QStringLiteral("ExitLogin")};
    const auto type = map.find("mType");
    const auto text = map.find("text");
    return type != map.end() && type->is_string() && type->get<std::string>() == "extension" && text != map.end() &&
           text->is_string() && commands.contains(QString::fromStdString(text->get<std::string>()));
}
} // namespace

// An installed override wins over the registered instance. The result can be null when neither
// exists, and asyncMessageSave tests for that.
const RepositoryImpl* networkToolRepository()
{
    if (networkToolOverride()) {
        return networkToolOverride();
    }
    return framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
}

void setNetworkToolRepository(const RepositoryImpl* repository) { networkToolOverride() = repository; }

void setMessageCopyServices(MessageCopyServices services) { copyServices() = std::move(services); }

std::optional<Json> messageCopyBody(const ChatMessage& message, const QString& chatChannelName)
{
    // A missing or non-object map becomes an empty object, so the command test finds no "mType"
    // and the message can still be copied.
    const Json map = message.map && message.map->is_object() ? *message.map : Json::object();
    // Decided before toNetJson runs, so a sign-in command or a message not yet sent successfully
    // is never serialized.
    if (isSignInCommand(map) || message.sendType.value() != SendType::sendSuccess) {
        return std::nullopt;
    }
    Json body;
    try {
        body = message.toNetJson();
    } catch (const MessageDecodeError&) {
        // A control message whose user id is not a number has no copy.
        return std::nullopt;
    }
    body["chatChannelName"] = chatChannelName.toStdString();
    if (chatChannelName.startsWith(QLatin1String("chgp"))) {
        body["chat_type"] = 2;
        // "group_id" is optional: without the hook, or when it finds no id for the channel, the
        // body goes out with "chat_type" 2 and no such key.
        if (copyServices().groupIdOf) {
            if (std::optional<Json> id = copyServices().groupIdOf(chatChannelName)) {
                body["group_id"] = std::move(*id);
            }
        }
    } else {
        body["chat_type"] = chatChannelName.startsWith(QLatin1String("chsn")) ? 3 : 1;
    }
    return body;
}

// Both arguments are taken by value because the coroutine frame must keep them alive across the
// co_await, after the caller's own variables may be gone.
QCoro::Task<> NetworkTool::asyncMessageSave(ChatMessagePtr message, QString chatChannelName)
{
    if (!message) {
        co_return;
    }
    const std::optional<Json> body = messageCopyBody(*message, chatChannelName);
    const RepositoryImpl* repository = networkToolRepository();
    if (!body || !repository || !copyServices().encodeAndEncrypt) {
        co_return;
    }
    try {
        Json request = Json::object();
        // Encryption sits inside the try, so a failure there is logged like a failed post. Nothing
        // suspends between the hook test above and this call, so the tested hook is the one used.
        request["text"] = copyServices().encodeAndEncrypt(*body).toStdString();
        (void)co_await repository->asyncMessageSave(std::move(request));
    } catch (const std::exception& failure) {
        // A copy that failed is not sent again, and the user is not bothered with it; the log keeps why.
        FileUtils::writeToLogFile(QStringLiteral("asyncMessageSave failed: ") + QString::fromUtf8(failure.what()));
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("asyncMessageSave failed"));
    }
}

} // namespace app
