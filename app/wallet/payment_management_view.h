#pragma once

#include "app/service/records/wallet_account_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace app {

class CommenTextFiled;
class ImageLoad;
class PaymentManagementController;
class RoutePane;
class SwipeRevealRow;
class ThrottleButton;

// "/payment_management": the payment types the server offers as a row of round buttons, the saved methods
// in use of the selected type (a tap edits one; dragging a row towards its start reveals its delete
// control), and "add". The method form opens as a page of its own over the list: the bank-card form for
// type 1, the account form otherwise. 500 wide, scrolling; registers the controller when none is.
class PaymentManagementView final : public QWidget {
    Q_OBJECT
public:
    explicit PaymentManagementView(QWidget* parent = nullptr);

    static constexpr int kWidth = 500;
    static constexpr int kTypeRowHeight = 75;
    static constexpr int kMethodRowHeight = 78;
    // The share of a row's width that its delete control takes.
    static constexpr qreal kDeleteShare = 0.22;

    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] ThrottleButton* addButton() const { return m_add; }
    [[nodiscard]] QWidget* typeRow() const { return m_typeRow; }
    [[nodiscard]] QList<SwipeRevealRow*> methodRows() const { return m_methodRows; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }

    // Opens the method form for the selected type as a page of its own.
    static void openMethodForm(int paymentType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTypes();
    void rebuildMethods();
    void closeReveals(const SwipeRevealRow* except = nullptr);
    void leave();

    QPointer<PaymentManagementController> m_controller;
    RoutePane* m_routePane = nullptr;
    QWidget* m_back = nullptr;
    QWidget* m_typeRow = nullptr;
    QHBoxLayout* m_types = nullptr;
    QWidget* m_methodList = nullptr;
    QVBoxLayout* m_methods = nullptr;
    QList<SwipeRevealRow*> m_methodRows;
    QScrollArea* m_scroll = nullptr;
    ThrottleButton* m_add = nullptr;
};

// The form of a payment method other than a bank card, on the payment-management controller: the holder's
// name (with the server's complaint under it), the account number and, for type 4, the payment-code
// picture (picked and uploaded; its thumbnail with "cancel"). Its button stores the method (an edit of the
// stored one while editing); a stored method closes the form when it is a page of its own.
class PaymentAccountFormView final : public QWidget {
    Q_OBJECT
public:
    explicit PaymentAccountFormView(bool ownPage = false, QWidget* parent = nullptr);

    [[nodiscard]] CommenTextFiled* nameField() const { return m_name; }
    [[nodiscard]] CommenTextFiled* numberField() const { return m_number; }
    // Null unless the selected type has a payment-code picture.
    [[nodiscard]] QWidget* pictureArea() const { return m_pictureArea; }
    [[nodiscard]] ThrottleButton* uploadButton() const { return m_upload; }
    [[nodiscard]] ThrottleButton* cancelPictureButton() const { return m_cancelPicture; }
    [[nodiscard]] ImageLoad* thumbnail() const { return m_thumbnail; }
    [[nodiscard]] ThrottleButton* saveButton() const { return m_save; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }

private:
    void refreshPicture();

    QPointer<PaymentManagementController> m_controller;
    bool m_ownPage = false;
    CommenTextFiled* m_name = nullptr;
    CommenTextFiled* m_number = nullptr;
    QWidget* m_pictureArea = nullptr;
    QVBoxLayout* m_pictureColumn = nullptr;
    ThrottleButton* m_upload = nullptr;
    ThrottleButton* m_cancelPicture = nullptr;
    ImageLoad* m_thumbnail = nullptr;
    ThrottleButton* m_save = nullptr;
    QWidget* m_back = nullptr;
};

} // namespace app
