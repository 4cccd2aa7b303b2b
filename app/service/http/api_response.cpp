/*
 * Converts the server's reply envelope between JSON and ApiResponse, keeping an absent status or
 * msg distinct from a zero or an empty text.
 */
#include "app/service/http/api_response.h"

namespace app {

ApiResponse ApiResponse::fromJson(const nlohmann::ordered_json& map)
{
    ApiResponse response;
    if (!map.is_object()) {
        return response;
    }
    // A status sent as the text "0" stays unset here, so isSuccess() is false for it.
    if (const auto status = map.find("status"); status != map.end() && status->is_number_integer()) {
        response.status = status->get<qint64>();
    }
    if (const auto msg = map.find("msg"); msg != map.end() && msg->is_string()) {
        response.msg = QString::fromStdString(msg->get<std::string>());
    }
    if (const auto data = map.find("data"); data != map.end()) {
        response.data = *data;
    }
    return response;
}

nlohmann::ordered_json ApiResponse::toJson() const
{
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    // An unset status or msg is written as null, not left out.
    map["status"] = status ? nlohmann::ordered_json(*status) : nlohmann::ordered_json();
    map["msg"] = msg ? nlohmann::ordered_json(msg->toStdString()) : nlohmann::ordered_json();
    map["data"] = data;
    return map;
}

} // namespace app
