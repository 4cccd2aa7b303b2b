#pragma once

#include "framework/navigator.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class ImAppBar;
class MyButton;
class TransactionController;

// The route's binding: the shared trading controller, registered when none is, with the route's arguments.
class TransactionWalletSubmitBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The amount box of the buy page: "+", the amount field and "−", the range hint and the wallet balance.
class TradingAmountBox final : public QWidget {
    Q_OBJECT
public:
    explicit TradingAmountBox(TransactionController& controller, QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QWidget* plusButton() const { return m_plus; }
    [[nodiscard]] QWidget* minusButton() const { return m_minus; }

private:
    void rebuildRange();

    QPointer<TransactionController> m_controller;
    QLineEdit* m_field = nullptr;
    QWidget* m_plus = nullptr;
    QWidget* m_minus = nullptr;
    QVBoxLayout* m_rangeHolder = nullptr;
};

// The buy page "/TransactionSubmitWallet": one page for coin type 6, two steps (amount, then payment)
// otherwise. Everything it shows and does is the trading controller's.
class TransactionSubmitWallet final : public QWidget {
    Q_OBJECT
public:
    explicit TransactionSubmitWallet(QWidget* parent = nullptr);
    ~TransactionSubmitWallet() override;

    // Out of line: the controller's type is only declared here.
    [[nodiscard]] TransactionController& controller() const;
    [[nodiscard]] ImAppBar* appBar() const { return m_bar; }
    [[nodiscard]] bool singlePage() const;
    // The page of the two-step layout now in view (0 amount, 1 payment); 0 in the single page.
    [[nodiscard]] int shownStep() const { return m_shownStep; }
    // The back action: one step back from the payment step, else the page closes.
    void back();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSinglePage();
    QWidget* buildTwoSteps();
    QWidget* amountStep();
    QWidget* paymentStep();
    QWidget* paymentTitle(QWidget* parent);
    QWidget* channelStrip(QWidget* parent);
    QWidget* accountsBox(QWidget* parent);
    QWidget* feeBox(QWidget* parent);
    MyButton* nextButton(const QString& name, std::function<void()> onTap, QWidget* parent);
    void placeSteps(qreal offset);
    void animateToStep(int step);

    QPointer<TransactionController> m_controller;
    std::unique_ptr<TransactionController> m_fallback;
    ImAppBar* m_bar = nullptr;
    QWidget* m_pager = nullptr;
    QWidget* m_steps[2] = {nullptr, nullptr};
    int m_shownStep = 0;
    qreal m_offset = 0;
};

} // namespace app
