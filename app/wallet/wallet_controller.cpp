/*
 * Loads the wallet balance and the wallet notices of the user whose id is in the preferences, and
 * publishes them in the controllers' observable values. The notice requests are free functions
 * that take the calling controller, so other controllers can use them too;
 * WalletMessagesController only passes its own id and stores the result. Work started from the
 * lifecycle hooks runs as detached tasks, so the values fill in some time after the hook returns.
 */
#include "app/wallet/wallet_controller.h"

#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/task.h"

namespace app {

QString preferredUserId()
{
    return PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId));
}

// An id of 0 stands for no box. With that id, or with no current host, the call does nothing, so
// callers can pass on what showLoadingBox() gave them unchecked.
void closeWalletOverlay(std::uint64_t id)
{
    if (OverlayHost* host = OverlayHost::current(); host && id != 0) {
        host->dismissId(id);
    }
}

namespace {
QString walletUserId()
{
    return PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId));
}
} // namespace

// Tells three cases apart: a missing key gives the caller's fallback, a non-empty text is returned
// as it is, and otherwise the value is read as a number, so a stored integer 2 gives "2".
QString storedUserType(const QString& absent)
{
    PreferencesStore& store = PreferencesStore::instance();
    const QString key = QString::fromLatin1(prefs::kUserType);
    if (!store.contains(key)) {
        return absent;
    }
    const QString asText = store.getString(key, QString());
    if (!asText.isEmpty()) {
        return asText;
    }
    return QString::number(store.getInt(key, 0));
}

// An empty optional means that nothing was loaded: the call failed, the reply had no "list", or
// the controller went away. An empty list means that the server has no notices. userId is taken by
// value so that it lives in the coroutine across the wait.
QCoro::Task<std::optional<QList<WalletMessage>>> loadWalletMessages(BaseController& controller, QString userId,
                                                                    bool showError)
{
    const framework::LifeGuard alive = controller.guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    std::optional<QList<WalletMessage>> loaded;
    auto request = controller.repository().fetchWalletMessages(userId);
    BaseController::CallOptions<ApiResponse> options;
    // This function shows its own loading box, so the call must not add a second one.
    options.showLoad = false;
    options.showError = showError;
    // Reading the notices inside the success handler makes a malformed one a failure of the load.
    auto call = controller.callDataService<ApiResponse>(
        std::move(request),
        [&loaded](const ApiResponse& reply) {
            const records::Json* list = reply.data.is_object() ? records::listAt(reply.data, "list") : nullptr;
            if (!list) {
                return;
            }
            // Filled as a local and handed over only after each entry has been read. If one of
            // them throws, loaded stays empty instead of holding part of the list.
            QList<WalletMessage> messages;
            for (const records::Json& entry : *list) {
                messages.append(WalletMessage::fromJson(entry));
            }
            loaded = std::move(messages);
        },
        std::move(options));
    co_await std::move(call);
    // Done before the guard check, so the box is closed even if the controller is gone.
    if (OverlayHost* host = OverlayHost::current(); host && box != 0) {
        host->dismissId(box);
    }
    if (!alive) {
        co_return std::nullopt;
    }
    co_return loaded;
}

QCoro::Task<bool> markWalletMessageRead(BaseController& controller, QString userId, qint64 id)
{
    const framework::LifeGuard alive = controller.guard();
    auto request = controller.repository().readMessage(userId, id);
    BaseController::CallOptions<ApiResponse> options;
    options.showLoad = false;
    // There is no success handler: the reply returned by the call is all that is needed.
    const std::function<void(const ApiResponse&)> none;
    auto call = controller.callDataService<ApiResponse>(std::move(request), none, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return false;
    }
    // Reached only after a successful reply, so the unread count is fetched once the server knows
    // of the reading. Without a settings controller the count is skipped and the result is still
    // true.
    if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
        me->fetchUnreadCount();
    }
    co_return true;
}

// ---- The shared balance ----

void WalletController::onInit()
{
    BaseController::onInit();
    userType.setValue(storedUserType(QStringLiteral("0")));
    fetchWallet();
}

void WalletController::onReady()
{
    // Repeats the load begun in onInit(). The two requests are independent, and the reply handled
    // last sets the balance.
    fetchWallet();
}

// Returns at once; a caller that has to know when the balance is in awaits refreshWallet()
// instead.
void WalletController::fetchWallet()
{
    framework::startTask(refreshWallet(), QStringLiteral("wallet balance"));
}

QCoro::Task<> WalletController::refreshWallet()
{
    auto request = repository().fetchWallet(walletUserId());
    BaseController::CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(
        std::move(request),
        [this](const ApiResponse& reply) {
            // A reply whose data is not an object leaves the previous balance in place.
            if (reply.data.is_object()) {
                wallet.setValue(Wallet::fromJson(reply.data));
            }
        },
        std::move(options));
    co_await std::move(call);
}

// ---- The notices ----

void WalletMessagesController::onInit()
{
    BaseController::onInit();
    framework::startTask(fetchMessages(), QStringLiteral("wallet notices"));
}

QCoro::Task<> WalletMessagesController::fetchMessages()
{
    const framework::LifeGuard alive = guard();
    auto load = loadWalletMessages(*this, walletUserId(), true);
    std::optional<QList<WalletMessage>> loaded = co_await std::move(load);
    // A failed load keeps the notices already shown, while a successful but empty one clears them.
    if (alive && loaded) {
        messages.assign(std::move(*loaded));
    }
}

QCoro::Task<> WalletMessagesController::readMessage(qint64 id)
{
    // The outcome is dropped and messages is left as it is; the list changes only through
    // fetchMessages().
    auto mark = markWalletMessageRead(*this, walletUserId(), id);
    co_await std::move(mark);
}

} // namespace app
