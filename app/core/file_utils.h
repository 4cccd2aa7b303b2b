#pragma once

#include <QString>

#include <functional>

namespace app {

// The application log's one entry point: every text is kept in the log store (the newest 1000 entries)
// and reported to the API (batches of 10; error details in batches of their own after a short delay).
// Values of secret keys are masked on the way in; callers still leave tokens, passwords, lock codes and
// PINs out of what they write.
class FileUtils final {
public:
    // Where entries are kept and reported. The service layer installs its log store when the app code
    // loads; without one an entry reaches only the development console.
    struct Store {
        std::function<void(const QString& safeText)> add;
        std::function<void()> clear;
    };
    static void setStore(Store store);

    // Presence and typing notices ("PCLive", "input_status") are dropped before any work.
    static void writeToLogFile(const QString& text);
    static void saveErrorIMLog(const QString& error, const QString& stackTrace);
    // Logged with the prefix "IMErrorDetail:", which uploads it with the error details, not the batch of 10.
    static void saveOnErrorDetailLog(const QString& details);
    static void clearReportLogFile();
};

} // namespace app
