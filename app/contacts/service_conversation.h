#pragma once

#include "framework/controller.h"

#include <QCoroTask>
#include <QString>

namespace app {

class RepositoryImpl;

// Opens a service account's conversation from the contact pages: the account is looked up again by its number
// (a reply without data shows its "msg"), its conversation is marked as a service conversation, the main page
// switches to the conversations and opens it. After a follow its channel is subscribed, its table created and
// the follow greeting sent. openChannelFirst: the channel becomes the open one before the conversation is
// made (the add-friend panel's order). Nothing happens after alive ends.
QCoro::Task<> openServiceConversation(RepositoryImpl& repository, QString userId, QString number, bool afterFollow,
                                      bool openChannelFirst, framework::LifeGuard alive);

} // namespace app
