#include "app/core/file_utils.h"
#include "app/service/document_store_manager.h"
#include "app/service/log_report_utils.h"

namespace app {

namespace {
// The application log keeps its entries in "log.db" and hands each to the reporter, from the moment the
// app code is loaded, so that no entry written during start-up is lost.
const bool kLogStoreInstalled = [] {
    FileUtils::setStore({
        [](const QString& safeText) {
            const LogEntry entry = DocumentStoreManager::instance().addLog(safeText);
            LogReportUtils::instance().writeToLogFile(entry);
        },
        [] { DocumentStoreManager::instance().deleteLog(); },
    });
    return true;
}();
} // namespace

} // namespace app
