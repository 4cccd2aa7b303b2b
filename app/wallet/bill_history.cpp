#include "app/wallet/bill_history.h"

#include "app/core/app_theme.h"
#include "app/core/translation_service.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/picker_sheet.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/bill_filter_chips.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "app/wallet/wallet_form_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kBillPurple = 0xFF6715FF;
constexpr QRgb kBillPanel = 0xFFF7F7FC;
constexpr QRgb kBillGrey = 0xFFAAAAAA;
constexpr QRgb kBillText = 0xFF181E23;
constexpr int kBillPageWidth = 500;
constexpr int kFilterWidth = 400;
constexpr int kPickerWidth = 500;
constexpr int kPickerHeight = 350;
// The latest day the date picker offers lies this far after now.
constexpr qint64 kPickerAheadSeconds = 86400;
// How many years before the latest one the year wheel offers.
constexpr int kPickerYears = 30;
// The origin a bill opened from the bill list carries.
constexpr int kBillListOrigin = 14;

// The user type that decides which bill types a user sees: the wallet frame's, else the stored one.
QString billBarUserType()
{
    if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
        return wallet->userType.value();
    }
    return storedUserType(QString());
}

// The filter icon of the bar: a funnel.
class BillFunnelIcon final : public QWidget {
public:
    explicit BillFunnelIcon(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xFF312B3E), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath funnel;
        funnel.moveTo(6, 8);
        funnel.lineTo(24, 8);
        funnel.lineTo(17, 16);
        funnel.lineTo(17, 23);
        funnel.lineTo(13, 21);
        funnel.lineTo(13, 16);
        funnel.closeSubpath();
        painter.drawPath(funnel);
    }
};

// The red information mark of the date picker's hint strip.
class BillInfoMark final : public QWidget {
public:
    explicit BillInfoMark(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFFF9003C));
        painter.drawEllipse(QRectF(1, 1, 16, 16));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9, 8), QPointF(9, 13));
        painter.drawPoint(QPointF(9, 5));
    }
};

// A dialog's closing through its overlay id.
std::function<void()> dialogCloser(OverlayHost* host, OverlayHost::Id id)
{
    QPointer<OverlayHost> alive(host);
    return [alive, id] {
        if (alive) {
            alive->dismissId(id);
        }
    };
}

} // namespace

bool billRowsUseDarkTheme()
{
    return &themeForPreference(UserData::instance().theme()) == &darkTheme();
}

void openBillEntry(const TransactionData& entry)
{
    const OrderFacts o(entry);
    const qint64 source = o.integer("source_type");
    PcWalletController& wallet = findOrCreatePcWalletController();
    if (source == 6 || source == 4) {
        framework::Registry& registry = framework::Registry::instance();
        BillDetailsController* bill = registry.tryFind<BillDetailsController>();
        if (!bill) {
            bill = &registry.put<BillDetailsController>(std::make_unique<BillDetailsController>());
        }
        bill->originMarker = kBillListOrigin;
        wallet.gotToBillDetails(billIdOf(entry), static_cast<int>(source),
                                QString::number(o.integer("transaction_type")));
        return;
    }
    pointOrderDetailsAt(o.integer("id"));
    wallet.goToTransDetails(QString());
}

// ---- Rows ----

BillCard::BillCard(const TransactionData& entry, QWidget* parent)
    : HistoryCard(entry, HistoryRowTexts::ofBill(entry, billRowsUseDarkTheme()), &openBillEntry, parent)
{
    setObjectName(QStringLiteral("billCard"));
}

// ---- The type bar ----

BillFilterBar::BillFilterBar(TransactionsHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("billFilterBar"));
    const bool seller = billBarUserType() != QStringLiteral("2");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    QPointer<TransactionsHistoryController> target = m_controller;
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    first->setSpacing(8);
    second->setSpacing(8);
    for (int selection = 0; selection < kBillTypeCount; ++selection) {
        const bool market = selection == 3 || selection == 4;
        if (market && !seller) {
            m_buttons.append(nullptr);
            continue;
        }
        const BillType& type = billTypeOf(selection);
        auto* button = new BillFilterButton(
            false,
            [target, selection] {
                if (!target) {
                    return;
                }
                const BillType& chosen = billTypeOf(selection);
                target->statusFilter.setValue(selection);
                framework::startTask(target->getBillsHistory(chosen.tradeType, chosen.transactionType),
                                     QStringLiteral("bills"));
            },
            text(type.labelKey), this);
        (selection < 3 ? first : second)->addWidget(button, 1);
        m_buttons.append(button);
    }
    column->addLayout(first);
    column->addLayout(second);
    m_controller->statusFilter.listen(this, [this](int) { restyle(); });
    restyle();
}

BillFilterButton* BillFilterBar::button(int selection) const
{
    return selection >= 0 && selection < m_buttons.size() ? m_buttons.at(selection) : nullptr;
}

