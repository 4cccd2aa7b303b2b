/*
 * Queues requests and runs a limited number at once, newest first. A new request takes the
 * m_current slot and pushes the previous occupant into the reservoir; run() empties the slot
 * first, then the reservoir, until the limit is reached or nothing waits. Each finished request
 * gives back its place and restarts run() if it has stopped. The shared state has no lock, so
 * calls must come from one thread.
 */
#include "app/service/http/concurrent_pool.h"

#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/service/http/md5_util.h"
#include "framework/task.h"

namespace app {

// Recomputed on each call, so operation and params must not change while an item waits: takeNext()
// erases by this key.
QString PoolData::getKey() const { return MD5Util::generateMd5(operation + keyTextForm(params)); }

void RequestReservoir::add(std::shared_ptr<PoolData> item)
{
    const QString key = item->getKey();
    if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
        // With A and B waiting, a new A leaves the order B, A, and is taken next.
        m_byPriority[found->second->priority].remove(found->second);
    }
    m_byPriority[item->priority].push_back(item);
    m_byKey[key] = std::move(item);
}

std::shared_ptr<PoolData> RequestReservoir::takeNext()
{
    for (auto level = m_byPriority.rbegin(); level != m_byPriority.rend(); ++level) {
        // Levels come highest first, so the first negative one ends the search and its items stay
        // waiting.
        if (level->first < 0) {
            break;
        }
        if (level->second.empty()) {
            continue;
        }
        std::shared_ptr<PoolData> item = level->second.back();
        level->second.pop_back();
        m_byKey.erase(item->getKey());
        return item;
    }
    return nullptr;
}

void RequestReservoir::clear()
{
    m_byPriority.clear();
    m_byKey.clear();
}

ConcurrentPool& ConcurrentPool::instance()
{
    static ConcurrentPool pool;
    return pool;
}

ConcurrentPool::ConcurrentPool(LogSink appLog)
    : m_appLog(std::move(appLog))
{
    if (!m_appLog) {
        m_appLog = [](const QString& text) { FileUtils::writeToLogFile(text); };
    }
}

void ConcurrentPool::putDataServicePool(QString operation, PoolData::Request request, CancelTokenPtr cancelToken,
                                        std::function<void(const ApiResponse&, const PoolData::Json&)> onSuccess,
                                        PoolData::Json params, std::function<void(std::exception_ptr)> onError)
{
    auto item = std::make_shared<PoolData>(PoolData{std::move(operation), std::move(request), std::move(params),
                                                    std::move(cancelToken), std::move(onSuccess),
                                                    std::move(onError), 0});
    // A match in the slot keeps the earlier request and drops the new callbacks; a match in the
    // reservoir is replaced by the newer request.
    if (m_current && m_current->getKey() == item->getKey()) {
        return;
    }
    if (m_current) {
        m_reservoir.add(std::move(m_current));
    }
    m_current = std::move(item);
    // A callback may call in here while run() is looping; that loop picks up m_current itself.
    if (!m_running) {
        m_running = true;
        run();
    }
}

void ConcurrentPool::clear()
{
    // The newest request not yet started is waiting too: it is forgotten with the others.
    m_current.reset();
    m_reservoir.clear();
    // A copy: a listener may remove itself.
    const std::map<int, std::function<void()>> listeners = m_clearListeners;
    for (const auto& [id, listener] : listeners) {
        listener();
    }
}

int ConcurrentPool::addClearListener(std::function<void()> listener)
{
    const int id = ++m_nextListener;
    m_clearListeners.emplace(id, std::move(listener));
    return id;
}

void ConcurrentPool::removeClearListener(int id)
{
    m_clearListeners.erase(id);
}

void ConcurrentPool::run()
{
    while (m_running) {
        // With six distinct requests that all suspend, 1 to 4 start, 5 moves to the reservoir and
        // 6 holds the slot; the next free place goes to 6, then 5.
        if (m_inFlight >= kMaxInFlight) {
            m_running = false;
            return;
        }
        if (!m_current) {
            m_current = m_reservoir.takeNext();
            if (!m_current) {
                m_running = false;
                return;
            }
        }
        std::shared_ptr<PoolData> item = std::move(m_current);
        ++m_inFlight;
        framework::startTask(start(std::move(item)), QStringLiteral("pooled request"));
    }
}

QCoro::Task<> ConcurrentPool::start(std::shared_ptr<PoolData> item)
{
    std::exception_ptr failure;
    try {
        ApiResponse reply = co_await item->request(item->params, item->cancelToken);
        // Inside the try, so an exception from onSuccess also reaches onError.
        if (item->onSuccess) {
            item->onSuccess(reply, item->params);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The place is given back on success and failure alike, before onError runs.
    --m_inFlight;
    if (!m_running) {
        m_running = true;
        run();
    }
    if (!failure) {
        co_return;
    }
    m_appLog(QStringLiteral("accessDataService.e----") + exceptionText(failure));
    if (item->onError) {
        try {
            item->onError(failure);
        } catch (...) {
            m_appLog(QStringLiteral("onError.error----") + exceptionText(std::current_exception()));
        }
    }
}

} // namespace app
