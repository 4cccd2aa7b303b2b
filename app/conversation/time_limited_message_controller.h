#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

// The retention periods a conversation offers, between seconds and the option index of the settings page:
// -1 off, 1 a day, 2 a week, 3 ninety days. There is no index 0.
struct LimitedTimeMapper {
    // The index of a period; -1 (off) for any value outside the table, 0 included.
    [[nodiscard]] static int getIndex(qint64 seconds);
    // The period of an index; -1 (off) for any other index.
    [[nodiscard]] static qint64 getTime(int index);
};

// The controller of the time-limited-message page ("/time_limited") of a friend or a group: reads the
// period from the route's arguments and then from the server, changes it, lets a group's owner decide who
// else may change it, and announces a change in the conversation concerned.
class TimeLimitedMessageController final : public BaseController {
    Q_OBJECT
public:
    // The registry's repository; the arguments of the current route.
    TimeLimitedMessageController();
    // Tests and other windows: the arguments are given, none meaning a route opened without any.
    TimeLimitedMessageController(RepositoryImpl& repository, std::optional<QVariantMap> arguments);

    QString fUuid;
    // The friend's record as fetched (one-to-one).
    FriendList friendRecord;
    framework::Rx<QString> nickName{QString()};
    QString groupId;
    // The group's record as fetched.
    GroupModel group;
    int currentMemberType = 2;
    framework::Rx<bool> isTimedManager{false};
    framework::Rx<bool> isTimedMember{false};
    // 2 one-to-one; any other value a group.
    int isGroup = 2;
    // 1 opened from the conversation itself, 2 from the friend's or the group's settings.
    int isChat = 2;
    QString userId;
    framework::Rx<int> selectedIndex{0};

    [[nodiscard]] bool isGroupPage() const { return isGroup != 2; }
    // The permission section: a group's page opened from its settings by its owner.
    [[nodiscard]] bool showsPermissions() const { return isGroupPage() && isChat == 2 && currentMemberType == 1; }

    QCoro::Task<> getConfigInfo();
    // Sets the period to an option; onDenied receives the text to show when the user may not change it.
    QCoro::Task<> changeLimitedTimes(int index, std::function<void(const QString&)> onDenied);
    QCoro::Task<> switchManagerLimitedPermission(bool on);
    QCoro::Task<> switchMemberLimitedPermission(bool on);

    // The retention notice published on a conversation's channel after a change.
    [[nodiscard]] static MessageMap friendNotice(const QString& channel, qint64 seconds);
    [[nodiscard]] static MessageMap groupNotice(const QString& groupId, qint64 seconds);

protected:
    void onInit() override;
    void onReady() override;

private:
    void readArguments(const QVariantMap& arguments);
    QCoro::Task<> fetchFriend();
    QCoro::Task<> fetchGroup();
    QCoro::Task<> switchPermission(const char* key, bool on, framework::Rx<bool>& flag);
    // The period in force changed to the option (fetched or accepted by the server).
    void setInForce(int index);
    void publishNotice(const QString& channel, MessageMap notice, const QString& what);

    std::optional<QVariantMap> m_arguments;
    bool m_argumentsGiven = false;
    // The permissions came with the arguments; otherwise the fetched record's are used.
    bool m_permissionsFromArguments = false;
    // The option the server holds as far as the page knows: where a refused or failed change goes back.
    int m_inForceIndex = -1;
};

} // namespace app
