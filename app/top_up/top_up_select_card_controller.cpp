/*
 * Runs the step in which one of a member's accounts is picked and the order is confirmed with it.
 * The order detail and a first account list are asked for side by side; the order's server amount
 * then selects the payment channels, and these bring a second account list. A confirmation needs a
 * loaded order and a chosen account. After it, the member is marked as handled in the request's
 * list, that list is published to the conversation, and only then the result page opens. Life
 * guards tell a coroutine after a wait whether the controller still exists.
 */
#include "app/top_up/top_up_select_card_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/send_message.h"
#include "app/service/database/database_tool.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/top_up/top_up_order_answer.h"
#include "app/top_up/top_up_routes.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/toasts.h"
#include "app/wallet/wallet_controller.h"
#include "framework/navigator.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"


namespace app {

namespace {
QString selectCardText(const char* key)
{
    return framework::translate(QString::fromLatin1(key));
}

void cardLog(const QString& line)
{
    FileUtils::writeToLogFile(QStringLiteral("club card selection: ") + line);
}

// A member's public id as the server takes it: its digits, 0 when it is no number.
qint64 memberNumber(const QString& userId)
{
    bool ok = false;
    const qint64 value = userId.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The decoded "text" of a request message; null when it holds no JSON object.
records::Json requestText(const ChatMessagePtr& message)
{
    if (!message || !message->map) {
        return records::Json();
    }
    const auto found = message->map->find("text");
    if (found == message->map->end() || !found->is_string()) {
        return records::Json();
    }
    // The parser is told not to throw: broken text becomes a discarded value, which is no object
    // and so ends as null too.
    records::Json text = records::Json::parse(found->get<std::string>(), nullptr, false);
    return text.is_object() ? text : records::Json();
}

} // namespace

// Gives the texts for the name field, the number field and the add entry, in that order. Types 2
// and 3 have their own; any other value, 1 included, gets the bank card texts.
TopUpPaymentTypeLook topUpPaymentTypeLook(qint64 paymentType, std::optional<qint64> goldType)
{
    // Gold type 6 overrides the payment type: 3 with gold type 6 becomes 1, while 3 without a gold
    // type stays 3, as an empty optional never equals 6.
    const qint64 type = goldType == 6 ? 1 : paymentType;
    const QString iban = QStringLiteral("IBAN/") + selectCardText("card_number");
    switch (type) {
    case 2:
        return {selectCardText("card_name_weechat"), selectCardText("card_number_weechat"), selectCardText("add_weechat")};
    case 3:
        return {selectCardText("card_name_ali_pay"), selectCardText("card_number_ali_pay"), selectCardText("add_alipay")};
    default:
        return {selectCardText("card_name"), iban, selectCardText("add_bank_card")};
    }
}

// Unlike the labels, the default here is not shared with type 1: type 3 and unknown types get
// lc_mp2, while 1 has an icon of its own.
QString topUpChannelIcon(qint64 paymentType)
{
    switch (paymentType) {
    case 1:
        return QStringLiteral("lc_mp3");
    case 2:
        return QStringLiteral("lc_mp1");
    case 4:
        return QStringLiteral("lc_mp4");
    default:
        return QStringLiteral("lc_mp2");
    }
}

TopUpSelectCardController::TopUpSelectCardController(QVariantMap arguments)
    : m_arguments(std::move(arguments))
{
    setClosesLoadingFirst(true);
}

TopUpSelectCardController::TopUpSelectCardController(RepositoryImpl& repository, QVariantMap arguments)
    : BaseController(repository)
    , m_arguments(std::move(arguments))
{
    setClosesLoadingFirst(true);
}

TopUpSelectCardController::~TopUpSelectCardController() = default;

// Takes the arguments out of the map before any task starts, because a QCoro task runs at once up
// to its first wait and its body already reads friendModel, selectMember or transactionId there. A
// start moved above these reads would find the fields empty.
void TopUpSelectCardController::onInit()
{
    isTopUp = transactionTypeFromText(topUpTextArgument(m_arguments, QStringLiteral("transactionType")))
                  .value_or(TransactionType::topup) == TransactionType::topup;
    friendModel = topUpFriendArgument(m_arguments, QStringLiteral("friendModel"));
    selectMember = topUpMemberArgument(m_arguments, QStringLiteral("selectMember"));
    transactionId = topUpIntegerArgument(m_arguments, QStringLiteral("transactionId"));
    // The claim comes in hundredths, so 12345 stands for 123.45. It serves only for the comparison
    // in getOrderDetails.
    if (const auto claimed = topUpIntegerArgument(m_arguments, QStringLiteral("transactionNumber"))) {
        transactionNumber = Money::fromHundredths(*claimed);
    }
    // Two forms are taken: the message itself, used at once, or a reference that must first be
    // looked up in the store. With neither, messageModel stays empty and handleSurePaySuccess has
    // no list to mark.
    const QVariant message = m_arguments.value(QStringLiteral("messageModel"));
    if (message.metaType() == QMetaType::fromType<ChatMessagePtr>()) {
        messageModel = message.value<ChatMessagePtr>();
    } else if (message.metaType() == QMetaType::fromType<TopUpRequestMessageRef>()) {
        framework::startTask(findRequestMessage(message.value<TopUpRequestMessageRef>().timeToken),
                             QStringLiteral("club request message"));
    }
    // Starts a chain: the order, then its channels, then, if there are any, the account list
    // again.
    framework::startTask(getOrderDetails(), QStringLiteral("club order detail"));
    // The first list goes out at once, with the order not known yet.
    framework::startTask(requestCardList(orderGoldType() == 6 ? kAllTypes : paymentType.value()),
                         QStringLiteral("club member accounts"));
    BaseController::onInit();
}

// Fills messageModel from the stored conversation, which is found by the partner's channel.
// Failures are only logged, so the page goes on without the request, and clubId then has no
// message to read.
QCoro::Task<> TopUpSelectCardController::findRequestMessage(qint64 timeToken)
{
    if (!friendModel || !friendModel->chatChannelName) {
        cardLog(QStringLiteral("request %1 named without the partner's channel").arg(timeToken));
        co_return;
    }
    const framework::LifeGuard alive = guard();
    try {
        auto selecting = messagingDatabase().selectMessageWithTimeToken(*friendModel->chatChannelName,
                                                                        QString::number(timeToken));
        Rows rows = co_await selecting;
        if (!alive) {
            co_return;
        }
        if (rows.empty()) {
            cardLog(QStringLiteral("request %1 is not in the conversation's store").arg(timeToken));
            co_return;
        }
        auto decoding = ChatMessage::fromDatabaseJson(std::move(rows.front()));
        ChatMessagePtr found = co_await decoding;
        if (alive && !messageModel) {
            messageModel = std::move(found);
            redraw();
        }
    } catch (const std::exception& error) {
        cardLog(QStringLiteral("request %1 does not read: %2").arg(timeToken).arg(QString::fromUtf8(error.what())));
    }
}

QString TopUpSelectCardController::title() const
{
    return selectCardText(isTopUp ? "top_up_text" : "withdraw_text");
}

QString TopUpSelectCardController::sureDialogButtonText() const
{
    return selectCardText(isTopUp ? "sure_top_up_number" : "sure_withdraw_number");
}

QString TopUpSelectCardController::transactionNumberString() const
{
    // The dash stands until the server has answered; the sender's claimed amount is not shown in
    // its place.
    if (!m_orderLoaded) {
        return QStringLiteral("- UC");
    }
    return AmountUtils::getFormatStepCount(orderItem.value().tradeAmount.value_or(Money())) + QStringLiteral(" UC");
}

TopUpPaymentTypeLook TopUpSelectCardController::look() const
{
    return topUpPaymentTypeLook(paymentType.value(), orderGoldType());
}

bool TopUpSelectCardController::hasChannels() const
{
    const auto& list = paymentChannels.value().list;
    return list && !list->empty();
}

bool TopUpSelectCardController::showsAddEntry() const
{
    // The entry is hidden without channels and for a withdrawal of gold type 1. A withdrawal
    // without a gold type still shows it, since an empty optional is unequal to 1.
    return hasChannels() && !(!isTopUp && orderGoldType() == 1);
}

std::optional<qint64> TopUpSelectCardController::clubId() const
{
    return topUpWithdrawClubId(requestText(messageModel));
}

// Points into accountList, so the result must not be kept across a wait, during which
// requestCardList may replace the list. With three accounts the indexes 0 to 2 give one, while -1
// and 3 give null.
const UserBankAccountModel* TopUpSelectCardController::selectedAccount() const
{
    return selectedIndex >= 0 && selectedIndex < accountList.size() ? &accountList.at(selectedIndex) : nullptr;
}

QCoro::Task<> TopUpSelectCardController::getOrderDetails()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<OrderInfo> options;
    options.showLoad = false;
    auto call = callDataService<OrderInfo>(repository().getClubTopUpOrderDetail(transactionId.value_or(0)), nullptr,
                                           std::move(options));
    const std::optional<OrderInfo> answer = co_await std::move(call);
    // Closed before the life check, so the box goes away even when the page was left during the
    // request.
    closeWalletOverlay(box);
    if (!alive || !answer) {
        co_return;
    }
    orderItem.setValue(answer->preTrade.value_or(OrderItem{}));
    m_orderLoaded = true;
    const Money server = orderItem.value().tradeAmount.value_or(Money());
    // A differing claim changes nothing but the log; the display and the channel request use the
    // server's amount.
    if (transactionNumber && *transactionNumber != server) {
        // A request's amount is its sender's claim; the ids alone say which one disagreed.
        cardLog(QStringLiteral("request of order %1 in %2 claims another amount than the order")
                    .arg(transactionId.value_or(0))
                    .arg(friendModel && friendModel->chatChannelName ? *friendModel->chatChannelName : QString()));
    }
    redraw();
    // The channels follow the server's amount, so they are asked for only now.
    co_await getPaymentList();
}

QCoro::Task<> TopUpSelectCardController::getPaymentList()
{
    if (!m_orderLoaded) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<std::optional<ApiResponse>> options;
    options.showLoad = false;
    auto request = repository().getPaymentList(orderItem.value().tradeAmount.value_or(Money()), isTopUp ? 1 : 2,
                                               kClubTradeType);
    auto call = callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    // The outer optional is empty when the call gave no result, which shows a toast. An empty
    // inner one is handled like an unsuccessful response: the method ends quietly and the held
    // channels stay.
    const std::optional<std::optional<ApiResponse>> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        showToastTextCenter(selectCardText("something_went_wrong"));
        co_return;
    }
    if (!*reply || !(*reply)->isSuccess()) {
        co_return;
    }
    DataPayment channels;
    // Decoded into a local first, so a list that does not read leaves the held channels untouched.
    try {
        channels = DataPayment::fromJson((*reply)->data);
    } catch (const records::RecordFormatError& error) {
        cardLog(QStringLiteral("the channel list does not read: %1").arg(QString::fromUtf8(error.what())));
        showToastTextCenter(selectCardText("something_went_wrong"));
        co_return;
    }
    paymentChannels.update([&channels](DataPayment& held) { held = std::move(channels); });
    if (hasChannels()) {
        co_await requestCardList(paymentType.value());
    } else {
        // A count instead of a flag: two empty answers in a row go from 0 to 1 to 2, so the second
        // is still a change of value.
        noChannelAnswers.setValue(noChannelAnswers.value() + 1);
    }
    if (alive) {
        redraw();
    }
}

