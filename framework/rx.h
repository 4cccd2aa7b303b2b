#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

namespace framework {

// The signal side of an observable. Closing it drops every watcher and silences later writes.
class RxNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isClosed() const { return m_closed; }
    void close();
    void notify();

signals:
    void changed();

private:
    bool m_closed = false;
};

// An observable value that views watch and controllers write. A write that leaves the value equal tells
// nobody; refresh() tells everyone regardless.
template <typename T> class Rx {
public:
    Rx()
        : m_notifier(std::make_unique<RxNotifier>())
    {
    }
    explicit Rx(T initial)
        : m_value(std::move(initial))
        , m_notifier(std::make_unique<RxNotifier>())
    {
    }
    Rx(const Rx&) = delete;
    Rx& operator=(const Rx&) = delete;

    const T& value() const { return m_value; }
    const T& operator()() const { return m_value; }

    void setValue(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (value == m_value) {
                return;
            }
        }
        m_value = std::move(value);
        m_notifier->notify();
    }
    Rx& operator=(T value)
    {
        setValue(std::move(value));
        return *this;
    }

    // Changes the value in place and tells the watchers.
    template <typename F> void update(F&& change)
    {
        std::forward<F>(change)(m_value);
        m_notifier->notify();
    }
    void refresh() { m_notifier->notify(); }

    // Calls watcher with the new value on every change, until context is destroyed or the observable is
    // closed.
    QMetaObject::Connection listen(const QObject* context, std::function<void(const T&)> watcher) const
    {
        return QObject::connect(m_notifier.get(), &RxNotifier::changed, context,
                                [this, watcher = std::move(watcher)] { watcher(m_value); });
    }

    void close() { m_notifier->close(); }
    bool isClosed() const { return m_notifier->isClosed(); }
    RxNotifier* notifier() const { return m_notifier.get(); }

private:
    T m_value{};
    std::unique_ptr<RxNotifier> m_notifier;
};

// An observable list: every change through these operations tells the watchers once.
template <typename T> class RxList : public Rx<QList<T>> {
public:
    using Rx<QList<T>>::Rx;

    qsizetype size() const { return this->value().size(); }
    bool isEmpty() const { return this->value().isEmpty(); }
    const T& at(qsizetype index) const { return this->value().at(index); }
    void append(T item)
    {
        this->update([&](QList<T>& list) { list.append(std::move(item)); });
    }
    void insert(qsizetype index, T item)
    {
        this->update([&](QList<T>& list) { list.insert(index, std::move(item)); });
    }
    void removeAt(qsizetype index)
    {
        this->update([&](QList<T>& list) { list.removeAt(index); });
    }
    void clear()
    {
        this->update([](QList<T>& list) { list.clear(); });
    }
    void assign(QList<T> items)
    {
        this->update([&](QList<T>& list) { list = std::move(items); });
    }
};

// An observable map, with the same rule as RxList.
template <typename K, typename V> class RxMap : public Rx<QMap<K, V>> {
public:
    using Rx<QMap<K, V>>::Rx;

    qsizetype size() const { return this->value().size(); }
    bool contains(const K& key) const { return this->value().contains(key); }
    V get(const K& key, const V& fallback = V{}) const { return this->value().value(key, fallback); }
    void insert(const K& key, V item)
    {
        this->update([&](QMap<K, V>& map) { map.insert(key, std::move(item)); });
    }
    void remove(const K& key)
    {
        this->update([&](QMap<K, V>& map) { map.remove(key); });
    }
    void clear()
    {
        this->update([](QMap<K, V>& map) { map.clear(); });
    }
};

// Runs watcher on every change of the observable for as long as owner lives.
template <typename T, typename F>
QMetaObject::Connection ever(const Rx<T>& observable, const QObject* owner, F&& watcher)
{
    return observable.listen(owner, std::function<void(const T&)>(std::forward<F>(watcher)));
}

} // namespace framework
