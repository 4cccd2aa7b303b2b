#pragma once

#include "app/service/records/wallet_records.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/range_message_widget.h"
#include "app/wallet/trading_records.h"

#include <QCoroTask>

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace app {

class TransactionController;

// A payment type's circular button, 70 by 70: its picture filling the circle, with a ring 2 wide in the
// theme's focus colour when it is the chosen one (0.6 wide and transparent otherwise).
class PaymentMethodItem final : public TapArea {
    Q_OBJECT
public:
    static constexpr int kSide = 70;

    PaymentMethodItem(const QString& asset, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] QString asset() const { return m_asset; }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] qreal ringWidth() const { return m_selected ? 2.0 : 0.6; }
    [[nodiscard]] QColor ringColour() const;
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_asset;
    bool m_selected;
};

// A market sell offer as a card: its amount, seller and payment type; a tap runs the offer choice.
class SelectedTradingMarketWidget final : public TapArea {
    Q_OBJECT
public:
    SelectedTradingMarketWidget(const ListElementMarketTrading& offer, std::function<void()> onTap,
                                QWidget* parent = nullptr);
};

// The offer choice of the market list: the offer stored, another buy page opened and awaited, then the
// first market page loaded again and the chosen payment type reset.
QCoro::Task<> selectItem(TransactionController& controller, ListElementMarketTrading offer);

} // namespace app
