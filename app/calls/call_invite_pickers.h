#pragma once

#include "app/calls/call_models.h"
#include "app/calls/pc_video_call_logic.h"
#include "app/service/records/contact_records.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QPointer>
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

class FriendListLogic final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr int kScrollDelayMs = 100;
    static constexpr int kScrollMs = 100;

    FriendListState state;

    void selectFriend(const FriendList& candidate);
    // After 100 ms the strip of chosen friends runs to its end in 100 ms.
    void scrollToMax();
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

class GroupListLogic final : public framework::Controller {
    Q_OBJECT
public:
    GroupListState state;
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

    void selectFriend(const FriendList& candidate);
    void deleteSelectedFriend(const FriendList& chosen);
    [[nodiscard]] qreal getOpacity(const FriendList& candidate) const;
    // The candidates matching the search text by remark or nickname, into searchResults.
    void searchFriend(const QString& text);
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

class PcSelectMemberLogic final : public framework::Controller {
    Q_OBJECT
public:
    PcSelectMemberState state;
};

class PcSelectMemberPage final : public QWidget {
    Q_OBJECT
public:
    // Registers a PcSelectMemberLogic with a new state, or keeps the one registered.
    explicit PcSelectMemberPage(QWidget* parent = nullptr);
    PcSelectMemberLogic& logic() const { return *m_logic; }

private:
    PcSelectMemberLogic* m_logic;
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
