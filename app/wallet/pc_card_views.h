#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace app {

class InputTextCard;
class PcWalletController;
class ThrottleButton;
class WalletPaneBar;

// Pane 1: the title "list_of_cards" and, 36 pixels lower, the blue "add_cards" leading to the add-card form.
// Its back arrow shows the first pane.
class PcCardsListView final : public QWidget {
    Q_OBJECT
public:
    explicit PcCardsListView(QWidget* parent = nullptr);

    [[nodiscard]] WalletPaneBar* bar() const { return m_bar; }
    [[nodiscard]] ThrottleButton* addButton() const { return m_add; }

private:
    QPointer<PcWalletController> m_controller;
    WalletPaneBar* m_bar = nullptr;
    ThrottleButton* m_add = nullptr;
};

// Pane 2: the add-card form on the wallet's four card inputs, its blue "Add Card" and the grey note. Its back
// arrow shows the cards pane.
class PcAddNewCartView final : public QWidget {
    Q_OBJECT
public:
    explicit PcAddNewCartView(QWidget* parent = nullptr);

    [[nodiscard]] WalletPaneBar* bar() const { return m_bar; }
    [[nodiscard]] InputTextCard* nameInput() const { return m_name; }
    [[nodiscard]] InputTextCard* bankInput() const { return m_bank; }
    [[nodiscard]] InputTextCard* addressInput() const { return m_address; }
    [[nodiscard]] InputTextCard* numberInput() const { return m_number; }
    [[nodiscard]] ThrottleButton* addButton() const { return m_add; }

private:
    QPointer<PcWalletController> m_controller;
    WalletPaneBar* m_bar = nullptr;
    InputTextCard* m_name = nullptr;
    InputTextCard* m_bank = nullptr;
    InputTextCard* m_address = nullptr;
    InputTextCard* m_number = nullptr;
    ThrottleButton* m_add = nullptr;
};

// The grey note under the card forms.
QLabel* cardFormNote(QWidget* parent);

} // namespace app
