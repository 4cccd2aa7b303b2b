#pragma once

#include "app/service/records/wallet_records.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/range_message_widget.h"
#include "app/wallet/trading_records.h"

#include "framework/rx.h"

#include <QCoroTask>

#include <QColor>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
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

// A box drawn with a rounded fill, the trading pages' panels.
class TradingRoundedBox final : public QWidget {
public:
    TradingRoundedBox(QColor fill, qreal radius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
};

// A widget drawn again from its builder whenever one of the observables it follows changes.
class TradingRebuilt final : public QWidget {
public:
    TradingRebuilt(std::function<QWidget*(QWidget*)> build, QWidget* parent);

    template <typename T> void follow(const framework::Rx<T>& observable)
    {
        observable.listen(this, [this](const T&) { rebuild(); });
    }
    void rebuild();
    [[nodiscard]] QWidget* shown() const { return m_shown; }

private:
    std::function<QWidget*(QWidget*)> m_build;
    QWidget* m_shown = nullptr;
};

// The icon of a payment kind on the market pages, the kind given as the text an order lists it by: "" for
// a kind the table does not know or a text that is no whole number.
[[nodiscard]] QString marketKindAsset(const QString& kind);
// The icon of a payment channel by its payment_type: "lc_mp2" for a kind the table does not know.
[[nodiscard]] QString channelAsset(qint64 paymentType);
// The four kind icons a market row or card shows while no channels are loaded.
[[nodiscard]] QStringList allKindAssets();

// A row (at least 50 high) of one circular icon per payment channel in list order, the chosen kind ringed;
// a tap reports the channel's payment_type. Without a list the row is empty.
[[nodiscard]] QWidget* channelIconRow(const DataPayment& channels, int chosen,
                                      const std::function<QString(qint64)>& assetOf,
                                      const std::function<void(int)>& onTap, QMargins margins, bool centred,
                                      QWidget* parent);

// Shows a pane of the desktop wallet frame in the settings frame (made when missing).
void showDesktopWalletPane(int pane);

// The card of the chosen market order on the buy page: the selling method, the order's payment kinds
// (listed from the right), the seller's bank branch when a bank kind is accepted, and the split choice; a
// tap chooses the order again.
class SelectedTradingMarketWidget final : public TapArea {
    Q_OBJECT
public:
    SelectedTradingMarketWidget(const ListElementMarketTrading& offer, bool channelsLoaded,
                                std::function<void()> onTap, QWidget* parent = nullptr);
    // The kind icons from the right edge leftwards: the order's first kind first.
    [[nodiscard]] QStringList kindAssets() const { return m_kindAssets; }
    [[nodiscard]] bool showsBankBranch() const { return m_bankBranch; }
    // The texts by the object names of their labels ("sellingMethod", "bankBranch", "splitChoice").
    [[nodiscard]] QString shown(const QString& objectName) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_kindAssets;
    bool m_bankBranch = false;
};

} // namespace app
