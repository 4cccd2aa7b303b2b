#include "app/wallet/bill_details_view.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/throttle_button.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/registry.h"
#include "app/wallet/wallet_form_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kDetailPanel = 0xFFF7F7FC;
constexpr QRgb kDetailPurple = 0xFF6715FF;
constexpr QRgb kDetailGreen = 0xFF03AA64;
constexpr QRgb kDetailRed = 0xFFF9003C;
constexpr QRgb kDetailText = 0xFF181E23;
constexpr QRgb kDetailGrey = 0xFF8E8E93;
constexpr int kDetailWidth = 500;

// A rounded panel of the details; bordered for the summary.
class BillDetailPanel final : public QWidget {
public:
    explicit BillDetailPanel(bool bordered, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_bordered(bordered)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_bordered ? QPen(QColor(0x33181E23), 1) : Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kDetailPanel));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    bool m_bordered;
};

// The fee panel's ground: the wallet card's purple, drawn rounded.
class BillFeeGround final : public QWidget {
public:
    explicit BillFeeGround(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient ground(0, 0, width(), height());
        ground.setColorAt(0, QColor(0xFF7B3BFF));
        ground.setColorAt(1, QColor(0xFF4A0FC2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

qint64 hundredthsOf(const std::optional<Money>& amount)
{
    return amount ? amount->hundredths() : 0;
}

// A whole number of tenths to whole units, halves away from zero.
qint64 tenthsRounded(qint64 tenths)
{
    return tenths >= 0 ? (tenths + 5) / 10 : -((-tenths + 5) / 10);
}

// A label and its value on one line.
QHBoxLayout* detailLine(QWidget* label, QWidget* value)
{
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(value);
    return line;
}

} // namespace

BillDetailTexts BillDetailTexts::of(const PreTrade& trade, const QString& transactionTypeText, qint64 userId)
{
    BillDetailTexts texts;
    const bool sender = transactionTypeText == QStringLiteral("2");
    texts.directionKey = sender ? QStringLiteral("transfer_to") : QStringLiteral("receive_from");
    texts.nickname = trade.userNickname.value_or(QString());
    const bool incoming = trade.tradeType.value_or(0) == 1;
    const Money amount = Money::fromHundredths(hundredthsOf(trade.tradeAmount));
    texts.amount = (incoming ? QStringLiteral("+") : QStringLiteral("-")) + amount.toShortText();
    texts.amountColour = QColor::fromRgba(incoming ? kDetailGreen : kDetailRed);
    texts.showsFees = trade.feeUserId && *trade.feeUserId == userId;
    texts.tradeAmountKey = sender ? QStringLiteral("transfer_amount") : QStringLiteral("collection_amount");
    texts.tradeAmount = amount.toShortText();
    texts.handlingFee = Money::fromHundredths(hundredthsOf(trade.feeAmount)).toShortText();
    texts.serviceRate = QString::number(tenthsRounded(trade.serviceRate.value_or(0))) + QLatin1Char('%');
    const qint64 service = hundredthsOf(trade.serviceAmount);
    texts.serviceFee = Money::fromHundredths(service).toText();
    texts.serviceFeeToast = QString::number(service);
    texts.finalAmountKey = sender ? QStringLiteral("payment_amount") : QStringLiteral("received_amount");
    texts.finalAmount = Money::fromHundredths(hundredthsOf(trade.finalAmount)).toShortText();
    texts.statusKey = trade.status ? BillDetailsController::getStatus(trade.status) : QString();
    texts.transferTime = trade.createTime ? trade.createTime->shown() : QString();
    texts.collectionTime = trade.transferTime ? trade.transferTime->shown() : QString();
    texts.paymentMethod = trade.paymentType.value_or(-1) == 0 ? QStringLiteral("IM Wallet") : QStringLiteral("Wallet");
    texts.orderNo = trade.infoNo.value_or(QString());
    return texts;
}

BillDetailsView::BillDetailsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BillDetailsView"));
    framework::Registry& registry = framework::Registry::instance();
    BillDetailsController* controller = registry.tryFind<BillDetailsController>();
    if (!controller) {
        controller = &registry.put<BillDetailsController>(std::make_unique<BillDetailsController>());
    }
    m_controller = controller;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(this);
    page->setMaximumWidth(kDetailWidth);
    outer->addWidget(page);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto* bar = new wallet::WalletAppbarPc({.title = QStringLiteral("Bill detail"), .onBack = [] {
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->backFromDetails(WalletPane::billHistory);
        }
    }});
    m_back = bar->backButton();
    m_column->addWidget(bar);
    m_column->addStretch(1);
    m_controller->detail.listen(this, [this](const std::optional<CollectionDetails>&) { rebuild(); });
    rebuild();
}

void BillDetailsView::rebuild()
{
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->deleteLater();
        m_body->hide();
        m_body = nullptr;
        m_column->setStretch(1, 1);
        m_fees = nullptr;
        m_serviceFee = nullptr;
        m_amount = nullptr;
    }
    if (!m_controller || !m_controller->detail.value() || !m_controller->detail.value()->preTrade()) {
        return;
    }
    const PreTrade& trade = *m_controller->detail.value()->preTrade();
    const BillDetailTexts texts = BillDetailTexts::of(trade, m_controller->transactionTypeText, m_controller->userId);
    m_body = new QScrollArea(this);
    m_body->setObjectName(QStringLiteral("billDetailBody"));
    m_body->setWidgetResizable(true);
    m_body->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(20, 20, 20, 100);
    column->setSpacing(16);
    column->addWidget(summaryPanel(texts, trade));
    if (texts.showsFees) {
        column->addWidget(feesPanel(texts, Money::fromHundredths(hundredthsOf(trade.serviceAmount))));
    }
    column->addWidget(detailPanel(texts));
    column->addStretch(1);
    m_body->setWidget(inner);
    m_column->insertWidget(1, m_body, 1);
    // The body takes the height the empty page leaves to its spacer.
    m_column->setStretch(2, 0);
}

