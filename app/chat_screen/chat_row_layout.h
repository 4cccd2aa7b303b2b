#pragma once

#include "app/chat_screen/chat_reply_body.h"
#include "app/chat_screen/money_bodies.h"
#include "app/chat_screen/newer_card_bodies.h"
#include "app/chat_screen/newer_service_bodies.h"
#include "app/conversation/chat_text_links.h"
#include "app/service/records/chat_message.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace app {

// What a row shows beyond its message: the conversation and the page's modes, gathered once per pass.
struct RowContext {
    bool isGroup = false;
    QString channel;
    bool isMultiSelect = false;
    std::optional<int> currentMemberType;
    // The signed-in user's uuid.
    QString ownUuid;
    bool operator==(const RowContext&) const = default;
};

// Which row a list entry is.
enum class RowKind {
    hidden,        // not shown ("delete"): no height
    unreadLine,    // the unread line
    cancelAccount, // the cancelled-account notice
    daySeparator,  // the day separator
    notice,        // a local notice
    standalone,    // a body without bubble, across the row ("notification" and the finance cards)
    message,       // avatar, bubble and status line
};

// Which body the bubble holds.
// "money": the bare transfer and top-up cards (money_bodies.h).
enum class BodyKind { text, mention, link, placeholder, unknown, framed, image, video, voice, file, card, reply, money };

// One laid-out text of a row, at its place in the row.
struct TextBlock {
    QString text;
    QFont font;
    QColor color;
    QPointF origin;
    std::shared_ptr<QTextLayout> layout;
    // Links of the text (coloured, underlined, clickable).
    std::vector<LinkSpan> links;
    // Ranges drawn in the mention colour.
    std::vector<std::pair<int, int>> mentions;
    QColor linkColor;
    bool selectable = false;
    [[nodiscard]] QRectF bounds() const;
    // The character under a point of the row, -1 when the point is outside the text.
    [[nodiscard]] int cursorAt(QPointF point, bool clamp = false) const;
    // The link under a point of the row.
    [[nodiscard]] const LinkSpan* linkAt(QPointF point) const;
};

// How a hit on a row is read.
// "finance": the button of a finance card; "page": a service account's page card; "serviceFallback": the text
// of a service message of a kind without a body.
enum class RowArea {
    none,
    avatar,
    checkBox,
    link,
    text,
    bubble,
    media,
    quote,
    money,
    finance,
    page,
    serviceFallback
};

// The geometry of one row at one width, computed once per message content and width.
struct RowLayout {
    RowKind kind = RowKind::hidden;
    BodyKind body = BodyKind::text;
    int width = 0;
    int height = 0;
    quint64 signature = 0;
    bool own = false;
    QRectF row;
    QRectF checkBox; // empty outside multi-select, or a blank
    bool checkable = false;
    QRectF avatar;
    QString avatarAddress;
    QRectF bubble;
    bool bubbleFilled = true;
    // The centred pill of the entries that are not messages, or the placeholder of a standalone body.
    QRectF pill;
    QString pillText;
    QColor pillTextColor;
    QColor pillFill;
    std::optional<TextBlock> forward;
    std::optional<TextBlock> name;
    std::optional<TextBlock> text;
    // The unopened burn-after-reading row ("点击查看").
    bool burnHidden = false;
    QRectF burnIcon;
    // The box of an image, video, voice, file or card body (media_row_layout.h), and its caption.
    QRectF media;
    std::optional<TextBlock> caption;
    // The lines of a group or call notification, each in its centred box.
    std::vector<std::pair<QRectF, QString>> noticeLines;
    bool callNotice = false;
    // The link body's address; the bubble opens it.
    QString linkAddress;
    // The quote block of a reply body.
    std::optional<ReplyBodyLayout> reply;
    // The bare money cards: one of them for BodyKind::money.
    std::shared_ptr<const TransferBodyLayout> transfer;
    std::shared_ptr<const TopUpBodyLayout> topUp;
    // A service account's page card (newer_card_bodies.h), in row coordinates.
    std::shared_ptr<const newer::CardBodyLayout> page;
    // A service message of a kind without a body: its tap names the kind.
    bool serviceFallback = false;
    // The finance cards of a standalone row (newer_service_bodies.h).
    std::shared_ptr<const newer::FinanceCardLayout> finance;
    // Status line: edited pill, time, the send mark.
    QRectF status;
    QRectF editPill;
    QString editText;
    QRectF timeRect;
    QString timeText;
    QRectF mark;

    [[nodiscard]] RowArea areaAt(QPointF point) const;
};

// The fonts, colours and sizes of the rows, in one place.
namespace row_style {
inline constexpr double kAvatarSide = 30;
inline constexpr double kAvatarLeft = 26.67;
inline constexpr double kBoxSide = 22;
inline constexpr double kBoxLeft = 26.67;
inline constexpr double kBlankWidth = 40;
inline constexpr double kMaxWhole = 350;
inline constexpr double kTextBodyMax = 300;
inline constexpr double kOwnRightGap = 10;
inline constexpr double kBubbleRadius = 12;
inline constexpr QRgb kOwnFill = 0xFF6715FF;
inline constexpr QRgb kLinkColor = 0xFF03D522;
inline constexpr QRgb kHighlight = 0xFFF1EDFD;
[[nodiscard]] QFont font(double pixelSize, int weight = QFont::Normal);
} // namespace row_style

// The width the status line of a message needs on the last line of its text: the edited label and the
// time at font size 10, plus 4 when edited, 16 for the user's own, and 26.67.
[[nodiscard]] double widthForecast(const ChatMessage& message);

// The text a body shows: "descriptionText" of an edited message, else "text"; the service keys are
// replaced by their texts in text bodies.
[[nodiscard]] QString shownText(const ChatMessage& message);

// Which row and body a message takes.
[[nodiscard]] RowKind rowKindOf(const ChatMessage& message);
[[nodiscard]] BodyKind bodyKindOf(const ChatMessage& message);

// The name on the forward line of a forwarded message: "you", a contact's remark or nickname, or the
// carried name; none when the message is not forwarded.
[[nodiscard]] std::optional<QString> forwardName(const ChatMessage& message, const QString& ownUuid);

// The mention body's text with the names put in, the mention ranges and the links of the pieces. An
// entry that cannot be read ends the text there.
struct MentionBody {
    QString text;
    std::vector<std::pair<int, int>> mentions;
    std::vector<LinkSpan> links;
};
[[nodiscard]] MentionBody buildMentionBody(const ChatMessage& message);

// A text laid out within maxWidth at the origin; its size goes to size.
[[nodiscard]] TextBlock makeRowTextBlock(QString text, const QFont& font, QColor color, double maxWidth,
                                         QSizeF* size);

// What a row shows, as the accessibility bus names it: the forward line, the sender, the quote, the text
// or the kind's one-line preview, the caption; rowAccessibleName adds the edited mark and the time.
[[nodiscard]] QString rowAccessibleContent(const RowLayout& row, const ChatMessage& message);
[[nodiscard]] QString rowAccessibleName(const RowLayout& row, const ChatMessage& message);

// The layout of one row (no caching here; the delegate caches).
[[nodiscard]] RowLayout layoutRow(const ChatMessage& message, int width, const RowContext& context);
// What the layout depends on of the message and the context.
[[nodiscard]] quint64 rowSignature(const ChatMessage& message, const RowContext& context);

} // namespace app
