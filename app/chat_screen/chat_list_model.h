#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMetaObject>
#include <QSet>

#include <cstdint>
#include <vector>

namespace app {

// The open conversation's loaded messages as a list model, oldest first (model row = count - 1 - list
// index, list index 0 the newest), so the view stacks them downwards and the newest stands at the bottom.
// The conversation's list stays where it is: the model keeps only the time tokens of its rows and their
// records, and learns of changes by comparing the list with them (sync), at most once per event-loop turn.
// A message's observable state (send state, progress, highlight, burn count-down, playing) notifies only
// its own row.
class ChatListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { TimeTokenRole = Qt::UserRole + 1, ListIndexRole };

    explicit ChatListModel(QObject* parent = nullptr);
    ~ChatListModel() override;

    // Shows a conversation (null shows nothing); the rows are reset.
    void setConversation(MessageBodyPtr conversation);
    [[nodiscard]] const MessageBodyPtr& conversation() const { return m_conversation; }

    // Compares the conversation's list with the rows now and tells the views of the rows inserted,
    // removed or replaced.
    void sync();
    // The same on the next turn of the event loop; any number of calls before then make one.
    void scheduleSync();
    // Whether the conversation's list differs from the rows at a glance (length, newest and oldest key).
    [[nodiscard]] bool looksChanged() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    [[nodiscard]] ChatMessagePtr messageAtRow(int row) const;
    [[nodiscard]] ChatMessagePtr messageAtIndex(int listIndex) const {
        return messageAtRow(rowOfIndex(listIndex));
    }
    [[nodiscard]] int rowOfIndex(int listIndex) const {
        return static_cast<int>(m_rows.size()) - 1 - listIndex;
    }
    [[nodiscard]] int indexOfRow(int row) const { return static_cast<int>(m_rows.size()) - 1 - row; }
    // The row of a time token; -1 when not shown.
    [[nodiscard]] int rowOfTimeToken(qint64 timeToken) const;

signals:
    // A row's observable state changed (batched: once per turn for every row that changed).
    void rowStateChanged(int row);

private:
    struct Entry {
        qint64 timeToken = 0;
        ChatMessagePtr message;
    };
    // The common change: entries only added since the last sync. Placed by binary search among the rows,
    // one notification per run, without comparing the whole list; false when anything else changed.
    bool syncAdditions();
    void noteSynced();
    void watch(const Entry& entry);
    void unwatch(qint64 timeToken);
    void stateChanged(qint64 timeToken);
    void flushStates();

    MessageBodyPtr m_conversation;
    std::vector<Entry> m_rows;
    QHash<qint64, std::vector<QMetaObject::Connection>> m_watches;
    QSet<qint64> m_changedStates;
    // The conversation's list as of the last sync: which list, and its add and drop stamps.
    const void* m_syncedList = nullptr;
    std::uint64_t m_syncedAdded = 0;
    std::uint64_t m_syncedDrops = 0;
    bool m_syncScheduled = false;
    bool m_flushScheduled = false;
};

} // namespace app
