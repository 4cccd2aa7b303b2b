#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/text_span_controllers.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class MessageManagementService;
class RepositoryImpl;

// The job the friend picker does, named by its route parameter "type".
enum class JumpType { none, card, createGroup, deleteGroupNumber, addFriendToGroup, messageTranspond };

// "JumpType." followed by the value's name.
[[nodiscard]] QString jumpTypeText(JumpType type);
// The mode of a "type" parameter; none for anything else.
[[nodiscard]] JumpType jumpTypeOf(const QString& type);

// The friend picker ("/friends-list"): the candidates of its mode under index letters, the ticks and their
// order, the search over the committed text, and the group creation and member removal it confirms. One
// instance per open picker; the group creation goes on after the picker closed without it.
class FriendsListController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kDeviceCode = 3;
    static constexpr int kMemberPageSize = 50;
    // At most this many ticks in forward mode, and in every mode from the search results.
    static constexpr int kMaxTicks = 9;

    struct Options {
        // The conversation store with its contacts; the app's one when unset.
        MessageManagementService* store = nullptr;
    };

    FriendsListController();
    FriendsListController(RepositoryImpl& repository, Options options);
    ~FriendsListController() override;

    QString userId;
    QString ownUuid;
    QString nickName;
    QMap<QString, QString> map;
    int deviceCode = 0;
    framework::Rx<JumpType> jumpType{JumpType::none};
    QString fUserId;
    QStringList fUuids;
    std::optional<QString> targetGroupId;
    std::optional<QString> groupOwnerUserUUid;
    QStringList groupManagerIds;
    std::optional<ChatMessagePtr> forwardMessage;
    framework::RxList<FriendList> allList;
    framework::RxMap<QString, bool> checkMap;
    framework::RxList<FriendList> selectedList;
    framework::Rx<QString> searchText{QString()};
    framework::RxList<FriendList> searchList;
    InputTextSpanController searchController;
    std::shared_ptr<FocusNode> searchFocusNode;
    framework::Rx<bool> isShowingCard{false};
    bool isAdding = false;

    void getFriendsList();
    void getFriendList();
    void getGroupMembersSuccess(const GroupMembersModel& model);
    // Ticks reset, the letter sort and the header flag on the first candidate of each letter.
    void handleList(QList<FriendList> list);
    // A committed text of the search field.
    void searchChanged(const QString& committed);

    // The create-group confirmation: the guards, then the picker closed and the group made on its own.
    void createGroupChat(std::function<void(const QString& text)> onMaxMembers);
    // Removes the ticked members from the group; the picker closes with the result 1 on success.
    QCoro::Task<> deleteFriendFromGroup();

    // Ticking, as the picker page uses it until its own rows come.
    [[nodiscard]] bool getCheckStatus(const QString& uuid) const;
    // Already chosen and not tickable: fUserId and the group's current members.
    [[nodiscard]] bool isCurrentFriend(const QString& uuid) const;
    // A tap on a row of the full list, respectively of the search results.
    void addCheckItem(const QString& uuid);
    void addSelectFriend(const QString& uuid);
    void addCheckValue(const QString& uuid, bool ticked);
    // The remove mode's confirm button: the confirmation, then deleteFriendFromGroup.
    void deleteFriendFromGroupMethod();
    // Card mode: the friend chosen; the picker closes with him as its result.
    void chooseCard(const FriendList& contact);

    // The picker's route, closed by the jobs that end it.
    [[nodiscard]] framework::Registry::RouteId routeId() const { return m_route; }

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    void readParameters(const QMap<QString, QString>& parameters);
    void tick(const QString& uuid, bool fromSearch);
    void closePicker(std::optional<QVariant> result);
    [[nodiscard]] MessageManagementService& store() const;

    Options m_options;
    framework::Registry::RouteId m_route = 0;
};

// What the picker's route answered when it closed: the card chosen (card mode) or 1 after a removal; none
// when it closed otherwise. One per process, for the pages that wait on the picker.
class FriendsListOutcome final : public QObject {
    Q_OBJECT
public:
    static FriendsListOutcome& instance();

    [[nodiscard]] std::optional<FriendList> card() const { return m_card; }
    [[nodiscard]] std::optional<int> result() const { return m_result; }
    void finish(std::optional<FriendList> card, std::optional<int> result);

signals:
    void finished();

private:
    std::optional<FriendList> m_card;
    std::optional<int> m_result;
};

// Opens the picker with the parameters and answers the friend chosen in card mode, none when the picker
// closed without one.
QCoro::Task<std::optional<FriendList>> pickFriendCard(QVariantMap parameters);

// The route's controller, made at its first look-up.
class FriendsListBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
