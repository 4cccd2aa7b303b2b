#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/messaging_parts.h"

#include <QString>

#include <functional>
#include <optional>

namespace app {

// A plain desktop notification (no actions; a click does nothing).
struct PlainNotification {
    QString title;
    QString body;
    int unread = 0;
    // "channel." + the message's time token + "." + the conversation's channel.
    QString payload;
};

struct MessageNoticesOptions {
    // Microseconds since the epoch; the app's clock when unset.
    std::function<qint64()> nowUs;
    // The current route; the navigator's when unset.
    std::function<QString()> currentRoute;
    // The newer main page's shown page; none when that page is not up.
    std::function<std::optional<int>()> newerMainPage;
    // The desktop main page's selected destination (0 the conversations); 0 when unset.
    std::function<int()> selectedDestination;
    // The own channel; the preference "channel" when unset.
    std::function<QString()> ownChannel;
    // Shows a notification (plain texts); the installed desktop notifier when unset.
    std::function<void(const PlainNotification& notification)> show;
};

// The time-limited notice ("MsgTimeLimited") as a conversation shows it: the period of its "extraInfo"
// (1 when it names none) and the tip naming the actor and the period's label.
struct TimeLimitedNotice {
    qint64 period = 1;
    QString tip;
};
// none when the notice shows nothing ("extraInfo" absent, empty, "{}" or not a JSON object).
[[nodiscard]] std::optional<TimeLimitedNotice> timeLimitedNotice(const ChatMessage& message,
                                                                 const QString& actor);
// The label of a period: "24 hours", "7 days", "90 days", "3分钟", or empty.
[[nodiscard]] QString timeLimitedPeriodLabel(qint64 period);

// The one-line preview of a message and the decision whether a newly stored message raises a desktop
// notification.
class MessageNotices final : public MessageNoticesLink {
public:
    using Options = MessageNoticesOptions;
    // A message older than this (in time-token units of 100 ns) raises no notification.
    static constexpr qint64 kMaxAge = 70000000;

    explicit MessageNotices(Options options = {});

    // Never fails: an error while building the text gives the empty text (the finance kinds fall back to
    // their reminder text).
    [[nodiscard]] QString getMessageToText(const ChatMessage& message) const override;
    QCoro::Task<> showNotification(ChatMessagePtr message, MessageBodyPtr conversation) override;
    // The notification the message raises, none when it raises none; the texts as they are, unescaped.
    [[nodiscard]] std::optional<PlainNotification> notificationFor(const ChatMessage& message,
                                                                   const MessageBody& conversation) const;

    [[nodiscard]] static QString getTextByServiceKey(const QString& command);

private:
    [[nodiscard]] QString previewText(const ChatMessage& message) const;
    [[nodiscard]] QString noticeLine(const ChatMessage& message) const;
    [[nodiscard]] QString notificationNotice(const ChatMessage& message) const;
    [[nodiscard]] QString mentionText(const ChatMessage& message) const;

    Options m_options;
};

} // namespace app
