/*
 * Sets up the console and COM on Windows; the same calls do nothing elsewhere.
 */
#include "platform/process.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <objbase.h>
#endif

namespace platform {

#ifdef _WIN32
namespace {
void redirect(FILE* stream, int descriptor)
{
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stream) != 0) {
        _dup2(_fileno(stdout), descriptor);
    }
}
} // namespace

void setUpConsole()
{
    // A new console is opened only when there is no parent console to attach to and a debugger is
    // present.
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || !::IsDebuggerPresent()) {
        return;
    }
    if (!::AllocConsole()) {
        return;
    }
    // This has to follow AllocConsole(): CONOUT$ names the console the process has by then.
    redirect(stdout, 1);
    redirect(stderr, 2);
    std::ios::sync_with_stdio();
}

void initializeCom() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void uninitializeCom() { ::CoUninitialize(); }
#else
void setUpConsole() {}

void initializeCom() {}

void uninitializeCom() {}
#endif

} // namespace platform
