#include "app/messaging/messaging_parts.h"

#include "app/service/database/database_tool.h"
#include "app/service/user_data.h"

namespace app {

namespace {
MessagingParts& installed() {
    static MessagingParts parts;
    return parts;
}
} // namespace

const MessagingParts& messagingParts() {
    return installed();
}

void installMessagingParts(MessagingParts parts) {
    installed() = std::move(parts);
}

DataBaseTool& messagingDatabase() {
    return installed().database ? *installed().database : DataBaseTool::instance();
}

QString messagingOwnUuid() {
    return installed().ownUuid ? installed().ownUuid() : UserData::instance().uuid();
}

QString messagingOwnUserId() {
    return installed().ownUserId ? installed().ownUserId() : UserData::instance().userId();
}

} // namespace app
