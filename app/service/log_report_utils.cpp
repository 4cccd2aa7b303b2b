#include "app/service/log_report_utils.h"

#include "app/core/console_log.h"
#include "app/core/lifecycle_timer.h"
#include "app/service/http/interceptors.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QSysInfo>

#include <algorithm>
#include <chrono>

namespace app {

namespace {
constexpr auto kReporterRetry = std::chrono::seconds(5);
constexpr qint64 kLogErrorWindowMs = 60000;

LogReporter* registryLookup() { return framework::Registry::instance().tryFind<LogReporter>(QStringLiteral("Repository")); }

bool logUploadSignedIn() { return !UserData::instance().token().isEmpty(); }
} // namespace

LogReportUtils& LogReportUtils::instance()
{
    static LogReportUtils utils;
    return utils;
}

LogReportUtils::LogReportUtils()
    // The server groups reports by "windows"; the OS's own version text follows it.
    : m_deviceInfo(QStringLiteral("windows") + QSysInfo::prettyProductName())
    , m_lookup(registryLookup)
{
}

LogReportUtils::~LogReportUtils() = default;

void LogReportUtils::setReporterLookup(ReporterLookup lookup) { m_lookup = lookup ? std::move(lookup) : registryLookup; }

void LogReportUtils::reset()
{
    m_pending.clear();
    m_errors.clear();
    m_errorTimer.reset();
    m_errorWindowStartMs = 0;
    m_errorsInWindow = 0;
    m_errorsOverCap = 0;
    m_outbox.clear();
    m_draining = false;
    m_sending = false;
    // An upload still on its way finds a newer generation when it returns and leaves everything alone.
    ++m_generation;
}

bool LogReportUtils::isAboutLogUpload(const QString& content) { return isLogUploadPath(content); }

void LogReportUtils::writeToLogFile(const LogEntry& entry)
{
    // The upload's own request lines, slow-reply notes and failure dumps stay in the local log only:
    // uploaded, each upload would make the next one, and under failures they multiply.
    if (isAboutLogUpload(entry.content)) {
        return;
    }
    if (entry.content.startsWith(QLatin1String("IMErrorDetail"))) {
        reportError(entry);
    } else {
        reportLog(entry);
    }
}

nlohmann::ordered_json LogReportUtils::uploadRecord(const LogEntry& entry, const char* logType) const
{
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["log_type"] = logType;
    record["log_content"] = entry.content.toStdString();
    record["device_info"] = m_deviceInfo.toStdString();
    record["time_stamp"] = entry.time.toMSecsSinceEpoch();
    return record;
}

void LogReportUtils::reportLog(const LogEntry& entry)
{
    m_pending.append(entry);
    if (m_pending.size() < kBatchSize) {
        return;
    }
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const LogEntry& pending : m_pending) {
        records.push_back(uploadRecord(pending, "log"));
    }
    m_pending.clear();
    requestUpdateLog(std::move(records));
}

void LogReportUtils::reportError(const LogEntry& entry)
{
    // A failure that repeats writes its details every time; a minute's worth of a few is enough to
    // see it, the rest stays in the local log.
    const qint64 now = appScheduler().nowMs();
    if (m_errorsInWindow == 0 || now - m_errorWindowStartMs >= kLogErrorWindowMs || now < m_errorWindowStartMs) {
        if (m_errorsOverCap > 0) {
            ConsoleLog::write(QStringLiteral("log upload: %1 error details over the minute's limit were kept locally")
                                  .arg(m_errorsOverCap));
        }
        m_errorWindowStartMs = now;
        m_errorsInWindow = 0;
        m_errorsOverCap = 0;
    }
    if (m_errorsInWindow >= kErrorsPerMinute) {
        ++m_errorsOverCap;
        return;
    }
    ++m_errorsInWindow;
    m_errors.append(entry);
    if (m_errors.size() >= kBatchSize) {
        flushErrors();
    } else if (!m_errorTimer || !m_errorTimer->isActive()) {
        m_errorTimer = appScheduler().start(kErrorDelay, false, [this] { flushErrors(); });
    }
}

void LogReportUtils::flushErrors()
{
    m_errorTimer.reset();
    if (m_errors.isEmpty()) {
        return;
    }
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const LogEntry& error : m_errors) {
        records.push_back(uploadRecord(error, "error"));
    }
    m_errors.clear();
    requestUpdateLog(std::move(records));
}

void LogReportUtils::requestUpdateLog(nlohmann::ordered_json records)
{
    if (records.empty() || !logUploadSignedIn()) {
        return;
    }
    m_outbox.push_back({std::move(records), 0});
    if (int(m_outbox.size()) > kMaxQueuedBatches) {
        // The batch under way stays; the oldest one waiting makes room.
        m_outbox.erase(m_outbox.begin() + (m_sending ? 1 : 0));
        ConsoleLog::write(QStringLiteral("log upload: outbox full, the oldest waiting batch was dropped"), true);
    }
    if (!m_draining) {
        m_draining = true;
        framework::startTask(drain(m_generation), QStringLiteral("log upload"));
    }
}

QCoro::Task<> LogReportUtils::drain(quint64 generation)
{
    const auto current = [this, generation] { return generation == m_generation; };
    auto pause = std::chrono::milliseconds(kFirstRetry);
    while (current() && !m_outbox.empty()) {
        // Checked before every try: what waits while signed out is dropped.
        if (!logUploadSignedIn()) {
            m_outbox.clear();
            break;
        }
        LogReporter* reporter = m_lookup ? m_lookup() : nullptr;
        if (!reporter) {
            co_await appScheduler().sleep(kReporterRetry);
            continue;
        }
        const nlohmann::ordered_json records = m_outbox.front().records;
        bool accepted = false;
        m_sending = true;
        try {
            accepted = co_await reporter->reportLog(records);
        } catch (const std::exception& error) {
            // Console only: a failed upload written to the log would be uploaded again, and fail again.
            ConsoleLog::write(QStringLiteral("log upload failed: ") + QString::fromUtf8(error.what()), true);
        } catch (...) {
            ConsoleLog::write(QStringLiteral("log upload failed"), true);
        }
        if (!current()) {
            co_return;
        }
        m_sending = false;
        const int attempts = ++m_outbox.front().attempts;
        if (accepted || attempts >= kMaxAttempts) {
            if (accepted) {
                PreferencesStore::instance().setInt(QString::fromLatin1(prefs::kReportLogCompleteDate),
                                                    records.back().at("time_stamp").get<qint64>());
            } else {
                ConsoleLog::write(QStringLiteral("log upload: a batch refused %1 times was given up").arg(attempts),
                                  true);
            }
            m_outbox.pop_front();
            pause = kFirstRetry;
            continue;
        }
        co_await appScheduler().sleep(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(kLongestRetry));
    }
    if (current()) {
        m_draining = false;
    }
}

} // namespace app
