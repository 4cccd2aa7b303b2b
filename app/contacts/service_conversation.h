#pragma once

#include "app/messaging/messaging_parts.h"
#include "app/service/records/contact_records.h"
#include "framework/controller.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

class RepositoryImpl;

// Follows a service account (status 1) or stops following it (status 2, when followed is set): the new
// "is_friend" (1 following, 0 not), or none when the request failed (the failure goes to the app log and
// nothing changes).
QCoro::Task<std::optional<qint64>> followServiceAccount(RepositoryImpl& repository, qint64 serviceId, bool followed);

// A service account looked up again by its number with its conversation, marked as a service conversation.
struct ServiceConversation {
    FriendList record;
    MessageBodyPtr conversation;
};

// The look-up and the conversation of a service account: a reply without data shows its "msg" and gives
// none, as does a failed look-up or a channel without conversation. openChannelFirst: the channel becomes
// the open one before the conversation is made. Nothing after alive ends.
QCoro::Task<std::optional<ServiceConversation>> findServiceConversation(RepositoryImpl& repository, QString userId,
                                                                        QString number, bool openChannelFirst,
                                                                        framework::LifeGuard alive);

// Opens a service account's conversation from the desktop contact pages: found as above, the main page
// switches to the conversations and opens it. After a follow its channel is subscribed, its table created and
// the follow greeting sent.
QCoro::Task<> openServiceConversation(RepositoryImpl& repository, QString userId, QString number, bool afterFollow,
                                      bool openChannelFirst, framework::LifeGuard alive);

// The followed accounts gain the service account's details; a failure goes to the app log.
QCoro::Task<> addServiceDetails(RepositoryImpl& repository, qint64 serviceId);

// Opens a service account's conversation on the newer chat page ("/chat-new"): found as above, its activity
// moved to now, its channel the open one until that page closes. After a follow the channel is subscribed,
// its table created and the follow greeting sent, without holding the chat page up.
QCoro::Task<> openServiceChatPage(RepositoryImpl& repository, QString userId, QString number, bool afterFollow,
                                  framework::LifeGuard alive);

} // namespace app
