#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class PcWalletController;
class ThrottleButton;
class WalletChevron;
class WalletPaneBar;

// One column of preset amounts: a chip for each of the two texts. The chip of the frame's chosen preset is
// solid blue with white bold text, the others blue at 20 % with black text; a tap chooses its text.
class ColumPaymentValue final : public QWidget {
    Q_OBJECT
public:
    ColumPaymentValue(const QString& first, const QString& second, QWidget* parent = nullptr);
    // The chip of a text, or null.
    [[nodiscard]] ThrottleButton* chip(const QString& amount) const;
    // Whether the chip of a text shows as chosen.
    [[nodiscard]] bool isChosen(const QString& amount) const;

private:
    void restyle();

    QPointer<PcWalletController> m_controller;
    QList<QPair<QString, ThrottleButton*>> m_chips;
};

// The amount box of the trading pane: for coin type 3 three columns of preset amounts, otherwise the amount
// input and its two-decimal mirror under the labels of the direction, over the band of the available
// balance ("wallet_balance") and the inert "tab_all".
class MoneyExchangeWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MoneyExchangeWidget(QWidget* parent = nullptr);

    [[nodiscard]] QList<ColumPaymentValue*> presetColumns() const;
    // The amount inputs and labels; null with the presets.
    [[nodiscard]] QLineEdit* amountField() const { return m_amount; }
    [[nodiscard]] QLineEdit* mirrorField() const { return m_mirror; }
    [[nodiscard]] QStringList amountLabels() const;
    [[nodiscard]] QString balanceText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void relabel();

    QPointer<PcWalletController> m_controller;
    QVBoxLayout* m_column = nullptr;
    // The box of the current layout, made anew when the coin type switches between them.
    QWidget* m_content = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_mirror = nullptr;
    QList<QLabel*> m_labels;
    QLabel* m_balance = nullptr;
    int m_builtCoinType = -1;
};

// Pane 6: buying or selling coins. The card chooser (open or closed, differing in its arrow), the channel
// place, the amount box, the deposit notice and the throttled "next" (a toast only).
class PcTransactionView final : public QWidget {
    Q_OBJECT
public:
    explicit PcTransactionView(QWidget* parent = nullptr);

    [[nodiscard]] WalletPaneBar* bar() const { return m_bar; }
    [[nodiscard]] ThrottleButton* cardChooser() const { return m_chooser; }
    [[nodiscard]] WalletChevron* chooserArrow() const { return m_arrow; }
    [[nodiscard]] MoneyExchangeWidget* exchange() const { return m_exchange; }
    [[nodiscard]] ThrottleButton* nextButton() const { return m_next; }

private:
    void showChooser();

    QPointer<PcWalletController> m_controller;
    WalletPaneBar* m_bar = nullptr;
    ThrottleButton* m_chooser = nullptr;
    QLabel* m_cardLabel = nullptr;
    WalletChevron* m_arrow = nullptr;
    MoneyExchangeWidget* m_exchange = nullptr;
    ThrottleButton* m_next = nullptr;
};

// Pane 7: the result after an order was submitted: the amount, the message by coin type and direction, the
// payment method and the throttled details button, which opens the order details.
class PcTransactionSuccessful final : public QWidget {
    Q_OBJECT
public:
    explicit PcTransactionSuccessful(QWidget* parent = nullptr);

    [[nodiscard]] WalletPaneBar* bar() const { return m_bar; }
    [[nodiscard]] QString amountText() const;
    [[nodiscard]] QString messageText() const;
    [[nodiscard]] QString methodText() const;
    [[nodiscard]] QString buttonText() const;
    [[nodiscard]] ThrottleButton* detailsButton() const { return m_details; }

    // The message and button texts of a coin type and direction.
    [[nodiscard]] static QString messageFor(int coinType, int direction);
    [[nodiscard]] static QString buttonFor(int coinType, int direction);

private:
    void refresh();

    QPointer<PcWalletController> m_controller;
    WalletPaneBar* m_bar = nullptr;
    QLabel* m_amount = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_method = nullptr;
    QLabel* m_buttonLabel = nullptr;
    ThrottleButton* m_details = nullptr;
};

} // namespace app
