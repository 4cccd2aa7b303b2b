#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The signed-in user's login record as the API's login replies give it. A field the reply leaves out
// is empty here; numbers sent as text and texts sent as numbers are both accepted.
struct LoginModel {
    std::optional<qint64> userId;
    std::optional<qint64> randomUid;
    std::optional<QString> userUUid;
    std::optional<QString> nickName;
    std::optional<QString> avatar;
    std::optional<QString> channelName;
    std::optional<qint64> sex;
    std::optional<QString> token;
    std::optional<QString> randomNo;
    std::optional<QString> retpwd;
    std::optional<QString> area;
    std::optional<QString> phone;
    std::optional<QString> openWallet;
    std::optional<QString> email;
    std::optional<qint64> screenTime;
    std::optional<qint64> userType;
    std::optional<qint64> modifyNameTimes;
    std::optional<qint64> resinfo;
    std::optional<QString> openClubManage;
    std::optional<QString> openTribeManage;
    std::optional<QString> noNickName;
    std::optional<QString> openVoice;
    std::optional<QString> openVideo;

    static LoginModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

} // namespace app
