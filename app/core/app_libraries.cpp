/*
 * Finds the folder of the app code's own binary and loads sibling libraries from it by bare name.
 * Paths run one way: the loader's answer gives the folder, the folder gives a file, and the file
 * goes to a QLibrary. The QLibrary objects and the names already reported sit in one process-wide
 * state, whose mutex is held for the whole of a lookup.
 */
#include "app/core/app_libraries.h"

#include "app/core/console_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QSet>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace app {

namespace {

QString moduleFileOfThisCode() {
    // Any function of this library tells the dynamic loader which file it came from.
    const void* anchor = reinterpret_cast<const void*>(&AppLibraries::folder);
#ifdef _WIN32
    HMODULE module = nullptr;
    // The reference count stays unchanged, so the handle needs no FreeLibrary.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(anchor), &module)) {
        return {};
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return length > 0 ? QString::fromWCharArray(path, static_cast<int>(length)) : QString();
#else
    Dl_info info{};
    if (dladdr(anchor, &info) == 0 || !info.dli_fname) {
        return {};
    }
    return QFile::decodeName(info.dli_fname);
#endif
}

struct Loaded {
    QMutex mutex;
    QHash<QString, QLibrary*> libraries; // kept for the whole run: the tables point into them
    QSet<QString> reported;
};

Loaded& loaded() {
    static Loaded state;
    return state;
}

} // namespace

QString AppLibraries::folder() {
    static const QString folder = QFileInfo(moduleFileOfThisCode()).absolutePath();
    return folder;
}

QString AppLibraries::fileOf(const QString& name) {
#ifdef _WIN32
    return QDir(folder()).filePath(name + QStringLiteral(".dll"));
#else
    return QDir(folder()).filePath(name + QStringLiteral(".so"));
#endif
}

bool AppLibraries::isLoaded(const QString& name) {
#ifdef _WIN32
    // GetModuleHandleW neither loads the file nor raises its count, and it needs backslashes in a
    // path.
    return GetModuleHandleW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(fileOf(name)).utf16())) !=
           nullptr;
#else
    // RTLD_NOLOAD answers the library only when it is mapped already, and never maps it.
    void* handle = dlopen(QFile::encodeName(fileOf(name)).constData(), RTLD_LAZY | RTLD_NOLOAD);
    // A successful dlopen adds a reference even with RTLD_NOLOAD; giving it back keeps this query
    // from pinning the library.
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
#endif
}

void* AppLibraries::resolve(const QString& name, const char* symbol) {
    Loaded& state = loaded();
    QMutexLocker lock(&state.mutex);
    // A reference into the hash: a new name inserts a null pointer, and the assignment below fills
    // that same slot.
    QLibrary*& library = state.libraries[name];
    if (!library) {
        library = new QLibrary(fileOf(name));
    }
    QString problem;
    if (!library->isLoaded() && !library->load()) {
        problem = library->errorString();
    }
    void* found = problem.isEmpty() ? reinterpret_cast<void*>(library->resolve(symbol)) : nullptr;
    if (!found && problem.isEmpty()) {
        problem = QStringLiteral("%1 has no %2").arg(fileOf(name), QString::fromLatin1(symbol));
    }
    // Reported once per library name, not per symbol: after a first failure, another missing
    // symbol of the same library gives null silently.
    if (!found && !state.reported.contains(name)) {
        state.reported.insert(name);
        ConsoleLog::write(QStringLiteral("The library %1 cannot be used: %2").arg(name, problem), true);
    }
    return found;
}

} // namespace app
