/*
 * Converts a login record between the API's JSON and LoginModel. fromJson reads each field through
 * one of two tolerant readers, which answer nothing for a missing, null or unusable value, so one
 * odd field neither throws nor spoils the others. toJson walks the fields in the same order and
 * writes those that hold a value. The two are not inverses: toJson spells two keys differently, so
 * feeding its output to fromJson leaves openWallet and resinfo empty.
 */
#include "app/service/login_model.h"

namespace app {

namespace {

std::optional<QString> lenientText(const nlohmann::ordered_json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>());
    }
    // Integers are tested before other numbers because is_number() holds for them as well, and
    // QString::number(double) keeps six significant digits: 12345678 would turn into
    // "1.23457e+07".
    if (it->is_number_integer()) {
        return QString::number(it->get<qint64>());
    }
    if (it->is_number()) {
        return QString::number(it->get<double>());
    }
    if (it->is_boolean()) {
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return std::nullopt;
}

// Text counts as a number when the whole of it, blanks aside, is a decimal integer: " 42 " gives
// 42, "42.5" gives nothing. JSON floats and booleans give nothing as well, even 42.0.
std::optional<qint64> integer(const nlohmann::ordered_json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        return it->get<qint64>();
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) {
            return value;
        }
    }
    return std::nullopt;
}

// An empty optional leaves the key out altogether instead of writing null, while a present but
// empty text is still written, so a reader can tell the two apart.
void putText(nlohmann::ordered_json& json, const char* key, const std::optional<QString>& value)
{
    if (value) {
        json[key] = value->toStdString();
    }
}

void putInt(nlohmann::ordered_json& json, const char* key, const std::optional<qint64>& value)
{
    if (value) {
        json[key] = *value;
    }
}

} // namespace

LoginModel LoginModel::fromJson(const nlohmann::ordered_json& json)
{
    LoginModel model;
    // An array, a text or null gives a model with every field empty; the caller gets no separate
    // sign of failure and has to look at the fields it needs.
    if (!json.is_object()) {
        return model;
    }
    model.userId = integer(json, "userId");
    model.randomUid = integer(json, "random_uid");
    model.userUUid = lenientText(json, "userUUid");
    model.nickName = lenientText(json, "nickName");
    model.avatar = lenientText(json, "avatar");
    model.channelName = lenientText(json, "channelName");
    model.sex = integer(json, "sex");
    model.token = lenientText(json, "token");
    model.randomNo = lenientText(json, "randomNo");
    model.retpwd = lenientText(json, "retpwd");
    model.area = lenientText(json, "area");
    model.phone = lenientText(json, "phone");
    model.openWallet = lenientText(json, "open_wallet");
    model.email = lenientText(json, "email");
    model.screenTime = integer(json, "screen_time");
    model.userType = integer(json, "user_type");
    model.modifyNameTimes = integer(json, "modify_name_times");
    model.resinfo = integer(json, "resinfo");
    model.openClubManage = lenientText(json, "open_club_manage");
    model.openTribeManage = lenientText(json, "open_tribe_manage");
    model.noNickName = lenientText(json, "no_nick_name");
    model.openVoice = lenientText(json, "open_voice");
    model.openVideo = lenientText(json, "open_video");
    return model;
}

nlohmann::ordered_json LoginModel::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    putInt(json, "userId", userId);
    putInt(json, "random_uid", randomUid);
    putText(json, "userUUid", userUUid);
    putText(json, "nickName", nickName);
    putText(json, "avatar", avatar);
    putText(json, "channelName", channelName);
    putInt(json, "sex", sex);
    putText(json, "token", token);
    putText(json, "randomNo", randomNo);
    putText(json, "retpwd", retpwd);
    putText(json, "area", area);
    putText(json, "phone", phone);
    // The map form spells two keys otherwise than the reply.
    putText(json, "openWallet", openWallet);
    putText(json, "email", email);
    putInt(json, "screen_time", screenTime);
    putInt(json, "user_type", userType);
    putInt(json, "modify_name_times", modifyNameTimes);
    putInt(json, "retinfo", resinfo);
    putText(json, "open_club_manage", openClubManage);
    putText(json, "open_tribe_manage", openTribeManage);
    putText(json, "no_nick_name", noNickName);
    putText(json, "open_voice", openVoice);
    putText(json, "open_video", openVideo);
    return json;
}

} // namespace app
