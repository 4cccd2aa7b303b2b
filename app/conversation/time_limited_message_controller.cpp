/*
 * Shows and changes how long a conversation with a friend or a group keeps its messages. The
 * route's arguments give the first value, which the fetched friend or group record then replaces
 * through setInForce. A change moves selectedIndex at once, goes to the server, and then either
 * becomes m_inForceIndex or is undone from it. An accepted change is announced by a control
 * message on the conversation's channel. The coroutines that use members after a wait take a
 * LifeGuard first and test it afterwards.
 */
#include "app/conversation/time_limited_message_controller.h"

#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/navigator.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <array>
#include <utility>

namespace app {

namespace {

// Option index and seconds: 86400 is 24 * 3600, 604800 is 7 * 86400 and 7776000 is 90 * 86400.
// Both lookups of the mapper walk this table, so an option added here works in both directions.
constexpr std::array<std::pair<int, qint64>, 4> kPeriods{{{-1, -1}, {1, 86400}, {2, 604800}, {3, 7776000}}};

// A record's id held as text, as an integer for the request body; 0 when it is none.
qint64 idOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

// The notice carries the period as JSON text in a string field, not as a nested object; a day
// gives {"time":86400}.
QString noticeExtra(qint64 seconds) {
    return QString::fromStdString(MessageMap{{"time", seconds}}.dump());
}

} // namespace

// The match is exact: 604800 gives 2, while 604801 gives -1, and so does a record's missing
// period, which the fetches pass as 0.
int LimitedTimeMapper::getIndex(qint64 seconds) {
    for (const auto& [index, time] : kPeriods) {
        if (time == seconds) {
            return index;
        }
    }
    return -1;
}

qint64 LimitedTimeMapper::getTime(int index) {
    for (const auto& [option, time] : kPeriods) {
        if (option == index) {
            return time;
        }
    }
    // An unknown index gives the same -1 that the table holds for off, so changeLimitedTimes would
    // send it as off.
    return -1;
}

TimeLimitedMessageController::TimeLimitedMessageController()
    : userId(UserData::instance().userId()) {}

// m_argumentsGiven lets onInit tell an explicit nullopt from the other constructor's case, where
// the Navigator has to be asked.
TimeLimitedMessageController::TimeLimitedMessageController(RepositoryImpl& repository,
                                                           std::optional<QVariantMap> arguments)
    : BaseController(repository)
    , userId(UserData::instance().userId())
    , m_arguments(std::move(arguments))
    , m_argumentsGiven(true) {}

void TimeLimitedMessageController::onInit() {
    BaseController::onInit();
    std::optional<QVariantMap> arguments = m_arguments;
    if (!m_argumentsGiven) {
        const framework::Navigator* navigator = framework::Navigator::instance();
        const QVariant routed = navigator ? navigator->arguments() : QVariant();
        if (routed.canConvert<QVariantMap>() && !routed.toMap().isEmpty()) {
            arguments = routed.toMap();
        }
    }
    if (!arguments) {
        // Without arguments the page has no conversation: it shows the period off and asks nothing.
        selectedIndex.setValue(-1);
        return;
    }
    readArguments(*arguments);
    framework::startTask(getConfigInfo(), QStringLiteral("getConfigInfo"));
}

// Fetches once more after onInit. On a page without arguments isGroup still has its default 2 and
// fUuid is empty, so this ends in fetchFriend without a request.
void TimeLimitedMessageController::onReady() {
    framework::startTask(getConfigInfo(), QStringLiteral("getConfigInfo"));
}

void TimeLimitedMessageController::readArguments(const QVariantMap& arguments) {
    // Reads one numeric argument. A missing key and a value that does not convert to int both give
    // the absent value, so an unreadable argument behaves like none.
    const auto number = [&](const char* key, int absent) {
        const QVariant value = arguments.value(QString::fromLatin1(key));
        bool ok = false;
        const int read = value.toInt(&ok);
        return ok ? read : absent;
    };
    isGroup = number("isGroup", 2);
    isChat = number("isChat", 2);
    const qint64 time = number("time", 0);
    if (!isGroupPage()) {
        fUuid = arguments.value(QStringLiteral("fUuid")).toString();
    } else {
        groupId = arguments.value(QStringLiteral("groupId")).toString();
        currentMemberType = number("currentMemberType", 2);
        // Either key is enough for the arguments to decide both flags: with isTimedManager alone,
        // isTimedMember is read as 1, hence false, and fetchGroup leaves both alone.
        m_permissionsFromArguments = isChat == 2 && (arguments.contains(QStringLiteral("isTimedManager")) ||
                                                     arguments.contains(QStringLiteral("isTimedMember")));
        if (isChat == 2) {
            // In these fields 2 means allowed and 1 not allowed; switchPermission writes the same
            // two values.
            isTimedManager.setValue(number("isTimedManager", 1) == 2);
            isTimedMember.setValue(number("isTimedMember", 1) == 2);
        }
    }
    setInForce(LimitedTimeMapper::getIndex(time));
}

void TimeLimitedMessageController::setInForce(int index) {
    m_inForceIndex = index;
    selectedIndex.setValue(index);
}

QCoro::Task<> TimeLimitedMessageController::getConfigInfo() {
    if (isGroupPage()) {
        co_await fetchGroup();
    } else {
        co_await fetchFriend();
    }
}

QCoro::Task<> TimeLimitedMessageController::fetchFriend() {
    if (fUuid.isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    // Stores the record but leaves selectedIndex alone. It can give friendRecord the userId that
    // changeLimitedTimes needs before the fetch has ended, and it holds the guard because it may
    // be called after the controller is gone.
    const RepositoryImpl::CacheCallback cached = [this, alive](const RepositoryImpl::Json& reply) {
        if (alive && reply.contains("data") && reply["data"].is_object()) {
            friendRecord = FriendList::fromJson(reply["data"]);
        }
    };
    std::optional<FriendList> fetched;
    try {
        auto request = repository().getFriedInfo(userId, fUuid, cached);
        fetched = co_await request;
    } catch (const std::exception& error) {
        // The values of the arguments stay.
        FileUtils::writeToLogFile(QStringLiteral("time limited: friend fetch failed: ") +
                                  QString::fromUtf8(error.what()));
        co_return;
    }
    if (!alive || !fetched) {
        co_return;
    }
    friendRecord = *fetched;
    // A record without a period counts as 0, which maps to -1, off. The result replaces what the
    // arguments said.
    setInForce(LimitedTimeMapper::getIndex(friendRecord.timedMsgLong.value_or(0)));
    nickName.setValue(friendRecord.nickName.value_or(QString()));
}

QCoro::Task<> TimeLimitedMessageController::fetchGroup() {
    if (groupId.isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const RepositoryImpl::CacheCallback cached = [this, alive](const RepositoryImpl::Json& reply) {
        if (alive && reply.contains("data") && reply["data"].is_object()) {
            group = GroupModel::fromJson(reply["data"]);
        }
    };
    CallOptions<GroupModel> options;
    options.showLoad = false;
    auto request = repository().getGroupInfo(userId, groupId, cached);
    auto call = callDataService<GroupModel>(std::move(request), {}, std::move(options));
    const std::optional<GroupModel> fetched = co_await std::move(call);
    if (!alive || !fetched) {
        co_return;
    }
    group = *fetched;
    setInForce(LimitedTimeMapper::getIndex(group.timedMsgLong.value_or(0)));
    if (!m_permissionsFromArguments) {
        // Opened from the conversation: the group's own rule decides who may change the period.
        isTimedManager.setValue(group.isTimedManager.value_or(1) == 2);
        isTimedMember.setValue(group.isTimedMember.value_or(1) == 2);
    }
}

QCoro::Task<> TimeLimitedMessageController::changeLimitedTimes(int index,
                                                               std::function<void(const QString&)> onDenied) {
    const framework::LifeGuard alive = guard();
    const qint64 seconds = LimitedTimeMapper::getTime(index);
    if (!isGroupPage()) {
        // The request names the friend by the user id in the record, not by fUuid. Until
        // friendRecord has one, the change is logged and dropped with selectedIndex untouched.
        if (fUuid.isEmpty() || !friendRecord.userId) {
            FileUtils::writeToLogFile(QStringLiteral("time limited: no friend to change the period of"));
            co_return;
        }
        // The new option shows before the server answers. With a day in force and index 2 chosen,
        // selectedIndex becomes 2, the body carries 604800 and m_inForceIndex stays 1; an empty
        // result sets selectedIndex back to 1.
        selectedIndex.setValue(index);
        RepositoryImpl::Json body;
        body["friend_user_id"] = *friendRecord.userId;
        body["userId"] = idOf(userId);
        body["timed_msg_long"] = seconds;
        auto request = repository().updateFriendInfor(std::move(body));
        auto call = callDataService<bool>(std::move(request), {});
        const std::optional<bool> done = co_await std::move(call);
        if (!alive) {
            co_return;
        }
        if (!done) {
            selectedIndex.setValue(m_inForceIndex);
            co_return;
        }
        // The event and the notice follow the server's acceptance, so neither goes out for a
        // change that was undone.
        m_inForceIndex = index;
        IMEventBus::instance().fire(TimeLimitedMessageEvent{});
        const QString channel = friendRecord.chatChannelName.value_or(QString());
        publishNotice(channel, friendNotice(channel, seconds), QStringLiteral("friend ") + fUuid);
        co_return;
    }
    if (groupId.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("time limited: no group to change the period of"));
        co_return;
    }
    // The role comes from the fetched record, not from the currentMemberType argument. Role 2
    // needs isTimedMember and role 3 needs isTimedManager; the owner's 1 passes. The check
    // precedes the move of selectedIndex, so a denied choice needs no undoing.
    const std::optional<qint64> role = group.currentMemberType;
    if ((role == 2 && !isTimedMember.value()) || (role == 3 && !isTimedManager.value())) {
        if (onDenied) {
            onDenied(framework::translate(QStringLiteral("modify_permission_deny")));
        }
        co_return;
    }
    selectedIndex.setValue(index);
    RepositoryImpl::Json body;
    body["userId"] = idOf(userId);
    body["groupId"] = idOf(groupId);
    body["timed_msg_long"] = seconds;
    auto request = repository().modifyGroupInfo(std::move(body));
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> done = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!done) {
        selectedIndex.setValue(m_inForceIndex);
        co_return;
    }
    m_inForceIndex = index;
    // Without a contact store or a stored group the channel stays empty, and publishNotice then
    // logs instead of sending.
    QString channel;
    if (const ContactStoreLink* contacts = messagingParts().contacts) {
        if (const std::optional<GroupModel> stored = contacts->groupById(idOf(groupId))) {
            channel = stored->groupChannelName.value_or(QString());
        }
    }
    publishNotice(channel, groupNotice(groupId, seconds), QStringLiteral("group ") + groupId);
}

void TimeLimitedMessageController::publishNotice(const QString& channel, MessageMap notice, const QString& what) {
    SendPathLink* sender = messagingParts().sender;
    if (channel.isEmpty() || !sender) {
        // The change on the server stands; the conversation learns of it at its next fetch.
        FileUtils::writeToLogFile(QStringLiteral("time limited: no conversation channel for ") + what +
                                  QStringLiteral(", the notice was not published"));
        return;
    }
    // The send runs as a task of its own, so changeLimitedTimes ends without waiting for it and
    // its outcome does not touch the period already set.
    framework::startTask(sender->sendControlMessage(channel, std::move(notice)), QStringLiteral("MsgTimeLimited"));
}

// This notice names the conversation by a channel field. The group's notice carries groupId
// instead, and its channel is passed to sendControlMessage separately.
MessageMap TimeLimitedMessageController::friendNotice(const QString& channel, qint64 seconds) {
    MessageMap notice;
    notice["mType"] = "notification";
    notice["channel"] = channel.toStdString();
    notice["text"] = "MsgTimeLimited";
    notice["value"] = "";
    notice["uuid"] = messagingOwnUuid().toStdString();
    notice["nickName"] = UserData::instance().nickName().toStdString();
    notice["extraInfo"] = noticeExtra(seconds).toStdString();
    return notice;
}

MessageMap TimeLimitedMessageController::groupNotice(const QString& groupId, qint64 seconds) {
    MessageMap notice;
    notice["mType"] = "notification";
    notice["text"] = "MsgTimeLimited";
    notice["groupId"] = groupId.toStdString();
    notice["uuid"] = messagingOwnUuid().toStdString();
    notice["nickName"] = UserData::instance().nickName().toStdString();
    notice["extraInfo"] = noticeExtra(seconds).toStdString();
    return notice;
}

QCoro::Task<> TimeLimitedMessageController::switchManagerLimitedPermission(bool on) {
    co_await switchPermission("is_timed_manager", on, isTimedManager);
}

QCoro::Task<> TimeLimitedMessageController::switchMemberLimitedPermission(bool on) {
    co_await switchPermission("is_timed_member", on, isTimedMember);
}

// Unlike the period, the flag changes only after the server has accepted it. It refers to a member
// of this controller, so it may be used only while alive holds.
QCoro::Task<> TimeLimitedMessageController::switchPermission(const char* key, bool on, framework::Rx<bool>& flag) {
    if (groupId.isEmpty()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    RepositoryImpl::Json body;
    body["userId"] = idOf(userId);
    body["groupId"] = idOf(groupId);
    body[key] = on ? 2 : 1;
    auto request = repository().modifyGroupInfo(std::move(body));
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> done = co_await std::move(call);
    if (alive && done) {
        flag.setValue(on);
    } else if (alive) {
        // Views that moved their switch early show the flag again.
        flag.refresh();
    }
}

} // namespace app
