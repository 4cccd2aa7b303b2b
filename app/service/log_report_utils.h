#pragma once

#include "app/service/document_store_manager.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace app {

// The API operation that accepts log uploads: sends {"logs_data": records} and answers whether the
// reply's status was 0. The repository implements it and is registered under the tag "Repository";
// failures are thrown.
class LogReporter {
public:
    virtual ~LogReporter() = default;
    virtual QCoro::Task<bool> reportLog(nlohmann::ordered_json records) = 0;
};

// Sends the application log to the API: ordinary entries in batches of 10, error details at once, only
// while a login token is stored (batches formed without one are dropped).
class LogReportUtils final {
public:
    static constexpr int kBatchSize = 10;

    static LogReportUtils& instance();
    LogReportUtils();

    // Finds the reporter; empty until the repository is registered. The default looks up a LogReporter
    // in the controller registry under the tag "Repository".
    using ReporterLookup = std::function<LogReporter*()>;
    void setReporterLookup(ReporterLookup lookup);

    QString deviceInfo() const { return m_deviceInfo; }
    int pendingCount() const { return int(m_pending.size()); }
    // Drops the pending entries (tests, sign-out of the whole app).
    void reset();

    void writeToLogFile(const LogEntry& entry);
    void reportLog(const LogEntry& entry);
    void reportError(const LogEntry& entry);
    // Sends the records; while the reporter is missing it tries again every 5 s.
    void requestUpdateLog(nlohmann::ordered_json records);

    nlohmann::ordered_json uploadRecord(const LogEntry& entry, const char* logType) const;

private:
    QCoro::Task<> send(nlohmann::ordered_json records);

    QString m_deviceInfo;
    QList<LogEntry> m_pending;
    ReporterLookup m_lookup;
};

} // namespace app
