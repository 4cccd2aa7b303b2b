/*
 * Shows the outcome of a chat transfer, either as the page of a route or as a pane of the chat
 * area. A static initialiser registers a factory with both hosts. The constructor builds the
 * widgets once with empty values, and refresh() copies in the title, amount and times from the
 * registered SuccessTransferController. Nothing here listens to that controller, so a flow has to
 * fill it before the pane shows; a change made while the pane is visible appears only at the next
 * show. The back arrow and the "done" button both end in leave().
 */
#include "app/wallet/transfer_success.h"

#include "app/core/translation_service.h"
#include "app/service/records/record_json.h"
#include "app/ui_kit/chat_area_panes.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/route_pane.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/transfer_details_controller.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/wallet/wallet_route_bindings.h"
#include "framework/registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kResultPageWidth = 600;
constexpr QRgb kResultText = 0xFF312B3E;

// Hands the value label back through the reference, so the caller can fill it later; the label
// belongs to the row and must not be used after the row is gone. Only the value label carries the
// object name. The caption takes the stretch, which pushes the value to the right edge.
QWidget* resultTimeRow(const QString& label, QLabel*& value, const QString& name, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(24, 0, 24, 0);
    line->setSpacing(8);
    auto* clock = new QLabel(row);
    clock->setPixmap(uiAssetPixmap(QStringLiteral("icon_time"), QSize(18, 18)));
    line->addWidget(clock);
    line->addWidget(makePlainLabel(label, uiFont(14), QColor(0xFF6B6780), Qt::AlignLeft | Qt::AlignVCenter, row), 1);
    value = makePlainLabel(QString(), uiFont(14, 600), QColor(kResultText), Qt::AlignRight | Qt::AlignVCenter, row);
    value->setObjectName(name);
    line->addWidget(value);
    return row;
}

// The constant exists for the side effect of its initialiser, which runs during static
// initialisation, before any pane can be asked for.
const bool kResultPagesRegistered = [] {
    PageSources::registerPage(QStringLiteral("/success_transfer"),
                              {[] { return new TransferSuccess; }, walletRouteBinding(QStringLiteral("/success_transfer"))});
    // The second function tells whether the result's controller is registered. Without that
    // controller the pane would have an empty title, a zero amount and no time rows.
    ChatAreaPanes::registerPane(kChatAreaTransferResult,
                                {[](QWidget* parent) { return new TransferSuccess(parent); },
                                 [] { return framework::Registry::instance().isRegistered<SuccessTransferController>(); }});
    return true;
}();

} // namespace

QString TransferSuccess::amountForm(const QString& amountText) {
    // A text that does not read as a number falls back to a default Money, so it prints the same
    // "0.0" as an empty text.
    return TransferAmounts::typed(amountText).value_or(Money()).toShortText();
}

QString TransferSuccess::timeForm(const std::optional<records::WrittenDateTime>& time) {
    // As the server wrote it, without a change of zone.
    return time ? time->shown() : QString();
}

TransferSuccess::TransferSuccess(QWidget* parent)
    : QWidget(parent) {
    m_route = new RoutePane(this);
    QVBoxLayout* column = wallet::whitePageColumn(this, QStringLiteral("transferSuccess"), kResultPageWidth,
                                                  QMargins(0, 0, 0, 24), 14);
    // The column may lie on an inner widget rather than on this one, so the children take the
    // layout's own widget as their parent.
    QWidget* body = column->parentWidget();
    wallet::WalletAppbarPcOptions title;
    title.title = text("transfer_detail");
    title.centerTitle = true;
    title.onBack = [this] { leave(); };
    m_bar = new wallet::WalletAppbarPc(std::move(title), body);
    column->addWidget(m_bar);
    column->addSpacing(20);
    auto* picture = new QLabel(body);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("ic_payment_ok"), QSize(92, 92)));
    picture->setFixedHeight(92);
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture);
    m_title = makePlainLabel(QString(), uiFont(22, 700), QColor(kResultText), Qt::AlignCenter, body);
    m_title->setObjectName(QStringLiteral("resultTitle"));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_amount = makePlainLabel(QString(), uiFont(36, 700), QColor(kResultText), Qt::AlignCenter, body);
    m_amount->setObjectName(QStringLiteral("resultAmount"));
    column->addWidget(m_amount);
    m_createRow = resultTimeRow(text("transfer_time"), m_createTime, QStringLiteral("transfer_time"), body);
    m_receiveRow = resultTimeRow(text("receive_time"), m_receiveTime, QStringLiteral("receive_time"), body);
    column->addWidget(m_createRow);
    column->addWidget(m_receiveRow);
    column->addStretch(1);
    MyButtonOptions wide;
    // Leaves 24 on each side, the same inset as the time rows: 600 - 48 = 552.
    wide.width = kResultPageWidth - 48;
    auto* done = new MyButton([this] { leave(); }, text("done"), wide, body);
    done->setObjectName(QStringLiteral("resultDone"));
    m_done = done;
    column->addWidget(done, 0, Qt::AlignHCenter);
    // Has to come last: refresh() writes through the label and row pointers without checking them
    // for null.
    refresh();
}

void TransferSuccess::showEvent(QShowEvent* event) {
    // The flows write the controller before they show the pane: it is read each time it shows.
    refresh();
    QWidget::showEvent(event);
}

void TransferSuccess::refresh() {
    // Looked up again at each refresh and not kept, so no pointer outlives the controller. When
    // there is none, the title is blank, the amount is "0.0" and both time rows are hidden.
    const auto* result = framework::Registry::instance().tryFind<SuccessTransferController>();
    m_title->setText(result ? result->resultTitle : QString());
    m_amount->setText(amountForm(result ? result->amountText : QString()));
    const QString created = timeForm(result ? result->order.createTime : std::nullopt);
    const QString received = timeForm(result ? result->order.transferTime : std::nullopt);
    m_createTime->setText(created);
    m_receiveTime->setText(received);
    // Visibility follows the text, so an order with only a createTime shows one row, and a row
    // hidden for one order comes back for the next.
    m_createRow->setVisible(!created.isEmpty());
    m_receiveRow->setVisible(!received.isEmpty());
}

QString TransferSuccess::titleText() const { return m_title->text(); }
QString TransferSuccess::amountShown() const { return m_amount->text(); }

// Any name other than "transfer_time" reads the receive row. isHidden() tests the row's own flag,
// so the answer is also right while the pane itself is not on screen; isVisible() would be false
// then.
QString TransferSuccess::timeShown(const QString& row) const {
    const bool create = row == QLatin1String("transfer_time");
    const QWidget* shownRow = create ? m_createRow : m_receiveRow;
    return shownRow->isHidden() ? QString() : (create ? m_createTime : m_receiveTime)->text();
}

// m_bar is kept as a plain QWidget, so this unchecked cast holds only while the constructor stores
// a WalletAppbarPc in it.
QWidget* TransferSuccess::backButton() const { return static_cast<wallet::WalletAppbarPc*>(m_bar)->backButton(); }

void TransferSuccess::leave() {
    m_route->leave([] { ChatAreaPanes::setMode(kChatAreaConversation); });
}

} // namespace app