// Replaces the account list with the member's accounts of one type. Nothing is sent without both
// the partner and the member, as the request carries the ids of both.
QCoro::Task<> TopUpSelectCardController::requestCardList(qint64 type)
{
    if (!friendModel || !selectMember) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    try {
        // kAllTypes goes out as type 0 and an absent gold type as 0; another type goes out
        // unchanged, so 2 is sent as 2.
        auto request = repository().requestPayInfoList(
            orderGoldType().value_or(0), type == kAllTypes ? std::optional<qint64>(0) : std::optional<qint64>(type),
            selectMember->nickName, memberNumber(selectMember->userId), friendModel->userId.value_or(0));
        const ApiResponse reply = co_await std::move(request);
        closeWalletOverlay(box);
        if (!alive) {
            co_return;
        }
        // Decoded before the old list is cleared: if this throws, the old accounts and the
        // selection stay in place.
        const BankAccountListModel page = BankAccountListModel::fromJson(RepositoryImpl::dataMap(reply));
        accountList.clear();
        for (const UserBankAccountModel& account : page.list.value_or(std::vector<UserBankAccountModel>())) {
            accountList.append(account);
        }
        // A position of the old list names another account in the new one.
        selectedIndex = -1;
        redraw();
    } catch (const AppException& error) {
        closeWalletOverlay(box);
        if (alive) {
            showToastTextCenter(error.message());
        }
    } catch (const std::exception& error) {
        closeWalletOverlay(box);
        if (alive) {
            cardLog(QStringLiteral("the account list does not read: %1").arg(QString::fromUtf8(error.what())));
        }
    }
}

