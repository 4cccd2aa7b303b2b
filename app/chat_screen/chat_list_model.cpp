/*
 * Keeps a vector of rows in step with a conversation's message list and turns the differences into
 * Qt's insert, remove and data-changed signals. setConversation rebuilds the rows in a model
 * reset, while sync first tries the cheap syncAdditions and falls back on a full comparison. Both
 * finish by calling noteSynced, whose stamps tell the next quick sync where to start. Messages in
 * the rows are watched through connections filed under their time token, and their state changes
 * are gathered into one flush per event-loop turn.
 */
#include "app/chat_screen/chat_list_model.h"

#include "app/conversation/media_progress.h"

#include <QTimer>

#include <algorithm>

#include <unordered_set>

namespace app {

ChatListModel::ChatListModel(QObject* parent)
    : QAbstractListModel(parent) {
    // A body's download repaints its row.
    connect(&MediaProgress::instance(), &MediaProgress::changed, this, &ChatListModel::stateChanged);
}

// Messages can outlive the model, and QObject's own disconnect comes after these members are
// destroyed. Cutting the connections here keeps a late notification from reaching them.
ChatListModel::~ChatListModel() {
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        for (const QMetaObject::Connection& connection : it.value()) {
            QObject::disconnect(connection);
        }
    }
}

void ChatListModel::setConversation(MessageBodyPtr conversation) {
    beginResetModel();
    for (const Entry& entry : m_rows) {
        unwatch(entry.timeToken);
    }
    m_rows.clear();
    m_changedStates.clear();
    m_conversation = std::move(conversation);
    if (m_conversation) {
        const std::deque<qint64>& keys = m_conversation->messages.keys();
        m_rows.reserve(keys.size());
        // The keys run newest first and the rows oldest first, hence the walk backwards: keys 30,
        // 20, 10 become rows 10, 20, 30. A key without a record still gets a row, with a null
        // message, so the counts match.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            Entry entry{*key, m_conversation->messages.getByKey(*key).value_or(nullptr)};
            watch(entry);
            m_rows.push_back(std::move(entry));
        }
    }
    noteSynced();
    endResetModel();
}

// The list's address serves purely as an identity, to notice that another list has taken its
// place.
void ChatListModel::noteSynced() {
    m_syncedList = m_conversation ? &m_conversation->messages : nullptr;
    m_syncedAdded = m_conversation ? m_conversation->messages.addedCount() : 0;
    m_syncedDrops = m_conversation ? m_conversation->messages.dropCount() : 0;
}

// A changed drop count means entries have left the list, which additions alone cannot describe, so
// the full comparison in sync has to do it.
bool ChatListModel::syncAdditions() {
    if (!m_conversation || m_syncedList != &m_conversation->messages ||
        m_conversation->messages.dropCount() != m_syncedDrops) {
        return false;
    }
    std::vector<Entry> added;
    m_conversation->messages.forEachAddedSince(
        m_syncedAdded, [&](const qint64& key, const ChatMessagePtr& message) { added.push_back({key, message}); });
    std::sort(added.begin(), added.end(),
              [](const Entry& a, const Entry& b) { return a.timeToken < b.timeToken; });
    // Rows are in key order, oldest first; each run goes in before the first kept row newer than it.
    for (std::size_t i = 0; i < added.size();) {
        // With rows 10, 20, 50 and additions 30, 40, 60, the first run is 30 and 40 at row 2,
        // since both come before 50. The second is 60 at row 5, after the end.
        const auto place =
            std::lower_bound(m_rows.begin(), m_rows.end(), added[i].timeToken,
                             [](const Entry& entry, qint64 token) { return entry.timeToken < token; });
        const std::size_t at = static_cast<std::size_t>(place - m_rows.begin());
        std::size_t end = i + 1;
        while (end < added.size() && (at == m_rows.size() || added[end].timeToken < m_rows[at].timeToken)) {
            ++end;
        }
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + (end - i)) - 1);
        for (std::size_t k = i; k < end; ++k) {
            watch(added[k]);
        }
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at),
                      added.begin() + static_cast<std::ptrdiff_t>(i),
                      added.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        i = end;
    }
    noteSynced();
    return true;
}

void ChatListModel::scheduleSync() {
    if (m_syncScheduled) {
        return;
    }
    m_syncScheduled = true;
    // The model is the timer's context, so a pending sync is dropped if the model is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { sync(); });
}

