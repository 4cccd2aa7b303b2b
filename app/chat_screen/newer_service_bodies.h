#pragma once

#include "app/service/records/chat_message.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace app {
class ChatNewController;
}

// The bodies of service-account messages and the four finance cards of the wallet's order system. The
// newer and the desktop rows both show them: a service message as the body of the kind it carries, a
// finance card as a bare card without avatar, bubble or status line.
namespace app::newer {

// ---- Service messages ----
namespace ChatServiceBody {
// The carried kind: "service_type", else "serviceType" (this client's own follow message writes that
// spelling); "none" when both are absent.
[[nodiscard]] QString serviceType(const ChatMessage& message);
// The kind whose body shows the message: "text" for "text" and "service"; "@", "image", "file", "reply",
// "link", "video", "voice" and "html5" as they are; none for any other kind (the fallback text).
[[nodiscard]] std::optional<QString> innerKind(const ChatMessage& message);
// A copy of the message that names kind as its "mType", for the body of that kind to lay out; the copy
// shares nothing with the message (its observed states are read from the message itself when painting).
[[nodiscard]] ChatMessagePtr asKind(const ChatMessage& message, const QString& kind);
// The fallback's text: "unknown", a blank and "message", translated.
[[nodiscard]] QString fallbackText();
// The fallback's tap: a toast with the carried kind.
void fallbackTap(const ChatMessage& message);
} // namespace ChatServiceBody

// ---- Finance cards ----

// "financeOrder", "financeNotify", "financeReview" and "financeFn".
[[nodiscard]] bool isFinanceKind(const QString& kind);

struct FinanceRow {
    QString title;
    QString value;
};

// What a finance card shows, read from its "extraInfo" (an absent one, or one that is no JSON object,
// counts as an empty object: every field shows its fallback).
struct FinanceCard {
    enum class Kind { order, notify, review, fn };
    enum class Button { none, customerService, detail };
    enum class Detail { order, handling };
    Kind kind = Kind::order;
    QString heading;
    QString text;
    std::vector<FinanceRow> rows;
    Button button = Button::none;
    QString buttonText;
    // The review card is as wide as its content; the others span the window.
    bool windowWide = true;
    // The detail button's action and order ("source_type" 7: the handling details), and the text handed to
    // the customer service list.
    Detail detail = Detail::order;
    qint64 orderId = 0;
    QString extraInfo;
};

namespace ServiceNotificationBody {
// The purchase-order reminder: "};" and "=" repaired before decoding, the time in UTC.
[[nodiscard]] FinanceCard card(const ChatMessage& message);
} // namespace ServiceNotificationBody
namespace ServiceNotificationBodyNotify {
// The state of a top-up or withdraw order; its launch time in local time, 12-hour hours without a marker.
[[nodiscard]] FinanceCard card(const ChatMessage& message);
} // namespace ServiceNotificationBodyNotify
namespace ServiceNotificationBodyReview {
// An order amount changed by review, or an abnormal order.
[[nodiscard]] FinanceCard card(const ChatMessage& message);
} // namespace ServiceNotificationBodyReview
namespace ServiceNotificationBodyFn {
// A processed withdrawal: the minutes left are counted from the message's own time, not from now.
[[nodiscard]] FinanceCard card(const ChatMessage& message);
} // namespace ServiceNotificationBodyFn

// The card of a finance message; none for other kinds.
[[nodiscard]] std::optional<FinanceCard> financeCardOf(const ChatMessage& message);

// The card placed in a row between left and right at top (row coordinates).
struct FinanceCardLayout {
    FinanceCard card;
    QRectF frame;
    QRectF heading;
    QRectF text;
    QRectF rowsBox;
    std::vector<std::pair<QRectF, QRectF>> rowRects;
    QRectF button;
    int rowHeight = 0;
};
[[nodiscard]] FinanceCardLayout layoutFinanceCard(const ChatMessage& message, double left, double right,
                                                  double top);
void paintFinanceCard(QPainter& painter, const FinanceCardLayout& layout);
[[nodiscard]] bool financeButtonAt(const FinanceCardLayout& layout, QPointF point);
// The button's tap: the customer service list of the controller, or the detail toast.
void financeButtonTap(ChatNewController* controller, const FinanceCard& card);

} // namespace app::newer
