#pragma once

#include "app/top_up/top_up_select_card_controller.h"
#include "app/service/records/top_up_members.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace app {

class MyButton;
class PaymentMethodItem;
namespace library {
class CustomCheckBox;
}

// One payment account of the member: the name in bold over the number, and a check box that shows the
// choice; a tap anywhere on the card runs the action (the box has none of its own).
class CardItem final : public TapArea {
    Q_OBJECT
public:
    CardItem(const UserBankAccountModel& account, bool selected, std::function<void()> onTap,
             QWidget* parent = nullptr);
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] library::CustomCheckBox* checkBox() const { return m_box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected;
    library::CustomCheckBox* m_box = nullptr;
};

// The closing entry of the account list: the add text and a "+".
class AddBankCardItem final : public TapArea {
    Q_OBJECT
public:
    AddBankCardItem(const QString& text, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// The card selection "/TopUpSelectCard".
class TopUpSelectCardPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpSelectCardPage(QWidget* parent = nullptr);
    ~TopUpSelectCardPage() override;

    [[nodiscard]] TopUpSelectCardController& controller() const { return *m_controller; }
    [[nodiscard]] QList<CardItem*> cards() const { return m_cards; }
    [[nodiscard]] AddBankCardItem* addEntry() const { return m_add; }
    [[nodiscard]] QList<PaymentMethodItem*> channels() const { return m_channels; }
    [[nodiscard]] MyButton* submitButton() const { return m_submit; }
    [[nodiscard]] QLabel* amountLabel() const { return m_amount; }

    // The confirm button: the withdraw's disclaimer first, then the confirmation box.
    void onSubmitShowAlert();
    // The confirmation box for the chosen account; nothing without one or before the order is loaded.
    void onSubmitShowAlertTap();
    // The pop-up of a refused withdraw ("20004"); nothing for a top-up.
    void showInsufficientBalanceDialog();
    // The pop-up of an amount without payment channels.
    void showNoChannelPopUp();

private:
    void rebuild();
    QWidget* header(QWidget* parent);
    QWidget* paymentMethod(QWidget* parent);

    QPointer<TopUpSelectCardController> m_controller;
    std::unique_ptr<TopUpSelectCardController> m_fallback;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    QList<CardItem*> m_cards;
    QList<PaymentMethodItem*> m_channels;
    AddBankCardItem* m_add = nullptr;
    MyButton* m_submit = nullptr;
    QLabel* m_amount = nullptr;
    OverlayHost::Id m_noChannelPopUp = 0;
};

} // namespace app
