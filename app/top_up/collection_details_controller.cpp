/*
 * Loads the payment order behind a transfer message, shows it in a pane and lets the receiving
 * side settle it with a payment PIN. getCollectionOrderDetails stores the server's order, and the
 * pane redraws through its listeners. The pane's button starts securityCheck, which opens the PIN
 * sheet; a verified PIN leads to collectGold, then to a reload and the result pane. The
 * controller's order, tradeOrderId and PIN values are shared by these steps, so each step that
 * waits for the server checks afterwards that the controller still exists, and the order loads
 * also check that their order is still the one wanted.
 */
#include "app/top_up/collection_details_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/send_message.h"
#include "app/service/http/api_response.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/chat_area_panes.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/route_pane.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/transfer_success.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_form_controls.h"
#include "framework/navigator.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

using message_values::decimalOf;
using message_values::valueAt;

// Accepts an id sent either as text or as a whole number: 42 and "42" both give "42". A missing
// value, a fraction or any other type gives none, so the caller can supply its own fallback.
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

constexpr int kCollectPaneWidth = 500;
constexpr QRgb kCollectIncoming = 0xFF29B76A;
constexpr QRgb kCollectOutgoing = 0xFFF9003C;
constexpr QRgb kCollectText = 0xFF312B3E;

void collectToast(const char* key) { UserNotices::toastTextCenter(text(key)); }

