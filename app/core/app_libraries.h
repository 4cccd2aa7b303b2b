#pragma once

#include <QString>

namespace app {

// The parts of the app code that need a heavy Qt module (the browser windows, the PDF pages, sound and video)
// are libraries of their own in the folder of the app code's library, so that the start-up maps none of those
// modules. Each is loaded the first time it is asked for and stays loaded; its entry is a C function that
// answers a table of what it offers.
class AppLibraries final {
public:
    // The folder that holds the app code's library file, where the other libraries sit beside it.
    [[nodiscard]] static QString folder();
    // The file of the library name ("app_pdf": no folder, no suffix).
    [[nodiscard]] static QString fileOf(const QString& name);
    // Whether the library is loaded in this process, by this class or otherwise (tests link some).
    [[nodiscard]] static bool isLoaded(const QString& name);

    // The table that the library's entry symbol answers, the library loaded first if it is not yet; null when
    // the file is missing or lacks the symbol (said once on the console).
    template <typename Table>
    [[nodiscard]] static const Table* table(const QString& name, const char* symbol) {
        using Entry = const Table* (*)();
        const auto entry = reinterpret_cast<Entry>(resolve(name, symbol));
        return entry ? entry() : nullptr;
    }

private:
    static void* resolve(const QString& name, const char* symbol);
};

} // namespace app
