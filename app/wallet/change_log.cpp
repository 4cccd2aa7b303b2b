/*
 * Loads a page of balance changes and shows it as a column of cards, registered as the page of the
 * "/change_log" route. The controller lives in the registry and holds the page in changeLog; the
 * view listens to that value and rebuilds its rows from it. One load can set the value twice,
 * first from a stored copy and then from the network reply. Loads start from onInit, from the
 * refresh button in the bar and from an upward wheel turn at the top of the list.
 */
#include "app/wallet/change_log.h"
#include "app/wallet/wallet_route_bindings.h"

#include "app/core/translation_service.h"
#include "app/service/http/apis.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/paging_list.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "app/wallet/wallet_form_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace app {

namespace {

constexpr QRgb kChangePurple = 0xFF6715FF;
constexpr QRgb kChangeGreen = 0xFF03AA64;
constexpr QRgb kChangeRed = 0xFFF9003C;
constexpr QRgb kChangeText = 0xFF181E23;
constexpr QRgb kChangeGrey = 0xFF8E8E93;
constexpr int kChangeWidth = 500;
constexpr int kChangeMargin = 50;

// A page of the change log, or nothing when the data is no page.
std::optional<ChangeLogData> changePageOf(const records::Json& data)
{
    // Parsing reports bad data by throwing; turning that into an empty optional lets both callers
    // keep the page already shown.
    try {
        return ChangeLogData::fromJson(data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// ---- The controller ----

ChangeLogController::ChangeLogController()
    : userId(preferredUserId())
    , fetch(&Apis::getChangeLogList)
{
}

void ChangeLogController::onInit()
{
    framework::startTask(getChangeLogList(), QStringLiteral("change log"));
    Controller::onInit();
}

QCoro::Task<> ChangeLogController::getChangeLogList()
{
    // Taken before the first suspension, because the controller can be destroyed while the request
    // runs; after that only this guard may be asked whether members can still be touched.
    const framework::LifeGuard alive = guard();
    // Lets the stored-copy callback see whether another load has finished meanwhile. With two
    // loads started at count 0, the first to finish makes it 1, and the second one's stored copy
    // then finds 1 instead of 0 and is dropped. The second one's network reply is still applied.
    const quint64 pagesBefore = m_networkPages;
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    Http::DataCallback stored = [this, alive, pagesBefore](const records::Json& data) {
        // The network's page is final: a stored copy arriving after any later page is dropped.
        if (!alive || m_networkPages != pagesBefore) {
            return;
        }
        if (std::optional<ChangeLogData> page = changePageOf(data)) {
            changeLog.setValue(std::move(*page));
        }
    };
    std::optional<records::Json> reply;
    try {
        auto request = fetch(userId, pageOffset, std::move(stored));
        reply = co_await std::move(request);
    } catch (const std::exception&) {
        // No connection and no stored copy, or a transport error: what was shown stays.
    }
    if (!alive) {
        co_return;
    }
    closeWalletOverlay(box);
    // Counted before the reply is looked at, so a failed request or unreadable data also shuts out
    // stored copies that arrive late.
    ++m_networkPages;
    if (reply) {
        if (std::optional<ChangeLogData> page = changePageOf(*reply)) {
            // Replaces the whole page; nothing is appended to the earlier one.
            changeLog.setValue(std::move(*page));
        }
    }
}

QString ChangeLogController::getTitle(const QString& opCode)
{
    const std::optional<const char*> key = change_log::titleKeyOf(opCode);
    return key ? text(*key) : QStringLiteral("xxxxxxxxx");
}

// The registry owns the controller, so callers get a plain reference and the view keeps it in a
// QPointer, which turns null if the controller goes first.
ChangeLogController& findOrCreateChangeLogController()
{
    framework::Registry& registry = framework::Registry::instance();
    if (auto* found = registry.tryFind<ChangeLogController>()) {
        return *found;
    }
    return registry.put<ChangeLogController>(std::make_unique<ChangeLogController>());
}

// ---- Rows ----

ChangeRowTexts ChangeRowTexts::of(const change_log::ListElement& entry)
{
    ChangeRowTexts row;
    const QString code = entry.opCode.value_or(QString());
    if (!code.isEmpty()) {
        row.cause = ChangeLogController::getTitle(code) + QLatin1Char(' ') + entry.srcUserName.value_or(QString());
    }
    row.orderNo = text("order_no") + QLatin1Char(' ') + entry.orderNo.value_or(QString());
    row.balance = text("wallet_balance") + QLatin1Char(':') +
                  entry.goldAfter.value_or(Money()).toShortText();
    row.time = entry.createTime ? entry.createTime->shown() : QString();
    const Money change = entry.goldChange.value_or(Money());
    row.change = (change.hundredths() >= 1 ? QStringLiteral("+") : QString()) + change.toText();
    row.changeColour = QColor::fromRgba(change.hundredths() >= 1 ? kChangeGreen : kChangeRed);
    return row;
}

ChangeCard::ChangeCard(const change_log::ListElement& entry, QWidget* parent)
    : QWidget(parent)
    , m_texts(ChangeRowTexts::of(entry))
{
    setObjectName(QStringLiteral("changeCard"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    if (!m_texts.cause.isEmpty()) {
        auto* cause = walletLabel(m_texts.cause, 12, 600, QColor::fromRgba(kChangePurple), this);
        cause->setObjectName(QStringLiteral("changeCause"));
        QColor chip = QColor::fromRgba(kChangePurple);
        // The tint needs its alpha written into the style sheet, hence HexArgb below; the plain
        // colour name would drop it and paint solid purple behind purple text.
        chip.setAlphaF(0.1);
        cause->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 2px 6px;")
                                 .arg(chip.name(QColor::HexArgb)));
        // Maximum keeps the chip as wide as its text instead of stretching it across the column.
        cause->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        column->addWidget(cause);
        m_cause = cause;
    }
    column->addWidget(walletLabel(m_texts.orderNo, 11, 400, QColor(0xFF333333), this));
    column->addWidget(walletLabel(m_texts.balance, 12, 400, QColor::fromRgba(kChangeText), this));
    if (!m_texts.time.isEmpty()) {
        column->addWidget(walletLabel(m_texts.time, 11, 700, QColor::fromRgba(kChangeGrey), this));
    }
    line->addLayout(column, 1);
    auto* change = walletLabel(m_texts.change, 16, 700, m_texts.changeColour, this, Qt::AlignRight | Qt::AlignVCenter);
    change->setObjectName(QStringLiteral("changeAmount"));
    line->addWidget(change);
}

void ChangeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The inset of 2 pixels above and below adds to the layout's spacing of 8, so neighbouring
    // white panels stand 12 pixels apart.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 10, 10);
}

// ---- The page ----

ChangeListView::ChangeListView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreateChangeLogController())
{
    setObjectName(QStringLiteral("ChangeListView"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(this);
    // 500 plus two margins of 50 caps the page at 600, which leaves the rows at most 500 inside
    // the margins set below.
    page->setMaximumWidth(kChangeWidth + 2 * kChangeMargin);
    outer->addWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new wallet::WalletAppbarPc({.title = text("change_list"), .onBack = [] {
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->paneIndex.setValue(static_cast<int>(WalletPane::home));
        }
    }});
    m_bar = bar;
    m_back = bar->backButton();
    column->addWidget(m_bar);
    QPointer<ChangeLogController> controller = m_controller;
    // The button is a child of the bar but in none of its layouts, so eventFilter places it
    // whenever the bar is resized.
    m_refresh = new PcRefreshButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->getChangeLogList(), QStringLiteral("change log"));
            }
        },
        m_bar);
    m_bar->installEventFilter(this);