// The type is set before the request, so look() gives the new labels at once, while the accounts
// and the selection stay until the answer replaces them.
void TopUpSelectCardController::onSelectPaymentType(qint64 type)
{
    paymentType.setValue(type);
    framework::startTask(requestCardList(type), QStringLiteral("club member accounts"));
}

// A second tap on the chosen row clears it: with 2 chosen, a tap on 2 gives -1 and a tap on 1
// gives 1.
void TopUpSelectCardController::onSelectByIndex(int index)
{
    selectedIndex = selectedIndex == index ? -1 : index;
    redraw();
}

// The records are stored under their exact types, which topUpFriendArgument and
// topUpMemberArgument check first. An absent record leaves its key out, while an absent gold type
// is sent as 999.
QVariantMap TopUpSelectCardController::addCardArguments() const
{
    QVariantMap arguments;
    if (friendModel) {
        arguments.insert(QStringLiteral("friendModel"), QVariant::fromValue(*friendModel));
    }
    if (selectMember) {
        arguments.insert(QStringLiteral("selectMember"), QVariant::fromValue(*selectMember));
    }
    if (const std::optional<qint64> club = clubId()) {
        arguments.insert(QStringLiteral("clubId"), QVariant::fromValue<qint64>(*club));
    }
    arguments.insert(QStringLiteral("goldType"), QVariant::fromValue<qint64>(orderGoldType().value_or(999)));
    arguments.insert(QStringLiteral("payment_type"), QVariant::fromValue<qint64>(paymentType.value()));
    return arguments;
}

