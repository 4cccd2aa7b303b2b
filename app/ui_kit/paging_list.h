#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace app {

// One fetched page: the page size the server used, the number of items it has in all, and this page's items.
template <typename T> struct PagingDataWrapper {
    int pageSize = 0;
    int total = 0;
    QList<T> items;
};

// What a controller mixes in to page a list. ListData is the list record (PagingListData of the groups'
// pages): items, hasMore, pageCount, pageSize and reset(). A fetch that gives nothing (a failure or a
// refusal) changes nothing.
template <typename T, typename ListData> class PagingDataControllerMixin {
public:
    virtual ~PagingDataControllerMixin() = default;

    virtual ListData& pagingListData() = 0;
    virtual QCoro::Task<std::optional<PagingDataWrapper<T>>> fetch(int offset) = 0;

    QCoro::Task<> refreshData()
    {
        const std::weak_ptr<int> alive = m_alive;
        auto fetching = fetch(0);
        const std::optional<PagingDataWrapper<T>> page = co_await std::move(fetching);
        if (alive.expired() || !page) {
            co_return;
        }
        ListData& data = pagingListData();
        data.reset();
        take(data, *page);
    }

    QCoro::Task<> loadMoreData()
    {
        const std::weak_ptr<int> alive = m_alive;
        ListData& before = pagingListData();
        auto fetching = fetch(before.pageCount * before.pageSize);
        const std::optional<PagingDataWrapper<T>> page = co_await std::move(fetching);
        if (alive.expired() || !page) {
            co_return;
        }
        take(pagingListData(), *page);
    }

protected:
    // Expires with the controller, so a fetch that returns after it never touches it.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

private:
    static void take(ListData& data, const PagingDataWrapper<T>& page)
    {
        data.items.update([&](QList<T>& list) { list.append(page.items); });
        ++data.pageCount;
        data.pageSize = page.pageSize;
        data.hasMore.setValue(data.items.size() < page.total);
    }
};

// The pull-to-refresh and load-more control of a paged list: a header while refreshing and a footer for
// loading more ("loading", "no more"); Qt Widgets has none.
class RefreshLoadControl final : public QWidget {
    Q_OBJECT
public:
    enum class Refresh { idle, refreshing, completed };
    enum class Load { idle, loading, completed, noMore };

    explicit RefreshLoadControl(QWidget* parent = nullptr);

    [[nodiscard]] Refresh refreshState() const { return m_refresh; }
    [[nodiscard]] Load loadState() const { return m_load; }
    // Whether a spinner turns (refreshing or loading).
    [[nodiscard]] bool isSpinning() const
    {
        return m_refresh == Refresh::refreshing || m_load == Load::loading;
    }

    void beginRefresh();
    void refreshCompleted();
    void beginLoad();
    void loadComplete();
    void loadNoData();

Q_SIGNALS:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void updateSpinner();

    Refresh m_refresh = Refresh::idle;
    Load m_load = Load::idle;
    int m_timer = 0;
    int m_angle = 0;
};

// The paging mixin with the refresh control, made on first use and released when the controller closes:
// the controller's onClose calls releaseRefresher() before its base close.
template <typename T, typename ListData>
class PagingDataHasRefresherMixin : public PagingDataControllerMixin<T, ListData> {
    using Base = PagingDataControllerMixin<T, ListData>;

public:
    RefreshLoadControl& refresher()
    {
        if (!m_refresher) {
            m_refresher = std::make_unique<RefreshLoadControl>();
        }
        return *m_refresher;
    }
    [[nodiscard]] bool hasRefresher() const { return m_refresher != nullptr; }
    void releaseRefresher() { m_refresher.reset(); }

    QCoro::Task<> refreshData()
    {
        const std::weak_ptr<int> alive = this->m_alive;
        refresher().beginRefresh();
        co_await Base::refreshData();
        if (!alive.expired() && m_refresher) {
            m_refresher->refreshCompleted();
        }
    }

    QCoro::Task<> loadMoreData()
    {
        const std::weak_ptr<int> alive = this->m_alive;
        refresher().beginLoad();
        co_await Base::loadMoreData();
        if (!alive.expired() && m_refresher) {
            if (this->pagingListData().hasMore.value()) {
                m_refresher->loadComplete();
            } else {
                m_refresher->loadNoData();
            }
        }
    }

private:
    std::unique_ptr<RefreshLoadControl> m_refresher;
};

} // namespace app
