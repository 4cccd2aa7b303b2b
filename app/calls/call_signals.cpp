/*
 * Publishes the user's own call signals and turns received ones into events on the event bus. For
 * sending, sendInvite builds a map with inviteFrame and hands it to the one publisher the process
 * shares, so setPublisher has to run first or the signal is only logged. For receiving,
 * callMessage parses the message, finds its type in kSignalRows, checks the publisher against that
 * row and then fires. The table and the branches of callMessage have to name the same types: one
 * missing from the table is ignored, one missing from the branches fires nothing.
 */
#include "app/calls/call_signals.h"

#include "app/calls/call_preferences.h"
#include "app/calls/call_room.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/service/preference_keys.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The local static is constructed at the first call, so installing a publisher does not depend on
// the initialisation order of other globals. The reference lets setPublisher replace the value in
// place.
ChatSignalManager::Publisher& publisher()
{
    static ChatSignalManager::Publisher installed;
    return installed;
}

// Who may publish each signal. Anyone able to publish on the user's own channel would otherwise ring him,
// close his call screens or mute him; the wire itself carries nothing to check but the publisher.
enum class SignalSender {
    ownAccount,  // the user's other devices
    frameSender, // the account that the frame names as its sender
    server,      // the server's call-signal publisher
};

struct SignalRow {
    const char* type;
    SignalSender sender;
};

// The signals that fire an event, in the order they are matched.
const SignalRow kSignalRows[] = {
    {"invite", SignalSender::server},          {"cancelInvite", SignalSender::server},
    {"acceptOther", SignalSender::ownAccount}, {"rejectOther", SignalSender::ownAccount},
    {"accept", SignalSender::frameSender},     {"addMember", SignalSender::server},
    {"removeMember", SignalSender::server},    {"mute", SignalSender::server},
    {"leave", SignalSender::server},           {"reject", SignalSender::server},
    {"busy", SignalSender::server},            {"callTimeOut", SignalSender::server},
    {"close", SignalSender::server},
};

// Gives the account that callMessage holds against the message's publisher. For frameSender it
// comes from the frame itself, so an "accept" that names one account but was published by another
// is dropped.
QString entitledPublisher(SignalSender sender, const ChatMessageModel& model)
{
    switch (sender) {
    case SignalSender::ownAccount:
        return userPreferenceText(prefs::kUuid);
    case SignalSender::frameSender:
        return model.uuid;
    case SignalSender::server:
        return DeploymentSettings::current().callSignalPublisher;
    }
    return {};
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

QString signalTypeText(SignalType type) { return QStringLiteral("SignalType.") + signalTypeName(type); }

void ChatSignalManager::setPublisher(Publisher installed) { publisher() = std::move(installed); }

// Fields without a value stay present as JSON null, and ordered_json keeps the keys in the order
// they are assigned here.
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
    // The payload goes in as a string, JSON text inside JSON, so a receiver has to parse it a
    // second time.
    frame["extraInfo"] = payload.dump();
    return frame;
}

QCoro::Task<> ChatSignalManager::sendInvite(SignalType type, QString channel)
{
    // The copy lives in the coroutine's frame, so a setPublisher call during the await cannot
    // destroy the function being run.
    const Publisher send = publisher();
    if (!send) {
        FileUtils::writeToLogFile(QStringLiteral("call signal ") + signalTypeName(type) + QStringLiteral(" not sent: no sender"));
        co_return;
    }
    // The frame has to be built before the next statement moves channel away.
    MessageMap frame = inviteFrame(type, channel);
    co_await send(std::move(channel), std::move(frame));
}

void ChatSignalManager::callMessage(const ChatMessagePtr& message)
{
    if (!message || !message->map) {
        return;
    }
    try {
        const ChatMessageModel model = ChatMessageModel::fromJson(*message->map);
        const QString type = model.messageType;
        // Logged ahead of the type and publisher checks, so ignored and dropped signals leave a
        // trace too. An empty type is shown as null and then matches no row.
        FileUtils::writeToLogFile(QStringLiteral("callMessage 收到语音通知 messageType：") +
                                  (type.isEmpty() ? QStringLiteral("null") : type));
        const auto named = [&type](const SignalRow& candidate) { return type == QLatin1String(candidate.type); };
        const auto row = std::find_if(std::begin(kSignalRows), std::end(kSignalRows), named);
        if (row == std::end(kSignalRows)) {
            return;
        }
        if (!message->isPublishedBy(entitledPublisher(row->sender, model))) {
            FileUtils::writeToLogFile(QStringLiteral("call signal ") + type +
                                      QStringLiteral(" of another publisher dropped"));
            return;
        }
        // Two empty uuids would compare equal, so a frame without one must not count as the user's
        // own.
        const bool own = !model.uuid.isEmpty() && model.uuid == userPreferenceText(prefs::kUuid);
        const auto fire = [&model](SignalingEventType kind) {
            IMEventBus::instance().fire(SignalingEvent(kind, model));
        };
        const auto toast = [](const QString& text) { UserNotices::toastTextCenter(text); };
        if (type == QLatin1String("invite")) {
            FileUtils::writeToLogFile(QStringLiteral("接收到一条邀请新消息") + model.logSummary());
            fire(SignalingEventType::incomingCall);
        } else if (type == QLatin1String("cancelInvite") || type == QLatin1String("acceptOther") ||
                   type == QLatin1String("rejectOther")) {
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
            // A busy frame with the user's own uuid gives no toast, since the text would name
            // himself; the event fires either way.
            if (!own) {
                toast(model.nickName + QLatin1Char(' ') + framework::translate(QStringLiteral("Line busy")));
            }
            fire(SignalingEventType::busy);
        } else if (type == QLatin1String("callTimeOut")) {
            // Here own decides the event as well: a timeout naming the user toasts and closes the
            // dialogs, while another member's goes out as callTimeOut without a toast.
            if (own) {
                toast(framework::translate(QStringLiteral("Missed due to timeout")));
                fire(SignalingEventType::closeAllDialog);
            } else {
                fire(SignalingEventType::callTimeOut);
            }
        } else if (type == QLatin1String("close")) {
            ConsoleLog::write(QStringLiteral("房间没人关闭"));
            // The registry tells whether a call is running, because handOff registers
            // VideoRoomLogic when the user enters one.
            fire(framework::Registry::instance().isRegistered<VideoRoomLogic>() ? SignalingEventType::close
                                                                              : SignalingEventType::closeAllDialog);
        }
    } catch (const std::exception& error) {
        // An exception from the parsing or from a branch ends here as a log line, so one malformed
        // frame does not reach the caller as an error.
        ConsoleLog::write(QStringLiteral("error reason ") + QString::fromUtf8(error.what()));
    }
}

} // namespace app
