#pragma once

#include "app/chat_screen/chat_reply_body.h"
#include "app/chat_screen/chat_row_layout.h"
#include "app/chat_screen/newer_card_bodies.h"
#include "app/chat_screen/newer_service_bodies.h"
#include "app/message_views/newer_media_bodies.h"
#include "app/message_views/newer_notification_body.h"
#include "app/message_views/newer_row_parts.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace app::newer {

// What a row of the newer page shows beyond its message: the conversation, the page's modes and the group's
// members, gathered once per pass.
struct RowContext {
    QString channel;
    bool isGroup = false;
    // The controller has an open conversation.
    bool hasConversation = false;
    bool multiSelect = false;
    std::optional<int> memberType;
    QString ownUuid;
    // The controller's flag that the user may change the group's time limit.
    bool mayChangeTimeLimit = false;
    // The group's members (empty in one-to-one conversations or without the member controller).
    std::vector<FriendList> members;
    // What the layouts depend on of the fields above; set by stamp().
    quint64 key = 0;
    void stamp();
};

// Which row a list entry is.
enum class RowKind {
    empty,        // no message, or one that is not shown: no height
    daySeparator, // the day pill
    unreadLine,   // the unread line
    notice,       // a local notice
    bareCard,     // "notification" and the finance cards: no avatar, bubble or status line
    message,      // the multi-select column and the row body
};

// What a hit on a row is read as.
enum class RowArea {
    none,
    avatar,
    selectBox,
    failMark,
    link,
    mention,
    text,
    hiddenBurning,
    bubble,
    noticeControl,
    // A transfer or top-up card.
    money,
    // An image or video body.
    media,
    // The quote block of a reply.
    replyQuote,
    // A contact card or a service account's page card.
    card,
    // The "unknown message" of a service message of a kind without a body.
    serviceFallback,
    // The button of a finance card.
    financeButton
};

// The geometry and contents of one row at one width, made once per message content, observed state and
// width, and kept by the delegate.
struct RowLayout {
    RowKind kind = RowKind::empty;
    int width = 0;
    int height = 0;
    quint64 signature = 0;
    bool own = false;
    QString mType;

    // Day separator, unread line, local notice and placeholder cards.
    QRectF pill;
    QString pillText;

    // The notice card.
    std::optional<NotificationBody::Content> notice;
    QRectF noticeStrip;
    QRectF noticeIcon;
    std::optional<TextBlock> noticeText;
    // The time-limit link's range inside noticeText, or the saved-message button's box.
    QRectF noticeControl;

    // The multi-select column.
    ZavezozorChatItemWarpper::SelectBox selectBox = ZavezozorChatItemWarpper::SelectBox::none;
    QRectF selectRect;

    // Avatar and sender.
    QRectF avatar;
    QString avatarAddress;
    std::optional<TextBlock> name;

    // The bubble and what it holds.
    bool bare = false;
    QRectF bubble;
    bool allCornersRound = false;
    QRectF linkBox;
    std::optional<TextBlock> forward;
    ChatBodyItem::Body body = ChatBodyItem::Body::fallback;
    std::optional<TextBlock> text;
    std::vector<ZavezozorTextUserBody::Mention> mentions;
    bool selectable = false;
    bool hiddenBurning = false;
    QRectF hiddenIcon;
    std::optional<TextBlock> caption;
    // The bare money cards: one of them for ChatBodyItem::Body::money; bubble is the card.
    std::shared_ptr<const TransferBodyLayout> transfer;
    std::shared_ptr<const TopUpBodyLayout> topUp;
    // The quote block of a reply whose quoted message was found (row coordinates).
    std::optional<ReplyBodyLayout> reply;
    // The image and video bodies for ChatBodyItem::Body::media; bubble is their box.
    std::shared_ptr<const MediaBodyLayout> media;
    // The contact card and the page card, also as the content of a reply.
    std::shared_ptr<const CardBodyLayout> card;
    // The finance cards of a bare card row.
    std::shared_ptr<const FinanceCardLayout> finance;

    // The marks in the sender-side top corner.
    ZavezozorRowBody::Marks marks;
    QRectF pinnedMark;
    QRectF lockMark;
    QRectF badge;

    // The send mark before the bubble.
    ChatBodyItem::SendMark sendMark = ChatBodyItem::SendMark::none;
    QRectF sendMarkRect;

    // The status line under the bubble.
    std::optional<ChatStatusView::Line> status;
    QRectF timeRect;
    QRectF editedRect;
    QRectF readRect;

    [[nodiscard]] RowArea areaAt(QPointF point) const;
    // The mention under a point, none elsewhere.
    [[nodiscard]] const ZavezozorTextUserBody::Mention* mentionAt(QPointF point) const;
    // The link under a point (body, caption), none elsewhere.
    [[nodiscard]] const LinkSpan* linkAt(QPointF point) const;
};

// Which row a message takes.
[[nodiscard]] RowKind rowKindOf(const ChatMessage* message);
// What a row's layout depends on: the message's content and observed states, and the context.
[[nodiscard]] quint64 rowSignature(const ChatMessage& message, const RowContext& context);
// The layout of a row (no caching here; the delegate caches). A notice card's call length is logged here,
// once per layout.
[[nodiscard]] RowLayout layoutRow(const ChatMessage* message, int width, const RowContext& context);

namespace row_metrics {
inline constexpr double kSideGap = 12;
inline constexpr double kAvatarSide = 36;
inline constexpr double kBoxSide = 20;
inline constexpr double kBoxGap = 8;
inline constexpr double kPadX = 10;
inline constexpr double kPadY = 8;
inline constexpr double kRadius = 12;
inline constexpr double kMarkSide = 16;
inline constexpr double kStatusHeight = 16;
inline constexpr double kCaptionMax = 148;
} // namespace row_metrics

} // namespace app::newer
