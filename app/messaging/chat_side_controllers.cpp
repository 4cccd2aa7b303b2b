/*
 * Empties the member selection after a send; known ids stay in checkMap, set to false.
 */
#include "app/messaging/chat_side_controllers.h"

namespace app {

void MemberListSelectController::messageSendFinish() {
    selectedMembers.clear();
    const QList<QString> ids = checkMap.value().keys();
    for (const QString& id : ids) {
        checkMap.insert(id, false);
    }
}

} // namespace app
