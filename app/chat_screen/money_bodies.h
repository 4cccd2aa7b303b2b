#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/top_up_members.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

// The transfer and top-up cards. Both are bare bodies: no bubble, name, status line or send marks. A row
// delegate lays a card out once per message and width (off the paint path, beside its own row layout),
// paints it, and hands taps and presses to it by the hit the layout reports. Everything here takes the
// message as its sender wrote it: nothing marks money as collected or received on the message's word.
namespace app {

// Where a row puts a body: between left and right of the row, at top; an own card stands at the right.
struct MoneyBodyPlace {
    double left = 0;
    double right = 0;
    double top = 0;
    bool own = false;
};

// ---- The transfer card ----

// What a transfer card shows, read from the message alone.
struct TransferFacts {
    // Money comes to the signed-in user: "is_increase" 1 on another's message or 2 on an own one.
    bool incoming = false;
    QString icon;
    QString background;
    // The two ends of the diagonal gradient under the picture, with the dimming applied.
    QColor gradientStart;
    QColor gradientEnd;
    QString caption;
    // "amount_trensfered" / 100 in its shortest form with at least one decimal ("0.0" when absent).
    QString amount;
    // "transaction_id" as text; empty when absent.
    QString orderId;
};
[[nodiscard]] TransferFacts transferFacts(const ChatMessage& message);

struct TransferBodyLayout {
    static constexpr double kWidth = 250;
    static constexpr double kHeight = 86;
    static constexpr double kRowHeight = 100;
    static constexpr double kRadius = 6;
    static constexpr double kIconHeight = 55;

    TransferFacts facts;
    QRectF card;
    QRectF icon;
    QRectF caption;
    QRectF amount;
    int rowHeight = 0;
};

namespace TransferBody {
[[nodiscard]] TransferBodyLayout layout(const ChatMessage& message, const MoneyBodyPlace& place);
void paint(QPainter& painter, const TransferBodyLayout& layout);
// The tap on a card, own or not, open or closed: the collection pane of the chat area for the order of
// the message, asked of the server (MessageActionServices::showTransferCollection, for the open
// conversation).
void tap(const ChatMessagePtr& message);
} // namespace TransferBody

// ---- The top-up card ----

// Fills the message's caches once: its "text" decoded into textJson and the "members" array into the
// member cache. An absent text, a text that is no JSON object or one without a "members" array stops there
// and leaves the cached members as they were. The title of the card.
QString configData(ChatMessage& message);
// "isIncrease" 1.
[[nodiscard]] bool isTopup(const ChatMessage& message);
// "amountTrensfered" as the amount formatter writes it, then "UC": 123456 -> "1,234.56UC".
[[nodiscard]] QString amountString(const ChatMessage& message);
// The members of the member cache.
[[nodiscard]] QList<ClubMemberMessageModel> cachedMembers(const ChatMessage& message);

// The state mark of one member item.
struct TopUpMark {
    enum class Kind { none, text, button } kind = Kind::none;
    QString text;
};
// By "handle_status" and side (actionable: the partner's side): 0 a button on the partner's side ("top_up_text" or "withdraw_text") and
// "not_yet_processed" on the sender's, 1 "over_sure", 2 "expiration", anything else nothing.
[[nodiscard]] TopUpMark topUpMark(const ClubMemberMessageModel& member, bool actionable, bool topup);

// One member item of the card (ChatTopUpItem), in row coordinates.
struct ChatTopUpItem {
    static constexpr double kRowHeight = 50;
    static constexpr double kAvatarSide = 36;
    static constexpr double kButtonWidth = 70;
    static constexpr double kButtonHeight = 35;
    static constexpr double kWideButtonHeight = 30;
    static constexpr double kGap = 10;

    ClubMemberMessageModel member;
    bool actionable = false;
    QRectF avatar;
    QString avatarAddress;
    QRectF name;
    QString nameText;
    QRectF id;
    QString idText;
    TopUpMark mark;
    QRectF markBox;
    // A single member's divider and full-width button; empty otherwise.
    QRectF divider;
    QRectF wideButton;
    QString wideButtonText;
};

struct TopUpBodyLayout {
    static constexpr double kWidth = 286.67;
    static constexpr double kOwnMinHeight = 42.67;
    static constexpr double kPadding = 10;
    static constexpr double kCostHeight = 36;

    bool own = false;
    bool topup = false;
    bool handled = false; // "trade_status" 2: the frame is dimmed
    QRectF card;
    QColor frame;
    QString title;
    QRectF titleBox;
    QRectF costBox;
    QString costLabel;
    QString amount;
    std::vector<ChatTopUpItem> items;
    int rowHeight = 0;
};

// What a point of the card hits.
enum class TopUpHit { none, card, button };

namespace ChatGameTopUpBody {
// Runs configData first, so a message whose cache was dropped decodes again.
[[nodiscard]] TopUpBodyLayout layout(ChatMessage& message, const MoneyBodyPlace& place);
// avatarOf gives the picture of an avatar address (the delegate's avatar cache).
void paint(QPainter& painter, const TopUpBodyLayout& layout,
           const std::function<QPixmap(const QString&)>& avatarOf);
[[nodiscard]] TopUpHit hitAt(const TopUpBodyLayout& layout, QPointF point);
// Both buttons: with "server_status" 1 the maintenance check with an empty continuation, else nothing.
// True when the check was started.
bool buttonTap();
} // namespace ChatGameTopUpBody

// The kinds drawn here.
[[nodiscard]] bool isMoneyKind(const QString& kind);

} // namespace app
