#pragma once

#include <QString>

namespace platform {

// The per-user folder for runtime files (XDG_RUNTIME_DIR, or a private 0700 folder that Qt checks): a
// shared temporary folder would let another user pre-create the file and block the start.
QString userRuntimeFolder();

// The running program's process name, as the system's process list gives it.
QString currentProcessName();

// Name of the process with the given id; empty when there is none.
QString processName(qint64 pid);

// One running instance per user: "<processName>.pid" in the folder names it. This start is the first
// unless the file exists and the process with the stored id has the same name. The first instance writes
// its own id into the file.
bool isFirstInstance(const QString& processName, const QString& folder);

// Gives the place up for a start that ends before it runs: removes the file when it still holds this
// process's id, so the next start is not taken for a second instance.
void releaseInstance(const QString& processName, const QString& folder);

} // namespace platform
