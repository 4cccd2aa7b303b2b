#pragma once

#include "app/service/money.h"
#include "app/service/records/wallet_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class MeController;
class PcWalletController;
class ThrottleButton;

// The registered desktop wallet controller, made and registered when none is.
PcWalletController& findOrCreatePcWalletController();

// The 56-pixel white title bar of the wallet's notice and trading panes: the back control on the left
// running onBack (none without one) and the title centred.
class WalletPaneBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    WalletPaneBar(const QString& title, std::function<void()> onBack, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QWidget* m_back = nullptr;
};

// A pane whose own widget comes with a later part of the wallet: a plain page named after the pane's class.
class WalletPanePlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit WalletPanePlaceholder(const QString& className, QWidget* parent = nullptr);
};

// The desktop balance card, 150 high on the wallet picture: three columns "available_balance", "frozen_amount"
// (red) and "total_balance" (their sum, green) with labels at 50 %, amounts in their shortest form, and the
// buttons "change_list", "record" and "bills" leading to the change log, the transaction history and the
// bill history. It does not depend on the account kind. (The newer layout's card of the same name is in
// app/wallet/wallet_home_pages.h.)
class CardPackage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 150;
    explicit CardPackage(QWidget* parent = nullptr);

    void setAmounts(Money available, Money frozen);
    [[nodiscard]] QString availableText() const;
    [[nodiscard]] QString frozenText() const;
    [[nodiscard]] QString totalText() const;
    // The button of a label key, or null.
    [[nodiscard]] QWidget* button(const QString& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_available = nullptr;
    QLabel* m_frozen = nullptr;
    QLabel* m_total = nullptr;
    std::map<QString, QWidget*> m_buttons;
};

// Pane 0: the wallet title bar "wallet" (no back arrow, the title after the empty leading place) and the
// balance card of the frame's wallet, redrawn when it changes.
class PcBankCardsView final : public QWidget {
    Q_OBJECT
public:
    explicit PcBankCardsView(QWidget* parent = nullptr);
    [[nodiscard]] CardPackage* card() const { return m_card; }

private:
    QPointer<PcWalletController> m_controller;
    CardPackage* m_card = nullptr;
};

// One wallet notice of pane 3: "recharge" or "withdraw", the fixed "Seen" with a check mark when read, the
// title, the content (at most three lines), the time as written ("yyyy-MM-dd – kk:mm", kk the hour 1 to 24)
// and the 100 by 36 action box by the processing state ("view", "processed" in grey, or "audit"), whose taps,
// one per 300 ms, run onOpen.
class MessageCard final : public QWidget {
    Q_OBJECT
public:
    MessageCard(const WalletMessage& message, std::function<void()> onOpen, QWidget* parent = nullptr);

    [[nodiscard]] QString kindText() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString buttonText() const;
    [[nodiscard]] bool showsSeen() const;
    [[nodiscard]] QString seenText() const;
    // Whether the action box is grey (the order was processed).
    [[nodiscard]] bool buttonIsGrey() const { return m_done; }
    [[nodiscard]] QWidget* button() const { return m_button; }

    // The time as the card writes it.
    [[nodiscard]] static QString formatTime(const QDateTime& time);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_kind = nullptr;
    QLabel* m_seen = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_buttonLabel = nullptr;
    QWidget* m_button = nullptr;
    bool m_done = false;
};

// Pane 3: the notices of the frame, one card each, or "you_don't_have_messages". The back icon reloads the
// notices when the order details were opened from them, resets the frame to its home and shows the
// information pane of the settings frame, where the notices are opened from.
class PcWalletMessagesView final : public QWidget {
    Q_OBJECT
public:
    explicit PcWalletMessagesView(QWidget* parent = nullptr);

    [[nodiscard]] WalletPaneBar* bar() const { return m_bar; }
    [[nodiscard]] QList<MessageCard*> cards() const;
    // The empty text, null while notices show.
    [[nodiscard]] QLabel* emptyLabel() const;

private:
    void rebuild();
    void goBack();

    QPointer<PcWalletController> m_controller;
    WalletPaneBar* m_bar = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
};

// Pane 9 of the settings frame: the title "information" and the row of the wallet notices with the unread
// badge (hidden at 0), whose tap opens the notices in the wallet frame.
class PcInformationView final : public QWidget {
    Q_OBJECT
public:
    explicit PcInformationView(QWidget* parent = nullptr);

    [[nodiscard]] QWidget* messagesRow() const { return m_row; }
    [[nodiscard]] QLabel* badge() const { return m_badge; }

private:
    void openMessages();

    QPointer<MeController> m_me;
    QWidget* m_row = nullptr;
    QLabel* m_badge = nullptr;
};

// The desktop wallet frame: a stack of the thirteen panes, one shown by PcWalletController::paneIndex (none
// outside 0 to 12). The order and bill details (8 and 12) are built anew on every visit and dropped when
// left; the others are built with the frame and kept while hidden. Pane 4 is empty.
class PCWalletView final : public QWidget {
    Q_OBJECT
public:
    explicit PCWalletView(QWidget* parent = nullptr);

    // The pane widget of an index as built now (a placeholder for 8 and 12 while they are not shown).
    [[nodiscard]] QWidget* pane(int index) const;
    // The pane on screen, null when none is.
    [[nodiscard]] QWidget* shownPane() const;
    // The class name of each pane, in index order.
    [[nodiscard]] static QString paneClassName(int index);

protected:
    // Each time the settings show the wallet, its balance is asked again: money may have come or gone in a
    // chat meanwhile, and the panes keep everything else as they were left.
    void showEvent(QShowEvent* event) override;

private:
    void showPane(int index);

    QPointer<PcWalletController> m_controller;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_none = nullptr;
    std::array<QWidget*, 13> m_panes{};
};

} // namespace app
