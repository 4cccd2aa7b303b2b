#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QtGlobal>

#include <string>

namespace devserver {

// The seeded club pre-pay orders of one account (dev_club_orders.cpp): 24 top-ups and withdraws across the
// gold types and states the order pages show, newest first. The open order 21 was created three minutes
// before startedMs, so its count-down runs; order 14 names a picture of this server (origin) as its account
// number, order 13 withholds its account.
[[nodiscard]] nlohmann::ordered_json clubOrderSeeds(qint64 userId, const std::string& nickName,
                                                    const std::string& randomNo, const QString& origin,
                                                    qint64 startedMs);

// One page of an order list, 20 a page by "pageNum" (0 first), newest first.
[[nodiscard]] nlohmann::ordered_json clubOrderPage(const nlohmann::ordered_json& orders, qint64 pageNum);

} // namespace devserver
