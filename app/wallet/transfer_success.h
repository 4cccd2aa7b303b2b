#pragma once

#include "app/service/records/record_json.h"
#include "app/service/records/wallet_records.h"
#include "framework/controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace app {

class RoutePane;

// The outcome of a step of a chat transfer: the sender's created order, or the partner's collection or
// payment. The flows fill it and then show the chat area's result pane; it keeps its last values.
class SuccessTransferController final : public framework::Controller {
    Q_OBJECT
public:
    QString resultTitle;
    // The amount in wallet units as a decimal text.
    QString amountText;
    PreTrade order;
};

// The result pane, 600 wide: the picture, the title, the amount in its shortest form, the order's times
// (each row only when the order has that time) and "done". "done" and the back arrow show the
// conversation; opened as a route, they close it too.
class TransferSuccess final : public QWidget {
    Q_OBJECT
public:
    explicit TransferSuccess(QWidget* parent = nullptr);

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString amountShown() const;
    // The time row's value, empty while the row is hidden: "transfer_time" or "receive_time".
    [[nodiscard]] QString timeShown(const QString& row) const;
    [[nodiscard]] QWidget* doneButton() const { return m_done; }
    [[nodiscard]] QWidget* backButton() const;
    void leave();

    // The amount text read exactly and written in its shortest form; "0.0" for an empty or unreadable text.
    [[nodiscard]] static QString amountForm(const QString& amountText);
    // A wallet date-time written "yyyy-MM-dd HH:mm:ss" as the server wrote it; empty when there is none.
    [[nodiscard]] static QString timeForm(const std::optional<records::WrittenDateTime>& time);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QWidget* m_bar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_amount = nullptr;
    QWidget* m_createRow = nullptr;
    QLabel* m_createTime = nullptr;
    QWidget* m_receiveRow = nullptr;
    QLabel* m_receiveTime = nullptr;
    QWidget* m_done = nullptr;
    RoutePane* m_route = nullptr;
};

} // namespace app
