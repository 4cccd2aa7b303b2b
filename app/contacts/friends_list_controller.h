#pragma once

#include "app/messaging/message_body.h"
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

class QVariantAnimation;
class QWidget;

namespace app {

class MessageManagementService;
class RepositoryImpl;

// The send-card question the picker hands to its page: the open conversation's avatar (its members'
// avatars for a group), the title, the friend chosen and the two answers. Each button of the page's
// dialog closes it and then runs its answer.
struct ShowSendCardWidgetEvent {
    QString avatarPath;
    std::optional<QStringList> memberAvatars;
    QString title;
    std::function<void()> confirm;
    std::function<void()> cancel;
    FriendList chosen;
};

// The forward confirmation the picker hands to its page: the ticked friends' avatars, the send answer
// (with the leave-a-message text), the cancel answer, the conversation that becomes the result and the
// message forwarded.
struct ShowTranspondWidgetEvent {
    QStringList avatars;
    std::function<void(const QString& leaveMessage)> send;
    std::function<void()> cancel;
    MessageBodyPtr conversation;
    ChatMessagePtr message;
};

// The strip of ticked avatars as the page draws it: an avatar inserted at an index (fading in), removed
// from one (collapsing over the duration), and the scroll to the strip's end.
class FriendsListStrip {
public:
    virtual ~FriendsListStrip() = default;
    virtual void insertAvatar(int index, const FriendList& contact) = 0;
    virtual void removeAvatar(int index, const FriendList& contact, int durationMs) = 0;
    virtual void scrollToEnd(int durationMs) = 0;
};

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

    // The page's operation that shows the send-card question, and the one that shows the forward
    // confirmation.
    using SendCardOperation = std::function<void(ShowSendCardWidgetEvent)>;
    using TranspondOperation = std::function<void(ShowTranspondWidgetEvent)>;

    static constexpr int kCollapseMs = 300;
    static constexpr int kStripScrollMs = 200;
    static constexpr int kJoinMembersPauseMs = 200;
    // The strip scrolls to its end once more than this many are ticked.
    static constexpr int kStripVisibleTicks = 4;

    // The page's avatar strip (its list's key and scroll handle); none until the page shows one.
    FriendsListStrip* strip = nullptr;

    [[nodiscard]] bool getCheckStatus(const QString& uuid) const;
    // Already chosen and not tickable: fUserId and the group's current members.
    [[nodiscard]] bool isCurrentFriend(const QString& uuid) const;
    // A tap on a row of the full list, respectively of the search results; showSendCard is the page's
    // send-card question in card mode.
    void addCheckItem(const QString& uuid, SendCardOperation showSendCard = {});
    void addSelectFriend(const QString& uuid, SendCardOperation showSendCard = {});
    void addCheckValue(const QString& uuid, bool ticked, SendCardOperation showSendCard = {});
    // The add mode's confirm button: the ticked friends added to the group, each told on his own channel,
    // the group told 200 ms later; the picker closes with 1. A second confirm while the request runs does
    // nothing.
    QCoro::Task<> addFriendToGroupMethod();
    // The remove mode's confirm button: the confirmation, then deleteFriendFromGroup.
    void deleteFriendFromGroupMethod();
    // Card mode: the friend chosen; the picker closes with him as its result.
    void chooseCard(const FriendList& contact);
    // Forward mode's send: the page's confirmation, then the message (and the leave-a-message text) to every
    // ticked friend in tick order. done gets "sent" when every friend got it, else the failure text with the
    // number of friends who got nothing.
    void sendMultiMsg(const QString& partnerUuid, QStringList avatars, ChatMessagePtr message,
                      std::function<void(const QString&)> done, TranspondOperation showTranspond);
    // The forward loop; answers how many of the friends got nothing.
    QCoro::Task<int> forwardToTicked(QList<FriendList> friends, ChatMessagePtr message, QString leaveMessage);

    // The strip's items: an inserted avatar fading in with the animation, a removed one collapsing with it.
    // A box of side squeezes the 50 box and its avatar to what a lower strip holds.
    static constexpr qreal kStripBoxSide = 50;
    [[nodiscard]] static QWidget* buildFadeInAvatar(const FriendList& contact, QVariantAnimation* animation,
                                                    qreal side = kStripBoxSide);
    [[nodiscard]] static QWidget* buildSizeTransitionAvatar(const FriendList& contact, QVariantAnimation* animation,
                                                            qreal side = kStripBoxSide);

    // The picker's route, closed by the jobs that end it.
    [[nodiscard]] framework::Registry::RouteId routeId() const { return m_route; }

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    void readParameters(const QMap<QString, QString>& parameters);
    void tick(const QString& uuid, SendCardOperation showSendCard);
    void closePicker(std::optional<QVariant> result);
    void openSendCard(const QString& uuid, const SendCardOperation& showSendCard);
    // The removal of a ticked record, after its avatar collapsed when it was the last one.
    void dropTicked(const QString& uuid, qsizetype index);
    // The channel of the group the picker works on; the open conversation's when the store has none.
    [[nodiscard]] QString targetGroupChannel() const;
    [[nodiscard]] MessageManagementService& store() const;

    Options m_options;
    framework::Registry::RouteId m_route = 0;
};

// What the picker's route answered when it closed: the card chosen (card mode), 1 after adding or removing
// members, the conversation of a forward; none
// when it closed otherwise. One per process, for the pages that wait on the picker.
class FriendsListOutcome final : public QObject {
    Q_OBJECT
public:
    static FriendsListOutcome& instance();

    [[nodiscard]] std::optional<FriendList> card() const { return m_card; }
    [[nodiscard]] std::optional<int> result() const { return m_result; }
    // The conversation forward mode closed with.
    [[nodiscard]] MessageBodyPtr conversation() const { return m_conversation; }
    void finish(std::optional<FriendList> card, std::optional<int> result, MessageBodyPtr conversation = nullptr);

signals:
    void finished();

private:
    std::optional<FriendList> m_card;
    std::optional<int> m_result;
    MessageBodyPtr m_conversation;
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
