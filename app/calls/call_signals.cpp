#include "app/calls/call_signals.h"

#include "app/calls/call_preferences.h"
#include "app/calls/call_room.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/service/preference_keys.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <exception>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

ChatSignalManager::Publisher& publisher()
{
    static ChatSignalManager::Publisher installed;
    return installed;
}

QString frameText(const Json& frame, const char* key)
{
    const auto found = frame.find(key);
    return found != frame.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

QString signalTypeName(SignalType type)
{
    switch (type) {
    case SignalType::accept:
        return QStringLiteral("accept");
    case SignalType::acceptOther:
        return QStringLiteral("acceptOther");
    case SignalType::rejectOther:
        return QStringLiteral("rejectOther");
    }
    return {};
}

void ChatSignalManager::setPublisher(Publisher installed) { publisher() = std::move(installed); }

MessageMap ChatSignalManager::inviteFrame(SignalType type, const QString& channel)
{
    Json payload = Json::object();
    payload["messageType"] = signalTypeName(type).toStdString();
    payload["fromChannelName"] = nullptr;
    payload["toChannelName"] = channel.toStdString();
    payload["chatChannel"] = nullptr;
    payload["engineChannel"] = nullptr;
    payload["isGroup"] = false;
    payload["groupId"] = nullptr;
    payload["groupName"] = nullptr;
    payload["isOwner"] = nullptr;
    payload["platform"] = "Desktop";
    payload["userList"] = nullptr;
    payload["ownerList"] = nullptr;
    payload["userId"] = nullptr;

    Json frame = Json::object();
    frame["mType"] = "voiceCall";
    frame["text"] = nullptr;
    frame["avatar"] = userPreferenceText(prefs::kFaceUrl).toStdString();
    frame["uuid"] = userPreferenceText(prefs::kUuid).toStdString();
    frame["nickName"] = userPreferenceText(prefs::kUserName).toStdString();
    frame["userId"] = nullptr;
    frame["extraInfo"] = payload.dump();
    return frame;
}

QCoro::Task<> ChatSignalManager::sendInvite(SignalType type, QString channel)
{
    const Publisher send = publisher();
    if (!send) {
        FileUtils::writeToLogFile(QStringLiteral("call signal ") + signalTypeName(type) + QStringLiteral(" not sent: no sender"));
        co_return;
    }
    MessageMap frame = inviteFrame(type, channel);
    co_await send(std::move(channel), std::move(frame));
}

ChatMessageModel ChatSignalManager::decode(const MessageMap& frame)
{
    Json payload;
    if (const auto extra = frame.find("extraInfo"); extra != frame.end()) {
        if (extra->is_string() && !extra->get<std::string>().empty()) {
            const std::string text = extra->get<std::string>();
            FileUtils::writeToLogFile(QStringLiteral("邀请消息扩展字段:") + QString::fromStdString(text));
            try {
                payload = Json::parse(text);
            } catch (const std::exception& error) {
                FileUtils::writeToLogFile(QStringLiteral("Failed to decode extraInfo string: ") +
                                          QString::fromUtf8(error.what()));
            }
        } else if (extra->is_object()) {
            payload = *extra;
        }
    }
    ChatMessageModel model;
    if (payload.is_object()) {
        model = ChatMessageModel::fromJson(payload);
    } else {
        ConsoleLog::write(QStringLiteral("extraInfo is null or invalid"));
    }
    model.nickName = frameText(frame, "nickName");
    model.avatar = frameText(frame, "avatar");
    model.uuid = frameText(frame, "uuid");
    return model;
}

void ChatSignalManager::callMessage(const ChatMessagePtr& message)
{
    if (!message || !message->map) {
        return;
    }
    try {
        const MessageMap& frame = *message->map;
        const ChatMessageModel model = decode(frame);
        const QString type = model.messageType;
        FileUtils::writeToLogFile(QStringLiteral("callMessage 收到语音通知 messageType：") +
                                  (type.isEmpty() ? QStringLiteral("null") : type));
        const bool own = !model.uuid.isEmpty() && model.uuid == userPreferenceText(prefs::kUuid);
        const auto fire = [&model](SignalingEventType kind) {
            IMEventBus::instance().fire(SignalingEvent(kind, model));
        };
        const auto toast = [](const QString& text) { UserNotices::toastTextCenter(text); };
        if (type == QLatin1String("invite")) {
            FileUtils::writeToLogFile(QStringLiteral("接收到一条邀请新消息") + QString::fromStdString(frame.dump()));
            fire(SignalingEventType::incomingCall);
        } else if (type == QLatin1String("acceptOther") || type == QLatin1String("rejectOther")) {
            // Only the user's own devices say that they answered or declined: anyone else's claim would
            // silence a ringing call.
            if (!message->isPublishedBy(userPreferenceText(prefs::kUuid))) {
                FileUtils::writeToLogFile(QStringLiteral("call signal ") + type + QStringLiteral(" of another publisher dropped"));
                return;
            }
            fire(SignalingEventType::closeAllDialog);
        } else if (type == QLatin1String("cancelInvite")) {
            fire(SignalingEventType::closeAllDialog);
        } else if (type == QLatin1String("accept")) {
            fire(SignalingEventType::acceptCall);
        } else if (type == QLatin1String("addMember")) {
            fire(SignalingEventType::addMember);
        } else if (type == QLatin1String("removeMember")) {
            fire(SignalingEventType::removeMember);
        } else if (type == QLatin1String("mute")) {
            fire(SignalingEventType::mute);
        } else if (type == QLatin1String("leave")) {
            fire(SignalingEventType::leaveChannel);
        } else if (type == QLatin1String("reject")) {
            toast(model.nickName + QLatin1Char(' ') + framework::translate(QStringLiteral("refused_label")));
            fire(SignalingEventType::rejectCall);
        } else if (type == QLatin1String("busy")) {
            if (!own) {
                toast(model.nickName + QLatin1Char(' ') + framework::translate(QStringLiteral("Line busy")));
            }
            fire(SignalingEventType::busy);
        } else if (type == QLatin1String("callTimeOut")) {
            if (own) {
                toast(framework::translate(QStringLiteral("Missed due to timeout")));
                fire(SignalingEventType::closeAllDialog);
            } else {
                fire(SignalingEventType::callTimeOut);
            }
        } else if (type == QLatin1String("close")) {
            ConsoleLog::write(QStringLiteral("房间没人关闭"));
            fire(framework::Registry::instance().isRegistered<VideoRoomLogic>() ? SignalingEventType::close
                                                                              : SignalingEventType::closeAllDialog);
        }
    } catch (const std::exception& error) {
        ConsoleLog::write(QStringLiteral("error reason ") + QString::fromUtf8(error.what()));
    }
}

} // namespace app
