#pragma once

#include "app/calls/pc_video_call_logic.h"
#include "app/messaging/call_models.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace app {

class ThrottleButton;

// A candidate is already in the call when a member of the call has its uuid.
[[nodiscard]] bool isInCall(const FriendList& candidate, const QList<ChatUserModel>& members);

// What the people pickers of a call share.
namespace call_people {
// The key of a person: the uuid, an absent one counting as the empty text.
[[nodiscard]] QString keyOf(const FriendList& person);
// The people whose display name (remark when set, else nickname) contains the trimmed text, case ignored,
// in list order; none for a text that is blank.
[[nodiscard]] QList<FriendList> matching(const QList<FriendList>& people, const QString& text);
[[nodiscard]] QList<Members> matching(const QList<Members>& people, const QString& text);
// The candidates of an invitation: group members first (later duplicates replacing earlier ones in their
// place), then friends not yet present; the own uuid skipped, the ticks set by the call's participants,
// cancelled accounts dropped.
[[nodiscard]] QList<FriendList> mergeAndDeduplicate(const QList<FriendList>& groupMembers,
                                                    const QList<FriendList>& friends, const QString& ownUuid,
                                                    const QList<ChatUserModel>& participants);
// The index letter of a person for the alphabetical lists: "#" for anything but A to Z.
[[nodiscard]] QString letterOf(const FriendList& person);
[[nodiscard]] QString letterOf(const Members& person);
// Sorts by index letter, "#" last, and marks the first entry of each letter for a header; an empty list is
// left as it is.
void sortByLetter(QList<FriendList>& people);
void sortByLetter(QList<Members>& people);
} // namespace call_people

// The room page's friend picker ("/invite_friends").
struct FriendListState {
    QList<ChatUserModel> userList;
    bool isGroup = false;
    QString groupId;
    framework::RxList<FriendList> friends;
    framework::RxList<FriendList> selected;
    framework::RxList<FriendList> searchResults;
    // The strip of chosen friends: the page hands in its scroll area.
    QPointer<QScrollArea> selectedScroll;
    framework::Rx<QString> searchText;
};

class FriendListLogic final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kScrollDelayMs = 100;
    static constexpr int kScrollMs = 100;
    static constexpr qreal kInRoomOpacity = 0.45;

    FriendListLogic();
    explicit FriendListLogic(RepositoryImpl& repository);

    FriendListState state;
    // True while the candidates load.
    framework::Rx<bool> loading{false};

    // The route's arguments: "isGroup", "groupId", "userList" ("engineChannel" is not used); none keeps the
    // defaults.
    void readArguments(const QVariant& arguments);
    QCoro::Task<> getCombinedFriendAndGroupMembers();
    // The group's first 50 members from the server, the cached copy unused.
    QCoro::Task<QList<FriendList>> getFriendListFromServer();
    // The contact store's friends in key order, ticked by the room, cancelled accounts dropped.
    [[nodiscard]] QList<FriendList> getFriendList() const;
    void mergeAndDeduplicateFriends(const QList<FriendList>& groupMembers, const QList<FriendList>& friends);
    void handleList();
    void searchFriend(const QString& text);
    [[nodiscard]] qreal getOpacity(const FriendList& candidate) const;
    void selectFriend(const FriendList& candidate);
    // After 100 ms the strip of chosen friends runs to its end in 100 ms.
    void scrollToMax();
    // The picked people as participants, in the order picked; the page closes with them.
    [[nodiscard]] QList<ChatUserModel> inviteFriend();

protected:
    void onInit() override;
    void onClose() override;
};

// The group-member picker ("/group_member_list").
struct GroupListState {
    QString groupId;
    QString groupChannel;
    framework::RxList<Members> members;
    framework::RxList<Members> selected;
    framework::RxList<Members> searchResults;
    QPointer<QScrollArea> selectedScroll;
    framework::Rx<QString> searchText;
};

class GroupListLogic final : public BaseController {
    Q_OBJECT
public:
    GroupListLogic();
    explicit GroupListLogic(RepositoryImpl& repository);

    GroupListState state;
    framework::Rx<bool> loading{false};

    // "groupId" and "groupChannel" ("engineChannel" and "chatRoomList" are not used); nothing when the state
    // holds a group channel already.
    void readArguments(const QVariant& arguments);
    // The group's first 50 members: a cached copy fills the page and the server's reply is then not used.
    QCoro::Task<> getServerGroupMembers();
    void fill(const QList<Members>& members);
    void searchFriend(const QString& text);
    // The own entry cannot be unpicked.
    void selectFriend(const Members& member);
    void scrollToMax();
    // The own entry first, then the picked members in the order picked.
    [[nodiscard]] QList<ChatUserModel> inviteFriend() const;

protected:
    void onInit() override;

private:
    bool m_filledFromCache = false;
};