void BillFilterBar::restyle()
{
    if (!m_controller) {
        return;
    }
    for (int selection = 0; selection < m_buttons.size(); ++selection) {
        if (BillFilterButton* button = m_buttons.at(selection)) {
            button->setSelected(m_controller->statusFilter.value() == selection);
        }
    }
}

void BillFilterBar::paintEvent(QPaintEvent*)
{
    // Rounded upper corners only.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.setFillRule(Qt::WindingFill);
    panel.addRoundedRect(QRectF(rect()), 12, 12);
    panel.addRect(QRectF(0, height() / 2.0, width(), height() / 2.0));
    painter.fillPath(panel.simplified(), Qt::white);
}

// ---- The filter dialog ----

BillFilterItemBar::BillFilterItemBar(TransactionsHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("billFilterItemBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    first->setSpacing(8);
    second->setSpacing(8);
    QPointer<TransactionsHistoryController> target = m_controller;
    for (int selection = 0; selection < kBillTypeCount; ++selection) {
        auto* chip = new BillFilterItem(
            false,
            [target, selection] {
                if (target) {
                    target->billTypeChoice.setValue(selection);
                    target->transactionType.setValue(billTypeOf(selection).transactionType);
                }
            },
            text(billTypeOf(selection).labelKey), this);
        (selection < 3 ? first : second)->addWidget(chip, 1);
        m_chips.append(chip);
    }
    column->addLayout(first);
    column->addLayout(second);
    m_controller->billTypeChoice.listen(this, [this](int) { restyle(); });
    restyle();
}

BillFilterItem* BillFilterItemBar::chip(int selection) const
{
    return selection >= 0 && selection < m_chips.size() ? m_chips.at(selection) : nullptr;
}

void BillFilterItemBar::restyle()
{
    if (!m_controller) {
        return;
    }
    for (int selection = 0; selection < m_chips.size(); ++selection) {
        m_chips.at(selection)->setSelected(m_controller->billTypeChoice.value() == selection);
    }
}

FilterWidget::FilterWidget(TransactionsHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("FilterWidget"));
    setFixedWidth(kFilterWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(walletLabel(text("filter"), 16, 700, QColor(kBillText), this, Qt::AlignCenter));
    column->addWidget(walletLabel(text("date"), 13, 700, QColor(kBillText), this));
    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    QPointer<TransactionsHistoryController> target = m_controller;
    for (int which : {1, 2}) {
        auto* label = walletLabel(QString(), 13, 400, QColor(kBillText), nullptr, Qt::AlignCenter);
        label->setObjectName(QStringLiteral("billDateText"));
        label->setStyleSheet(QStringLiteral("QLabel { background: white; border-radius: 8px; }"));
        auto* box = new ThrottleButton(
            [target, which] {
                if (target) {
                    target->openDatePicker(which);
                }
            },
            label, this);
        box->setObjectName(which == 1 ? QStringLiteral("billStartBox") : QStringLiteral("billEndBox"));
        box->setFixedHeight(50);
        dates->addWidget(box, 1);
        (which == 1 ? m_startBox : m_endBox) = box;
        (which == 1 ? m_startText : m_endText) = label;
    }
    column->addLayout(dates);
    column->addWidget(walletLabel(text("type"), 13, 700, QColor(kBillText), this));
    m_chips = new BillFilterItemBar(controller, this);
    column->addWidget(m_chips);
    column->addSpacing(8);
    MyButtonOptions confirm;
    confirm.width = kFilterWidth - 40;
    confirm.height = 57;
    confirm.backgroundColor = QColor::fromRgba(kBillPurple);
    m_confirm = new MyButton(
        [this] {
            if (m_controller && m_controller->confirmBillFilter()) {
                close();
            }
        },
        text("confirm"), confirm, this);
    column->addWidget(m_confirm);
    MyButtonOptions reset = confirm;
    reset.backgroundColor = QColor::fromRgba(kBillGrey);
    m_reset = new MyButton(
        [this] {
            QPointer<TransactionsHistoryController> held = m_controller;
            close();
            if (held) {
                held->resetBillFilter();
            }
        },
        text("reset"), reset, this);
    column->addWidget(m_reset);
    m_controller->startLabel.listen(this, [this](const QString& label) { m_startText->setText(label); });
    m_controller->endLabel.listen(this, [this](const QString& label) { m_endText->setText(label); });
    m_startText->setText(m_controller->startLabel.value());
    m_endText->setText(m_controller->endLabel.value());
}

FilterWidget* FilterWidget::open(TransactionsHistoryController& controller)
{
    OverlayHost* host = OverlayHost::currentFor("the bill filter");
    if (!host) {
        return nullptr;
    }
    auto* dialog = new FilterWidget(controller);
    const OverlayHost::Id id = host->showDialog(dialog, true);
    dialog->setClose(dialogCloser(host, id));
    return dialog;
}

QString FilterWidget::dateLabel(int which) const
{
    return (which == 1 ? m_startText : m_endText)->text();
}

void FilterWidget::close()
{
    if (m_close) {
        // The overlay deletes the dialog on a later turn, so the callback may run to its end.
        m_close();
    }
}

void FilterWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBillPanel));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

