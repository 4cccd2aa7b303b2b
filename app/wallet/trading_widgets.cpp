#include "app/wallet/trading_widgets.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/ui_assets.h"
#include "app/core/app_theme.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/transaction_controller.h"
#include "framework/nested_navigation.h"
#include "framework/navigator.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kOfferRing(0xFF376BF5);
const QColor kOfferText(0xFF333333);
const QColor kOfferGrey(0xFF8A8A8A);

QFont offerFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The icon of an order's first accepted payment kind, "" when it has none the table knows.
QString offerKindAsset(const ListElementMarketTrading& offer)
{
    if (offer.receiveMoneyPayTypeArray.empty()) {
        return QString();
    }
    return PaymentSheetAmounts::paymentTypeAsset(QVariant::fromValue(offer.receiveMoneyPayTypeArray.front()));
}

} // namespace

// ---- PaymentMethodItem ----

PaymentMethodItem::PaymentMethodItem(const QString& asset, bool selected, std::function<void()> onTap,
                                     QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_asset(asset)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("PaymentMethodItem"));
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
}

QColor PaymentMethodItem::ringColour() const
{
    return m_selected ? preferredTheme().focusColor : QColor(Qt::transparent);
}

void PaymentMethodItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ring = ringWidth();
    const QRectF outer = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    const QRectF circle = outer.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip);
    painter.fillPath(clip, QColor(0xFFF3F4F8));
    const QPixmap picture = uiAssetPixmap(m_asset, circle.size().toSize());
    if (!picture.isNull()) {
        painter.drawPixmap(circle.topLeft(), picture);
    }
    painter.restore();
    painter.setPen(QPen(ringColour(), ring));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(outer);
}

// ---- SelectedTradingMarketWidget ----

SelectedTradingMarketWidget::SelectedTradingMarketWidget(const ListElementMarketTrading& offer,
                                                         std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("SelectedTradingMarketWidget"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    const QString seller = offer.receiveMoneyUserNikename.value_or(QString());
    auto* name = makePlainLabel(seller, offerFont(14, true), kOfferText, Qt::AlignLeft | Qt::AlignVCenter, this);
    name->setObjectName(QStringLiteral("offerSeller"));
    column->addWidget(name);
    const std::optional<Money> original = offer.originalAmount;
    auto* amount = makePlainLabel(original ? formatNumber(*original) : QString(), offerFont(18, true),
                                  kOfferRing, Qt::AlignLeft | Qt::AlignVCenter, this);
    amount->setObjectName(QStringLiteral("offerAmount"));
    column->addWidget(amount);
    row->addLayout(column, 1);
    const QString asset = offerKindAsset(offer);
    if (!asset.isEmpty()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(uiAssetPixmap(asset, QSize(28, 28)));
        row->addWidget(icon);
    }
    auto* chevron = makePlainLabel(QStringLiteral("›"), offerFont(22), kOfferGrey, Qt::AlignCenter, this);
    row->addWidget(chevron);
}

QCoro::Task<> selectItem(TransactionController& controller, ListElementMarketTrading offer)
{
    QPointer<TransactionController> self(&controller);
    controller.selectedOffer = std::move(offer);
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return;
    }
    QVariantMap handed;
    handed.insert(QStringLiteral("walletBalance"), controller.arguments.walletBalance);
    handed.insert(QStringLiteral("transactionType"), controller.arguments.transactionType);
    handed.insert(QStringLiteral("gold_type"), controller.arguments.goldType);
    auto opened = framework::openAndWait(*navigator, QStringLiteral("/TransactionSubmitWallet"), handed);
    co_await std::move(opened);
    if (!self) {
        co_return;
    }
    auto reload = self->initTradingMarketList();
    co_await std::move(reload);
    if (self) {
        self->selectedPaymentType.setValue(0);
    }
}

} // namespace app
