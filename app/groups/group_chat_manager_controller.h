#pragma once

#include "app/groups/paging_list_data.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/text_span_controllers.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

class FileManager;

// The newer layout's group settings: one group's record and the user's role in it, the first page of its
// members with their search, and what the settings offer: mute, leave or dissolve, the time-limited page,
// member details, the history search and the entries to add and remove members. The writes into the open
// conversation go to the chat controller only while that conversation is this group's.
class GroupChatManagerController final : public BaseController,
                                         public PagingDataHasRefresherMixin<Members, PagingListData<Members>> {
    Q_OBJECT
public:
    static constexpr int kMemberPageSize = 50;
    static constexpr int kDeviceCode = 3;
    // The mute notice names the phone's code, not this platform's.
    static constexpr int kMuteNoticeDevice = 1;

    GroupChatManagerController() = default;
    explicit GroupChatManagerController(RepositoryImpl& repository);
    ~GroupChatManagerController() override;

    QString userId;
    QString uuid;
    QString nickName;
    QString groupId;
    std::optional<GroupModel> groupModel;
    QString defaultGroupName;
    framework::Rx<int> groupVersion{0};
    framework::Rx<QString> avatarPath{QString()};
    framework::Rx<bool> isVoiceOn{true};
    int device = 0;
    int scrollController = 0;
    InputTextSpanController searchController;
    framework::Rx<QString> searchKey{QString()};
    framework::Rx<double> memberListTop{0};
    PagingListData<Members> pagingData;

    // Where the group id comes from when not from the route (the development opener, tests).
    std::function<QString()> routeArgument;
    // Opens a route with its arguments and text parameters and calls back once it left the stack; the
    // navigator's unless a test gives its own.
    using RouteOpener = std::function<void(const QString& name, const QVariant& arguments,
                                           const QMap<QString, QString>& parameters, std::function<void()> closed)>;
    RouteOpener openRoute;
    // Closes every route above "/main"; the navigator's unless a test gives its own.
    std::function<void()> backToMain;
    // Removes the group and publishes the notice once the leave succeeded; the conversation store's unless a
    // test gives its own.
    std::function<QCoro::Task<>(qint64 groupId, MessageMap notice)> deleteGroupAndSendMessage;

    PagingListData<Members>& pagingListData() override { return pagingData; }
    QCoro::Task<std::optional<PagingDataWrapper<Members>>> fetch(int offset) override;

    // Owner or administrator by the record's own role; an ordinary member without a record.
    [[nodiscard]] bool isManager() const;
    [[nodiscard]] bool isCreator() const;

    QCoro::Task<> getGroupData();
    QCoro::Task<> updateGroupData();
    void listenTextField();
    // The committed text of the member search.
    void onSearchCommitted(const QString& committed);
    // isVoiceOnNow: the switch before the tap; true mutes. A refused change puts the switch back.
    QCoro::Task<> modifyGroupVoice(bool isVoiceOnNow);
    QCoro::Task<> initiativeDeleteGroup();
    // The "/time_limited" arguments of the loaded record.
    [[nodiscard]] QVariantMap timeLimitedArguments() const;
    void openTimeLimited();
    void updateTimeLimitedConfig(const QVariantMap& result);
    void searchHistoryMessage();
    void brMemberJumpToInfo(const Members& member);
    // The add and remove entry: owners and administrators only; adding stops at the member limit.
    void addRemoveAssistant(bool remove);
    void brMembersOperation(bool remove);
    // The picker's text parameters, in their order.
    [[nodiscard]] QList<std::pair<QString, QString>> membersOperationParameters(bool remove) const;
    [[nodiscard]] QString getGroupOwnerUserUUid() const;
    // The members' names joined by "," when the group has none.
    [[nodiscard]] static QString defaultNameOf(const std::optional<GroupModel>& record);

    // ---- The group's name, description and avatar ----
    // The image picker and the camera (none when cancelled or failed) and the file manager of the avatar
    // upload; the platform's and the app's unless a test gives its own.
    std::function<std::optional<QString>()> pickImage;
    std::function<QCoro::Task<std::optional<QString>>()> takePicture;
    FileManager* fileManager = nullptr;
    // Owners and administrators open the rename page; others get the only-owner alert.
    void jumpToModifyName();
    // Owners and administrators only: the description page.
    void jumpToGroupDescription();
    // The saved name: the record renamed and the members told on the group's channel.
    void applyModifiedName(const QString& name);
    void applyModifiedDescription(const QString& description);
    QCoro::Task<> chooseAvatar();
    QCoro::Task<> camera();
    QCoro::Task<> uploadAvatar(QString path, QString fileName);
    // The "more" page over the settings page.
    void openGroupSettingPage();
    // The rename notice, keys in their order.
    [[nodiscard]] MessageMap groupNameModifyNotice(const QString& name) const;

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    QCoro::Task<> loadGroup(bool withCache);
    void applyRecord(const GroupModel& record, bool fromServer);
    // The chat controller while its open conversation is this group's.
    [[nodiscard]] class ChatNewController* openGroupChat() const;
    [[nodiscard]] QString groupChannel() const;
    void open(const QString& name, const QVariant& arguments, const QMap<QString, QString>& parameters,
              std::function<void()> closed);

    QString m_loadedKey;
    bool m_listening = false;
};

// The binding of "/group-chat-manager": the settings controller and the administrators' controller, each
// made on its first lookup.
class GroupChatBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
