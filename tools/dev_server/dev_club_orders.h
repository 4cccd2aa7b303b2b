#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QtGlobal>

#include <string>

namespace devserver {

// The seeded club pre-pay orders of one account (dev_club_orders.cpp): 24 top-ups and withdraws across the
// gold types and states the order pages show, newest first, with the ids firstId + 1 to firstId + 24. The open
// order firstId + 21 was created three minutes before startedMs, so its count-down runs; firstId + 14 names a
// picture of this server (origin) as its account number, firstId + 13 withholds its account and firstId + 19 was
// reviewed down from 25 to 20.
[[nodiscard]] nlohmann::ordered_json clubOrderSeeds(qint64 firstId, qint64 userId, const std::string& nickName,
                                                    const std::string& randomNo, const QString& origin,
                                                    qint64 startedMs);
// The first id of an account's seeded orders: 100 per account above 10000 (Ada, 10001, has 101 to 124).
[[nodiscard]] inline qint64 clubOrderFirstId(qint64 userId) { return (userId - 10000) * 100; }

// One page of an order list, 20 a page by "pageNum" (0 first), newest first.
[[nodiscard]] nlohmann::ordered_json clubOrderPage(const nlohmann::ordered_json& orders, qint64 pageNum);

} // namespace devserver
