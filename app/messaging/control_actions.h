#pragma once

#include "app/messaging/messaging_parts.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class MessageManagementService;
class RepositoryImpl;
class UserData;

struct ControlActionsOptions {
    // The registered repository ("Repository") and the user's preferences when unset.
    std::function<const RepositoryImpl&()> repository;
    std::function<UserData&()> user;
    // The current route, going back one page and putting a page in the current one's place; the
    // navigator's when unset.
    std::function<QString()> currentRoute;
    std::function<void()> back;
    std::function<void(const QString& route)> replacePage;
    // Raises the main page's friend-request counter; skipped when unset.
    std::function<void()> raiseFriendRequests;
    // Closes the open overlay dialog, if any; the overlay host's when unset.
    std::function<void()> dismissOverlay;
    // The desktop-login authorisation page: closing it when the desktop cancelled, and closing its waiting
    // indicator when the desktop reported its sign-in. Without them the page is left by going back, and
    // the open overlay is closed.
    std::function<void()> closeAuthorisationPage;
    std::function<void()> closeAuthorisationIndicator;
};

// What the control commands do to the signed-in user's stores and pages, once their sender was checked:
// the sign-out, the frozen account, friends and groups, the open chat's title and typing indicator.
class ControlActions final : public ControlActionsLink {
public:
    using Options = ControlActionsOptions;

    explicit ControlActions(MessageManagementService& store, Options options = {});

    void logout(bool offLogin, std::optional<QString> device) override;
    void suspendAccount() override;
    QCoro::Task<> addFriendAndCreateMessageBody(QString uuid, bool isTemp) override;
    void deleteFriend(qint64 userId) override;
    void setCurrentChannelId(const QString& channel) override;
    void friendRequestArrived() override;
    void changeInputStatus(bool typing) override;
    void closeAuthorisationPage() override;
    void pcAlreadyLogin() override;
    void changeRemark(const QString& friendUserId, const QString& remark) override;
    void requestUserInfo() override;
    void refreshTitle() override;
    QCoro::Task<> handleGroupCommand(QString word, ChatMessagePtr message, QString channel) override;

    // The page of the desktop sign-in this client authorises.
    static constexpr char kAuthorisationRoute[] = "/pc-login-autor";

private:
    QCoro::Task<> createGroupChat(MessageMap map);
    QCoro::Task<> joinGroupChat(MessageMap map);
    // A group leaves the stores only when the server says the user is no longer in it: the server's
    // "not a member" answer removes it (the repository does that itself); a group the server still
    // lists for the user stays.
    QCoro::Task<> removeGroupWhenGone(qint64 groupId);
    QCoro::Task<> newMembersJoinGroup(MessageMap map);
    QCoro::Task<> removeMemberFromGroup(MessageMap map, qint64 timeToken);
    QCoro::Task<> initiativeDeleteGroup(MessageMap map, qint64 timeToken);
    QCoro::Task<> groupNameModify(MessageMap map);
    void addOrRemoveGroupManagers(bool add, const MessageMap& map);

    [[nodiscard]] std::optional<GroupModel> localGroup(const QString& groupId) const;
    [[nodiscard]] const RepositoryImpl& repository() const;
    [[nodiscard]] UserData& user() const;
    [[nodiscard]] QString currentRoute() const;
    [[nodiscard]] bool ownUserIdAmong(const MessageMap& map) const;

    MessageManagementService& m_store;
    Options m_options;
};

} // namespace app
