/*
 * Carries out the user's answer to a friend request. dealFriend checks the friend limit and starts
 * audit, which sends the decision to the server; for an acceptance, acceptFriend then stores the
 * new friend and sends the messages about it. Afterwards audit updates decision, closes or informs
 * the surrounding page and fires an event on the bus. The request being answered lives in
 * applyInfo, and whether it is set decides which page is informed. Since the work spans several
 * awaits, a life guard is tested before members are used again.
 */
#include "app/contacts/audit_friend_controller.h"
#include "app/core/translation_service.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/text_utils.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>
#include <QTimer>

namespace app {

namespace {

// Compares the exact type, because QVariant::value would turn an unrelated argument into an empty
// record instead of reporting that there is no request.
std::optional<FriendList> requestOf(const QVariant& arguments) {
    if (arguments.metaType() == QMetaType::fromType<FriendList>()) {
        return arguments.value<FriendList>();
    }
    return std::nullopt;
}

// The remark when one is set, else the nickname, else nothing.
QString shownName(const FriendList& contact) {
    if (contact.friendRemark && !contact.friendRemark->isEmpty()) {
        return *contact.friendRemark;
    }
    return contact.nickName.value_or(QString());
}

} // namespace

// Without a navigator, or with another kind of argument, applyInfo stays empty, and audit later
// closes the verify pane instead of informing the contacts controller.
AuditFriendController::AuditFriendController() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        applyInfo = requestOf(navigator->arguments());
    }
}

AuditFriendController::AuditFriendController(RepositoryImpl& repository, std::optional<FriendList> request)
    : BaseController(repository)
    , applyInfo(std::move(request)) {}

void AuditFriendController::onInit() {
    BaseController::onInit();
    // Zero stands for no decision yet; audit replaces it with kAccept or kRefuse once the server
    // has answered.
    decision.setValue(0);
    _selfChannel = UserData::instance().userChannel();
    m_remarkListener =
        remarkController.listen(this, [this](const QString& typed) { remarkNotEmpty.setValue(!typed.isEmpty()); });
}

void AuditFriendController::onClose() {
    disconnect(m_remarkListener);
    remarkController.close();
    BaseController::onClose();
}

QCoro::Task<> AuditFriendController::dealFriend(qint64 applyId, QString uuid, int status, QString remark,
                                                DoneCallback onDone,
                                                std::function<void(const FriendList&)> onAccepted) {
    // The limit applies to accepting only; a user with a full friend list can still refuse. Here
    // nothing is sent and neither callback runs.
    if (status == kAccept && ContactConversations::current().friendCount() >= AppConfig::maxFriends()) {
        CommonDialog::instance().showImSnackBar(text("max_number_friends"));
        co_return;
    }
    // Started as a task of its own, so awaiting dealFriend doesn't wait for the server. The
    // outcome reaches the caller through onDone and, for an acceptance, onAccepted.
    framework::startTask(audit(applyId, std::move(uuid), status, std::move(remark), std::move(onDone),
                               std::move(onAccepted)),
                         QStringLiteral("AuditFriendController.dealFriend"));
}

