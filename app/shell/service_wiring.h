#pragma once

namespace app {

// Connects the services of the service layer to the shell at start: the HTTP client's base address, the
// response cache's database, and what the reply parser does to the whole app.
void wireServices();

} // namespace app
