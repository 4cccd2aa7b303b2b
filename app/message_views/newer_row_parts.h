#pragma once

#include "app/conversation/chat_text_links.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the rows of the newer conversation page show, decided from the message alone (and the friends that
// name people). The layout (newer_row_layout.h) places it, the delegate draws it.
namespace app::newer {

// The message's kind ("none" when absent) and its edit marker (0 when absent).
[[nodiscard]] QString kindOf(const ChatMessage& message);
[[nodiscard]] int editMarkOf(const ChatMessage& message);
// The text under a key of the message's map, empty when absent or not a text.
[[nodiscard]] QString textOf(const ChatMessage& message, std::string_view key);

inline constexpr QRgb kAccent = 0xFF6715FF;
inline constexpr QRgb kLightAccent = 0xFF9D6FFF;
inline constexpr QRgb kGrey = 0xFF918F99;
inline constexpr QRgb kHighlightTint = 0xFFF1EDFD;
inline constexpr QRgb kBadgeRed = 0xFFFF5F82;
inline constexpr QRgb kMentionLinkGreen = 0xFF03D522;
inline constexpr QRgb kOwnLinkBox = 0xFFA8E97A;
inline constexpr QRgb kLimitedIconGreen = 0xFF14924D;

// ---- The outer row ----
namespace ZavezozorChatItemWarpper {
// "notification" and the four finance kinds stand as cards without avatar, bubble and status line.
[[nodiscard]] bool isBareCard(const QString& kind);

enum class SelectBox { none, gap, box };
// The multi-select column of a row: nothing outside multi-select; a gap beside another user's message in a
// group (or without an open conversation) unless the user owns (1) or administers (3) the group; else the
// box.
[[nodiscard]] SelectBox selectBox(const ChatMessage& message, bool multiSelect, bool isGroup,
                                  bool hasConversation, std::optional<int> memberType);
[[nodiscard]] QString selectBoxAsset(bool checked);
} // namespace ZavezozorChatItemWarpper

// ---- Avatar, sides and marks ----
namespace ZavezozorRowBody {
// The first member whose uuid is the message's sender.
[[nodiscard]] std::optional<FriendList> senderRecord(const std::vector<FriendList>& members,
                                                     const ChatMessage& message);
// The member's avatar when it is one ("" and "null" are none), else the message's.
[[nodiscard]] QString avatarAddress(const std::optional<FriendList>& member, const ChatMessage& message);

struct Marks {
    bool pinned = false;
    // "read_msg_lock" or "read_msg_unlock" while a burn-after-reading message is unopened; empty otherwise.
    QString lockAsset;
    // The count-down of another user's opened burn-after-reading message.
    std::optional<int> countDown;
};
[[nodiscard]] Marks marks(const ChatMessage& message);
} // namespace ZavezozorRowBody

// ---- The bubble ----
namespace ChatBodyItem {
// Which body the message takes.
enum class Body {
    text,
    mention,
    link,
    // A kind whose body comes later: drawn as a placeholder naming the kind.
    placeholder,
    // No body for the kind: the translations of "unknown" and "message".
    fallback,
    // "transfer" and "topUpWithdraw": the bare money cards of money_bodies.h.
    money,
    // "reply": the quote block of the desktop rows (chat_reply_body.h) over the reply's own text.
    reply,
    // "image", "video", "voice" and "file", and burn-after-reading messages of those kinds:
    // newer_media_bodies.h.
    media,
    // "card": the contact card of newer_card_bodies.h.
    card,
    // A service account's "html5" message: the page card of newer_card_bodies.h.
    page,
    // A service message of a kind without a body: "unknown message", whose tap names the kind.
    serviceFallback,
};
// A burn-after-reading message with a text, mention or link inside takes that textual body, which hides it
// until it is opened; one of an unlisted kind the fallback. A service message takes the body of the kind it
// carries (newer_service_bodies.h).
[[nodiscard]] Body bodyFor(const ChatMessage& message);
// "voiceCall", "videoCall", "transfer" and "topUpWithdraw": the body alone, without bubble, names, caption,
// status line and send marks.
[[nodiscard]] bool isBareKind(const QString& kind);
[[nodiscard]] QString fallbackText();

// 1 when an edit replaces the body's text (text, link, "@"; a reply or burn-after-reading message by the kind
// it carries), 2 when the edit is a caption under the body.
[[nodiscard]] int getEditType(const ChatMessage& message);

// The forward-from line of a forwarded message, none for the others.
[[nodiscard]] std::optional<QString> forwardLine(const ChatMessage& message, const QString& ownUuid);

inline constexpr int kNameLimit = 20;
// The sender's name above another user's message: the member's remark or nickname, else the message's
// nickname, cut to 20 characters (grapheme clusters) and "..." when longer.
[[nodiscard]] QString senderName(const std::optional<FriendList>& member, const ChatMessage& message);
// The first limit grapheme clusters of the text and "..." when it has more.
[[nodiscard]] QString cutToGraphemes(const QString& text, int limit);

// The caption under a media-like body, none when the message has none or an edit replaces its text.
[[nodiscard]] std::optional<QString> caption(const ChatMessage& message);

enum class SendMark { none, sending, failed };
// The turning mark only for an own text under way; the failure mark for any own failed message.
[[nodiscard]] SendMark sendMark(const ChatMessage& message);
[[nodiscard]] QString sendMarkAsset(SendMark mark);
} // namespace ChatBodyItem

// ---- The small rows and the status line ----
namespace ZavezozorTitleTime {
// The hour without a leading zero and two-digit minutes; the current time without a time token.
[[nodiscard]] QString text(const ChatMessage& message);
} // namespace ZavezozorTitleTime

namespace ZavezozorTimeMessage {
// "today" (translated), else day/month/year without leading zeros.
[[nodiscard]] QString text(const ChatMessage& message);
} // namespace ZavezozorTimeMessage

namespace ZavezozorUnreadMessage {
[[nodiscard]] QString text();
} // namespace ZavezozorUnreadMessage

namespace ChatStatusView {
struct Line {
    bool own = false;
    QString time;
    // The edited label, empty when not edited once (a forward never shows it).
    QString edited;
    // "zavezozor_chat_read" or "zavezozor_chat_unread" on an own sent message; empty otherwise.
    QString readAsset;
};
[[nodiscard]] Line line(const ChatMessage& message);
} // namespace ChatStatusView

namespace ZavezozorNotifyMessage {
// The notice's sentence. The actor ("nickName") and the person acted on ("name") are first replaced by the
// remark of a friend of that nickname, and both are written back into the message's map (in memory).
[[nodiscard]] QString text(const ChatMessage& message);
} // namespace ZavezozorNotifyMessage

// ---- The text bodies ----

// "descriptionText" of an edited message, else "text".
[[nodiscard]] QString rowBodyText(const ChatMessage& message);
// What another user's burn-after-reading message shows until it is opened (isHiddenBurning,
// newer_card_bodies.h).
inline constexpr char kHiddenBurningAsset[] = "assets/images/read_text_unread.webp";
inline constexpr char kHiddenBurningLabel[] = "点击查看";

namespace ChatTextBody {
inline constexpr double kMinWidth = 40;
inline constexpr double kMaxWidth = 166.7;
// The shown text with the three service commands replaced by their texts.
[[nodiscard]] QString text(const ChatMessage& message);
} // namespace ChatTextBody

// A text and the links drawn in it.
struct LinkedText {
    QString text;
    std::vector<LinkSpan> links;
};

namespace ChatTextUtil {
// Every address with a scheme or "www." in front is a link that opens its own text.
[[nodiscard]] LinkedText buildTextWithLinks(const QString& text);
} // namespace ChatTextUtil

namespace ZavezozorTextUserBody {
inline constexpr double kMaxWidthShare = 0.6;
// One drawn mention: its range in the text and the user it names.
struct Mention {
    int start = 0;
    int length = 0;
    QString userId;
    std::optional<FriendList> contact;
};
struct Pieces {
    QString text;
    std::vector<Mention> mentions;
    std::vector<LinkSpan> links;
};
// Every mention of index e before segment e, for e from 0 to the number of segments; an empty or unreadable
// entry draws nothing. Names from the friends by user id, else the carried name.
[[nodiscard]] Pieces pieces(const ChatMessage& message);
} // namespace ZavezozorTextUserBody

namespace ChatLinkBody {
inline constexpr double kMaxWidthShare = 0.7;
// The shown text with the web links the kit's link text finds.
[[nodiscard]] LinkedText pieces(const ChatMessage& message);
} // namespace ChatLinkBody

} // namespace app::newer
