#pragma once

#include "app/service/records/wallet_records.h"
#include "app/wallet/wallet_pane_parts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class RefreshLoadControl;
class WalletController;
class WalletMessagesController;

// The newer layout's wallet pages. The desktop layout's balance and notice cards of the same names are in
// app/wallet/pc_wallet_view.h.
namespace wallet::newer {

// The balance card: "available_balance", "frozen_amount" (red) and "total_balance" (their sum, green) on the
// wallet picture, labels at 70 %; the buttons "change_list" and "bills"; unless the account kind is "2",
// the strip "sell", "buy" and "orders". "sell" and "buy" ask the balance again once their page closes.
class CardPackage final : public WalletBalanceCard {
    Q_OBJECT
public:
    static constexpr int kHeightWithStrip = 233;
    static constexpr int kHeightWithoutStrip = 190;

    CardPackage(const Wallet& wallet, const QString& accountKind, QWidget* parent = nullptr);

    [[nodiscard]] bool showsStrip() const { return m_strip; }

private:
    Wallet m_wallet;
    bool m_strip = false;
};

// One wallet notice: "recharge" or "withdraw", a check mark and "seen" when read, the title, the content in
// at most three lines, the clock with "time" and the first 19 characters of the creation time, and the
// full-width button "view", "processed" or "audit". A tap marks the notice read and, without waiting,
// opens its transaction ("/transaction_detail_page").
class MessageCard final : public QWidget {
    Q_OBJECT
public:
    explicit MessageCard(const WalletMessage& message, QWidget* parent = nullptr);

    [[nodiscard]] QString kindText() const;
    [[nodiscard]] bool showsSeen() const { return m_seen != nullptr; }
    [[nodiscard]] QString seenText() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString buttonText() const;
    [[nodiscard]] QWidget* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_kind = nullptr;
    QLabel* m_seen = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_buttonLabel = nullptr;
    QWidget* m_button = nullptr;
};

} // namespace wallet::newer

// The wallet home of route "/wallet": the title bar "card_package" and, in a body that a pull at its top
// refreshes, the balance card of the registered WalletController (rebuilt on every new balance) and the row
// "payment_management".
class WalletView final : public QWidget {
    Q_OBJECT
public:
    explicit WalletView(QWidget* parent = nullptr);

    [[nodiscard]] wallet::newer::CardPackage* card() const { return m_card; }
    [[nodiscard]] QWidget* paymentManagementRow() const { return m_paymentRow; }
    [[nodiscard]] RefreshLoadControl* refresher() const { return m_refresher; }
    // The pull-down at the top of the body: asks the balance again.
    void pullToRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildCard();

    QPointer<WalletController> m_controller;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardSlot = nullptr;
    wallet::newer::CardPackage* m_card = nullptr;
    QWidget* m_paymentRow = nullptr;
    RefreshLoadControl* m_refresher = nullptr;
};

// The page of route "/wallet_information": the title bar "information" and the row "wallet_message",
// which opens "/wallet_messages". It has no controller.
class WalletInformationView final : public QWidget {
    Q_OBJECT
public:
    explicit WalletInformationView(QWidget* parent = nullptr);
    [[nodiscard]] QWidget* messagesRow() const { return m_row; }

private:
    QWidget* m_row = nullptr;
};

// The page of route "/wallet_messages": the title bar "wallet_message" and one card per notice of the
// registered WalletMessagesController, or "you_don't_have_messages" while it has none.
class WalletMessagesView final : public QWidget {
    Q_OBJECT
public:
    explicit WalletMessagesView(QWidget* parent = nullptr);

    [[nodiscard]] QList<wallet::newer::MessageCard*> cards() const;
    // The empty text, null while notices show.
    [[nodiscard]] QLabel* emptyLabel() const;

private:
    void rebuild();

    QPointer<WalletMessagesController> m_controller;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace app
