#pragma once

#include "app/service/records/wallet_account_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace app {

class ThrottleButton;

// The words a bank picker shows; each page that offers banks gives its own.
struct BankPickerTexts {
    // In the field while no bank is picked.
    QString placeholder;
    // In place of the name of a bank that has none.
    QString unnamed;
    // The list's closing button.
    QString done;
};

// "select_the_bank_card", "bank_name" and "done".
[[nodiscard]] BankPickerTexts defaultBankPickerTexts();

// The list of a bank picker, shown as a dialog: one row per bank (its name in bold over its code, with a
// check box that shows whether it is the picked one) and "done". A tap on a row or its box hands the row's
// index to the picker's owner; "done" closes the list.
class BankPickerList final : public QWidget {
    Q_OBJECT
public:
    BankPickerList(BankPickerTexts texts, std::function<void(int)> onPick, std::function<void()> onDone,
                   QWidget* parent = nullptr);

    void setBanks(const QList<BankCard>& banks);
    // One per bank, in the list's order.
    [[nodiscard]] QList<QWidget*> rows() const { return m_rowWidgets; }
    [[nodiscard]] ThrottleButton* doneButton() const { return m_done; }

private:
    BankPickerTexts m_texts;
    std::function<void(int)> m_onPick;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_rowWidgets;
    ThrottleButton* m_done = nullptr;
};

// A framed field that shows the picked bank's name (or the placeholder) over its code, with a drop-down
// arrow; a tap opens the bank list in a dialog of 60 % of the window's height. The picker only shows: the
// owner keeps the banks and which one is picked (BankCard::selected), hears a pick through onPick and hands
// the banks back with setBanks, which also redraws an open list.
class BankPicker final : public QWidget {
    Q_OBJECT
public:
    BankPicker(BankPickerTexts texts, std::function<void(int)> onPick, QWidget* parent = nullptr);
    ~BankPicker() override;

    void setBanks(const QList<BankCard>& banks);
    [[nodiscard]] const QList<BankCard>& banks() const { return m_banks; }
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] QString shownCode() const;

    // Opens the list (what a tap on the field does); nothing while it is open already.
    void openList();
    void closeList();
    // The open list, or null.
    [[nodiscard]] BankPickerList* list() const { return m_listId != 0 ? m_list.data() : nullptr; }

    static constexpr int kFieldHeight = 56;
    static constexpr qreal kListHeightShare = 0.6;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    BankPickerTexts m_texts;
    std::function<void(int)> m_onPick;
    QList<BankCard> m_banks;
    QLabel* m_name = nullptr;
    QLabel* m_code = nullptr;
    QPointer<BankPickerList> m_list;
    std::uint64_t m_listId = 0;
};

} // namespace app
