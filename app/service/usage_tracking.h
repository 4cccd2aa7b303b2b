#pragma once

#include "app/service/http/base_remote_source.h"
#include "app/service/http/http_session.h"
#include "app/service/log_report_utils.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>

namespace framework {
class Registry;
}

namespace app {

class ApiClientProvider;
class RepositoryImpl;

// A usage code: three lower-case letters (one prefix per screen), "***", and the action's number in three
// digits; two codes of the search page ("aeo***0010", "aeo***0012") have four.
[[nodiscard]] bool isUsageCode(const QString& code);

// The local date and time of a usage report: "yyyy-MM-dd HH:mm:ss.mmm", followed by three more digits of
// microseconds when they are not zero.
[[nodiscard]] QString usageTimeText(const QDateTime& localTime, int microseconds);

// The abstract remote data source; its name is the registry tag of the implementation.
class RemoteDataSource {
public:
    static constexpr char kTag[] = "RemoteDataSource";
    virtual ~RemoteDataSource() = default;
    virtual QCoro::Task<ApiResponse> addGoLangLog(QString code) const = 0;
};

// Carries the usage-tracking operation. Stateless like the repository; parses replies the same way.
class RemoteDataSourceImpl final : public RemoteDataSource, public BaseRemoteSource {
public:
    // The moment of a call: local time and the microseconds within its millisecond.
    struct Moment {
        QDateTime localTime;
        int microseconds = 0;
    };
    using Clock = std::function<Moment()>;

    explicit RemoteDataSourceImpl(ApiClientProvider& client, std::function<HttpSession()> session = {},
                                  Clock clock = {}, LogSink appLog = {});
    RemoteDataSourceImpl();

    // Registers one instance under the type RemoteDataSource and its tag for the whole run.
    static RemoteDataSource& registerInstance(framework::Registry& registry);

    // POST "manage/config/app/operate/log" without cache; the own user id is read leniently (null before
    // sign-in).
    QCoro::Task<ApiResponse> addGoLangLog(QString code) const override;

private:
    std::function<HttpSession()> m_session;
    Clock m_clock;
};

// Reports one usage code without waiting: screens go on at once and nobody handles a failure. Does
// nothing while no remote data source is registered.
void reportUsage(const QString& code, framework::Registry* registry = nullptr);

// The application log's uploads through the repository's report operation.
class RepositoryLogReporter final : public LogReporter {
public:
    explicit RepositoryLogReporter(const RepositoryImpl& repository)
        : m_repository(repository)
    {
    }
    QCoro::Task<bool> reportLog(nlohmann::ordered_json records) override;

private:
    const RepositoryImpl& m_repository;
};

// Registers the log reporter over the registered repository under the tag "Repository", where the
// application log looks for it. Call after the repository is registered.
LogReporter& registerLogReporter(framework::Registry& registry, const RepositoryImpl& repository);

} // namespace app