// The accounts are asked for again whenever the page closes, whether or not a card was added,
// since its result is not looked at.
QCoro::Task<> TopUpSelectCardController::onAddBankCard()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto opened = framework::openAndWait(*navigator, QString::fromLatin1(topup_routes::kAddCard), addCardArguments());
    co_await std::move(opened);
    if (alive) {
        co_await requestCardList(paymentType.value());
    }
}

// Without a choice or a loaded order a tap does nothing. A tap during a running confirmation
// passes this check and ends at m_submitting in requestSurePay.
void TopUpSelectCardController::onSubmit(std::function<void()> onInsufficientBalance)
{
    if (selectedIndex == -1 || !m_orderLoaded) {
        return;
    }
    framework::startTask(requestSurePay(std::move(onInsufficientBalance)), QStringLiteral("club order confirmation"));
}

QCoro::Task<> TopUpSelectCardController::requestSurePay(std::function<void()> onInsufficientBalance)
{
    if (m_submitting || !m_orderLoaded) {
        co_return;
    }
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    const UserBankAccountModel* account = selectedAccount();
    if (!friendModel || !friendModel->chatChannelName || !transactionId || !account || !account->id) {
        closeWalletOverlay(box);
        co_return;
    }
    const framework::LifeGuard alive = guard();
    // Set only after the last early exit above; set any sooner, such an exit would leave it true
    // and block later confirmations.
    m_submitting = true;
    // The box and m_submitting are handed over here and not touched again in this method. The
    // account's id is read before the first wait, while the pointer into the list still holds.
    auto answering = topUpOrderAnswer(
        repository().requestConfirmPayOrder(*friendModel->chatChannelName, *account->id, *transactionId), box, alive,
        m_submitting, std::move(onInsufficientBalance),
        QStringLiteral("club card selection: the confirmation does not read: "));
    const std::optional<records::Json> data = co_await std::move(answering);
    if (!data) {
        co_return;
    }
    // A field of another JSON type counts as absent. The image and the pre-trade id may be absent;
    // the transaction id may not.
    std::optional<qint64> confirmed;
    std::optional<QString> imageUrl;
    std::optional<qint64> preTradeId;
    const auto id = data->find("transaction_id");
    if (id != data->end() && id->is_number_integer()) {
        confirmed = id->get<qint64>();
    }
    const auto image = data->find("receive_money_image_url");
    if (image != data->end() && image->is_string()) {
        imageUrl = QString::fromStdString(image->get<std::string>());
    }
    const auto trade = data->find("pre_trade_id");
    if (trade != data->end() && trade->is_number_integer()) {
        preTradeId = trade->get<qint64>();
    }
    // Without a transaction id no member is marked and no page opens, even though the server
    // answered.
    if (!confirmed) {
        cardLog(QStringLiteral("order %1 confirmed without a transaction").arg(*transactionId));
        co_return;
    }
    // The publication is awaited before leaving, because opening the result page removes the
    // routes above the conversation, and a controller lives only as long as its route.
    co_await handleSurePaySuccess();
    if (alive) {
        toSubmitSuccessPage(imageUrl, preTradeId);
    }
}