// ---- The date picker ----

WheelDatePicker::WheelDatePicker(const QDateTime& initial, const QDateTime& maximum, QWidget* parent)
    : QWidget(parent)
    , m_value(initial > maximum ? maximum : initial)
    , m_maximum(maximum)
    , m_firstYear(maximum.date().year() - kPickerYears)
{
    setObjectName(QStringLiteral("wheelDatePicker"));
    setFixedHeight(PickerWheel::kHeight);
    const QDate day = m_value.date();
    QStringList days;
    for (int d = 1; d <= 31; ++d) {
        days.append(QString::number(d));
    }
    QStringList months;
    const QLocale locale;
    for (int m = 1; m <= 12; ++m) {
        months.append(locale.monthName(m, QLocale::ShortFormat));
    }
    QStringList years;
    for (int y = m_firstYear; y <= maximum.date().year(); ++y) {
        years.append(QString::number(y));
    }
    m_day = new PickerWheel(days, day.day() - 1, this);
    m_month = new PickerWheel(months, day.month() - 1, this);
    m_year = new PickerWheel(years, std::max(0, day.year() - m_firstYear), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_day, 3);
    row->addWidget(m_month, 2);
    row->addWidget(m_year, 2);
    relabelDays(day.year(), day.month());
    for (PickerWheel* wheel : {m_day, m_month, m_year}) {
        connect(wheel, &PickerWheel::selectedChanged, this, [this](int) { turned(); });
    }
}

void WheelDatePicker::relabelDays(int year, int month)
{
    const QLocale locale;
    for (int d = 1; d <= 31; ++d) {
        // The list holds a spacer row before the days.
        QListWidgetItem* item = m_day->list()->item(d);
        if (!item) {
            continue;
        }
        const QDate date(year, month, d);
        item->setText(date.isValid() ? QStringLiteral("%1 %2").arg(d).arg(locale.dayName(date.dayOfWeek(),
                                                                                            QLocale::ShortFormat))
                                     : QString::number(d));
    }
}

void WheelDatePicker::turned()
{
    if (m_turning) {
        return;
    }
    const int year = m_firstYear + m_year->selectedIndex();
    const int month = m_month->selectedIndex() + 1;
    const QDate first(year, month, 1);
    QDate day(year, month, std::min(m_day->selectedIndex() + 1, first.daysInMonth()));
    if (day > m_maximum.date()) {
        day = m_maximum.date();
    }
    showDay(day);
}

void WheelDatePicker::turnTo(const QDate& day)
{
    showDay(day > m_maximum.date() ? m_maximum.date() : day);
}

void WheelDatePicker::showDay(const QDate& day)
{
    m_turning = true;
    relabelDays(day.year(), day.month());
    m_year->scrollToIndex(day.year() - m_firstYear);
    m_month->scrollToIndex(day.month() - 1);
    m_day->scrollToIndex(day.day() - 1);
    m_turning = false;
    m_value = QDateTime(day, m_value.time());
    emit dateTimeChanged(m_value);
}

