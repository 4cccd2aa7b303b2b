#pragma once

namespace platform {

// Console of the program: on Windows attach to the parent's console, or open one under a debugger.
// Elsewhere output already goes to the inherited stdout and stderr.
void setUpConsole();

// COM for an apartment-threaded UI on Windows; nothing elsewhere.
void initializeCom();
void uninitializeCom();

} // namespace platform
