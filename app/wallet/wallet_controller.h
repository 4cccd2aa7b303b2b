#pragma once

#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>

#include <optional>

namespace app {

// The signed-in user's id ("userId") as stored.
[[nodiscard]] QString preferredUserId();
// Closes a loading box or sheet of the overlay layer by its id; 0 and closed ones are ignored.
void closeWalletOverlay(std::uint64_t id);

// The signed-in user's type ("user_type") as decimal text, whether the preference holds it as text or as a
// number; absent when it holds neither.
[[nodiscard]] QString storedUserType(const QString& absent);

// Loads the first page of the wallet notices ("payment/msg/message_list", 20 of them) for userId under the
// loading box, through the controller's request wrapper; the box closes in every case. Nothing on a failure
// (shown as a toast only when showError), on a reply without a list or with a notice that does not read.
QCoro::Task<std::optional<QList<WalletMessage>>> loadWalletMessages(BaseController& controller, QString userId,
                                                                    bool showError);

// Marks one notice read for userId; once the server took it, the settings home's unread count is asked anew
// when that controller is registered. Answers whether the server took it.
QCoro::Task<bool> markWalletMessageRead(BaseController& controller, QString userId, qint64 id);

// The shared balance: one per main page, registered at start and living until sign-out. Other wallet parts
// look it up and read wallet. It changes only when a balance request succeeds.
class WalletController final : public BaseController {
    Q_OBJECT
public:
    WalletController() { setClosesLoadingFirst(true); }
    explicit WalletController(RepositoryImpl& repository)
        : BaseController(repository)
    {
        setClosesLoadingFirst(true);
    }

    framework::Rx<Wallet> wallet{Wallet{}};
    // The user type as decimal text; "0" when the preference is absent.
    framework::Rx<QString> userType{QString()};

    // Asks the balance without waiting.
    void fetchWallet();
    // Asks the balance; a failure shows the wrapper's toast and keeps the balance, as does a reply whose data
    // is no map (without a toast).
    QCoro::Task<> refreshWallet();

protected:
    void onInit() override;
    void onReady() override;
};

// The notices of the wallet notice page: the first page, loaded once at start.
class WalletMessagesController final : public BaseController {
    Q_OBJECT
public:
    WalletMessagesController() { setClosesLoadingFirst(true); }
    explicit WalletMessagesController(RepositoryImpl& repository)
        : BaseController(repository)
    {
        setClosesLoadingFirst(true);
    }

    framework::RxList<WalletMessage> messages;

    // Loads the notices; a failure shows the wrapper's toast and keeps them.
    QCoro::Task<> fetchMessages();
    // Marks one notice read, then refreshes the settings home's unread count.
    QCoro::Task<> readMessage(qint64 id);

protected:
    void onInit() override;
};

} // namespace app
