#pragma once

#include "app/service/records/chat_message.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app::newer {

// The notice card of a "notification" message on the newer conversation page: a group, call,
// time-limit or saved-message notice as one centred text, with the time-limit link or the saved-message
// button where the notice has one. Everything comes from the message's map; nothing is kept.
namespace NotificationBody {

// The user who acted: "you" (translated) for the signed-in user, else the message's "nickName".
[[nodiscard]] QString actor(const ChatMessage& message, const QString& ownUuid);
// "nikeNames" as the kind shows it: one name unchanged, several bracketed; "createMembers" always bracketed.
[[nodiscard]] QString names(const ChatMessage& message, const QString& kind);

// A call notice's text; the translation of "unknown_msg" for any other kind.
[[nodiscard]] QString getDisplayContent(const ChatMessage& message, const QString& kind,
                                        const QString& ownUuid);
// The length of a "leaveRoom" call: minutes and seconds, or hours (two digits at least), minutes and
// seconds from an hour on. Each formatting writes the raw value to the app log.
[[nodiscard]] QString formatDuration(const ChatMessage& message);

// The time-limited notice: the tip and, where the user may change the period, the change link.
struct TimeLimited {
    qint64 period = 1;
    QString tip;
    // T("click_to_change") when the link is offered, else empty.
    QString link;
};
// none when the notice shows nothing ("extraInfo" absent as "{}", empty, "{}" or not a JSON object).
// oneToOne: the open conversation is there and is not a group; mayChange: the controller's permission flag.
[[nodiscard]] std::optional<TimeLimited> timeLimited(const ChatMessage& message, const QString& ownUuid,
                                                     bool oneToOne, bool mayChange);

// The saved-message notice: the text and the saved message's time token (0 when absent; none when the
// token is neither an integer nor decimal text, so the button does nothing).
struct Keep {
    QString tip;
    QString button;
    std::optional<qint64> token;
};
[[nodiscard]] Keep keep(const ChatMessage& message);

enum class Control { none, timeLimitedLink, keepButton };
// What one notice shows: its text (empty for a kind without one), the control under or after it.
struct Content {
    QString kind;
    QString text;
    Control control = Control::none;
    QString controlText;
    qint64 period = 0;
    std::optional<qint64> keepToken;
    // The time-limited notice's icon square above the text.
    bool limitedIcon = false;
};
[[nodiscard]] Content content(const ChatMessage& message, const QString& ownUuid, bool oneToOne,
                              bool mayChange);

} // namespace NotificationBody

} // namespace app::newer
