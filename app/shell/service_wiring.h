#pragma once

namespace app {

// Connects the services of the service layer to the shell at start: the HTTP client's base address, the
// response cache's database, what the reply parser does to the whole app, and the messaging link's hooks.
void wireServices();

// Installs every hook of MessagingLink whose providing service exists; the others stay empty (and say so
// once when called). Part of wireServices.
void installMessagingHooks();
// Installs the steps of the sign-in pages that the messaging link provides. Part of installMessagingHooks.
void installSignInHooks();

} // namespace app
