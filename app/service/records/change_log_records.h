#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

namespace change_log {

// One change of the balance. Amounts are signed hundredths.
struct ListElement {
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<qint64> srcType;
    std::optional<qint64> goldType;
    std::optional<Money> goldBefore;
    std::optional<Money> goldChange; // shown with "+" from 0.01 up
    std::optional<Money> goldAfter;
    std::optional<Money> goldLockBefore;
    std::optional<Money> goldLockChange; // "gold_Lock_change", with its capital L
    std::optional<Money> goldLockAfter;
    std::optional<qint64> opId;
    std::optional<QString> opCode; // one of the codes of titleKeyOf()
    std::optional<records::WrittenDateTime> createTime;
    std::optional<records::WrittenDateTime> updateTime;
    std::optional<qint64> changeId;
    std::optional<QString> orderNo;
    std::optional<QString> srcUserName; // the other party, shown after the title

    [[nodiscard]] static ListElement fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const ListElement&, const ListElement&) = default;
};

// The translation key of the title of an operation code ("PREORDEDECREASEGOLD" -> "transfer_transfer", the
// codes spelt as the server sends them); nothing for a code the table does not know.
[[nodiscard]] std::optional<const char*> titleKeyOf(const QString& opCode);

} // namespace change_log

// A page of the balance change log; a missing "list" is an empty one, and the writer writes [] without one.
struct ChangeLogData : records::Page<change_log::ListElement> {
    [[nodiscard]] static ChangeLogData fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::no); }
};

} // namespace app
