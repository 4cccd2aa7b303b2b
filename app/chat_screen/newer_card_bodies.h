#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QMap>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// The contact card, the service account's page card and the burn-after-reading frame of the newer rows.
namespace app::newer {

// ---- Contact card ----
namespace ChatCardNewBody {
inline constexpr QSizeF kBox{220, 86};
struct Content {
    QString heading; // "contact_card", translated
    QString avatar;  // "cardAvatar"
    QString name;    // "fName"
    QString number;  // "user_im" translated, ":" and "id"
};
[[nodiscard]] Content content(const ChatMessage& message);
} // namespace ChatCardNewBody

// ---- Page card ----
namespace ZavezozorChatHtmlBody {
inline constexpr double kMinSide = 200;
inline constexpr double kMaxSide = 300;
struct Content {
    QString picture;     // "path", a network address
    QString placeholder; // the message's own picture file, else the default picture's asset
    QString title;       // "fileName"
    QString subtitle;    // "fName"
    QString url;
};
[[nodiscard]] Content content(const ChatMessage& message);
// The parameters of "/webview_page" for a tap. "getToken" asks that page to add a login token of the
// user to the address, so it is only passed for a service account's conversation whose page is an https
// address on the deployment's own API or web-service host; "url" is passed as it is.
[[nodiscard]] QMap<QString, QString> pageParameters(const QString& url, const MessageBodyPtr& conversation);
void open(const ChatMessage& message, const MessageBodyPtr& conversation);
} // namespace ZavezozorChatHtmlBody

// ---- Burn-after-reading frame ----
// Another user's burn-after-reading message not opened yet.
[[nodiscard]] bool isHiddenBurning(const ChatMessage& message);

namespace ChatBurningBody {
enum class Inner { text, mention, image, file, link, video, voice, fallback };
[[nodiscard]] Inner innerOf(const ChatMessage& message);
// The text measured for the frame: the plain text, or for mentions "@" and the name of each mention with a
// blank after each group.
[[nodiscard]] QString measuredText(const ChatMessage& message);
// The frame's size for a window width: hidden text 134 by 38; shown text fitted to the measured text
// against 70 % of the window less the scaled 120; image and video the scaled 240 by 180; a file 224 wide
// (its height open); a voice note none.
struct Frame {
    std::optional<double> width;
    std::optional<double> height;
};
[[nodiscard]] Frame frame(const ChatMessage& message, double windowWidth);
} // namespace ChatBurningBody

// ---- The layout kept with a row ----
struct CardBodyLayout {
    enum class Kind { card, page };
    Kind kind = Kind::card;
    bool own = false;
    // In row coordinates.
    QRectF box;
    ChatCardNewBody::Content card;
    QRectF heading;
    QRectF avatar;
    QRectF name;
    QRectF number;
    ZavezozorChatHtmlBody::Content page;
    QRectF picture;
    QRectF title;
    QRectF subtitle;
    void translate(QPointF by);
};
// The contact card at top-left.
[[nodiscard]] CardBodyLayout layoutCardBody(const ChatMessage& message, QPointF topLeft);
// The page card at top-left, as wide as room allows between 200 and 300.
[[nodiscard]] CardBodyLayout layoutPageBody(const ChatMessage& message, QPointF topLeft, double room);

struct CardPictures {
    // The picture of an address for a box (a network address through the image cache; null until ready).
    std::function<QPixmap(const QString& address, QSize box)> picture;
    std::function<QPixmap(const QString& name, int side)> asset;
    std::function<QPixmap(const QString& address)> avatar;
};
void paintCardBody(QPainter& painter, const CardBodyLayout& layout, const CardPictures& pictures);

} // namespace app::newer
