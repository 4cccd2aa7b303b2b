#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// One change of the balance in the change log. The shown fields are typed; amounts in hundredths.
struct ChangeLogElement {
    std::optional<qint64> id;
    std::optional<qint64> goldBefore;
    std::optional<qint64> goldChange; // signed
    std::optional<qint64> goldAfter;
    std::optional<QString> opCode;
    std::optional<QString> orderNo;
    std::optional<QString> srcUserName;
    std::optional<QString> createTime;

    [[nodiscard]] static ChangeLogElement fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const ChangeLogElement&, const ChangeLogElement&) = default;
};

// One page of the balance change log; an absent list reads as an empty one.
struct ChangeLogData : records::Page<ChangeLogElement> {
    [[nodiscard]] static ChangeLogData fromJson(const Json& map);
};

} // namespace app
