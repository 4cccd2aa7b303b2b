#pragma once

#include "app/service/records/chat_message.h"

#include <QtGlobal>

#include <memory>
#include <optional>

namespace app {

class MessageBody;

// How much of a conversation its list of messages holds. The open conversation lists a window of a few
// hundred entries around what is on screen; the rest stays in the conversation's table and comes back from
// it when scrolled to. The window may stop short of the newest messages (the user went far back, or jumped
// there): newer messages are then stored, not listed, and the conversation's newest message is kept here for
// the conversation list, the unread counts and the opening. The record itself (its counters, the unread
// messages, the pins) stays whole.
struct ListWindow {
    // While the list stops short of the newest messages: the newest time token it lists, and the
    // conversation's newest message.
    std::optional<qint64> newerEdge;
    ChatMessagePtr newest;
    // Listed entries older than this were dropped: a page down to it gives back what was shown, from the
    // table as it is.
    std::optional<qint64> restoresDownTo;
    // The unread line while its place lies outside the list.
    ChatMessagePtr unreadLine;
    // Raised whenever the newer or the older end of the list was cut or the list started anew: a page asked
    // for before no longer joins it there.
    int newerCuts = 0;
    int olderCuts = 0;
    // The list was brought back to the newest message and waits for the page before it.
    bool awaitsNewestPage = false;
};

namespace list_window {

// Whether the list stops short of the conversation's newest messages.
[[nodiscard]] bool farBack(const MessageBody& conversation);
// The conversation's newest message while the list stops short of it; null otherwise.
[[nodiscard]] ChatMessagePtr newest(const MessageBody& conversation);
// Whether a message about to be listed belongs in the list. Not one newer than the newer edge of a list that
// stops short: that one is only kept as the newest. The user's own message being sent brings the list back
// to the newest messages first, where he looks after sending.
[[nodiscard]] bool takes(MessageBody& conversation, const ChatMessagePtr& message);
// A message went: when it was the newest kept beside the list, the newest stored one takes its place.
void forget(const std::shared_ptr<MessageBody>& conversation, qint64 timeToken);
// Lists the conversation's newest message alone in place of a list that stops short of it; what was listed
// and everything newer comes back from the table (restoresDownTo). Nothing when the list reaches it.
void returnToNewest(MessageBody& conversation);
// Drops the list for one that stops short of the newest messages at newerEdge (a jump far back).
void startFarBack(MessageBody& conversation, qint64 newerEdge);
// A page towards the newest messages is about to be listed: the newer edge moves to its newest time token,
// and the list reaches the newest messages again once the page holds the newest.
void widen(MessageBody& conversation, qint64 newestOfPage);
// Drops the entries before position keepFrom (the newer ones) and after position keepTo (the older ones),
// but not the day separator of the oldest message kept, nor entries a list cannot begin with; an unread line
// dropped is kept aside. Dropping newer entries makes the list stop short of the newest. The number of
// entries dropped at the newer end.
int cut(MessageBody& conversation, int keepFrom, int keepTo);
// Lists the unread line kept aside again once the list holds entries on both sides of its place.
void relistUnreadLine(const std::shared_ptr<MessageBody>& conversation);
// Forgets the window with the messages (the history was cleared).
void reset(MessageBody& conversation);

} // namespace list_window

} // namespace app
