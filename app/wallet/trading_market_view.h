#pragma once

#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/service/records/wallet_records.h"
#include "app/wallet/trading_records.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;

namespace app {

class ImAppBar;
class MyButton;
class RefreshLoadControl;
class TradingRebuilt;
class TransactionController;

// One sell order of the market: the seller's avatar and nickname, the payment kinds it accepts, its
// amount and the split choice; a tap chooses the order.
class TradingMarketWidget final : public TapArea {
    Q_OBJECT
public:
    TradingMarketWidget(const ListElementMarketTrading& offer, bool channelsLoaded, std::function<void()> onTap,
                        QWidget* parent = nullptr);
    // The kind icons in their order.
    [[nodiscard]] QStringList kindAssets() const { return m_kindAssets; }
    // The texts by the object names of their labels ("offerNickname", "offerAmount", "offerSplit").
    [[nodiscard]] QString shown(const QString& objectName) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_kindAssets;
};

// The market's filter sheet: the price range in whole units, the split choice and the payment kind;
// "cancel" leaves the filter as it is, "submit" loads the market with it and closes the sheet at once.
class MarketFilterWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSheetHeight = 450;
    MarketFilterWidget(TransactionController& controller, std::function<void()> close, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* startPriceField() const { return m_start; }
    [[nodiscard]] QLineEdit* endPriceField() const { return m_end; }
    [[nodiscard]] QWidget* splitBox() const { return m_split; }
    [[nodiscard]] QWidget* noSplitBox() const { return m_noSplit; }
    [[nodiscard]] MyButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] MyButton* submitButton() const { return m_submit; }
    // The channel icons in their order.
    [[nodiscard]] QStringList channelAssets() const;
    // The border width of a split box (2 for the chosen one, 0.6 otherwise).
    [[nodiscard]] static qreal borderOf(const QWidget* box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<TransactionController> m_controller;
    std::function<void()> m_close;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QWidget* m_split = nullptr;
    QWidget* m_noSplit = nullptr;
    TradingRebuilt* m_channels = nullptr;
    MyButton* m_cancel = nullptr;
    MyButton* m_submit = nullptr;
};

// Shows the filter sheet of the market at the bottom of the window; answers its id.
OverlayHost::Id showMarketFilter(TransactionController& controller);

// The market page "/withdraw_page": the sell orders of other users, refreshed by a pull, paged at the end
// of the scroll, filtered through the sheet; a row opens the buy page for that order.
class TransactionWallet final : public QWidget {
    Q_OBJECT
public:
    explicit TransactionWallet(QWidget* parent = nullptr);

    [[nodiscard]] TransactionController& controller() const { return *m_controller; }
    [[nodiscard]] ImAppBar* appBar() const { return m_bar; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget* filterButton() const { return m_filter; }
    [[nodiscard]] QList<TradingMarketWidget*> rows() const;
    // The pull at the top: the first market page again, without filter.
    void pullToRefresh();
    [[nodiscard]] RefreshLoadControl* refresher() const { return m_refresher; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void keepScrollable();

    QPointer<TransactionController> m_controller;
    ImAppBar* m_bar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_filter = nullptr;
    RefreshLoadControl* m_refresher = nullptr;
    TradingRebuilt* m_rows = nullptr;
};

} // namespace app