// Marks the selected member in the request's list and publishes the whole list, through the open
// conversation if there is one and otherwise through the sender. Where it gives up, it logs and
// returns normally, so the caller still opens the result page for the confirmed order.
QCoro::Task<> TopUpSelectCardController::handleSurePaySuccess()
{
    if (!messageModel) {
        cardLog(QStringLiteral("order %1 confirmed without its request message: no member list to mark handled")
                    .arg(transactionId.value_or(0)));
        co_return;
    }
    const QString timeToken = QString::number(messageModel->timetoken);
    QList<ClubMemberMessageModel> members;
    try {
        const records::Json text = requestText(messageModel);
        // A request without a member list goes on with an empty one; only a list that does not
        // read stops the publication.
        members = text.is_object() && text.contains("members") ? clubMemberFromJsonStrict(text.at("members"))
                                                               : QList<ClubMemberMessageModel>();
    } catch (const records::RecordFormatError& error) {
        // Sending a shortened list would drop members from the peers' cards.
        cardLog(QStringLiteral("the members of request %1 do not read: %2")
                    .arg(timeToken, QString::fromUtf8(error.what())));
        co_return;
    }
    const QString handled = selectMember ? selectMember->userId : QString();
    for (ClubMemberMessageModel& member : members) {
        if (member.userId == handled) {
            member.handleStatus = 1;
        }
    }
    const qint64 memberUserId = memberNumber(handled);
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    if (chat && chat->messageBody) {
        co_await chat->sendConfirmTopUpWithdrawMessage(members, timeToken, memberUserId);
        co_return;
    }
    // No conversation is open: the member must still read as handled on both sides.
    auto* sender = dynamic_cast<SendMessage*>(messagingParts().sender);
    // The cast gives null for an absent sender as well as for one of another class, so one test
    // covers both.
    if (!sender || !friendModel || !friendModel->chatChannelName) {
        cardLog(QStringLiteral("request %1: no way to publish the handled member").arg(timeToken));
        co_return;
    }
    auto publishing =
        sender->sendMessage(*friendModel->chatChannelName, handleTransactionMessage(members, timeToken, memberUserId));
    (void)co_await std::move(publishing);
}

void TopUpSelectCardController::toSubmitSuccessPage(std::optional<QString> receiveMoneyImageUrl,
                                                    std::optional<qint64> preTradeId)
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    QVariantMap arguments;
    // The selection is read afresh after the waits, so the account entries are left out if the
    // list was reloaded in the meantime.
    if (const UserBankAccountModel* account = selectedAccount()) {
        arguments.insert(QStringLiteral("bankAccount"), QVariant::fromValue(*account));
        arguments.insert(QStringLiteral("urlImage"), QVariant::fromValue(*account));
    }
    if (receiveMoneyImageUrl) {
        arguments.insert(QStringLiteral("urlImagePay"), *receiveMoneyImageUrl);
    }
    // The page loads the order by this id; an answer without one still names the order confirmed here.
    if (const std::optional<qint64> order = preTradeId ? preTradeId : transactionId) {
        arguments.insert(QStringLiteral("transactionId"), QVariant::fromValue<qint64>(*order));
    }
    openAboveConversation(*navigator, QString::fromLatin1(topup_routes::kHandleSuccess), arguments);
}

} // namespace app
