#pragma once

#include "app/service/records/top_up_members.h"
#include "app/top_up/top_up_order_detail_controller.h"
#include "app/top_up/top_up_order_list_controller.h"
#include "app/ui_kit/kit_buttons.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class RefreshLoadControl;
struct OrderDetailRow;

// One row of an order detail card: the label in bold at the left; at the right the value before review
// struck through, the arrow and the reviewed value in bold red, or a picture for a web address, or the
// value as text. White on the status card.
class OrderDetailRowView final : public QWidget {
    Q_OBJECT
public:
    OrderDetailRowView(const OrderDetailRow& row, bool onStatusCard, QWidget* parent = nullptr);

    [[nodiscard]] QString labelText() const;
    // What the value side shows as text (the value before review when reviewed); empty for a picture.
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QString reviewedText() const;
    [[nodiscard]] bool struckThrough() const;
    [[nodiscard]] bool showsPicture() const { return m_picture != nullptr; }

private:
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    QLabel* m_reviewed = nullptr;
    QWidget* m_picture = nullptr;
};

// The route "/TopUpOrderDetail": the order's status card, its account card, the count-down of an open
// order and its refresh button, and the app bar's "support".
class TopUpOrderDetailPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpOrderDetailPage(QWidget* parent = nullptr);

    [[nodiscard]] TopUpOrderDetailController* controller() const { return m_controller; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QList<OrderDetailRowView*> statusRowViews() const;
    [[nodiscard]] QList<OrderDetailRowView*> accountRowViews() const;

private:
    void rebuild();
    QWidget* statusCard();
    QWidget* accountCard(const char* titleKey, bool withCopy);
    QWidget* countDownArea();

    QPointer<TopUpOrderDetailController> m_controller;
    QWidget* m_bar = nullptr;
    QVBoxLayout* m_content = nullptr;
    QLabel* m_countDown = nullptr;
    QWidget* m_countDownBox = nullptr;
    bool m_rebuildQueued = false;
};

// One order of the list: the state chip, the order number and amount, the start time and the initiator,
// and "details"; a tap anywhere (300 ms throttle) or on "details" runs onOpen.
class OrderCard final : public QWidget {
    Q_OBJECT
public:
    OrderCard(const OrderItem& order, std::function<void()> onOpen, QWidget* parent = nullptr);

    [[nodiscard]] QString stateText() const;
    [[nodiscard]] QColor stateColor() const;
    [[nodiscard]] QString amountText() const;
    [[nodiscard]] QString startTimeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_state = nullptr;
    QColor m_stateColor;
    QLabel* m_amount = nullptr;
    QLabel* m_startTime = nullptr;
};

// The route "/TopUpOrderList": the app bar, the connection banner and the pull-to-refresh list of order
// cards with its always shown load-more footer, or "no_data".
class TopUpOrderListPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpOrderListPage(QWidget* parent = nullptr);

    [[nodiscard]] TopUpOrderListController* controller() const { return m_controller; }
    [[nodiscard]] QList<OrderCard*> cards() const;
    [[nodiscard]] bool showsNoData() const;
    [[nodiscard]] RefreshLoadControl* footer() const { return m_footer; }
    // What a pull-down past the top and a pull-up past the end do.
    void pullDown();
    void pullUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    QPointer<TopUpOrderListController> m_controller;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_listArea = nullptr;
    QVBoxLayout* m_rows = nullptr;
    RefreshLoadControl* m_header = nullptr;
    RefreshLoadControl* m_footer = nullptr;
    QLabel* m_noData = nullptr;
};

} // namespace app
