#pragma once

#include "app/service/records/wallet_account_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace app {

class CommenTextFiled;
class PaymentManagementController;
class ThrottleButton;

// The bank-cards page's controller: the bank list, loaded at start.
class BankCardsController final : public BaseController {
    Q_OBJECT
public:
    BankCardsController() = default;
    explicit BankCardsController(RepositoryImpl& repository)
        : BaseController(repository) {}

    framework::RxList<BankCard> bankCards;

    // The bank list of the signed-in user under the loading box; a failure keeps bankCards.
    QCoro::Task<> fetchBankCards();

protected:
    void onInit() override;
};

// One row of a card list: "card_details" over the entry's bank name.
class CardListItem final : public QWidget {
    Q_OBJECT
public:
    explicit CardListItem(const BankCard& card, QWidget* parent = nullptr);
    [[nodiscard]] QString bankName() const;

private:
    QLabel* m_name = nullptr;
};

// "/bank_cards": the bank list in a rounded panel (or "no_cards") and "add_cards", which opens the bank-card
// form as a page of its own.
class BankCardsView final : public QWidget {
    Q_OBJECT
public:
    explicit BankCardsView(QWidget* parent = nullptr);

    [[nodiscard]] QList<CardListItem*> rows() const;
    [[nodiscard]] QLabel* emptyLabel() const { return m_empty; }
    [[nodiscard]] ThrottleButton* addButton() const { return m_add; }

    // Opens the bank-card form over the current page.
    static void openAddCard();

private:
    void rebuild();

    QPointer<BankCardsController> m_controller;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_empty = nullptr;
    ThrottleButton* m_add = nullptr;
};

// The bank-card form on the payment-management controller: name, bank, branch and number, "add_card" and the
// grey note. Its back sets the desktop wallet frame's pane to the return pane (1 when that is 0) and closes
// the form when it was opened as a page of its own.
class AddCardView final : public QWidget {
    Q_OBJECT
public:
    explicit AddCardView(bool ownPage = false, QWidget* parent = nullptr);

    [[nodiscard]] CommenTextFiled* nameField() const { return m_name; }
    [[nodiscard]] CommenTextFiled* bankNameField() const { return m_bankName; }
    [[nodiscard]] CommenTextFiled* bankBranchField() const { return m_bankBranch; }
    [[nodiscard]] CommenTextFiled* numberField() const { return m_number; }
    [[nodiscard]] ThrottleButton* addButton() const { return m_add; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    // Whether "add_card" shows its active look.
    [[nodiscard]] bool addLooksActive() const { return m_active; }

private:
    void restyle();

    QPointer<PaymentManagementController> m_controller;
    bool m_ownPage = false;
    bool m_active = true;
    CommenTextFiled* m_name = nullptr;
    CommenTextFiled* m_bankName = nullptr;
    CommenTextFiled* m_bankBranch = nullptr;
    CommenTextFiled* m_number = nullptr;
    ThrottleButton* m_add = nullptr;
    QWidget* m_back = nullptr;
};

} // namespace app
