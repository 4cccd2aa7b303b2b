#pragma once

#include "app/core/im_event_bus.h"
#include "app/groups/group_chat_manager_pc_dialog_event.h"
#include "app/service/files/up_file_data.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/complaint_dialog.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

class FocusNode;

// The controller of the desktop group panel: the group record and the first page of members, the name,
// introduction, mute and avatar of the group, leaving or dissolving it, the member grid's rules and its taps,
// and the panel's slide. The same object carries the member card's actions (blacklist, friend request, chat,
// card sharing, complaint) with the add-as-friend dialog's fields; without a group id it serves those alone.
// One instance lives in the registry by type: the panel's view registers it with the group id when none is,
// the card and the complaint dialog without one; the chat page's panel toggle removes it before each opening.
class GroupPCManagerController final : public BaseController, public GroupComplaintFields {
    Q_OBJECT
public:
    static constexpr int kMemberPageSize = 200;
    static constexpr int kDescriptionLimit = 100;

    // An empty group id: no group (the card's and the complaint dialog's controller).
    explicit GroupPCManagerController(QString groupId = {});
    GroupPCManagerController(RepositoryImpl& repository, QString groupId = {});
    ~GroupPCManagerController() override;

    QString userId;
    QString uuid;
    QString nickName;
    QString groupId;
    // The texts of the name and introduction fields; the panel writes what is typed, the controller what
    // arrives.
    framework::Rx<QString> nameController{QString()};
    framework::Rx<QString> descController{QString()};
    FocusNode* nameFocusNode = nullptr;
    FocusNode* descFocusNode = nullptr;
    std::optional<GroupModel> groupModel;
    std::optional<GroupMembersModel> membersModel;
    // Raised whenever group or member data arrive; groupVersion also after a saved name, introduction or avatar.
    framework::Rx<int> memberVersion{0};
    framework::Rx<int> groupVersion{0};
    framework::Rx<bool> isShowAll{false};
    // The picked avatar file while it uploads, then the uploaded address; empty after a failure.
    framework::Rx<QString> avatarPath{QString()};
    // Notifications of the group are on; the mute switch shows the negation.
    framework::Rx<bool> isVoiceOn{true};
    // The block switch of the card opened last.
    framework::Rx<bool> isBlack{false};
    int device = 0;
    // The add-as-friend dialog's fields and their texts.
    framework::Rx<QString> remarkController{QString()};
    framework::Rx<QString> greetingController{QString()};
    framework::Rx<QString> remarkText{QString()};
    framework::Rx<QString> greetingText{QString()};
    framework::Rx<bool> hasRemark{false};
    bool isRenaming = false;
    // The panel's offset in panel widths: 1 out at the right, 0 in place; forward slides in.
    QPointer<QVariantAnimation> aniCtrl;
    // The complaint dialog's ticked reasons ("1" to "6" in ticking order) and free text.
    QStringList selected;
    framework::Rx<bool> canSubmitComplaint{false};
    framework::Rx<QString> complaintController{QString()};
    framework::Rx<QString> complaintText{QString()};
    // Whom a complaint names: the contact of the card opened last.
    std::optional<FriendList> complaintContact;

    // The image picker and the upload; tests replace them. The picker answers nothing when nothing was picked.
    std::function<std::optional<QString>()> pickImage;
    std::function<QCoro::Task<UpFileData>(QString userId, QString channelName, QString path, QString fileName)>
        uploadImage;
    // Removes the group and its conversation from the stores after a leave; the conversation store's unless a
    // test gives its own.
    std::function<QCoro::Task<>(qint64 groupId)> removeGroupById;

    // ---- The panel ----
    QCoro::Task<> getGroupMemberData();
    // Saves the name field as the group's name; an unchanged or empty name is not sent.
    QCoro::Task<> modifyName();
    QCoro::Task<> modifyDescription();
    // The mute switch moved; isVoiceOnNow is isVoiceOn before the tap. A refused change puts it back.
    QCoro::Task<> modifyGroupVoice(bool isVoiceOnNow);
    // Picks an image and makes it the group's avatar; a user who may not edit gets the prompt instead.
    QCoro::Task<> modifyGroupAvatar();
    QCoro::Task<> uploadAvatar(QString path, QString fileName);
    // Leaves the group, or dissolves it for its creator (one operation on the server).
    QCoro::Task<> initiativeDeleteGroup();
    [[nodiscard]] bool isCreator() const;
    // The user's own role lets him rename, describe, change the avatar and manage members.
    [[nodiscard]] bool mayEdit() const;
    [[nodiscard]] bool isShowMore() const;
    [[nodiscard]] int imageLength() const;
    [[nodiscard]] int loadedMemberCount() const;
    // A tap on grid tile index: a member opens his card, the add and remove tiles the member picker.
    void membersOperation(int index, std::function<void(ShowPCUserInfoWidgetEvent)> showCard,
                          std::function<void(ShowGroupMembersViewEvent)> showPicker,
                          std::function<void(QString)> showMessage);
    QCoro::Task<> loadGroupMemberInfoDetail(Members member, std::function<void(ShowPCUserInfoWidgetEvent)> showCard);
    void showGroupManagersOperationDialog(const std::function<void()>& show);
    // The one-button prompt shown to a user who may not edit.
    static void showOnlyOwnerMayEditPrompt();
    // Slides the panel in (forward) or out.
    void slide(bool in);
    [[nodiscard]] double offset() const { return m_offset; }

    // ---- The member card ----
    // The block switch moved to value: on asks confirm first, off asks the server at once. A refused unblock
    // shows the block again. A missing value does nothing.
    QCoro::Task<> addOrRemoveBlackList(std::optional<bool> value, FriendList* user, std::function<void()> confirm);
    // The confirmed block; refresh runs after a refusal, and after a success told to the contact's chat.
    QCoro::Task<> onSurePullBlack(FriendList* user, std::function<void()> refresh);
    void blackListSendPubMessage(const FriendList& user, const QString& word);
    // Opens the one-to-one conversation with the user in the desktop chat area.
    QCoro::Task<> buildMessage(FriendList user);
    // Opens the forward picker of the open conversation with a card of the user.
    void shareFriendInfoCard(const FriendList& user);
    // The add-as-friend dialog's "complete": the request with the greeting and the remark.
    QCoro::Task<> addFriends(FriendList user, std::function<void(QString)> showMessage);
    void clearPreEdit();
    // The greeting as each opening of the add-as-friend dialog shows it first.
    void resetGreeting();
    [[nodiscard]] QStringList data() const;

    // The complaint dialog's fields.
    [[nodiscard]] QStringList reasons() const override;
    void onItemChecked(const QString& number, bool checked) override;
    [[nodiscard]] QStringList selectedReasons() const override { return selected; }
    framework::Rx<QString>& description() override { return complaintController; }
    framework::Rx<bool>& submitEnabled() override { return canSubmitComplaint; }
    void clearComplaint() override;
    QCoro::Task<bool> submitComplaint() override;

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    QCoro::Task<> loadGroup();
    void applyGroupRecord(const GroupModel& record, bool fromServer);
    void raiseVersions();
    [[nodiscard]] records::Json bodyWith(const char* key, records::Json value) const;
    void publish(const QString& channel, MessageMap notice, const QString& what) const;

    IMEventSubscription m_groupSubscription;
    double m_offset = 1.0;
};

} // namespace app
