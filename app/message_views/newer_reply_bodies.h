#pragma once

#include "app/chat_screen/chat_reply_body.h"
#include "app/service/records/chat_message.h"

#include <QString>

#include <optional>

// The reply body of the newer rows: the quote bar over the reply's own content. The quoted message is read
// once per reply from the open conversation's table (ReplyQuotes, kept beside the row layouts); what the
// bar and the content show is decided here.
namespace app::newer::ChatReplyBody {

// The quoted sender: the friend's remark when he has one (an empty one included), else his nickname; the
// quoted message's nickname when he is no friend.
[[nodiscard]] QString quoteName(const ChatMessage& quoted);
// The mention text: each group of mentions as "@" and the friend's remark or nickname (else the carried
// name), a blank after each group, then the segment.
[[nodiscard]] QString mentionText(const QString& text, const QString& userList);
// The one line the bar shows of the quoted message, by its kind.
[[nodiscard]] QString quoteText(const ChatMessage& quoted);
// The thumbnail of the quoted message, by its kind.
[[nodiscard]] QuoteThumb thumbnail(const ChatMessage& quoted);

// The reply's own content, by its "replyType". A reply of a reply shows its own text: nesting stops here.
enum class Content { text, mention, link, card, image, file, video, voice, fallback };
[[nodiscard]] Content contentOf(const ChatMessage& reply);
[[nodiscard]] bool isTextLike(Content content);
// The kind whose body draws the content ("card", "image", ...); none for the text-like ones.
[[nodiscard]] std::optional<QString> contentKind(Content content);

// The text measured for the width: the mention text of a mention reply, else its "text".
[[nodiscard]] QString measuredText(const ChatMessage& reply);
// The body's width: 400 (w(600)) with the quote found; without it, a text-like content's measured width
// + 74 (own) or + 60 below 70 % of the window less w(60), else + 16; none: the content's own width.
[[nodiscard]] std::optional<double> bodyWidth(const ChatMessage& reply, bool quoteFound, double windowWidth);

} // namespace app::newer::ChatReplyBody

class QPainter;

namespace app::newer::ChatReplyBody {

// The quote bar of a found quote at top-left, width wide (heading, name, text and thumbnail by the rules
// above). The thumbnail is left to paintThumbnail: its voice mark is tinted by the quoted sender's side.
[[nodiscard]] ReplyBodyLayout layoutQuoteBar(const std::shared_ptr<const ReplyQuote>& quote, bool own,
                                             QPointF topLeft, double width);
inline constexpr double kQuoteBarHeight = 54;
void paintThumbnail(QPainter& painter, const ReplyBodyLayout& bar);

} // namespace app::newer::ChatReplyBody
