#pragma once

#include "app/messaging/messaging_events.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace app {

// An ordered keyed list that refuses duplicate keys: a conversation's messages keyed by time token, newest
// first, and the contact store's friends and groups keyed by id. It keeps two orders. The order list holds
// the keys in key order (what positions mean); the entries remember the order their keys were added, and
// only toList shows that order. Updating a present key keeps both places.
template <typename K, typename V> class IMList {
public:
    using Test = std::function<bool(const K&, const V&)>;

    IMList() = default;
    // The entries are reached through iterators into the list itself: moving keeps them, copying would not.
    IMList(const IMList&) = delete;
    IMList& operator=(const IMList&) = delete;
    IMList(IMList&&) noexcept = default;
    IMList& operator=(IMList&&) noexcept = default;

    // False, changing nothing, when the key is present. Adding at either end of the order list costs no
    // search; a key that falls in between is placed by binary search (the order list is kept sorted).
    bool add(const K& key, V value, std::optional<Order> order = std::nullopt) {
        if (m_index.count(key) != 0) {
            return false;
        }
        m_entries.push_back(Entry{key, std::move(value), ++m_added});
        m_index.emplace(key, std::prev(m_entries.end()));
        if (order == Order::desc) {
            if (m_order.empty() || m_order.back() > key) {
                m_order.push_back(key);
            } else if (m_order.front() < key) {
                m_order.push_front(key);
            } else {
                m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), key, std::greater<K>()), key);
            }
        } else {
            if (m_order.empty() || m_order.back() < key) {
                m_order.push_back(key);
            } else if (m_order.front() <= key) {
                m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), key), key);
            } else {
                m_order.push_front(key);
            }
        }
        return true;
    }

    // Replaces the value of a present key, else adds it without an order.
    void update(const K& key, V value) {
        const auto found = m_index.find(key);
        if (found != m_index.end()) {
            found->second->value = std::move(value);
            ++m_drops;
            return;
        }
        add(key, std::move(value));
    }

    std::optional<V> remove(const K& key) {
        const auto found = m_index.find(key);
        if (found == m_index.end()) {
            return std::nullopt;
        }
        V value = std::move(found->second->value);
        m_entries.erase(found->second);
        m_index.erase(found);
        m_order.erase(findInOrder(key));
        ++m_drops;
        return value;
    }

    // Tests every entry in the order the keys were added, then removes those that passed.
    void removeWhere(const Test& test) {
        std::vector<K> passed;
        for (const Entry& entry : m_entries) {
            if (test(entry.key, entry.value)) {
                passed.push_back(entry.key);
            }
        }
        for (const K& key : passed) {
            remove(key);
        }
    }

    void clear() {
        m_entries.clear();
        m_index.clear();
        m_order.clear();
        ++m_drops;
    }

    [[nodiscard]] bool containsKey(const K& key) const { return m_index.count(key) != 0; }

    [[nodiscard]] std::optional<V> getByKey(const K& key) const {
        const auto found = m_index.find(key);
        return found == m_index.end() ? std::nullopt : std::optional<V>(found->second->value);
    }

    // The value at a position of key order.
    [[nodiscard]] std::optional<V> index(int position) const {
        if (position < 0 || position >= length()) {
            return std::nullopt;
        }
        return getByKey(m_order[static_cast<std::size_t>(position)]);
    }

    [[nodiscard]] int indexOf(const K& key) const {
        if (!containsKey(key)) {
            return -1;
        }
        return static_cast<int>(findInOrder(key) - m_order.begin());
    }

    [[nodiscard]] std::optional<V> first() const { return index(0); }
    [[nodiscard]] bool isNotEmpty() const { return !m_order.empty(); }
    [[nodiscard]] int length() const { return static_cast<int>(m_order.size()); }

    // The first, respectively last, value in key order that passes.
    [[nodiscard]] std::optional<V> firstWhereOrNull(const std::function<bool(const V&)>& test) const {
        for (const K& key : m_order) {
            const V& value = m_index.at(key)->value;
            if (test(value)) {
                return value;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<V> lastWhereOrNull(const std::function<bool(const V&)>& test) const {
        for (auto key = m_order.rbegin(); key != m_order.rend(); ++key) {
            const V& value = m_index.at(*key)->value;
            if (test(value)) {
                return value;
            }
        }
        return std::nullopt;
    }

    // The values in the order their keys were added (not key order).
    [[nodiscard]] std::vector<V> toList() const {
        std::vector<V> values;
        values.reserve(m_entries.size());
        for (const auto& entry : m_entries) {
            values.push_back(entry.value);
        }
        return values;
    }

    // The first values of toList, without copying the rest.
    [[nodiscard]] std::vector<V> firstAdded(std::size_t count) const {
        std::vector<V> values;
        values.reserve(std::min(count, m_entries.size()));
        for (auto entry = m_entries.begin(); entry != m_entries.end() && values.size() < count; ++entry) {
            values.push_back(entry->value);
        }
        return values;
    }

    // The keys in key order.
    [[nodiscard]] const std::deque<K>& keys() const { return m_order; }

    // Stamps for those who keep something derived from the values: how many adds there were so far, and
    // how many times a value left the list (removed, replaced or cleared).
    [[nodiscard]] std::uint64_t addedCount() const { return m_added; }
    [[nodiscard]] std::uint64_t dropCount() const { return m_drops; }
    // Visits the keys and values in the order they were added, without copying them; the visitor must not
    // change the list.
    template <typename Visit> void forEachAdded(Visit&& visit) const {
        for (const Entry& entry : m_entries) {
            visit(entry.key, entry.value);
        }
    }
    // The same for the values still held that were added after addedCount() was stamp: only those are
    // walked, however long the list.
    template <typename Visit> void forEachAddedSince(std::uint64_t stamp, Visit&& visit) const {
        auto from = m_entries.end();
        while (from != m_entries.begin() && std::prev(from)->added > stamp) {
            --from;
        }
        for (; from != m_entries.end(); ++from) {
            visit(from->key, from->value);
        }
    }

private:
    struct Entry {
        K key;
        V value;
        std::uint64_t added = 0;
    };
    using Entries = std::list<Entry>;

    // The place of a present key in the order list. Sorted either way, it is found by binary search; an
    // order list that is not (an ascending add into a descending list) is searched from the front.
    [[nodiscard]] typename std::deque<K>::const_iterator findInOrder(const K& key) const {
        if (m_order.size() > 1 && m_order.front() > m_order.back()) {
            const auto found = std::lower_bound(m_order.begin(), m_order.end(), key, std::greater<K>());
            if (found != m_order.end() && *found == key) {
                return found;
            }
        } else if (m_order.size() > 1) {
            const auto found = std::lower_bound(m_order.begin(), m_order.end(), key);
            if (found != m_order.end() && *found == key) {
                return found;
            }
        }
        return std::find(m_order.begin(), m_order.end(), key);
    }

    Entries m_entries;
    std::map<K, typename Entries::iterator> m_index;
    std::deque<K> m_order;
    std::uint64_t m_added = 0;
    std::uint64_t m_drops = 0;
};

} // namespace app