// The group picker's state handling; it keeps no state of its own.
class SelectFriendLogic final : public framework::Controller {
    Q_OBJECT
};

class FriendListBinding final : public framework::Binding {
public:
    void dependencies() override;
};

class SelectFriendBinding final : public framework::Binding {
public:
    void dependencies() override;
};

class GroupListBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The desktop call window's friend picker.
struct PcFriendListState {
    QString userId;
    bool isGroup = false;
    QString groupId;
    QList<ChatUserModel> roomMembers;
    framework::RxList<FriendList> friends;
    framework::RxList<FriendList> selected;
    framework::RxList<FriendList> searchResults;
    framework::Rx<QString> searchText;
};

class PcFriendListLogic final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr qreal kInCallOpacity = 0.45;

    PcFriendListState state;
    // The call window that asks the main window.
    qint64 windowId = 0;
    framework::Rx<bool> loading{false};

    void selectFriend(const FriendList& candidate);
    void deleteSelectedFriend(const FriendList& chosen);
    [[nodiscard]] qreal getOpacity(const FriendList& candidate) const;
    // The candidates matching the search text by remark or nickname, into searchResults.
    void searchFriend(const QString& text);

    // The friends and, in a group call, the group's members, asked from the main window at the same time.
    QCoro::Task<> getCombinedFriendAndGroupMembers();
    // Throw on an answer that is not a JSON object text.
    QCoro::Task<QList<FriendList>> getFriendList();
    QCoro::Task<QList<FriendList>> getFriendListFromServer();
    void mergeAndDeduplicateFriends(const QList<FriendList>& groupMembers, const QList<FriendList>& friends);
};

// The desktop group-member picker that the chat input opens before a group call.
struct PcSelectMemberState {
    QString groupChannel;
    QString groupId;
    framework::RxList<Members> members;
    framework::RxList<Members> selected;
    framework::RxList<Members> searchResults;
    framework::Rx<QString> searchText;
};

class PcSelectMemberLogic final : public BaseController {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 50;

    PcSelectMemberLogic();
    explicit PcSelectMemberLogic(RepositoryImpl& repository);

    PcSelectMemberState state;
    // The dialog's arguments, handed in before its first frame; none for a dialog opened without any.
    std::optional<QVariantMap> arguments;
    // Closes the dialog with the participants (set by the page).
    std::function<void(QList<ChatUserModel>)> closeDialog;

    QCoro::Task<> getServerGroupMembers();
    void searchFriend(const QString& text);
    // The own record is ignored.
    void selectFriend(const Members& member);
    void deleteSelectedFriend(const Members& member);
    // More than the own record is picked.
    [[nodiscard]] bool canFinish() const { return state.selected.size() > 1; }
    // The picked members as participants; closes the dialog with them and removes this controller, which
    // must not be touched afterwards.
    void finish();
    // What onReady does after the dialog's first frame.
    void ready();

protected:
    void onReady() override;

private:
    bool m_listening = false;
};

// The desktop friend picker's dialog body: the candidates and the search on the left, the chosen friends and
// the buttons on the right, on a white card.
class PcFriendListPage final : public QWidget {
    Q_OBJECT
public:
    // The registry tag of the page's logic.
    static const QString kLogicTag;

    // candidates: the friends offered (the contact store's unless given).
    PcFriendListPage(PcFriendListArguments arguments, std::optional<QList<FriendList>> candidates = std::nullopt,
                     QWidget* parent = nullptr);
    ~PcFriendListPage() override;

    PcFriendListLogic& logic() const { return *m_logic; }
    // The dialog's answer: set when it closed with "finished"; none after "cancel".
    std::function<void(std::optional<QList<ChatUserModel>>)> onClose;

    void cancel();
    // Closes with the chosen friends; does nothing while none is chosen.
    void finish();

private:
    void rebuildCandidates();
    void rebuildChosen();

    PcFriendListArguments m_arguments;
    PcFriendListLogic* m_logic;
    QLineEdit* m_search = nullptr;
    QWidget* m_candidates = nullptr;
    QWidget* m_chosen = nullptr;
    QLabel* m_count = nullptr;
    ThrottleButton* m_finish = nullptr;
};

} // namespace app