void ChatListModel::sync() {
    // Cleared before the work, so a change made while the views react can schedule another sync.
    m_syncScheduled = false;
    if (syncAdditions()) {
        return;
    }
    std::vector<Entry> next;
    if (m_conversation) {
        const std::deque<qint64>& keys = m_conversation->messages.keys();
        next.reserve(keys.size());
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            next.push_back({*key, m_conversation->messages.getByKey(*key).value_or(nullptr)});
        }
    }
    std::unordered_set<qint64> nextKeys;
    nextKeys.reserve(next.size());
    for (const Entry& entry : next) {
        nextKeys.insert(entry.timeToken);
    }
    // Removals first, in runs, from the bottom up so the row numbers above stay right.
    for (int row = static_cast<int>(m_rows.size()) - 1; row >= 0;) {
        if (nextKeys.count(m_rows[static_cast<std::size_t>(row)].timeToken) != 0) {
            --row;
            continue;
        }
        // The run grows upwards over neighbours that are gone too. With rows 1, 2 and 4 of 0 to 5
        // missing, row 4 is removed first, then 1 to 2 in one step.
        int first = row;
        while (first > 0 && nextKeys.count(m_rows[static_cast<std::size_t>(first - 1)].timeToken) == 0) {
            --first;
        }
        beginRemoveRows({}, first, row);
        for (int r = first; r <= row; ++r) {
            unwatch(m_rows[static_cast<std::size_t>(r)].timeToken);
        }
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    std::unordered_set<qint64> shown;
    shown.reserve(m_rows.size());
    for (const Entry& entry : m_rows) {
        shown.insert(entry.timeToken);
    }
    // Then insertions in runs; the kept rows must keep their order, or the rows are reset.
    std::size_t at = 0;
    for (std::size_t i = 0; i < next.size();) {
        if (at < m_rows.size() && m_rows[at].timeToken == next[i].timeToken) {
            // Same key but another record: the connections move to the new record, or the row
            // would go on reacting to the old one.
            if (m_rows[at].message != next[i].message) {
                unwatch(m_rows[at].timeToken);
                m_rows[at].message = next[i].message;
                watch(m_rows[at]);
                const QModelIndex changed = index(static_cast<int>(at));
                emit dataChanged(changed, changed);
            }
            ++at;
            ++i;
            continue;
        }
        // The key is still shown but at a different place, so the order has changed and insertions
        // cannot express it.
        if (shown.count(next[i].timeToken) != 0) {
            setConversation(m_conversation);
            return;
        }
        std::size_t end = i;
        // The run stops at the first key that already has a row, because that row must stay where
        // it is.
        while (end < next.size() && shown.count(next[end].timeToken) == 0 &&
               !(at < m_rows.size() && m_rows[at].timeToken == next[end].timeToken)) {
            ++end;
        }
        const int first = static_cast<int>(at);
        const int count = static_cast<int>(end - i);
        beginInsertRows({}, first, first + count - 1);
        for (std::size_t k = i; k < end; ++k) {
            watch(next[k]);
        }
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at),
                      next.begin() + static_cast<std::ptrdiff_t>(i),
                      next.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        // Stepping over the new rows brings the position back to the next kept row.
        at += static_cast<std::size_t>(count);
        i = end;
    }
    noteSynced();
}

// Compares just the length and both ends, so the cost does not grow with the conversation. A
// record replaced under the same key goes unnoticed here, but sync finds it.
bool ChatListModel::looksChanged() const {
    if (!m_conversation) {
        return !m_rows.empty();
    }
    const std::deque<qint64>& keys = m_conversation->messages.keys();
    if (keys.size() != m_rows.size()) {
        return true;
    }
    return !keys.empty() &&
           (keys.front() != m_rows.back().timeToken || keys.back() != m_rows.front().timeToken);
}

int ChatListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ChatListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case TimeTokenRole:
        return m_rows[static_cast<std::size_t>(index.row())].timeToken;
    case ListIndexRole:
        return indexOfRow(index.row());
    default:
        return {};
    }
}

ChatMessagePtr ChatListModel::messageAtRow(int row) const {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    return m_rows[static_cast<std::size_t>(row)].message;
}

int ChatListModel::rowOfTimeToken(qint64 timeToken) const {
    // Rows are in key order (oldest first) while the conversation keeps its list sorted.
    const auto found =
        std::lower_bound(m_rows.begin(), m_rows.end(), timeToken,
                         [](const Entry& entry, qint64 token) { return entry.timeToken < token; });
    if (found != m_rows.end() && found->timeToken == timeToken) {
        return static_cast<int>(found - m_rows.begin());
    }
    // Fallback for rows that are not in key order; a token that is not shown costs this full scan
    // as well.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].timeToken == timeToken) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// The callback captures the token rather than the row number, which shifts with insertions and
// removals. Connections are appended, so a token must be unwatched before it is watched again.
void ChatListModel::watch(const Entry& entry) {
    if (!entry.message) {
        return;
    }
    const qint64 token = entry.timeToken;
    const ChatMessage& m = *entry.message;
    auto changed = [this, token] { stateChanged(token); };
    std::vector<QMetaObject::Connection>& list = m_watches[token];
    for (framework::RxNotifier* notifier :
         {m.sendType.notifier(), m.sendProgress.notifier(), m.isHighlight.notifier(),
          m.isBurningOpen.notifier(), m.burningSecond.notifier(), m.isPlaying.notifier()}) {
        list.push_back(QObject::connect(notifier, &framework::RxNotifier::changed, this, changed));
    }
}

void ChatListModel::unwatch(qint64 timeToken) {
    const auto found = m_watches.find(timeToken);
    if (found == m_watches.end()) {
        return;
    }
    for (const QMetaObject::Connection& connection : found.value()) {
        QObject::disconnect(connection);
    }
    m_watches.erase(found);
    // A change still waiting for the flush is dropped together with the row.
    m_changedStates.remove(timeToken);
}

// Ten progress steps within one turn leave one token in the set and lead to one signal for the
// row.
void ChatListModel::stateChanged(qint64 timeToken) {
    m_changedStates.insert(timeToken);
    if (m_flushScheduled) {
        return;
    }
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] { flushStates(); });
}

void ChatListModel::flushStates() {
    m_flushScheduled = false;
    // The set is swapped out first, so changes caused by the slots land in a new set with their
    // own flush. Tokens without a row, such as downloads from another conversation, are skipped.
    const QSet<qint64> changed = std::exchange(m_changedStates, {});
    for (const qint64 token : changed) {
        const int row = rowOfTimeToken(token);
        if (row >= 0) {
            emit rowStateChanged(row);
        }
    }
}

} // namespace app
