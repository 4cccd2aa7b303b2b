#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// The desktop group management controller as far as the user info card uses it: the blacklist flag and
// its server operations, the friend request's remark and greeting, opening a chat with a user and sharing
// a user's card. It may be deleted at any time; the card looks it up at each build and makes one when none
// is registered.
class GroupPCManagerController final : public BaseController {
    Q_OBJECT
public:
    GroupPCManagerController();
    explicit GroupPCManagerController(RepositoryImpl& repository);

    framework::Rx<bool> isPullBlack{false};
    // The friend request's remark and greeting, with the texts of their fields.
    framework::Rx<QString> friendRemark{QString()};
    QString friendRemarkField;
    framework::Rx<QString> greeting{QString()};
    QString greetingField;
    QString selfNickName;

    // The blacklist switch moved: on asks confirm first; off asks the server to remove the user at once.
    // A missing value does nothing. The user's isBlackState follows the server's answer.
    QCoro::Task<> addOrRemoveBlackList(std::optional<bool> value, FriendList* user, std::function<void()> confirm);
    // The confirmed blacklisting; done runs after the answer, whatever it was.
    QCoro::Task<> onSurePullBlack(FriendList* user, std::function<void()> done);
    // Opens the one-to-one conversation with the user in the desktop chat area.
    QCoro::Task<> buildMessage(FriendList user);
    // Opens the forward picker of the open conversation with a card of the user.
    void shareFriendInfoCard(const FriendList& user);
};

} // namespace app
