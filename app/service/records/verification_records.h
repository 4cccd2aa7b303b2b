#pragma once

#include "app/service/records/record_json.h"

#include <QString>

#include <optional>

namespace app {

// The user's identity verification application.
struct UserVerification {
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<QString> realName; // the verification form starts with it
    std::optional<QString> cardNumber;
    std::optional<qint64> status; // 1 waiting, 2 approved, 3 rejected, 4 forbidden
    std::optional<QString> description;
    std::optional<records::WrittenDateTime> createTime;
    std::optional<records::WrittenDateTime> updateTime;
    std::optional<QString> imageUrl;
    std::optional<qint64> auditUserId;
    std::optional<QString> auditName;
    records::Json auditTime; // as received, null included
    std::optional<QString> auditRemark;
    std::optional<records::Json> imageUrlArray; // a list, its elements as received

    [[nodiscard]] static UserVerification fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const UserVerification&, const UserVerification&) = default;
};

// The verification answer: "user_verification", absent when missing or null.
struct VerifyData {
    std::optional<UserVerification> userVerification;

    [[nodiscard]] static VerifyData fromJson(const records::Json& map);
    // "user_verification" null when absent.
    [[nodiscard]] records::Json toJson() const;
    // The state word: "wait_approve", "approved", "rejected", "forbid", or "not_certified" without an
    // application or for any other status.
    [[nodiscard]] const char* stateWord() const;
    friend bool operator==(const VerifyData&, const VerifyData&) = default;
};

} // namespace app
