#pragma once

#include "app/service/http/api_response.h"
#include "app/service/records/wallet_account_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

class BankPicker;
class CommenTextFiled;
class PaymentManagementController;
class ThrottleButton;

// A field of a payment-method form on one of the controller's inputs: typing keeps the input and, while a
// stored method is edited, runs compare with the typed text; then after. The field starts with the input.
CommenTextFiled* paymentFormField(PaymentManagementController* controller, const QString& label,
                                  framework::Rx<QString>& input,
                                  void (PaymentManagementController::*compare)(const QString&),
                                  const QString& hint = QString(), std::function<void()> after = {});
// The holder field of a payment-method form shows the server's complaint about the name under it.
void showNameError(CommenTextFiled* holderField, PaymentManagementController* controller);
// Lays out a payment-method form's page: white, under the object name, with a column of the forms' width
// centred in it. The column, whose parent widget is the form.
QVBoxLayout* methodFormColumn(QWidget* page, const QString& name);
// Opens a payment-method form as a page of its own, sliding in.
void openMethodFormPage(const QString& name, std::function<QWidget*()> make);
// Leaving a payment-method form: the desktop wallet shows the pane the form returns to (the methods' list when
// none is set) and a form opened as a page of its own closes.
void leaveMethodForm(PaymentManagementController* controller, bool ownPage);

// The banks of a bank-list reply's "list"; nothing when an entry does not read (the reason goes to the log).
[[nodiscard]] std::optional<QList<BankCard>> bankListOf(const ApiResponse& reply);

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

// One saved payment method in a card list, 74 high: "card_details" over its number. A press of the secondary
// button alone opens a small "delete" menu at the pointer, whose tap deletes the method through the
// registered payment-management controller (looked up when the row is built); a method without id is not
// deleted. Other buttons, touch and drags do nothing.
class CardListItem final : public QWidget {
    Q_OBJECT
public:
    explicit CardListItem(const PaymentListElement& method, QWidget* parent = nullptr);
    // A bank-list entry: its bank name in the second line, no method to delete.
    explicit CardListItem(const BankCard& card, QWidget* parent = nullptr);

    [[nodiscard]] const PaymentListElement& method() const { return m_method; }
    // The second line.
    [[nodiscard]] QString bankName() const;
    // The open menu's content, or null.
    [[nodiscard]] QWidget* menu() const;
    // What the menu's tap does.
    void deleteMethod();

    static constexpr int kRowHeight = 74;
    static constexpr int kSideMargin = 12;
    static constexpr QSize kMenuSize{130, 50};

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void openMenu(QPoint globalPoint);

    PaymentListElement m_method;
    QPointer<PaymentManagementController> m_controller;
    QLabel* m_name = nullptr;
    QPointer<QWidget> m_menu;
    std::uint64_t m_menuId = 0;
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

// The bank-card form on the payment-management controller: name (with the server's name complaint under
// it), the bank picker over the controller's bank list, the bank name, branch and number, "add_card" and the
// grey note. Its back sets the desktop wallet frame's pane to the return pane (1 when that is 0) and closes
// the form when it was opened as a page of its own; so does a stored method.
class AddCardView final : public QWidget {
    Q_OBJECT
public:
    explicit AddCardView(bool ownPage = false, QWidget* parent = nullptr);

    [[nodiscard]] CommenTextFiled* nameField() const { return m_name; }
    [[nodiscard]] CommenTextFiled* bankNameField() const { return m_bankName; }
    [[nodiscard]] CommenTextFiled* bankBranchField() const { return m_bankBranch; }
    [[nodiscard]] CommenTextFiled* numberField() const { return m_number; }
    [[nodiscard]] BankPicker* bankPicker() const { return m_picker; }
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
    BankPicker* m_picker = nullptr;
    ThrottleButton* m_add = nullptr;
    QWidget* m_back = nullptr;
};

} // namespace app