BillDatePicker::BillDatePicker(TransactionsHistoryController& controller, int which, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_which(which)
{
    setObjectName(QStringLiteral("billDatePicker"));
    setFixedSize(kPickerWidth, kPickerHeight);
    setAttribute(Qt::WA_StyledBackground);
    const QColor canvas = preferredTheme().canvasColor;
    setStyleSheet(QStringLiteral("#billDatePicker { background: %1; border-radius: 12px; }").arg(canvas.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    m_cancel = new ThrottleButton([this] { close(); },
                                  walletLabel(text("cancel"), 15, 600, QColor(0xFF8E8E93), nullptr), this);
    m_cancel->setObjectName(QStringLiteral("billPickerCancel"));
    m_done = new ThrottleButton(
        [this] {
            if (m_controller) {
                m_controller->datePicked(m_which);
            }
            close();
        },
        walletLabel(text("done"), 15, 700, QColor::fromRgba(kBillPurple), nullptr, Qt::AlignRight | Qt::AlignVCenter),
        this);
    m_done->setObjectName(QStringLiteral("billPickerDone"));
    m_cancel->setFixedHeight(32);
    m_done->setFixedHeight(32);
    top->addWidget(m_cancel);
    top->addStretch(1);
    top->addWidget(m_done);
    column->addLayout(top);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("billPickerHint"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#billPickerHint { background: #FFF1F3; border-radius: 8px; }"));
    auto* hint = new QHBoxLayout(strip);
    hint->setContentsMargins(10, 8, 10, 8);
    hint->setSpacing(8);
    hint->addWidget(new BillInfoMark(strip));
    auto* hintText = walletLabel(text("only_support_text"), 12, 400, QColor(0xFF555555), strip);
    hintText->setWordWrap(true);
    hint->addWidget(hintText, 1);
    column->addWidget(strip);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(uiTimers().nowMs());
    m_wheels = new WheelDatePicker(controller.pickedDay.value_or(now), now.addSecs(kPickerAheadSeconds), this);
    QPointer<TransactionsHistoryController> target = m_controller;
    connect(m_wheels, &WheelDatePicker::dateTimeChanged, this, [target](const QDateTime& value) {
        if (target) {
            target->dayTurnedTo(value);
        }
    });
    column->addWidget(m_wheels);
    column->addStretch(1);
}

void BillDatePicker::close()
{
    if (m_close) {
        m_close();
    }
}

void TransactionsHistoryController::openDatePicker(int which)
{
    OverlayHost* host = OverlayHost::currentFor("the bill date picker");
    if (!host) {
        return;
    }
    auto* picker = new BillDatePicker(*this, which);
    const OverlayHost::Id id = host->showDialog(picker, true);
    picker->setClose(dialogCloser(host, id));
}

// ---- The page ----

BillHistoryView::BillHistoryView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreateBillHistoryController()) {
    setObjectName(QStringLiteral("BillHistoryView"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(this);
    page->setMaximumWidth(kBillPageWidth);
    outer->addWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new wallet::WalletAppbarPc({.title = text("bills_history"), .centerTitle = true, .onBack = [] {
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->paneIndex.setValue(static_cast<int>(WalletPane::transactionHistory));
        }
    }});
    m_bar = bar;
    column->addWidget(m_bar);
    QPointer<BillHistoryController> controller = m_controller;
    m_actions = new QWidget(m_bar);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_refresh = new PcRefreshButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->reloadBills(), QStringLiteral("bills"));
            }
        },
        m_actions);
    actions->addWidget(m_refresh);
    auto* filter = new ThrottleButton(
        [controller] {
            if (controller) {
                FilterWidget::open(*controller);
            }
        },
        new BillFunnelIcon, m_actions);
    filter->setObjectName(QStringLiteral("billFilterIcon"));
    filter->setFixedSize(30, 30);
    m_filter = filter;
    actions->addWidget(m_filter);
    m_actions->adjustSize();
    m_bar->installEventFilter(this);

    m_scroll = new QScrollArea(page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(16, 12, 16, 16);
    innerColumn->setSpacing(8);
    m_filterBar = new BillFilterBar(*m_controller, inner);
    innerColumn->addWidget(m_filterBar);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    innerColumn->addLayout(m_rows);
    innerColumn->addStretch(1);
    m_scroll->setWidget(inner);
    column->addWidget(m_scroll, 1);

    m_controller->shownList.listen(this, [this](const TransactionHistoryData&) { rebuildRows(); });
    rebuildRows();
}

QList<BillCard*> BillHistoryView::cards() const
{
    QList<BillCard*> found;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* card = qobject_cast<BillCard*>(m_rows->itemAt(i)->widget())) {
            found.append(card);
        }
    }
    return found;
}

QWidget* BillHistoryView::backButton() const
{
    return static_cast<wallet::WalletAppbarPc*>(m_bar)->backButton();
}

void BillHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown as a pane or a page, not a window coming back from the task bar: the bills are asked for again.
    if (!event->spontaneous() && m_controller) {
        framework::startTask(m_controller->repeatLastBills(), QStringLiteral("bills"));
    }
}

bool BillHistoryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar && event->type() == QEvent::Resize) {
        placeActions();
    }
    return QWidget::eventFilter(watched, event);
}

void BillHistoryView::placeActions()
{
    m_actions->adjustSize();
    m_actions->move(m_bar->width() - m_actions->width() - 20,
                    (wallet::WalletAppbarPc::kBarHeight - m_actions->height()) / 2);
    m_actions->raise();
}

void BillHistoryView::rebuildRows()
{
    clearLayout(m_rows);
    if (!m_controller) {
        return;
    }
    for (const TransactionData& entry : m_controller->shownList.value().list.value_or(std::vector<TransactionData>{})) {
        auto* card = new BillCard(entry);
        card->setFixedHeight(96);
        m_rows->addWidget(card);
    }
}

namespace {
// The page registers its controller when it is built.
const bool kBillHistoryPageRegistered = PageSources::registerPage(
    QStringLiteral("/bill_history"), {[]() -> QWidget* { return new BillHistoryView; }, {}});
} // namespace

} // namespace app
