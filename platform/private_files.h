#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// From here on every file and folder the process creates is its user's alone (umask 077), so what SQLite,
// Qt and the app write needs no mode of its own. The user's own umask is remembered for the files he saves
// to places of his choosing. Call it first thing, before anything writes.
void keepNewFilesPrivate();

// Creates the folder and any missing parents, each new one readable and writable by its owner only, for the
// app's own data, cache, configuration and state. Answers whether the folder exists afterwards.
bool makePrivateFolder(const QString& path);

// The roots of the app's own data, cache, configuration and state (QCoreApplication's name selects them).
QStringList appOwnFolders();

// Narrows the existing roots of appOwnFolders() to their owner: older versions made them open to all.
void restrictAppFoldersToOwner();

// A file or folder the user saves to a place of his choosing: created or given the mode his own umask
// gives (files 0644, folders 0755 usually), not the private one of the app's own files.
bool makeUserFolder(const QString& path);
void giveUsualMode(const QString& path);

// Runs start, which launches another program (the user's default handler of a file or address), under
// the user's own umask: that program is his, and what it saves must get his usual modes. Files the app
// creates meanwhile lie in its owner-only folders. Answers what start answers.
bool startAsUser(const std::function<bool()>& start);

} // namespace platform
