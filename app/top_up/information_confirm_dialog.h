#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class MyButton;

// One row of the confirmation box.
struct InformationConfirmItemModel {
    QString label;
    QString value;
};

// What the confirmation box shows and does. The confirm action runs on the button; it decides whether the
// box closes.
struct InformationConfirmContent {
    QString typeText;
    QString amountText;
    QList<InformationConfirmItemModel> items;
    QString buttonText;
    std::function<void()> onConfirm;
};

// The confirmation box before an order is sent: the title "confirmation_information", a white card with
// "type", "amount" and the given rows (label bold on the left, value on the right), a divider and the
// full-width button.
class InformationConfirmBox final : public QWidget {
    Q_OBJECT
public:
    explicit InformationConfirmBox(InformationConfirmContent content, QWidget* parent = nullptr);

    // The rows as shown, label and value, top to bottom.
    [[nodiscard]] QList<InformationConfirmItemModel> shownRows() const { return m_rows; }
    [[nodiscard]] MyButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<InformationConfirmItemModel> m_rows;
    MyButton* m_button = nullptr;
};

// Shows the box as a modal overlay that a tap outside closes; answers its id (0 without a window).
OverlayHost::Id openInformationConfirmDialog(InformationConfirmContent content);
// The same, completing when the box has closed, in whatever way.
QCoro::Task<> showInformationConfirmDialog(InformationConfirmContent content);

} // namespace app
