/*
 * Supplies the routes, ids and JSON that tests of the card selection share. Small builders make
 * one order, channel or account, two more wrap a list of them in its paging envelope, and a test
 * hands the result to the fake server. selectCardArguments() covers the other side: it packs the
 * request message, the member and the club account into the map the route is opened with. Both
 * sides are tied by kOrderId, which must stay the same in the order, the message and the
 * arguments. The amount claimed by the message is set apart from the order's, so a test can tell
 * which one was used.
 */
#pragma once

#include "tests/top_up/top_up_fixture.h"

#include "app/service/records/chat_message.h"
#include "app/top_up/top_up_select_card_controller.h"

namespace top_up_tests {

inline const QString kChannelsRoute = QStringLiteral("payment/channel/link/payment_list");
inline const QString kAccountsRoute = QStringLiteral("payment/pre/pay/pay_info_list");
inline const QString kConfirmRoute = QStringLiteral("payment/trade/chat/confirm/pre_pay_order");
inline const QString kAddAccountRoute = QStringLiteral("payment/pre/pay/add_pay_info");
inline const QString kBankListRoute = QStringLiteral("payment/bank/bank_list");

// The fill of a button drawn enabled.
inline const QColor kEnabledLook{0xFF6715FF};

constexpr qint64 kOrderId = 7710;
constexpr qint64 kRequestToken = 17974656000000000;
// The id is text, as the message carries it, while the account request sends it as a number.
inline const std::string kMemberId = "70000601";

// The pre-pay order as the server keeps it.
inline Json serverOrder(qint64 tradeType, qint64 amount, std::optional<qint64> goldType = 0)
{
    Json order{{"id", kOrderId}, {"trade_type", tradeType}, {"trade_amount", amount}, {"status", 1}};
    // Passing nullopt leaves the field out altogether, which is not the same as the default 0.
    if (goldType) {
        order["gold_type"] = *goldType;
    }
    return order;
}

inline Json channel(qint64 paymentType)
{
    // The id is derived from the type, so type 3 gets 303 and channels of different types never
    // share one.
    return Json{{"id", 300 + paymentType},
                {"payment_type", paymentType},
                {"status", 1},
                {"description", "channel"},
                {"create_time", "2026-12-01 10:00:00"},
                {"update_time", "2026-12-01 10:00:00"},
                {"psort", paymentType}};
}

inline Json channelPage(Json list)
{
    // The count is taken before the list is moved into the answer, since a moved-from list no
    // longer tells its size.
    const auto total = static_cast<qint64>(list.size());
    return Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 20}, {"total", total}};
}

inline Json account(qint64 id, const std::string& name, const std::string& number)
{
    return Json{{"id", id}, {"real_name", name}, {"bank_number", number}, {"bank_type", 1}, {"status", 1}};
}

inline Json accountPage(Json list)
{
    // Counted before the move, as in channelPage(). The page size of 100 matches what the account
    // request asks for.
    const auto total = static_cast<qint64>(list.size());
    return Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 100}, {"total", total}};
}

// A request message of the club account naming two members, the first of them the handled one.
inline app::ChatMessagePtr requestMessage(const Json& members = Json::array(
                                              {Json{{"avatar", ""}, {"nick_name", "Marco Rossi"},
                                                    {"user_id", kMemberId}, {"handle_status", 0},
                                                    {"trade_status", 1}},
                                               Json{{"avatar", ""}, {"nick_name", "Lena Fischer"},
                                                    {"user_id", "70000602"}, {"handle_status", 0},
                                                    {"trade_status", 1}}}),
                                          const Json& clubId = kClubRandomId)
{
    // The text field is itself JSON written out as a string, so the members can be read only after
    // a second parse. The transaction id is a string here too, unlike in the route arguments.
    auto map = std::make_shared<app::MessageMap>(
        Json{{"mType", "topUpWithdraw"},
             {"text", Json{{"gold_type", 1}, {"clubId", clubId}, {"members", members}}.dump()},
             {"amountTrensfered", 123456},
             {"transactionID", std::to_string(kOrderId)}});
    return std::make_shared<app::ChatMessage>(kRequestToken, map, QString(), QStringLiteral("Harbour Club"), 0);
}

inline app::ClubMemberMessageModel handledMember(const QString& userId = QString::fromStdString(kMemberId))
{
    return {QString(), QStringLiteral("Marco Rossi"), userId, 0};
}

// The card selection's route arguments as a request message gives them; the claimed amount is the
// message's.
inline QVariantMap selectCardArguments(bool topUp, std::optional<qint64> claimed = 123456,
                                       app::ClubMemberMessageModel member = handledMember())
{
    QVariantMap arguments{
        {QStringLiteral("messageModel"), QVariant::fromValue(requestMessage())},
        {QStringLiteral("friendModel"), QVariant::fromValue(clubAccount())},
        {QStringLiteral("transactionType"),
         app::transactionTypeText(topUp ? app::TransactionType::topup : app::TransactionType::withdraw)},
        {QStringLiteral("selectMember"), QVariant::fromValue(member)},
        {QStringLiteral("transactionId"), QVariant::fromValue<qint64>(kOrderId)}};
    // Without a claimed amount the key is absent rather than zero.
    if (claimed) {
        arguments.insert(QStringLiteral("transactionNumber"), QVariant::fromValue<qint64>(*claimed));
    }
    return arguments;
}

} // namespace top_up_tests
