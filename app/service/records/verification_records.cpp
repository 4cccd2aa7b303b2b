#include "app/service/records/verification_records.h"

namespace app {

using Json = nlohmann::ordered_json;

UserVerification UserVerification::fromJson(const Json& map) {
    records::requireMap(map, "UserVerification");
    UserVerification verification;
    verification.id = records::intAt(map, "id");
    verification.userId = records::intAt(map, "user_id");
    verification.realName = records::textAt(map, "real_name");
    verification.cardNumber = records::textAt(map, "card_number");
    verification.status = records::intAt(map, "status");
    verification.description = records::textAt(map, "description");
    verification.createTime = records::dateTimeAt(map, "create_time");
    verification.updateTime = records::dateTimeAt(map, "update_time");
    verification.imageUrl = records::textAt(map, "image_url");
    verification.auditUserId = records::intAt(map, "audit_user_id");
    verification.auditName = records::textAt(map, "audit_name");
    verification.auditTime = records::rawAt(map, "audit_time");
    verification.auditRemark = records::textAt(map, "audit_remark");
    if (const Json* pictures = records::listAt(map, "image_url_array")) {
        verification.imageUrlArray = *pictures;
    }
    return verification;
}

Json UserVerification::toJson() const {
    using records::valueOf;
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["user_id"] = valueOf(userId);
    map["real_name"] = valueOf(realName);
    map["card_number"] = valueOf(cardNumber);
    map["status"] = valueOf(status);
    map["description"] = valueOf(description);
    map["create_time"] = valueOf(createTime);
    map["update_time"] = valueOf(updateTime);
    map["image_url"] = valueOf(imageUrl);
    map["audit_user_id"] = valueOf(auditUserId);
    map["audit_name"] = valueOf(auditName);
    map["audit_time"] = auditTime;
    map["audit_remark"] = valueOf(auditRemark);
    map["image_url_array"] = imageUrlArray.value_or(Json());
    return map;
}

VerifyData VerifyData::fromJson(const Json& map) {
    records::requireMap(map, "VerifyData");
    VerifyData data;
    if (const Json* verification = records::mapAt(map, "user_verification")) {
        data.userVerification = UserVerification::fromJson(*verification);
    }
    return data;
}

Json VerifyData::toJson() const {
    Json map = Json::object();
    map["user_verification"] = userVerification ? userVerification->toJson() : Json();
    return map;
}

const char* VerifyData::stateWord() const {
    switch (userVerification ? userVerification->status.value_or(0) : 0) {
    case 1:
        return "wait_approve";
    case 2:
        return "approved";
    case 3:
        return "rejected";
    case 4:
        return "forbid";
    default:
        return "not_certified";
    }
}

} // namespace app