    m_scroll = new QScrollArea(page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(kChangeMargin, 12, kChangeMargin, 16);
    // Sits above m_rows in the scrolled content and not inside it, so clearing the rows leaves the
    // indicator alone.
    m_refresher = new RefreshLoadControl(inner);
    m_refresher->hide();
    innerColumn->addWidget(m_refresher);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    innerColumn->addLayout(m_rows);
    innerColumn->addStretch(1);
    m_scroll->setWidget(inner);
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    m_controller->changeLog.listen(this, [this](const ChangeLogData&) { rebuildRows(); });
    // The controller may already hold a page when the view is made; this direct call shows it
    // without waiting for the next change.
    rebuildRows();
}

QList<ChangeCard*> ChangeListView::cards() const
{
    QList<ChangeCard*> found;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* card = qobject_cast<ChangeCard*>(m_rows->itemAt(i)->widget())) {
            found.append(card);
        }
    }
    return found;
}

QWidget* ChangeListView::refreshButton() const
{
    return m_refresh;
}

void ChangeListView::pullToRefresh()
{
    // A wheel gesture sends many events; while the indicator is refreshing, further ones start no
    // new load. The bar's button does not pass this check, so its load can still overlap with this
    // one.
    if (!m_controller || m_refresher->refreshState() == RefreshLoadControl::Refresh::refreshing) {
        return;
    }
    m_refresher->show();
    m_refresher->beginRefresh();
    QPointer<RefreshLoadControl> indicator = m_refresher;
    QPointer<ChangeLogController> controller = m_controller;
    // The pointers are passed as parameters, not captured: a coroutine copies its parameters into
    // its own frame, while captures would live in the temporary lambda object, which is gone once
    // the coroutine has suspended and returned here.
    framework::startTask(
        [](QPointer<ChangeLogController> held, QPointer<RefreshLoadControl> shown) -> QCoro::Task<> {
            if (held) {
                auto request = held->getChangeLogList();
                co_await std::move(request);
            }
            // The indicator turns until the network page has been handled.
            if (shown) {
                shown->refreshCompleted();
                shown->hide();
            }
        }(controller, indicator),
        QStringLiteral("change log"));
}

bool ChangeListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar && event->type() == QEvent::Resize) {
        m_refresh->move(m_bar->width() - m_refresh->width() - 20,
                        (wallet::WalletAppbarPc::kBarHeight - m_refresh->height()) / 2);
        m_refresh->raise();
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // The filter runs before the scroll area handles the event, so the value is the position
        // before this turn. A turn that moves the list from 30 to 0 only scrolls, and the next one
        // refreshes. A list too short to scroll stays at 0, so any upward turn refreshes it.
        if (wheel->angleDelta().y() > 0 && m_scroll->verticalScrollBar()->value() == 0) {
            pullToRefresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChangeListView::rebuildRows()
{
    clearLayout(m_rows);
    if (!m_controller) {
        return;
    }
    // value_or returns a vector of its own, which the loop keeps alive until it ends; a page
    // without a list gives an empty one and so no rows.
    for (const change_log::ListElement& entry : m_controller->changeLog.value().list.value_or(std::vector<change_log::ListElement>{})) {
        auto* card = new ChangeCard(entry);
        card->setMinimumHeight(96);
        // The card is made without a parent; adding it to the layout hands it to the scrolled
        // widget, which then owns it.
        m_rows->addWidget(card);
    }
}

namespace {
// The route's binding registers the controller unless one is registered; the page finds it.
const bool kChangeLogPageRegistered = PageSources::registerPage(
    QStringLiteral("/change_log"), {[]() -> QWidget* { return new ChangeListView; }, walletRouteBinding(QStringLiteral("/change_log"))});
} // namespace

} // namespace app
