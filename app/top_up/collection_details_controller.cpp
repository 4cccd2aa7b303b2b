#include "app/top_up/collection_details_controller.h"
#include "app/core/translation_service.h"

#include "app/core/common_dialog.h"
#include "app/core/user_notices.h"
#include "app/service/http/api_response.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/chat_area_panes.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

using message_values::decimalOf;
using message_values::valueAt;

std::optional<QString> textOrDigits(const MessageMap& map, std::string_view key) {
    const MessageMap value = valueAt(map, key);
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_number_integer()) {
        return QString::number(value.get<qint64>());
    }
    return std::nullopt;
}

constexpr qint64 kBalanceTooLow = 20004;
constexpr qint64 kNoPermission = 90006;

// The chat area's collection pane, shown while the collection's controller is registered.
const bool kCollectionPaneRegistered = ChatAreaPanes::registerPane(
    kChatAreaCollection, {[](QWidget* parent) { return new CollectMoneyDetails(parent); },
                          [] { return framework::Registry::instance().isRegistered<CollectionDetailsController>(); }});

} // namespace

// ---- The order behind a transfer ----

QString CollectionDetailsController::statusText(std::optional<qint64> status) {
    switch (status.value_or(0)) {
    case 1:
        return text("wait_receive");
    case 2:
        return text("received");
    case 3:
        return text("return_after_24H");
    case 4:
        return text("rejected");
    default:
        return QString();
    }
}

QCoro::Task<> CollectionDetailsController::getCollectionOrderDetails() {
    const framework::LifeGuard alive = guard();
    order.setValue(std::nullopt);
    bool numeric = false;
    const qint64 id = orderId.trimmed().toLongLong(&numeric);
    if (!numeric) {
        co_return;
    }
    const QString asked = orderId;
    CommonDialog::instance().showLoadingDialog(QString());
    auto request = repository().getOrderCollectionDetail(id);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [](const BaseException& error) {
        const auto* refused = dynamic_cast<const AppException*>(&error);
        if (refused && refused->status() == kBalanceTooLow) {
            UserNotices::toastTextCenter(text("wallet_balance_is_not_enough"));
        } else if (refused && refused->status() == kNoPermission) {
            UserNotices::toastTextCenter(text("user_no_have_permission"));
        }
    };
    const std::function<void(const ApiResponse&)> none;
    auto call = callDataService<ApiResponse>(std::move(request), none, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    UserNotices::dismiss();
    // A later tap asked for another order meanwhile: this answer is not its.
    if (!alive || !reply || asked != orderId) {
        co_return;
    }
    const MessageMap trade = valueAt(reply->data, "pre_trade");
    order.setValue(trade.is_object() ? std::optional(trade) : std::nullopt);
    answers.setValue(answers.value() + 1);
}

// ---- The collection pane ----

CollectMoneyDetails::CollectMoneyDetails(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("collectMoneyDetails"));
    setStyleSheet(QStringLiteral("#collectMoneyDetails{background:#F5F5F8;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(12);
    m_title = new QLabel(text("collection_details"), this);
    m_title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;color:#312B3E;"));
    m_order = new QLabel(this);
    m_order->setObjectName(QStringLiteral("collectOrder"));
    m_order->setTextFormat(Qt::PlainText);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("collectState"));
    m_state->setTextFormat(Qt::PlainText);
    for (QLabel* label : {m_order, m_state}) {
        label->setStyleSheet(QStringLiteral("font-size:14px;color:#6B6780;"));
    }
    column->addWidget(m_title);
    column->addWidget(m_order);
    column->addWidget(m_state);
    column->addStretch(1);
    bind();
}

void CollectMoneyDetails::showEvent(QShowEvent* event) {
    bind();
    QWidget::showEvent(event);
}

void CollectMoneyDetails::bind() {
    auto* controller = framework::Registry::instance().tryFind<CollectionDetailsController>();
    if (controller != m_bound) {
        m_bound = controller;
        if (controller) {
            controller->order.listen(this, [this](const std::optional<MessageMap>&) { refresh(); });
            controller->answers.listen(this, [this](int) { refresh(); });
        }
    }
    refresh();
}

void CollectMoneyDetails::refresh() {
    const std::optional<MessageMap> order = m_bound ? m_bound->order.value() : std::nullopt;
    if (!order) {
        m_order->setText(QString());
        m_state->setText(QString());
        return;
    }
    const std::optional<QString> number = textOrDigits(*order, "info_no");
    const std::optional<QString> id = textOrDigits(*order, "id");
    m_order->setText(text("order_number") + QStringLiteral(": ") + number.value_or(id.value_or(QString())));
    m_state->setText(CollectionDetailsController::statusText(decimalOf(valueAt(*order, "status"))));
}

QString CollectMoneyDetails::orderText() const { return m_order->text(); }
QString CollectMoneyDetails::stateText() const { return m_state->text(); }

} // namespace app
