/*
 * Builds the widgets the trading pages share: round payment icons, a row of them for the loaded
 * channels, a box that can rebuild its content, and the card of the chosen sell order. Payment
 * types become icon names through PaymentSheetAmounts, with one wrapper for the text kinds of an
 * order and another for the numeric types of a channel. Selection is fixed when an icon is
 * constructed, so showing another choice means building the row again, which TradingRebuilt can do
 * from its stored builder. A separate helper leads to a wallet pane inside the desktop settings.
 */
#include "app/wallet/trading_widgets.h"

#include "app/core/translation_service.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/ui_assets.h"
#include "app/core/app_theme.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "framework/registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kOfferText(0xFF333333);

QFont offerFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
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

// An unselected item still draws its ring, only in a transparent colour.
QColor PaymentMethodItem::ringColour() const
{
    return m_selected ? preferredTheme().focusColor : QColor(Qt::transparent);
}

void PaymentMethodItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ring = ringWidth();
    // A stroke is centred on its path, so the path moves in by half the ring to keep the outer
    // edge inside the widget. The second half-ring inset below ends the picture where the stroke
    // begins: with a ring of 2, the path lies 1 pixel in and the picture 2.
    const QRectF outer = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    const QRectF circle = outer.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    QPainterPath clip;
    clip.addEllipse(circle);
    // The saved state lets the clip be dropped before the ring is drawn; the ring lies outside the
    // picture circle and would otherwise be cut away.
    painter.save();
    painter.setClipPath(clip);
    painter.fillPath(clip, QColor(0xFFF3F4F8));
    const QPixmap picture = uiAssetPixmap(m_asset, circle.size().toSize());
    // With no picture the grey disc stays visible as a placeholder.
    if (!picture.isNull()) {
        painter.drawPixmap(circle.topLeft(), picture);
    }
    painter.restore();
    painter.setPen(QPen(ringColour(), ring));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(outer);
}

// ---- Shared page helpers ----

TradingRoundedBox::TradingRoundedBox(QColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void TradingRoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(rect(), m_radius, m_radius);
}

// The builder already runs inside this constructor, so it must be callable and whatever it
// captures must be ready by then.
TradingRebuilt::TradingRebuilt(std::function<QWidget*(QWidget*)> build, QWidget* parent)
    : QWidget(parent)
    , m_build(std::move(build))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Replaces the shown widget with a fresh one from the builder, which receives this box as the
// parent. The builder may return null, which leaves the box empty until the next rebuild.
void TradingRebuilt::rebuild()
{
    if (m_shown) {
        layout()->removeWidget(m_shown);
        m_shown->hide();
        // Deletion waits for the event loop because a rebuild may be started by a tap on a child
        // of the old widget, whose handler is then still running. Hiding it first keeps old and
        // new from showing together.
        m_shown->deleteLater();
        m_shown = nullptr;
    }
    m_shown = m_build(this);
    if (m_shown) {
        layout()->addWidget(m_shown);
        // Shown now, not on the layout's queued show: a hidden box counts for nothing in the layouts above,
        // and a page that sizes itself from them right after the rebuild would squeeze it.
        m_shown->show();
    }
}

// Text that is not a whole number gives an empty name, which the order card skips; surrounding
// spaces are tolerated, so " 2 " reads as 2.
QString marketKindAsset(const QString& kind)
{
    bool number = false;
    const int read = kind.trimmed().toInt(&number);
    return number ? PaymentSheetAmounts::paymentTypeAsset(QVariant(read)) : QString();
}

// Unlike marketKindAsset this never answers an empty name: a type without an icon of its own falls
// back to "lc_mp2".
QString channelAsset(qint64 paymentType)
{
    const QString asset = PaymentSheetAmounts::paymentTypeAsset(QVariant(paymentType));
    return asset.isEmpty() ? QStringLiteral("lc_mp2") : asset;
}

QStringList allKindAssets()
{
    return {QStringLiteral("lc_mp1"), QStringLiteral("lc_mp2"), QStringLiteral("lc_mp3"), QStringLiteral("lc_mp4")};
}

// Before a list is there, the result is an empty row that still holds its minimum height of 50.
// The tap callback is copied into each item, since it is called long after this function returns,
// while assetOf is needed only during the build.
QWidget* channelIconRow(const DataPayment& channels, int chosen, const std::function<QString(qint64)>& assetOf,
                        const std::function<void(int)>& onTap, QMargins margins, bool centred, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setMinimumHeight(50);
    if (!channels.list) {
        return row;
    }
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(margins);
    line->setSpacing(10);
    if (centred) {
        line->addStretch(1);
    }
    for (const ListElementPayment& channel : *channels.list) {
        // A channel without a type counts as 0. Selection compares types, not ids, so two channels
        // of the same type are both ringed.
        const int type = static_cast<int>(channel.paymentType.value_or(0));
        line->addWidget(new PaymentMethodItem(assetOf(type), type == chosen, [onTap, type] { onTap(type); }, row));
    }
    line->addStretch(1);
    return row;
}

