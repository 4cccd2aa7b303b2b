#include "app/conversation/conversation_open_arguments.h"

#include "app/messaging/message_body.h"
#include "app/messaging/message_management_service.h"

#include <nlohmann/json.hpp>

namespace app {

OpenArguments conversationArguments(const QString& json) {
    OpenArguments opened;
    const auto document = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (!document.is_object()) {
        return opened;
    }
    QString channel;
    QString name;
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (!it.value().is_string()) {
            continue;
        }
        const QString value = QString::fromStdString(it.value().get<std::string>());
        if (it.key() == "channel") {
            channel = value;
        } else if (it.key() == "name") {
            name = value;
        } else {
            opened.parameters.insert(QString::fromStdString(it.key()), value);
        }
    }
    if (channel.isEmpty()) {
        return opened;
    }
    MessageBodyPtr conversation = MessageManagementService::instance().conversationOf(channel);
    if (!conversation) {
        // A run opened right after the start, before the store read its conversations: a record of the
        // channel alone, whose messages and pins the conversation controller loads itself.
        conversation = MessageBody::create(0, channel);
        conversation->isGroup = channel.startsWith(QLatin1String("chgp"));
        if (!name.isEmpty()) {
            conversation->nickName = name;
        }
    }
    opened.arguments = QVariant::fromValue(conversation);
    return opened;
}

} // namespace app
