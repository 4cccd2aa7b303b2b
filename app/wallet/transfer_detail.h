#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace app {

class MyButton;
class RoutePane;
class TransferDetailsController;

// The transfer page, 600 wide: the title bar, the partner's avatar, heading and IM number, the amount field,
// the fee card (rebuilt on every edit) and the button. It shows the registered TransferDetailsController; a
// route's page closes when that controller is removed (a created order) or the back arrow is pressed.
class TransferDetail final : public QWidget {
    Q_OBJECT
public:
    explicit TransferDetail(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* amountField() const { return m_amount; }
    [[nodiscard]] MyButton* sendButton() const { return m_send; }
    [[nodiscard]] QWidget* backButton() const;
    [[nodiscard]] QString headingText() const;
    [[nodiscard]] QString imText() const;
    // The fee card's values by row ("amount", "handling", "service", "total") and labels ("amountLabel",
    // "serviceLabel", "totalLabel"); empty while the card is hidden.
    [[nodiscard]] QString feeCardText(const QString& name) const;
    [[nodiscard]] bool feeCardShown() const;
    void back();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bind();
    void refreshPartner();
    void rebuildFeeCard();

    QPointer<TransferDetailsController> m_bound;
    QWidget* m_bar = nullptr;
    QWidget* m_avatar = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_im = nullptr;
    QLineEdit* m_amount = nullptr;
    QWidget* m_card = nullptr;
    MyButton* m_send = nullptr;
    RoutePane* m_route = nullptr;
};

} // namespace app
