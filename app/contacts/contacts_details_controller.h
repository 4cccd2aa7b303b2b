#pragma once

#include "app/core/im_event_bus.h"
#include "app/messaging/contact_conversations.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/service_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class RepositoryImpl;

// The contact on screen, shared by every view that shows one: the desktop detail panel and the newer
// contact and settings pages. Each view finds the registered instance or registers one
// (`contactsDeatilsController()`); the desktop pane sets the record directly, the route
// "/contacts-deatils" through `openRoute`.
class ContactsDeatilsController final : public BaseController {
    Q_OBJECT
public:
    // The route's parameters that this controller reads.
    static constexpr char kChatType[] = "chat_type";
    static constexpr char kGroupChatChannel[] = "group_chat_channel";
    static constexpr char kFromPage[] = "from_page";
    static constexpr char kVerifyAgree[] = "verify_agree";

    // Takes the current route's arguments (a FriendList or nothing) and parameters.
    ContactsDeatilsController();
    // The given repository, record and parameters (tests, secondary windows).
    explicit ContactsDeatilsController(RepositoryImpl& repository,
                                       std::optional<FriendList> arguments = std::nullopt,
                                       QMap<QString, QString> parameters = {});

    std::optional<FriendList> friendInfo;
    // The shown service account; set only by the desktop pane.
    std::optional<ServiceModel> serviceInfo;
    QMap<QString, QString> routeParameters;
    TextInput requestTextController{QString()};
    framework::Rx<bool> isService{false};
    QString userId;
    // Negated after every change of the shown record so that the views rebuild; its value means nothing.
    framework::Rx<bool> refreshFlag{true};
    QString nickName;
    framework::Rx<QString> requestText{QString()};
    // The contact has just been accepted as a friend on this device.
    framework::Rx<bool> agreedByVerify{false};
    framework::Rx<bool> isBlacklisted{false};
    framework::Rx<bool> initialChatRefreshed{false};

    // ---- What the views show ----
    [[nodiscard]] bool isSelf() const;
    [[nodiscard]] bool showAddFriend() const;
    [[nodiscard]] bool showSendMessageButton() const;
    [[nodiscard]] bool showDeleteFriendButton() const;

    // "/contacts-deatils" opened while this instance exists: the route's record and parameters replace the
    // shown ones and the record is fetched as at the first showing.
    void openRoute(std::optional<FriendList> arguments, QMap<QString, QString> parameters);
    // The shown record: the stored reply first, then the server's.
    QCoro::Task<> fetchRecord();
    // Reads the record again after a remark change.
    QCoro::Task<> updateDetail(std::optional<FriendList> changed);

    // ---- Operations ----
    QCoro::Task<> addFriends(FriendList contact);
    QCoro::Task<> sendChannel();
    void buildInitSendMessage(const FriendList& contact, const MessageBodyPtr& conversation,
                              const QString& channel);
    QCoro::Task<> deleteFriend();
    void changeRemark();
    void gotoAccountComplaintPage(std::optional<FriendList> contact);

    // ---- Blacklist ----
    // Shows the confirmation of a block; it is handed the blocking action, which it runs on confirm.
    using BlockConfirmation = std::function<void(std::function<void()> block)>;
    // The block switch turned to value (nothing without one): the blocked flag follows at once; a block
    // waits for the confirmation, an unblock asks the server at once. A refused request sets the flag back.
    QCoro::Task<> addOrRemoveBlackList(std::optional<bool> value, BlockConfirmation confirm);
    // The blocking action of the confirmation, under the loading overlay.
    QCoro::Task<> blockContact();
    // Tells the contact's clients through his own channel ("addToBlacklist" or "removeFromBlacklist"); not
    // awaited. Nothing without a record.
    void blackListSendPubMessage(const std::optional<FriendList>& contact, const QString& command);

    // ---- Service accounts ----
    // The service panel's button: a followed account (or one whose state is unknown) opens its chat, any
    // other asks askToFollow with the confirmation's title first.
    void serviceSendChannel(const std::function<void(const QString& title)>& askToFollow);
    QCoro::Task<> attentionServiceRandomNo();
    QCoro::Task<> goToChatPage(bool afterFollow);

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    void takeRouteParameters(QMap<QString, QString> parameters);
    void refresh() { refreshFlag.setValue(!refreshFlag.value()); }
    [[nodiscard]] qint64 ownUserId() const;

    IMEventSubscription m_changeRemarkSubscription;
    QMetaObject::Connection m_requestTextListener;
};

// Registers the details controller's lazy factory for "/contacts-deatils"; when the instance exists
// already (the desktop pane made it), hands it the route's record instead.
class ContactsDeatilsBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The registered details controller, registered first when there is none.
ContactsDeatilsController& contactsDeatilsController();

// The page state of one contact, as the views decide it.
enum class ContactDetailState { service, self, notFriend, friend_, other, noRecord };
[[nodiscard]] ContactDetailState contactDetailState(const ContactsDeatilsController& controller);

} // namespace app
