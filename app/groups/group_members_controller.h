#pragma once

#include "app/groups/group_chat_manager_pc_dialog_event.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace app {

class MessageManagementService;

// The desktop member picker: the candidates of its mode under their index letters, the picks in pick order,
// and the three jobs its confirm button does (creating a group, adding friends to one, removing members).
// Each job ends in the server's answer first, then the control messages to every affected user's own
// channel and the notice on the group's channel. The panel removes a registered one before it opens the
// picker, so each opening starts empty.
class GroupMembersController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kDeviceCode = 3;
    static constexpr int kMemberPageSize = 50;

    struct Options {
        // The conversation store with its contacts; the app's one when unset.
        MessageManagementService* store = nullptr;
    };

    // The candidates under one index letter.
    using LetterGroup = std::pair<QString, QList<FriendList>>;

    GroupMembersController(std::optional<QString> groupId, GroupMembersMode mode,
                           std::optional<QStringList> currentMembers);
    GroupMembersController(RepositoryImpl& repository, std::optional<QString> groupId, GroupMembersMode mode,
                           std::optional<QStringList> currentMembers, Options options);
    ~GroupMembersController() override;

    QString userId;
    QString uuid;
    QString nickName;
    int device = 0;
    framework::RxList<FriendList> allList;
    framework::Rx<QList<LetterGroup>> groupedList{{}};
    framework::RxMap<QString, bool> checkMap;
    framework::Rx<GroupMembersMode> jumpType{GroupMembersMode::none};
    framework::RxList<FriendList> selectedMembers;
    const GroupMembersMode initialMode;
    const std::optional<QStringList> currentMembers;
    const std::optional<QString> groupId;

    void getFriendsList();
    // The contact store's friends without closed accounts.
    void getFriendList();
    // One delivery of the group's member page (the cached copy or the server's).
    void getGroupMembersSuccess(const GroupMembersModel& model);
    void handleList(QList<FriendList> list);
    void refreshContacts(QList<FriendList> list);

    [[nodiscard]] bool getCheckStatus(const QString& uuid) const;
    // A current member of the group: shown ticked and deaf to taps; nobody is one when removing.
    [[nodiscard]] bool isCurrentFriend(const QString& uuid) const;
    // A tap on a candidate's row or tick box; ignored for a current member.
    void tapCandidate(const QString& uuid);
    void addCheckItem(const QString& uuid);
    void addCheckValue(const QString& uuid, bool value);
    // The cancel mark of a picked entry.
    void deleteMember(const FriendList& contact);

    // The confirm button. onLimit shows a text without a cancel button; confirmRemoval is the view's
    // question before removing, used inside the full app (else the controller asks itself).
    void finishedGroupMethod(std::function<void(const QString&)> onLimit, std::function<void()> confirmRemoval);
    QCoro::Task<> createGroupChat(std::function<void(const QString&)> onLimit);
    QCoro::Task<> addFriendToGroup(std::function<void(const QString&)> onLimit);
    QCoro::Task<> deleteMemberFromGroup();
    // The controller's own question before removing: an alert with "cancel" and a red "sure".
    void deleteMemberFromGroupMethod();

    // What closes the picker's dialog; the view installs it. Closing deletes the view and this controller.
    void setCloser(std::function<void()> close) { m_close = std::move(close); }
    // The overlay of the removal question, closed when the removal succeeded.
    void setOpenPopUp(std::optional<std::uint64_t> id) { m_popUp = id; }

protected:
    void onInit() override;

private:
    [[nodiscard]] MessageManagementService& store() const;
    [[nodiscard]] QList<qint64> pickedUserIds() const;
    // The channel of the group conversation open beside the panel; the group's own when none is open.
    [[nodiscard]] QString openGroupChannel() const;
    void reloadOpenChatMembers() const;
    void closePicker();

    Options m_options;
    std::function<void()> m_close;
    std::optional<std::uint64_t> m_popUp;
};

} // namespace app
