#pragma once

#include "app/service/http/api_response.h"
#include "app/service/http/http_types.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

namespace app {

// One pooled request.
struct PoolData {
    using Json = nlohmann::ordered_json;
    using Request = std::function<QCoro::Task<ApiResponse>(Json params, CancelTokenPtr cancelToken)>;

    QString operation; // identifies the operation; equal for equal operations within the process
    Request request;
    Json params;
    CancelTokenPtr cancelToken;
    std::function<void(const ApiResponse& reply, const Json& params)> onSuccess;
    std::function<void(std::exception_ptr failure)> onError;
    int priority = 0;

    // Equal exactly when the same operation is called with equal parameters.
    [[nodiscard]] QString getKey() const;
};

// The waiting requests, by priority in the order they came, and by key.
class RequestReservoir final {
public:
    // Replaces a waiting item of the same key; the newer one takes the newest place.
    void add(std::shared_ptr<PoolData> item);
    // The newest item of the highest priority that is 0 or above, removed; none when nothing waits.
    std::shared_ptr<PoolData> takeNext();
    [[nodiscard]] qsizetype length() const { return static_cast<qsizetype>(m_byKey.size()); }
    void clear();

private:
    std::map<int, std::list<std::shared_ptr<PoolData>>> m_byPriority;
    std::map<QString, std::shared_ptr<PoolData>> m_byKey;
};

// Runs polling requests with at most 4 in flight, the newest first, and a request equal to a waiting
// one collapsed into it. It knows nothing of the operations.
class ConcurrentPool final {
public:
    static constexpr int kMaxInFlight = 4;
    using LogSink = std::function<void(const QString&)>;

    static ConcurrentPool& instance();
    explicit ConcurrentPool(LogSink appLog = {});

    void putDataServicePool(QString operation, PoolData::Request request, CancelTokenPtr cancelToken,
                            std::function<void(const ApiResponse&, const PoolData::Json&)> onSuccess,
                            PoolData::Json params, std::function<void(std::exception_ptr)> onError = {});
    // Forgets every waiting request. Requests in flight run on and still count against the limit, so the
    // limit holds across a clear.
    void clear();
    // Called after every clear: whoever waits for a dropped request's callback stops waiting. Returns an
    // id for removeClearListener.
    int addClearListener(std::function<void()> listener);
    void removeClearListener(int id);

    [[nodiscard]] int inFlight() const { return m_inFlight; }
    [[nodiscard]] qsizetype waiting() const { return m_reservoir.length() + (m_current ? 1 : 0); }

private:
    void run();
    QCoro::Task<> start(std::shared_ptr<PoolData> item);

    LogSink m_appLog;
    int m_inFlight = 0;
    bool m_running = false;
    std::shared_ptr<PoolData> m_current;
    RequestReservoir m_reservoir;
    std::map<int, std::function<void()>> m_clearListeners;
    int m_nextListener = 0;
};

} // namespace app
