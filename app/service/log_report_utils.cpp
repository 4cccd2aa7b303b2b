#include "app/service/log_report_utils.h"

#include "app/core/console_log.h"
#include "app/core/lifecycle_timer.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QSysInfo>

#include <chrono>

namespace app {

namespace {
constexpr auto kReporterRetry = std::chrono::seconds(5);

LogReporter* registryLookup() { return framework::Registry::instance().tryFind<LogReporter>(QStringLiteral("Repository")); }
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

void LogReportUtils::setReporterLookup(ReporterLookup lookup) { m_lookup = lookup ? std::move(lookup) : registryLookup; }

void LogReportUtils::reset() { m_pending.clear(); }

void LogReportUtils::writeToLogFile(const LogEntry& entry)
{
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
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    records.push_back(uploadRecord(entry, "error"));
    requestUpdateLog(std::move(records));
}

void LogReportUtils::requestUpdateLog(nlohmann::ordered_json records)
{
    framework::startTask(send(std::move(records)), QStringLiteral("log upload"));
}

QCoro::Task<> LogReportUtils::send(nlohmann::ordered_json records)
{
    LogReporter* reporter = nullptr;
    for (;;) {
        // Checked again on every try: a batch made or still waiting while signed out is dropped.
        if (records.empty() || UserData::instance().token().isEmpty()) {
            co_return;
        }
        reporter = m_lookup ? m_lookup() : nullptr;
        if (reporter) {
            break;
        }
        co_await appScheduler().sleep(kReporterRetry);
    }
    try {
        const bool accepted = co_await reporter->reportLog(records);
        if (accepted) {
            PreferencesStore::instance().setInt(QString::fromLatin1(prefs::kReportLogCompleteDate),
                                                records.back()["time_stamp"].get<qint64>());
        }
    } catch (const std::exception& error) {
        // Console only: a failed upload written to the log would be uploaded again, and fail again.
        ConsoleLog::write(QStringLiteral("log upload failed: ") + QString::fromUtf8(error.what()), true);
    }
}

} // namespace app
