#include "app/service/records/contact_records.h"
#include "app/ui_kit/open_arguments.h"

#include <nlohmann/json.hpp>

// Development runs open the contact pages with a contact record as JSON: the record itself, or
// {"record": {...}, "parameters": {"chat_type": "group", ...}} for a route that also reads parameters.
namespace app {

namespace {

OpenArguments contactArguments(const QString& json) {
    OpenArguments opened;
    const auto document = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (!document.is_object()) {
        return opened;
    }
    const bool wrapped = document.contains("record") && document["record"].is_object();
    opened.arguments = QVariant::fromValue(FriendList::fromJson(wrapped ? document["record"] : document));
    if (wrapped && document.contains("parameters") && document["parameters"].is_object()) {
        for (auto it = document["parameters"].begin(); it != document["parameters"].end(); ++it) {
            if (it.value().is_string()) {
                opened.parameters.insert(QString::fromStdString(it.key()),
                                         QString::fromStdString(it.value().get<std::string>()));
            }
        }
    }
    return opened;
}

const bool kContactOpenArgumentsRegistered = [] {
    for (const char* route :
         {"/contacts-deatils", "/contacts-details-setting", "/change-remark", "/user-account-complaint",
          "/audit-friend"}) {
        registerOpenArgument(QString::fromLatin1(route), contactArguments);
    }
    return true;
}();

} // namespace

} // namespace app
