#pragma once

#include <QString>

namespace app {

class ResendMessage;

// Connects the services of the service layer to the shell at start: the HTTP client's base address, the
// response cache's database, what the reply parser does to the whole app, and the messaging link's hooks.
void wireServices();

// Installs every hook of MessagingLink whose providing service exists; the others stay empty (and say so
// once when called). Part of wireServices.
void installMessagingHooks();
// Installs the steps of the sign-in pages that the messaging link provides. Part of installMessagingHooks.
void installSignInHooks();
// Installs the desktop notifications: the native side, the failed-message monitor with its resend and
// open-the-chat actions, and the notification of an arriving message. Part of wireServices.
void installNotificationHooks();
// Installs what the settings home hears from the services: the version check's mark. Part of wireServices.
void installSettingsHooks();

// The entry of outgoing chat messages; none before the real-time client is made.
[[nodiscard]] ResendMessage* resendPath();
// The channel's conversation is the one on screen.
[[nodiscard]] bool conversationOnScreen(const QString& channel);

} // namespace app
