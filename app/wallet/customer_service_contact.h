#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/wallet/trading_records.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace app {

// Reaching a customer-service agent from a wallet page: the dialog of agents with their service hours, the
// chosen agent's contact record, a temporary contact when the user has no relation with the agent yet, and
// the agent's one-to-one chat in the desktop chat area. The page controller that offers it owns one and
// lends it its request wrapper; every step stops once that controller is closed.
class CustomerServiceContact final {
public:
    explicit CustomerServiceContact(BaseController& owner);
    ~CustomerServiceContact();
    CustomerServiceContact(const CustomerServiceContact&) = delete;
    CustomerServiceContact& operator=(const CustomerServiceContact&) = delete;

    // The agents of the last answer (first page, up to 10).
    framework::Rx<CustomerServiceData> customerServices{CustomerServiceData{}};
    // The chosen agent's contact record, none before a choice or when the server had none.
    std::optional<FriendList> agent;

    // Loads the agents under the loading box and, when the answer has data, opens the dialog 100 ms later.
    QCoro::Task<> getCustomerServicesList();
    // A row's tap: the agent's record by uuid (the network answer only), then sendChannel.
    QCoro::Task<> getFriendDetail(QString uuid);
    // Opens the chat with the agent, or makes the agent a temporary contact first. Without a record it goes
    // back one step; the temporary-contact road runs at most once per chosen agent, and a record that still
    // reports no relation after it ends with the toast "something_went_wrong".
    QCoro::Task<> sendChannel();
    QCoro::Task<> addTempFriend();
    // Re-reads the agent's record; a failure keeps the one held.
    QCoro::Task<> updateDetail();

    // The open agent dialog, 0 when none is shown.
    [[nodiscard]] std::uint64_t dialogId() const { return m_dialog; }
    [[nodiscard]] bool dialogOpen() const;

    static constexpr int kDialogDelayMs = 100;

private:
    void showDialog();
    void closeDialog();

    BaseController& m_owner;
    std::uint64_t m_dialog = 0;
    // Raised by every choice of an agent: a road that a later choice overtook stops at its next step.
    std::uint64_t m_choice = 0;
    // The choice whose temporary-contact road has run.
    std::uint64_t m_tempRoadChoice = 0;
};

// The agent dialog: a white rounded panel headed by the red "ic_customer_service" and "customer_service",
// one row per agent (avatar, service hours in bold, chevron, divider) laid out at full height, or "empty".
class CustomerServiceDialog final : public QWidget {
    Q_OBJECT
public:
    CustomerServiceDialog(const CustomerServiceData& agents, std::function<void(const QString& uuid)> onAgent,
                          QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
