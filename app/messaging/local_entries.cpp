#include "app/messaging/local_entries.h"

#include "app/ui_kit/time_labels.h"

#include <QByteArray>

#include <chrono>

namespace app {

namespace {

ChatMessagePtr unreadLine(qint64 timeToken) {
    auto map = std::make_shared<MessageMap>(MessageMap::object());
    (*map)["mType"] = "read";
    ChatMessage::Options options;
    options.isUnReadLine = true;
    options.isRead = true;
    return std::make_shared<ChatMessage>(timeToken, std::move(map), QString(), QString(),
                                         static_cast<int>(SendType::planSend), std::move(options));
}

// The local midnight of a time token's day. Reading the local time asks the system for its zone every
// time; a burst of messages falls in one day, so the last day, as time tokens [start, end), is kept while
// the zone stays: for a second of the system's zone, at once when the process changes its TZ.
qint64 localMidnightOf(qint64 timeToken) {
    struct Day {
        qint64 start = 0;
        qint64 end = 0;
        std::chrono::steady_clock::time_point until;
        QByteArray zone;
    };
    thread_local Day last;
    const auto now = std::chrono::steady_clock::now();
    const QByteArray zone = qgetenv("TZ");
    if (now < last.until && timeToken >= last.start && timeToken < last.end && zone == last.zone) {
        return last.start;
    }
    const QDate date = timeTokenToLocal(timeToken).date();
    last.start = localToTimeToken(date.startOfDay());
    last.end = localToTimeToken(date.addDays(1).startOfDay());
    last.until = now + std::chrono::seconds(1);
    last.zone = zone;
    return last.start;
}

} // namespace

ChatMessagePtr createDayMessage(qint64 timeToken) {
    ChatMessage::Options options;
    options.isTimeMessage = true;
    return std::make_shared<ChatMessage>(
        localMidnightOf(timeToken), std::make_shared<MessageMap>(MessageMap::object()), QString(), QString(),
        static_cast<int>(SendType::sendSuccess), std::move(options));
}

ChatMessagePtr createUnReadMessage(const ChatMessage& message) {
    return unreadLine(message.timetoken - 1);
}

ChatMessagePtr createNextUnReadMessage(qint64 timeToken) {
    return unreadLine(timeToken + 1);
}

} // namespace app