QCoro::Task<> AuditFriendController::audit(qint64 applyId, QString uuid, int status, QString remark,
                                           DoneCallback onDone,
                                           std::function<void(const FriendList&)> onAccepted) {
    const framework::LifeGuard alive = guard();
    auto request = repository().auditFriends(QString::number(applyId), QString::number(status), remark);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> decided = co_await std::move(call);
    if (!alive || !decided) {
        // The toast of the failure is shown; nothing was decided.
        co_return;
    }
    const bool accepted = status == kAccept;
    if (accepted) {
        // The decision stands on the server whatever happens to the friend's record here: the pane shows
        // it, and the contacts page picks the friend up when its reload finds him.
        auto accepting = acceptFriend(uuid, std::move(onAccepted));
        (void)co_await accepting;
        if (!alive) {
            co_return;
        }
        // Set whether or not acceptFriend returned true, but only after it has ended, so watchers
        // of decision react once the local steps are over.
        decision.setValue(kAccept);
    } else {
        // The refusal message is started and not awaited, so the page doesn't hang on its
        // delivery.
        framework::startTask(ContactConversations::current().sendPcOrPhoneRefuse(),
                             QStringLiteral("PcOrPhoneAgree"));
        decision.setValue(kRefuse);
    }
    FileUtils::writeToLogFile((accepted ? QStringLiteral("同意") : QStringLiteral("拒绝")) +
                              QStringLiteral("PcOrPhoneAgree消息发送，发送给自己账号另外一端，并且需要展示hello语"));
    const QString message = text(accepted ? "verified_successfully" : "rejected_successfully");
    // The timer fires from the event loop, so the page change and the event below come before
    // onDone. Having this as its context cancels the call if the controller is destroyed in the
    // meantime.
    QTimer::singleShot(kDoneDelayMs, this, [onDone = std::move(onDone), message] {
        if (onDone) {
            onDone(QVariantMap{{QStringLiteral("message"), message}});
        }
    });
    if (!applyInfo) {
        pcMainContactController().hideVerifyFriendPage();
    } else if (auto* contacts = framework::Registry::instance().tryFind<ContactsNewController>()) {
        // Leaves the uuid of the answered request with the contacts controller, if one is
        // registered; a request without a uuid leaves an empty string.
        contacts->agreedFriendUuid = applyInfo->userUUid.value_or(QString());
    }
    ContactsEvent event;
    event.type = ContactsEventType::addFriendComplete;
    IMEventBus::instance().fire(std::move(event));
}

// Works in a fixed order: fetch the friend's record, store it, tell the friend, tell the user's
// own other clients, then schedule the notice and call onAccepted. The record comes first because
// the later steps need its channel and name. False means the steps were not completed, and it
// doesn't take back the decision on the server.
QCoro::Task<bool> AuditFriendController::acceptFriend(QString uuid,
                                                      std::function<void(const FriendList&)> onAccepted) {
    const framework::LifeGuard alive = guard();
    try {
        auto fetching = repository().getFriedInfo(UserData::instance().userId(), uuid);
        const std::optional<FriendList> contact = co_await fetching;
        if (!alive || !contact) {
            co_return false;
        }
        ContactConversations& conversations = ContactConversations::current();
        auto storing = conversations.updataOrAddFriend(*contact);
        co_await storing;
        if (!alive) {
            co_return false;
        }
        const QString name = shownName(*contact);
        // No guard test is needed between these two sends, as they use only local values and the
        // conversations object.
        auto telling = conversations.sendAgreeApply(contact->selfChannelName.value_or(QString()), name);
        co_await telling;
        auto ownClients = conversations.sendPcOrPhoneAgree(uuid, name);
        co_await ownClients;
        if (!alive) {
            co_return false;
        }
        // The notice goes into the new conversation on the next turn of the event loop.
        const FriendList stored = *contact;
        // The lambda carries its own copy of the record, because the coroutine's locals are gone
        // by the time the timer fires.
        QTimer::singleShot(0, this, [stored] {
            framework::startTask(ContactConversations::current().notificationAddFriend(stored),
                                 QStringLiteral("notificationAddFriendAndCreateMessageBody"));
        });
        if (onAccepted) {
            onAccepted(stored);
        }
        // Exceptions from any step above, onAccepted included, end in the handler below: they are
        // logged and audit carries on with its own steps.
        co_return true;
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("dealFriend: ") + exceptionText(std::current_exception()));
    }
    co_return false;
}

void AuditFriendBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // A controller left from an earlier visit is reused, so it has to be given the new route's
    // request and have its old decision cleared. Flipping refreshFlag gives listeners a change
    // even when decision was already 0.
    if (auto* existing = registry.tryFind<AuditFriendController>()) {
        framework::Navigator* navigator = framework::Navigator::instance();
        existing->applyInfo = navigator ? requestOf(navigator->arguments()) : std::nullopt;
        existing->decision.setValue(0);
        existing->refreshFlag.setValue(!existing->refreshFlag.value());
        return;
    }
    // The new controller needs no such reset, as its constructor reads the route's argument
    // itself.
    registry.lazyPut<AuditFriendController>([] { return std::make_unique<AuditFriendController>(); });
}

// Callers outside the route binding share the same instance; one created here takes its request
// from whatever route is current at that moment.
AuditFriendController& auditFriendController() {
    framework::Registry& registry = framework::Registry::instance();
    if (auto* found = registry.tryFind<AuditFriendController>()) {
        return *found;
    }
    return registry.put(std::make_unique<AuditFriendController>());
}

} // namespace app
