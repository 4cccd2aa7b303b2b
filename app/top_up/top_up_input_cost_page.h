#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class MyButton;
class RangeMessageWidget;
class TopUpInputCostController;

// The insufficient-balance dialog of a refused order: "prompt", the direction's tip, "cancel" and
// "to_top_up", which for a top-up opens the web service's customer-service list and for a withdraw the
// wallet home. Only its buttons close it.
OverlayHost::Id showInsufficientBalanceDialog(bool topUp);

// The amount page "/TopUpInputCost".
class TopUpInputCostPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpInputCostPage(QWidget* parent = nullptr);
    ~TopUpInputCostPage() override;

    [[nodiscard]] TopUpInputCostController& controller() const { return *m_controller; }
    [[nodiscard]] QLineEdit* amountField() const { return m_field; }
    [[nodiscard]] MyButton* tab(int index) const { return index == 0 ? m_topUpTab : m_withdrawTab; }
    [[nodiscard]] RangeMessageWidget* rangeLabel() const { return m_range; }
    [[nodiscard]] QLabel* serviceFeeLabel() const { return m_feeLabel; }
    [[nodiscard]] QLabel* serviceFeeValue() const { return m_feeValue; }
    [[nodiscard]] QLabel* numberTitle() const { return m_numberTitle; }
    [[nodiscard]] MyButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] QWidget* recordButton() const { return m_record; }

    // The bottom button: the amount checked for text, then the confirmation box; the focus is removed when
    // the box has closed, at once, on the next turn and 100 ms later.
    void showSureDialog();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void redraw();
    void styleTabs();

    QPointer<TopUpInputCostController> m_controller;
    std::unique_ptr<TopUpInputCostController> m_fallback;
    QWidget* m_record = nullptr;
    MyButton* m_topUpTab = nullptr;
    MyButton* m_withdrawTab = nullptr;
    QLabel* m_numberTitle = nullptr;
    QLineEdit* m_field = nullptr;
    RangeMessageWidget* m_range = nullptr;
    QLabel* m_feeLabel = nullptr;
    QLabel* m_feeValue = nullptr;
    MyButton* m_confirm = nullptr;
    QWidget* m_tabStrip = nullptr;
};

} // namespace app
