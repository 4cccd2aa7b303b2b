#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace app {

class MyButton;
class RoutePane;
class SellCoinsController;

// The sell page "/sell_coins": the amount card with the sellable balance, the channel row and the saved
// methods of the chosen kind, the fee card and "sell". It works on the registered SellCoinsController
// (registering one when none is); its back arrow and a confirmed password switch the desktop wallet's pane
// and close the route.
class SellCoinsView final : public QWidget {
    Q_OBJECT
public:
    explicit SellCoinsView(QWidget* parent = nullptr);

    [[nodiscard]] SellCoinsController& controller() const;
    [[nodiscard]] QLineEdit* amountField() const { return m_amount; }
    [[nodiscard]] QWidget* backButton() const;
    [[nodiscard]] MyButton* sellButton() const { return m_sell; }
    // The back arrow: pane 0 of the desktop wallet when opened from the wallet home, else the trading pane.
    void back();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildCustomerService();
    QWidget* buildHeading(const char* icon, const char* key, QWidget* parent);
    QWidget* buildAmountCard(QWidget* parent);
    QWidget* buildBalanceStrip(QWidget* parent);
    QWidget* buildChannelRow(QWidget* parent);
    QWidget* buildMethodsPanel(QWidget* parent);
    QWidget* buildFeeCard(QWidget* parent);

    QPointer<SellCoinsController> m_controller;
    QWidget* m_bar = nullptr;
    QLineEdit* m_amount = nullptr;
    MyButton* m_sell = nullptr;
    RoutePane* m_route = nullptr;
};

} // namespace app
