// The club pre-pay orders every seeded account starts with: top-ups and withdraws of several gold types in
// every state the order list and detail show (open, rejected with and without a review amount, abnormal,
// failed, done with a lower reviewed amount), an order whose account the server withholds, one whose account
// value is a picture address, and an open one made just before the server started.
#include "tools/dev_server/dev_club_orders.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace devserver {

namespace {
using ClubOrderJson = nlohmann::ordered_json;

std::string clubOrderTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
}
} // namespace

ClubOrderJson clubOrderSeeds(qint64 firstId, qint64 userId, const std::string& nickName, const std::string& randomNo,
                             const QString& origin, qint64 startedMs)
{
    struct Seed {
        qint64 tradeType;
        qint64 status;
        qint64 goldType;
        qint64 paymentType;
        qint64 amount;
        qint64 review;
    };
    // Oldest first; ids 1 to 24.
    const Seed seeds[] = {
        {1, 8, 1, 1, 250000, 0},   {2, 6, 2, 2, 120000, 0},  {1, 7, 3, 3, 50000, 0},  {2, 7, 4, 1, 80000, 0},
        {1, 6, 5, 2, 30000, 0},    {2, 8, 6, 1, 99900, 0},   {1, 4, 7, 3, 45000, 0},  {2, 4, 8, 2, 60000, 0},
        {1, 8, 9, 1, 150000, 0},   {2, 6, 10, 3, 20000, 0},  {1, 2, 6, 1, 75000, 0},  {2, 1, 1, 2, 10000, 0},
        {1, 6, 1, 1, 66600, 0},    {2, 6, 2, 3, 40000, 0},   {1, 5, 3, 2, 12345, 0},  {1, 4, 6, 1, 500000, 50000},
        {2, 4, 1, 2, 35000, 0},    {1, 7, 6, 1, 90000, 30000}, {1, 8, 6, 1, 2500, 2000}, {2, 8, 1, 2, 88800, 80000},
        {1, 3, 6, 1, 200000, 0},   {2, 3, 2, 2, 15000, 0},   {1, 1, 1, 3, 5000, 0},   {2, 5, 42, 2, 70000, 0},
    };
    ClubOrderJson orders = ClubOrderJson::array();
    qint64 number = 0;
    for (const Seed& seed : seeds) {
        ++number;
        const qint64 id = firstId + number;
        const qint64 service = (seed.amount * 15 + 500) / 1000;
        // A day apart back from the start, the open order 21 three minutes before it.
        const qint64 created = number == 21 ? startedMs - 3 * 60 * 1000 : startedMs - (25 - number) * 86'400'000LL;
        ClubOrderJson order{{"id", id},
                   {"chat_channel_name", ""},
                   {"chat_type", 1},
                   {"info_no", "CT2026" + std::to_string(10000 + number * 37)},
                   {"trade_type", seed.tradeType},
                   {"goods_unit", number % 3 == 0 ? 2 : 1},
                   {"trade_amount", seed.amount},
                   {"service_rate", 15},
                   {"gold_type", seed.goldType},
                   {"fee_amount", 200},
                   {"service_amount", service},
                   {"status", seed.status},
                   {"user_id", userId},
                   {"th_club_id", 77},
                   {"th_club_random_id", 770077},
                   {"th_club_name", "Harbour Club"},
                   {"payment_type", seed.paymentType},
                   {"real_name", "Lin Moreau"},
                   {"bank_number", "6222 0200 " + std::to_string(1000 + number) + " 5678"},
                   {"bank_address", "1 Harbour Street"},
                   {"bank_name", "Murvel Bank, Harbour branch"},
                   {"contact_info", "+44 20 7946 00" + std::to_string(10 + number)},
                   {"create_time", clubOrderTime(created)},
                   {"update_time", clubOrderTime(created + 60'000)},
                   {"user_nickname", nickName},
                   {"user_random_no", randomNo}};
        if (seed.review > 0) {
            order["review_amount"] = seed.review;
            order["review_service_amount"] = (seed.review * 15 + 500) / 1000;
        }
        if (number == 13) {
            order["real_name"] = "xxxx";
            order["bank_number"] = "xxxx";
            order["bank_address"] = "xxxx";
        }
        if (number == 14) {
            order["bank_number"] = (QStringLiteral("https://") + origin + QStringLiteral("/dev/avatar/2.svg")).toStdString();
        }
        orders.push_back(std::move(order));
    }
    std::reverse(orders.begin(), orders.end());
    return orders;
}

ClubOrderJson clubOrderPage(const ClubOrderJson& orders, qint64 pageNum)
{
    const qint64 total = static_cast<qint64>(orders.size());
    const qint64 first = std::clamp<qint64>(pageNum, 0, total / 20 + 1) * 20;
    ClubOrderJson list = ClubOrderJson::array();
    for (qint64 index = first; index < std::min(first + 20, total); ++index) {
        list.push_back(orders[static_cast<size_t>(index)]);
    }
    return ClubOrderJson{{"list", std::move(list)}, {"pageNum", pageNum}, {"pageSize", 20}, {"total", total}};
}

} // namespace devserver