// Folds three cases into one empty answer: no map, a value that is no object, and an object that
// PreTrade cannot read. Callers therefore need just one test and no exception handling.
std::optional<PreTrade> collectTradeOf(const std::optional<MessageMap>& map) {
    if (!map || !map->is_object()) {
        return std::nullopt;
    }
    try {
        return PreTrade::fromJson(*map);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The answer's order, or none when the answer carries none.
std::optional<MessageMap> collectOrderIn(const ApiResponse& reply) {
    const MessageMap trade = valueAt(reply.data, "pre_trade");
    return trade.is_object() ? std::optional(trade) : std::nullopt;
}

// The chat area's collection pane, shown while the collection's controller is registered.
const bool kCollectionPaneRegistered = ChatAreaPanes::registerPane(
    kChatAreaCollection, {[](QWidget* parent) { return new CollectMoneyDetails(parent); },
                          [] { return framework::Registry::instance().isRegistered<CollectionDetailsController>(); }});

// The collection pane as a route of its own: nothing opens it with an order. It shows the registered
// collection, else one made for it.
const bool kCollectionRouteRegistered = [] {
    PageSources::registerPage(
        QStringLiteral("/collection_details"),
        {[] { return new CollectMoneyDetails; }, std::make_shared<framework::BindingFn>([] {
             framework::Registry::instance().findOrPut<CollectionDetailsController>(
                 [] { return std::make_unique<CollectionDetailsController>(); });
         })});
    return true;
}();

} // namespace

// ---- The order behind a transfer ----

CollectionDetailsController::CollectionDetailsController() { setClosesLoadingFirst(true); }

CollectionDetailsController::CollectionDetailsController(RepositoryImpl& repository)
    : BaseController(repository) {
    setClosesLoadingFirst(true);
}

// Clears the sheet and the PIN even if onClose did not run. After a normal close this is the
// second call, so closeSheet must tolerate being repeated.
CollectionDetailsController::~CollectionDetailsController() { closeSheet(); }

void CollectionDetailsController::onInit() {
    BaseController::onInit();
    // Not awaited: the answer arrives later in hasPaymentPassword, and securityCheck goes by the
    // value held at the moment of the tap.
    framework::startTask(checkPasswordPayment(), QStringLiteral("collection password state"));
}

void CollectionDetailsController::onClose() {
    // The sheet goes before the base class closes, while the members it works on are still in use.
    closeSheet();
    BaseController::onClose();
}

// Parsed from order on each call and not cached, so it cannot lag behind a new order.
std::optional<PreTrade> CollectionDetailsController::loadedOrder() const { return collectTradeOf(order.value()); }

// With no message this is false, so the order is treated like one on the other side's card.
bool CollectionDetailsController::ownMessage() const { return message && message->position; }

bool CollectionDetailsController::incoming() const {
    if (const std::optional<PreTrade> trade = loadedOrder()) {
        // Type 1 is incoming on the other side's card, and any other type is incoming on one's
        // own. For example, type 2 on an own message gives true, and type 1 on it gives false.
        const bool sent = trade->tradeType == 1;
        return (sent && !ownMessage()) || (!sent && ownMessage());
    }
    // Used until an order is loaded: the direction then comes from the card itself. 1 on the other
    // side's card or 2 on an own card means incoming; a missing or different value matches neither
    // and gives false.
    const std::optional<qint64> increase = message && message->map ? decimalOf(valueAt(*message->map, "is_increase"))
                                                                    : std::nullopt;
    return (increase == 1 && !ownMessage()) || (increase == 2 && ownMessage());
}

bool CollectionDetailsController::actionOffered() const {
    // A parsed trade implies that this map holds an object, which is what makes reading *map after
    // the first check valid.
    const std::optional<MessageMap>& map = order.value();
    const std::optional<PreTrade> trade = loadedOrder();
    if (!trade || ownMessage() || trade->status != 1) {
        return false;
    }
    // An order of another conversation is not this card's to settle.
    const std::optional<QString> channel = message_values::textAt(*map, "chat_channel_name");
    // The open conversation decides, and conversationChannel stands in when there is none.
    // collectGold picks its channel the same way, so the check and the request agree. An order
    // that names no channel, or an empty one, is not held back.
    const QString here = conversation ? conversation->sendChannel : conversationChannel;
    return !channel || channel->isEmpty() || *channel == here;
}

QString CollectionDetailsController::headlineKey() const {
    const std::optional<PreTrade> trade = loadedOrder();
    if (!trade) {
        return QString();
    }
    const bool own = ownMessage();
    const bool sent = trade->tradeType == 1;
    // Expiry is tested first because it reads the same for both sides and both types. Status 1 is
    // still waiting; every remaining status falls through to the settled wording below.
    if (trade->status == 3) {
        return QStringLiteral("expired_transfer");
    }
    if (trade->status == 1) {
        if (own) {
            return QStringLiteral("Sent successfully, waiting for the other party's confirmation.");
        }
        return sent ? QStringLiteral("please_collect_receive_page") : QStringLiteral("please_collect_payment_page");
    }
    // The settled wording swaps with the side. For type 1 the sender reads the "paid" text and the
    // receiver "collection_successful"; for other types it is the reverse.
    if (sent) {
        return own ? QStringLiteral("please_collect_payment_page_paid") : QStringLiteral("collection_successful");
    }
    return own ? QStringLiteral("collection_successful") : QStringLiteral("please_collect_payment_page_paid");
}

void CollectionDetailsController::takeOrder(const MessageMap& trade) {
    // Stored before the comparison below, so that incoming() answers from the server's trade type
    // and can be held against the direction claimed by the card.
    order.setValue(trade);
    // The card is its sender's claim: say so when it does not match the server's order (ids only).
    if (message && message->map) {
        const std::optional<PreTrade> typed = collectTradeOf(trade);
        const std::optional<Money> claimed = Money::fromWire(valueAt(*message->map, "amount_trensfered"));
        const std::optional<qint64> increase = decimalOf(valueAt(*message->map, "is_increase"));
        const bool claimedIncoming = (increase == 1 && !ownMessage()) || (increase == 2 && ownMessage());
        // Both amounts are optional: one missing on a single side counts as a disagreement, while
        // two missing ones are equal. A mismatch is just logged; the pane goes on with the
        // server's order.
        if (typed && (claimed != typed->tradeAmount || claimedIncoming != incoming())) {
            FileUtils::writeToLogFile(QStringLiteral("collection: transfer card %1 disagrees with order %2")
                                          .arg(QString::number(message->timetoken), QString::number(tradeOrderId)));
        }
    }
    // A counter, so every reply gives listeners a new value. Replies that carry no order raise it
    // too, which lets the pane redraw although order stayed empty.
    answers.setValue(answers.value() + 1);
}

QCoro::Task<> CollectionDetailsController::checkPasswordPayment() {
    // Taken before the wait and tested right after it, because the controller may be destroyed
    // while the request runs. The test must come before the first use of a member.
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.onError = [](const BaseException&) { collectToast("something_went_wrong"); };
    auto call = callDataService<ApiResponse>(repository().checkPasswordPayment(), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    // A reply that does not say whether a password exists leaves the former value in place.
    if (const std::optional<bool> exists = RepositoryImpl::paymentPasswordExists(reply->data)) {
        hasPaymentPassword.setValue(*exists);
    }
}

QCoro::Task<> CollectionDetailsController::getCollectionOrderDetails() {
    // After the wait this is tested ahead of the comparison with orderId, since that comparison
    // reads a member and needs a living controller.
    const framework::LifeGuard alive = guard();
    // The former order, its fee and an open PIN sheet are dropped before the request, so a PIN
    // meant for one order cannot be applied while the next one loads.
    order.setValue(std::nullopt);
    feeCharge.setValue(std::nullopt);
    closeSheet();
    bool numeric = false;
    // Surrounding spaces are allowed: " 1024 " gives 1024. Text such as "abc" or an empty id is
    // not sent at all; tradeOrderId becomes 0, and the raised counter tells the pane that nothing
    // will come.
    const qint64 id = orderId.trimmed().toLongLong(&numeric);
    tradeOrderId = numeric ? id : 0;
    if (!numeric) {
        answers.setValue(answers.value() + 1);
        co_return;
    }
    // A copy of the id as it is now, because a later tap overwrites orderId while this request is
    // under way.
    const QString asked = orderId;
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    auto request = repository().getOrderCollectionDetail(id);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    // Only a refusal by the server with a status that has its own text brings up a toast here; for
    // other errors this handler stays silent.
    options.onError = [](const BaseException& error) {
        if (const auto* refused = dynamic_cast<const AppException*>(&error)) {
            if (const char* key = orderDetailRefusalKey(refused->status())) {
                collectToast(key);
            }
        }
    };
    const std::function<void(const ApiResponse&)> none;
    auto call = callDataService<ApiResponse>(std::move(request), none, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // Closed ahead of the checks below, so the box also goes away when the reply failed, is out of
    // date or outlived the controller.
    closeWalletOverlay(box);
    // A later tap asked for another order meanwhile: this answer is not its.
    if (!alive || !reply || asked != orderId) {
        co_return;
    }
    const std::optional<MessageMap> trade = collectOrderIn(*reply);
    if (!trade) {
        answers.setValue(answers.value() + 1);
        co_return;
    }
    takeOrder(*trade);
    // Asked for after takeOrder, because the request depends on the trade type of the loaded
    // order.
    auto fees = getChargeFees();
    co_await std::move(fees);
}

QCoro::Task<> CollectionDetailsController::getChargeFees() {
    const framework::LifeGuard alive = guard();
    const std::optional<PreTrade> trade = loadedOrder();
    if (!trade) {
        co_return;
    }
    // Remembers which order the fee belongs to. If another order is loaded during the wait, the
    // late fee is thrown away and not shown against it.
    const qint64 asked = tradeOrderId;
    const auto* wallet = framework::Registry::instance().tryFind<WalletController>();
    // Without a wallet controller the request goes out with gold type 0.
    const qint64 goldType = wallet ? wallet->wallet.value().goldType : 0;
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.onError = [](const BaseException&) { collectToast("something_went_wrong"); };
    auto call = callDataService<ApiResponse>(repository().getFeesCharge(trade->tradeType == 1 ? 3 : 4, goldType),
                                             nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply || asked != tradeOrderId) {
        co_return;
    }
    const MessageMap fee = valueAt(reply->data, "fee_data");
    if (!fee.is_object()) {
        co_return;
    }
    PaymentFeeModel model;
    // Missing or unreadable amounts count as zero. A reply without a fee_data object leaves before
    // this point, so feeCharge stays empty and the sheet shows no fee details.
    model.feeAmount = Money::fromWire(valueAt(fee, "fee_amount")).value_or(Money()).hundredths();
    model.serviceAmount = decimalOf(valueAt(fee, "service_amount")).value_or(0);
    feeCharge.setValue(model);
}

void CollectionDetailsController::securityCheck() {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    // Without a payment password there is nothing to verify, so the user is offered the settings
    // page. This attempt ends here: once a password has been set, the action has to be pressed
    // again.
    if (!hasPaymentPassword.value()) {
        // The prompt can stay open longer than the controller, so its callback holds a guarded
        // pointer that turns null on destruction.
        QPointer<CollectionDetailsController> self(this);
        showCheckPasswordSetting([self] {
            if (self) {
                framework::startTask(self->goSetting(), QStringLiteral("payment password page"));
            }
        });
        return;
    }
    const std::optional<PreTrade> trade = loadedOrder();
    OverlayHost* host = OverlayHost::current();
    // The button was drawn from an earlier state, so the offer is checked again at the moment of
    // the tap. The sheet also needs an overlay host that has a window.
    if (!trade || !actionOffered() || !host || !host->window()) {
        return;
    }
    PasswordInputBottomSheetOptions options;
    options.amountText = trade->tradeAmount.value_or(Money()).toShortText();
    // Fee details appear just for the user who bears the fee, and just when the fee reply has
    // already arrived. If either is lacking, the sheet opens without them.
    const bool feesOfMine = trade->feeUserId && QString::number(*trade->feeUserId) == preferredUserId();
    options.showDetails = feesOfMine && feeCharge.value().has_value();
    options.feeModel = feeCharge.value();
    options.totalText = trade->finalAmount.value_or(Money()).toText();
    options.kind = 1;
    // Read out first because options is moved from in the call below, and the order in which the
    // arguments are evaluated is not fixed.
    const bool details = options.showDetails;
    // However the sheet closes, the typed PIN goes with it.
    m_sheet.openFor(*this, {pinText, pinComplete}, std::move(options), details, [this] {
        framework::startTask(verifyCurrentPassword(), QStringLiteral("collection payment password"));
    });
}

bool CollectionDetailsController::sheetOpen() const {
    return m_sheet.isOpen();
}

void CollectionDetailsController::closeSheet() {
    // Besides the sheet, the typed PIN and its completeness flag are reset, so a newly opened
    // sheet starts empty. Loading an order, a verified PIN, closing and destruction all come
    // through here.
    m_sheet.close();
    pinText.setValue(QString());
    pinComplete.setValue(false);
}

QCoro::Task<> CollectionDetailsController::verifyCurrentPassword() {
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    // The error handler gets this guarded pointer and the box id, not a bare this, since it may
    // run after the controller is gone.
    QPointer<CollectionDetailsController> self(this);
    CallOptions<ApiResponse> options;
    // A wrong PIN empties the field; the sheet stays for another try.
    options.onError = [self, box](const BaseException&) {
        // The sheet may have been closed while the request ran, so each pointer on the way to the
        // input field is tested.
        if (self && self->m_sheet.content() && self->m_sheet.content()->pinInput()) {
            self->m_sheet.content()->pinInput()->field()->clear();
        }
        if (self) {
            // The values are reset along with the visible field, so the controller does not keep a
            // refused PIN.
            self->pinText.setValue(QString());
            self->pinComplete.setValue(false);
        }
        closeWalletOverlay(box);
        collectToast("something_went_wrong");
    };
    auto call = callDataService<ApiResponse>(repository().checkCurrentPaymentPassword(pinText.value()), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // After a failure the handler above has already closed this box, and the same id is simply
    // closed once more. On success this is the one call that closes it.
    closeWalletOverlay(box);
    if (!alive || !reply) {
        co_return;
    }
    // The PIN has done its work once the server has answered, so the sheet goes before the order
    // is settled. If the reply holds no verified ticket, the flow stops here with the order
    // unchanged.
    closeSheet();
    if (verifiedPinTicket(*reply)) {
        auto confirming = collectGold();
        co_await std::move(confirming);
    }
}

QCoro::Task<> CollectionDetailsController::collectGold() {
    const framework::LifeGuard alive = guard();
    // The trade and the map are copies, so the notice built after the wait describes the order
    // that was settled even if order has been replaced meanwhile.
    const std::optional<PreTrade> trade = loadedOrder();
    const std::optional<MessageMap> map = order.value();
    // tradeOrderId 0 stands for no valid order, and nothing is sent for it.
    if (!trade || !map || tradeOrderId == 0) {
        co_return;
    }
    const QString channel = conversation ? conversation->sendChannel : conversationChannel;
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    // Captures just the box id, so it works without the controller.
    options.onError = [box](const BaseException&) { closeWalletOverlay(box); };
    auto call = callDataService<ApiResponse>(repository().collectionGold(channel, tradeOrderId), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive || !reply) {
        co_return;
    }
    pinText.setValue(QString());
    // The cast also covers an unset sender: it gives null, and the card is then left unedited. The
    // edit runs on its own, so the reload below does not wait for it.
    if (auto* sender = dynamic_cast<SendMessage*>(messagingParts().sender); sender && message) {
        framework::startTask(sender->editTransferMessage(channel, message), QStringLiteral("transfer edit"));
    }
    const QString notice = trade->tradeType == 1 ? QStringLiteral("collectGold") : QStringLiteral("sendGold");
    // The id from the order itself is preferred, sent as text or number: 77 gives "77". If it is
    // absent, the id that was asked for is used.
    const QString id = textOrDigits(*map, "id").value_or(QString::number(tradeOrderId));
    const Money amount = trade->tradeAmount.value_or(Money());
    // Keeps the conversation as it is now, because the user may open another one before the timer
    // fires.
    const MessageBodyPtr where = conversation;
    // The callback holds no pointer to the controller and looks up the chat controller when it
    // fires, so closing the pane does not cancel the notice. If the chat controller is gone by
    // then, no notice is sent.
    uiTimers().start(kNotificationDelayMs, [where, notice, id, amount] {
        auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
        if (chat && where) {
            framework::startTask(chat->sendInnerMessageToPubnub(where, notice, id, amount),
                                 QStringLiteral("transfer notification"));
        }
    });
    auto reloading = refreshCollectionOrderDetails();
    co_await std::move(reloading);
}

QCoro::Task<> CollectionDetailsController::refreshCollectionOrderDetails() {
    const framework::LifeGuard alive = guard();
    // Unlike the first load, this leaves the present order on show while it waits. The id is
    // compared again afterwards, so that a reply for a former order cannot overwrite a newer one
    // or open its result.
    const qint64 asked = tradeOrderId;
    if (asked == 0) {
        co_return;
    }
    auto call = callDataService<ApiResponse>(repository().getOrderCollectionDetail(asked), nullptr);
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply || asked != tradeOrderId) {
        co_return;
    }
    const std::optional<MessageMap> trade = collectOrderIn(*reply);
    if (!trade) {
        co_return;
    }
    takeOrder(*trade);
    const std::optional<PreTrade> typed = loadedOrder();
    framework::Registry& registry = framework::Registry::instance();
    auto* result = registry.tryFind<SuccessTransferController>();
    // An existing result controller is used again and its fields overwritten, so the result pane
    // keeps working with the same object.
    if (!result) {
        result = &registry.put(std::make_unique<SuccessTransferController>(), QString(), true);
    }
    result->resultTitle = text(typed && typed->tradeType == 1 ? "collection_successful" : "payment_successful");
    result->amountText = typed ? typed->tradeAmount.value_or(Money()).toShortText() : QString();
    result->order = typed.value_or(PreTrade{});
    // Comes last, because the result pane should find its title, amount and order filled in when
    // the chat area switches to it.
    ChatAreaPanes::setMode(kChatAreaTransferResult);
}

QCoro::Task<> CollectionDetailsController::goSetting() {
    const framework::LifeGuard alive = guard();
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return;
    }
    auto opened = framework::openAndWait(*navigator, QStringLiteral("/payment_password"));
    co_await std::move(opened);
    if (!alive) {
        co_return;
    }
    // Asked again after the page, whether or not a password was set there, so that the next
    // securityCheck goes by the server's answer.
    auto asking = checkPasswordPayment();
    co_await std::move(asking);
}

// ---- The collection pane ----

namespace {

// Returns the whole row and hands back its value label through the reference: the caller hides the
// row but writes to the label.
QWidget* collectTimeRow(const QString& label, QLabel*& value, const QString& name, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* clock = new QLabel(row);
    clock->setPixmap(uiAssetPixmap(QStringLiteral("icon_time"), QSize(18, 18)));
    line->addWidget(clock);
    line->addWidget(makePlainLabel(label, uiFont(14), QColor(0xFF6B6780), Qt::AlignLeft | Qt::AlignVCenter, row), 1);
    value = makePlainLabel(QString(), uiFont(14, 600), QColor(kCollectText), Qt::AlignRight | Qt::AlignVCenter, row);
    value->setObjectName(name);
    line->addWidget(value);
    return row;
}

} // namespace

CollectMoneyDetails::CollectMoneyDetails(QWidget* parent)
    : QWidget(parent) {
    m_route = new RoutePane(this);
    QVBoxLayout* column = wallet::whitePageColumn(this, QStringLiteral("collectMoneyDetails"), kCollectPaneWidth,
                                                  QMargins(0, 0, 0, 24), 14);
    // The new widgets get the column's own widget as parent, not the pane, because that is where
    // the column lays them out.
    QWidget* body = column->parentWidget();
    wallet::WalletAppbarPcOptions title;
    title.title = text("transfer_detail");
    title.centerTitle = true;
    // The chat area returns to the conversation from the callback given to the route, not straight
    // from the click.
    title.onBack = [this] { m_route->leave([] { ChatAreaPanes::setMode(kChatAreaConversation); }); };
    m_bar = new wallet::WalletAppbarPc(std::move(title), body);
    column->addWidget(m_bar);
    column->addSpacing(16);
    m_picture = new QLabel(body);
    m_picture->setObjectName(QStringLiteral("collectPicture"));
    m_picture->setFixedSize(92, 92);
    m_picture->setAlignment(Qt::AlignCenter);
    column->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_headline = makePlainLabel(QString(), uiFont(16, 600), QColor(kCollectText), Qt::AlignCenter, body);
    m_headline->setObjectName(QStringLiteral("collectHeadline"));
    m_headline->setWordWrap(true);
    column->addWidget(m_headline);
    m_amountLabel = makePlainLabel(QString(), uiFont(14), QColor(0xFF6B6780), Qt::AlignCenter, body);
    m_amountLabel->setObjectName(QStringLiteral("collectAmountLabel"));
    column->addWidget(m_amountLabel);
    m_amount = makePlainLabel(QString(), uiFont(36, 700), QColor(kCollectText), Qt::AlignCenter, body);
    m_amount->setObjectName(QStringLiteral("collectAmount"));
    column->addWidget(m_amount);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(24, 8, 24, 0);
    rows->setSpacing(10);
    m_createRow = collectTimeRow(text("transfer_time"), m_createTime, QStringLiteral("transfer_time"), body);
    m_receiveRow = collectTimeRow(text("receive_time"), m_receiveTime, QStringLiteral("receive_time"), body);
    rows->addWidget(m_createRow);
    rows->addWidget(m_receiveRow);
    column->addLayout(rows);
    column->addStretch(1);
    // A fixed place for the action button, which refresh() throws away and builds anew; without it
    // each new button would need its position in the column found again.
    m_buttonRoom = new QWidget(body);
    auto* room = new QVBoxLayout(m_buttonRoom);
    room->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_buttonRoom, 0, Qt::AlignHCenter);
    // Must stay last: it ends in refresh(), which writes to the widgets made above.
    bind();
}

void CollectMoneyDetails::showEvent(QShowEvent* event) {
    // The registered controller can change while the pane is hidden, so it is looked up again on
    // each showing.
    bind();
    QWidget::showEvent(event);
}

void CollectMoneyDetails::bind() {
    auto* controller = framework::Registry::instance().tryFind<CollectionDetailsController>();
    // Listening starts only when the controller differs from the bound one; otherwise every
    // showing would add another pair of listeners and multiply the redraws.
    if (controller != m_bound) {
        m_bound = controller;
        if (controller) {
            controller->order.listen(this, [this](const std::optional<MessageMap>&) { refresh(); });
            // The counter is followed as well as the order, so a reply that brought no order still
            // causes a redraw.
            controller->answers.listen(this, [this](int) { refresh(); });
        }
    }
    refresh();
}

void CollectMoneyDetails::refresh() {
    // With no controller or no order the pane shows placeholders: amount "0.0", time "00:00", no
    // headline and no receive row.
    const std::optional<PreTrade> trade = m_bound ? m_bound->loadedOrder() : std::nullopt;
    const bool incoming = m_bound && m_bound->incoming();
    // The transfer time, not the status, decides whether the pane shows the settled picture and
    // the receive row.
    const bool settledAt = trade && trade->transferTime.has_value();
    if (settledAt) {
        m_pictureAsset = QStringLiteral("ic_payment_ok");
        // The same label serves both pictures, so the coloured background of the unsettled one has
        // to be cleared.
        m_picture->setStyleSheet(QString());
        m_picture->setPixmap(uiAssetPixmap(m_pictureAsset, QSize(92, 92)));
    } else {
        m_pictureAsset = incoming ? QStringLiteral("ic_sell_") : QStringLiteral("ic_buy_");
        m_picture->setStyleSheet(QStringLiteral("background:%1;border-radius:16px;")
                                     .arg(QColor(incoming ? kCollectIncoming : kCollectOutgoing).name()));
        m_picture->setPixmap(uiAssetPixmap(m_pictureAsset, QSize(48, 48), QColor(Qt::white)));
    }
    const QString headline = m_bound ? m_bound->headlineKey() : QString();
    m_headline->setText(headline.isEmpty() ? QString() : framework::translate(headline));
    m_headline->setVisible(trade.has_value());
    m_amountLabel->setText(text(incoming ? "receive_amount" : "transfer_amount"));
    m_amount->setText(trade ? trade->tradeAmount.value_or(Money()).toShortText() : QStringLiteral("0.0"));
    m_createTime->setText(trade ? TransferSuccess::timeForm(trade->createTime) : QStringLiteral("00:00"));
    m_receiveTime->setText(settledAt ? TransferSuccess::timeForm(trade->transferTime) : QString());
    m_receiveRow->setVisible(settledAt);
    if (m_button) {
        // Hidden at once so that it does not show beside its successor, and deleted later so that
        // a redraw reached from the button's own click does not destroy it while its handler is
        // still running.
        m_button->hide();
        m_button->deleteLater();
        m_button = nullptr;
    }
    // An offered action implies a loaded order, so trade can be read below without a further test.
    if (m_bound && m_bound->actionOffered()) {
        MyButtonOptions wide;
        // The button leaves 24 on each side of the pane: 500 - 48 = 452.
        wide.width = kCollectPaneWidth - 48;
        QPointer<CollectionDetailsController> owner(m_bound);
        m_button = new MyButton([owner] {
            if (owner) {
                owner->securityCheck();
            }
        }, text(trade->tradeType == 1 ? "receive" : "pay"), wide, m_buttonRoom);
        m_button->setObjectName(QStringLiteral("collectAction"));
        m_buttonRoom->layout()->addWidget(m_button);
    }
}

// isHidden() reports an explicit hide, so the text can be read even while the pane as a whole is
// not on screen.
QString CollectMoneyDetails::headlineText() const { return m_headline->isHidden() ? QString() : m_headline->text(); }
QString CollectMoneyDetails::amountLabelText() const { return m_amountLabel->text(); }
QString CollectMoneyDetails::amountText() const { return m_amount->text(); }
MyButton* CollectMoneyDetails::actionButton() const { return m_button; }
// The cast holds because the constructor puts a WalletAppbarPc into m_bar.
QWidget* CollectMoneyDetails::backButton() const { return static_cast<wallet::WalletAppbarPc*>(m_bar)->backButton(); }

// Any name other than "transfer_time" reads the receive row. That row is hidden until a transfer
// time exists, and the answer is then empty.
QString CollectMoneyDetails::timeShown(const QString& row) const {
    const bool create = row == QLatin1String("transfer_time");
    const QWidget* shownRow = create ? m_createRow : m_receiveRow;
    return shownRow->isHidden() ? QString() : (create ? m_createTime : m_receiveTime)->text();
}

} // namespace app