QWidget* BillDetailsView::summaryPanel(const BillDetailTexts& texts, const PreTrade& trade)
{
    auto* panel = new BillDetailPanel(true);
    panel->setObjectName(QStringLiteral("billSummary"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(10);
    ImageLoadOptions avatar;
    avatar.radius = 88;
    auto* picture = new ImageLoad(trade.userAvatar.value_or(QString()), avatar, panel);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* who = new QHBoxLayout;
    who->addStretch(1);
    who->addWidget(walletLabel(text(texts.directionKey.toUtf8().constData()) + QLatin1Char(' '), 14, 400,
                               QColor::fromRgba(kDetailText), panel));
    who->addWidget(walletLabel(texts.nickname, 14, 700, QColor::fromRgba(kDetailPurple), panel));
    who->addStretch(1);
    column->addLayout(who);
    m_amount = walletLabel(texts.amount, 21, 700, texts.amountColour, panel, Qt::AlignCenter);
    m_amount->setObjectName(QStringLiteral("billAmount"));
    column->addWidget(m_amount);
    return panel;
}

QWidget* BillDetailsView::feesPanel(const BillDetailTexts& texts, const Money& serviceAmount)
{
    auto* panel = new BillFeeGround;
    panel->setObjectName(QStringLiteral("billFees"));
    m_fees = panel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    const QColor white(Qt::white);
    const auto line = [&](const QString& label, const QString& value) {
        auto* valueLabel = walletLabel(value, 14, 700, white, nullptr, Qt::AlignRight | Qt::AlignVCenter);
        column->addLayout(detailLine(walletLabel(label, 14, 700, white, nullptr), valueLabel));
        return valueLabel;
    };
    line(text(texts.tradeAmountKey.toUtf8().constData()), texts.tradeAmount);
    line(text("handling_fee"), texts.handlingFee);
    auto* feeValue = walletLabel(texts.serviceFee, 14, 700, white, nullptr, Qt::AlignRight | Qt::AlignVCenter);
    const QString toast = QString::number(serviceAmount.hundredths());
    auto* feeButton = new ThrottleButton([toast] { UserNotices::toastTextCenter(toast); }, feeValue, panel);
    feeButton->setObjectName(QStringLiteral("billServiceFee"));
    feeButton->setFixedSize(feeValue->sizeHint().expandedTo(QSize(60, 20)));
    m_serviceFee = feeButton;
    column->addLayout(detailLine(walletLabel(text("service_fee") + QLatin1Char(' ') + texts.serviceRate, 14, 700,
                                             white, nullptr),
                                 feeButton));
    line(text(texts.finalAmountKey.toUtf8().constData()), texts.finalAmount);
    return panel;
}

QWidget* BillDetailsView::detailPanel(const BillDetailTexts& texts)
{
    auto* panel = new BillDetailPanel(false);
    panel->setObjectName(QStringLiteral("billDetailPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    const QColor label = QColor::fromRgba(kDetailGrey);
    const QColor value = QColor::fromRgba(kDetailText);
    auto* status = walletLabel(texts.statusKey.isEmpty() ? QString() : text(texts.statusKey.toUtf8().constData()), 12,
                               600, QColor::fromRgba(kDetailGreen), nullptr, Qt::AlignCenter);
    status->setObjectName(QStringLiteral("billStatusChip"));
    QColor chip = QColor::fromRgba(kDetailGreen);
    chip.setAlphaF(0.1);
    status->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 3px 8px;")
                              .arg(chip.name(QColor::HexArgb)));
    column->addLayout(detailLine(walletLabel(text("current_status"), 13, 400, label, nullptr), status));
    auto* divider = new QWidget(panel);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: rgba(24, 30, 35, 26);"));
    column->addWidget(divider);
    const auto line = [&](const char* key, const QString& shown) {
        column->addLayout(detailLine(walletLabel(text(key), 13, 400, label, nullptr),
                                     walletLabel(shown, 13, 600, value, nullptr, Qt::AlignRight | Qt::AlignVCenter)));
    };
    line("transfer_time", texts.transferTime);
    line("collection_time", texts.collectionTime.isEmpty() ? text("not_collected_yet") : texts.collectionTime);
    line("payment_method", texts.paymentMethod);
    line("order_no", texts.orderNo);
    return panel;
}

QStringList BillDetailsView::shownTexts() const
{
    QStringList shown;
    if (!m_body) {
        return shown;
    }
    for (const QLabel* label : m_body->widget()->findChildren<QLabel*>()) {
        shown.append(label->text());
    }
    return shown;
}

QColor BillDetailsView::amountColour() const
{
    return m_amount ? m_amount->palette().color(QPalette::WindowText) : QColor();
}

} // namespace app
