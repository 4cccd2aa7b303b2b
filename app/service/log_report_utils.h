#pragma once

#include "app/service/document_store_manager.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace realtime {
class TimerHandle;
}

namespace app {

// The API operation that accepts log uploads: sends {"logs_data": records} and answers whether the
// reply's status was 0. The repository implements it and is registered under the tag "Repository";
// failures are thrown.
class LogReporter {
public:
    virtual ~LogReporter() = default;
    virtual QCoro::Task<bool> reportLog(nlohmann::ordered_json records) = 0;
};

// Sends the application log to the API, only while a login token is stored (batches formed without one
// are dropped). Ordinary entries go in batches of 10; error details ("IMErrorDetail...") gather for a
// short while into batches of their own, at most kErrorsPerMinute of them a minute. Entries about the
// upload's own requests are never uploaded: under failures they would feed the next upload.
// Formed batches wait in an outbox that one upload at a time empties, in order; a failed upload is tried
// again after a growing pause, so a batch is not lost because the network was down for a while.
class LogReportUtils final {
public:
    static constexpr int kBatchSize = 10;
    // How long an error detail waits for others to share its upload.
    static constexpr std::chrono::milliseconds kErrorDelay{2000};
    static constexpr int kErrorsPerMinute = 20;
    // The pause after a failed upload, doubled after each further failure up to the longest.
    static constexpr std::chrono::milliseconds kFirstRetry{5000};
    static constexpr std::chrono::milliseconds kLongestRetry{300000};
    // A batch still refused after this many tries (about 20 minutes of them) is given up, so that one
    // batch the server never takes does not hold back all later ones; its entries stay in the log store.
    static constexpr int kMaxAttempts = 10;
    // The outbox holds as many entries as the log store keeps; beyond it the oldest waiting batch goes.
    static constexpr int kMaxQueuedBatches = 100;

    static LogReportUtils& instance();
    LogReportUtils();
    ~LogReportUtils();

    // Finds the reporter; empty until the repository is registered. The default looks up a LogReporter
    // in the controller registry under the tag "Repository".
    using ReporterLookup = std::function<LogReporter*()>;
    void setReporterLookup(ReporterLookup lookup);

    QString deviceInfo() const { return m_deviceInfo; }
    // Ordinary entries waiting to make a batch of 10.
    int pendingCount() const { return int(m_pending.size()); }
    // Error details waiting for their short delay.
    int pendingErrorCount() const { return int(m_errors.size()); }
    // Batches formed and not yet accepted, the one being sent included.
    int queuedBatchCount() const { return int(m_outbox.size()); }
    // Drops everything waiting and forgets an upload under way (tests, sign-out of the whole app).
    void reset();

    // Whether an entry tells of the log upload's own requests.
    [[nodiscard]] static bool isAboutLogUpload(const QString& content);

    void writeToLogFile(const LogEntry& entry);
    void reportLog(const LogEntry& entry);
    void reportError(const LogEntry& entry);
    // Queues the records as one upload; while the reporter is missing it tries again every 5 s.
    void requestUpdateLog(nlohmann::ordered_json records);

    nlohmann::ordered_json uploadRecord(const LogEntry& entry, const char* logType) const;

private:
    struct Batch {
        nlohmann::ordered_json records;
        int attempts = 0;
    };

    void flushErrors();
    QCoro::Task<> drain(quint64 generation);

    QString m_deviceInfo;
    QList<LogEntry> m_pending;
    QList<LogEntry> m_errors;
    std::unique_ptr<realtime::TimerHandle> m_errorTimer;
    qint64 m_errorWindowStartMs = 0;
    int m_errorsInWindow = 0;
    int m_errorsOverCap = 0;
    std::deque<Batch> m_outbox;
    bool m_draining = false;
    bool m_sending = false; // the outbox's first batch is on its way
    quint64 m_generation = 0;
    ReporterLookup m_lookup;
};

} // namespace app
