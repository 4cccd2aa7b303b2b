#pragma once

#include "app/service/records/record_json.h"

#include <QString>

#include <optional>

namespace app {

namespace customer_service {

// One customer-service agent the order and trading pages offer for a chat.
struct ListElement {
    std::optional<qint64> id;
    std::optional<QString> imAvatarUrl;
    std::optional<QString> imNickName;
    std::optional<QString> imRandomNo; // the agent's public IM number
    std::optional<qint64> imUserId;
    std::optional<qint64> status;
    std::optional<QString> serviceBeginTime; // service hours, shown as begin, " - ", end
    std::optional<QString> serviceEndTime;
    std::optional<records::WrittenDateTime> updateTime;
    std::optional<records::WrittenDateTime> createTime;
    std::optional<qint64> opId;
    std::optional<QString> imUuid; // the agent's account is looked up by it

    [[nodiscard]] static ListElement fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const ListElement&, const ListElement&) = default;
};

} // namespace customer_service

// The list of customer-service agents; a missing "list" is an empty one, and the writer writes [] without
// one.
struct CustomerServiceData : records::Page<customer_service::ListElement> {
    [[nodiscard]] static CustomerServiceData fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::yes); }
};

} // namespace app