// The pane is set before the settings destination is selected. The wallet controller is created if
// needed, but without a registered MeController the settings page index is left alone and only the
// destination changes.
void showDesktopWalletPane(int pane)
{
    findOrCreatePcWalletController().paneIndex.setValue(pane);
    if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
        // The settings frame's wallet pane.
        constexpr int kSettingsWalletPane = 1;
        me->settingsPageIndex.setValue(kSettingsWalletPane);
    }
    selectMainDestination(MainDestination::settings);
}

// ---- SelectedTradingMarketWidget ----

namespace {
constexpr qreal kOfferKindStripWidth = 73.3;
constexpr int kOfferKindHeight = 12;
const QColor kOfferCardGrey(0xFFF2F3F7);
} // namespace

SelectedTradingMarketWidget::SelectedTradingMarketWidget(const ListElementMarketTrading& offer, bool channelsLoaded,
                                                         std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("SelectedTradingMarketWidget"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);
    // The labels use a half-transparent copy, leaving kOfferText opaque for the values.
    QColor labelColour = kOfferText;
    labelColour.setAlphaF(0.5);
    // An empty label leaves out the left side, and the stretch still pushes the value to the right
    // edge.
    const auto line = [this, column, &labelColour](const QString& label, QWidget* value) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        if (!label.isEmpty()) {
            row->addWidget(makePlainLabel(label, offerFont(13), labelColour, Qt::AlignLeft | Qt::AlignVCenter, this));
        }
        row->addStretch(1);
        row->addWidget(value);
        column->addLayout(row);
    };
    // The object name given here is what shown() later searches for.
    const auto value = [this](const QString& shownText, const char* name) {
        auto* label = makePlainLabel(shownText, offerFont(13, true), kOfferText, Qt::AlignRight | Qt::AlignVCenter, this);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    line(text("Selling_method"), value(text("Non_Refundable"), "sellingMethod"));

    // The order that was never chosen has no kinds: it reads as kind 3.
    const std::vector<QString> kinds =
        offer.receiveMoneyPayTypeArray.empty() ? std::vector<QString>{QStringLiteral("3")} : offer.receiveMoneyPayTypeArray;
    QStringList assets;
    // Until the channels are loaded the card shows the full icon set, whatever kinds the order
    // lists.
    if (!channelsLoaded) {
        assets = allKindAssets();
    } else {
        for (const QString& kind : kinds) {
            const QString asset = marketKindAsset(kind);
            if (!asset.isEmpty()) {
                assets.append(asset);
            }
        }
    }
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("kindStrip"));
    strip->setFixedSize(qRound(kOfferKindStripWidth), kOfferKindHeight);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(3);
    stripRow->addStretch(1);
    // Listed from the right: the first kind sits at the right end.
    m_kindAssets = assets;
    // Kinds "1" and "3", if both have icons, are stored in that order but added as 3, then 1; the
    // leading stretch pushes them right, so 1 ends at the edge.
    for (auto asset = assets.crbegin(); asset != assets.crend(); ++asset) {
        auto* icon = new QLabel(strip);
        icon->setPixmap(uiAssetPixmap(*asset, QSize(kOfferKindHeight, kOfferKindHeight)));
        stripRow->addWidget(icon);
    }
    line(text("payment_type"), strip);

    // The branch line appears only when kind "1" is among the kinds, and stays blank if the order
    // has no bank address. This does not depend on the channels being loaded.
    m_bankBranch = std::find(kinds.begin(), kinds.end(), QStringLiteral("1")) != kinds.end();
    if (m_bankBranch) {
        line(text("bank_branch"), value(offer.receiveMoneyBankAddress.value_or(QString()), "bankBranch"));
    }
    // Only the value 1 means split; an absent value counts as 0 and reads as not split.
    line(QString(), value(text(offer.isSplite.value_or(0) == 1 ? "split" : "not_split"), "splitChoice"));
}

// Answers an empty string when no label has that name, as for "bankBranch" on an order without
// kind "1".
QString SelectedTradingMarketWidget::shown(const QString& objectName) const
{
    const auto* label = findChild<QLabel*>(objectName);
    return label ? label->text() : QString();
}

void SelectedTradingMarketWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOfferCardGrey);
    painter.drawRoundedRect(rect(), 20, 20);
    Q_UNUSED(event);
}

} // namespace app
