/*
 * Lays out, paints and handles presses on the two money cards of a chat: the transfer card and the
 * card for top-ups and withdrawals. For each card a layout step turns the message's map into
 * boxes, texts and colours, and a paint step draws from that result without reading the message
 * again. The press test of the top-up card uses the same layout, so the layout has to be made
 * first and remade when the message changes. Laying out a top-up card also stores the decoded JSON
 * and the member list in the message, where later calls find them. The cards share one cache of
 * asset pictures.
 */
#include "app/chat_screen/money_bodies.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/text_utils.h"
#include "app/service/money.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using message_values::decimalOf;
using message_values::objectInText;
using message_values::textAt;
using message_values::valueAt;

// The values are alpha, red, green, blue with full alpha. The fading of a card is set later on the
// QColor and not kept here.
constexpr QRgb kIncomingColour = 0xFF489C6D;
constexpr QRgb kOutgoingColour = 0xFFD31D3B;
constexpr QRgb kEditedColour = 0xFF898EB0;
constexpr QRgb kTopUpFrame = 0xFF6715FF;

// Gives an empty optional when the value is no number. The comparisons in this code build on that:
// against an empty optional "== 1" is false and "!= 1" is true, so a missing field falls on the
// side of "not 1".
std::optional<qint64> decimalAt(const ChatMessage& message, std::string_view key) {
    return decimalOf(valueAt(*message.map, key));
}

// A wire amount in hundredths; anything that is no whole number counts as nothing sent.
Money amountAt(const ChatMessage& message, std::string_view key) {
    return Money::fromWire(valueAt(*message.map, key)).value_or(Money());
}

// Pixel sizes are whole numbers in QFont, so a fraction is rounded to the nearest: 13.4 becomes
// 13.
QFont cardFont(double pixels, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Walks the outline clockwise from the top left, one line and one quarter arc for each corner.
// Each radius is capped at half the height, so the arcs at the top and bottom of a side can't
// overlap: a corner of 20 on a box 30 high is drawn with 15.
QPainterPath arcRoundedPath(const QRectF& rect, const BubbleCorners& corners) {
    QPainterPath path;
    const double half = rect.height() / 2;
    const double tl = std::min(corners.topLeft, half);
    const double tr = std::min(corners.topRight, half);
    const double bl = std::min(corners.bottomLeft, half);
    const double br = std::min(corners.bottomRight, half);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // The arc's box is twice the radius in each direction and sits in the corner. Qt counts angles
    // counter-clockwise from three o'clock, so 90 with a sweep of -90 runs from the top of the
    // circle to its right side.
    path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// Asset pictures at a size, drawn once per name and size.
QPixmap assetAt(const QString& name, QSize size) {
    static QHash<QString, QPixmap> pictures;
    // The size is part of the key, as in "ic_transfer@40x40", because the same asset at another
    // size is another picture.
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    const auto found = pictures.constFind(key);
    if (found != pictures.constEnd()) {
        return *found;
    }
    const QPixmap picture = uiAssetPixmap(name, size);
    // A null picture is stored as well, so an asset that can't be loaded is not asked for at each
    // repaint. Entries stay for the life of the process.
    pictures.insert(key, picture);
    return picture;
}

void drawElided(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, QColor colour,
                Qt::Alignment alignment) {
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The user's own cards stand at the right edge but don't pass the left one. With left 60 and right
// 400 a card 250 wide starts at 150; with right 280 it would start at 30 and is held at 60.
double cardLeft(const MoneyBodyPlace& place, double width) {
    return place.own ? std::max(place.left, place.right - width) : place.left;
}

} // namespace

bool isMoneyKind(const QString& kind) {
    return kind == QLatin1String("transfer") || kind == QLatin1String("topUpWithdraw");
}

// ---- The transfer card ----

TransferFacts transferFacts(const ChatMessage& message) {
    TransferFacts facts;
    // In this code the position of a message tells whether it is the user's own.
    const bool own = message.position;
    const std::optional<qint64> increase = decimalAt(message, "is_increase");
    // The direction is told from the sender's side, so it flips with ownership: 1 on a peer's
    // message and 2 on an own one both mean money coming in. Any other value, a missing one
    // included, shows as outgoing.
    facts.incoming = (increase == 1 && !own) || (increase == 2 && own);
    facts.icon = facts.incoming ? QStringLiteral("ic_collect") : QStringLiteral("ic_transfer");
    facts.background =
        facts.incoming ? QStringLiteral("receive_background") : QStringLiteral("background_transfer_message");
    QColor colour = QColor::fromRgba(facts.incoming ? kIncomingColour : kOutgoingColour);
    // The edited mark goes first and gives its colour at full strength whatever the status.
    // Otherwise a status other than 1, or none at all, fades the card to 30 percent.
    if (decimalAt(message, "isEdit") == 1) {
        colour = QColor::fromRgba(kEditedColour);
    } else if (decimalAt(message, "trade_status") != 1) {
        colour.setAlphaF(0.3);
    }
    // Both ends get the same colour, so the gradient paints a flat area until they differ.
    facts.gradientStart = colour;
    facts.gradientEnd = colour;
    if (own) {
        facts.caption = increase == 1 ? text("transfer") : (increase == 2 ? text("receive") : text("payment"));
    } else {
        facts.caption = increase == 1 ? text("please_collect_receive_message") : text("payment");
    }
    facts.amount = amountAt(message, "amount_trensfered").toShortText();
    // The id may arrive as text or as a whole number and both end as text. Any other type leaves
    // the order id empty.
    const MessageMap id = valueAt(*message.map, "transaction_id");
    if (id.is_string()) {
        facts.orderId = QString::fromStdString(id.get<std::string>());
    } else if (id.is_number_integer()) {
        facts.orderId = QString::number(id.get<qint64>());
    }
    return facts;
}

namespace TransferBody {

// Pure geometry on top of transferFacts, with the boxes in the same coordinates as the given
// place.
TransferBodyLayout layout(const ChatMessage& message, const MoneyBodyPlace& place) {
    using L = TransferBodyLayout;
    TransferBodyLayout out;
    out.facts = transferFacts(message);
    // Centres the card in its row, half of the spare height going above it.
    const double top = place.top + (L::kRowHeight - L::kHeight) / 2;
    out.card = QRectF(cardLeft(place, L::kWidth), top, L::kWidth, L::kHeight);
    out.icon = QRectF(out.card.left() + 16, out.card.center().y() - L::kIconHeight / 2, L::kIconHeight,
                      L::kIconHeight);
    // The text column starts 12 past the icon and ends 12 before the card's right edge; longer
    // texts are cut with an ellipsis when painted.
    const double textLeft = out.icon.right() + 12;
    const double textWidth = out.card.right() - 12 - textLeft;
    out.caption = QRectF(textLeft, out.card.top() + 18, textWidth, 18);
    out.amount = QRectF(textLeft, out.caption.bottom() + 4, textWidth, 28);
    // Counted from the coordinate origin and not from the card, so it includes the top of the
    // place. Rounding up keeps a fraction of a pixel from being cut off.
    out.rowHeight = static_cast<int>(std::ceil(place.top + L::kRowHeight));
    return out;
}

void paint(QPainter& painter, const TransferBodyLayout& layout) {
    const TransferFacts& facts = layout.facts;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(layout.card, TransferBodyLayout::kRadius, TransferBodyLayout::kRadius);
    QLinearGradient gradient(layout.card.topLeft(), layout.card.bottomRight());
    gradient.setColorAt(0, facts.gradientStart);
    gradient.setColorAt(1, facts.gradientEnd);
    painter.fillPath(shape, gradient);
    // The clip keeps the square background picture inside the rounded corners. If the picture is
    // missing, the gradient below it still shows the card.
    painter.setClipPath(shape);
    const QPixmap background = assetAt(facts.background, layout.card.size().toSize());
    if (!background.isNull()) {
        painter.drawPixmap(layout.card.topLeft(), background);
    }
    painter.setClipping(false);
    const QPixmap icon = assetAt(facts.icon, layout.icon.size().toSize());
    if (!icon.isNull()) {
        painter.drawPixmap(layout.icon.topLeft(), icon);
    }
    QColor caption(Qt::white);
    caption.setAlphaF(0.7);
    drawElided(painter, layout.caption, facts.caption, cardFont(13), caption, Qt::AlignLeft);
    drawElided(painter, layout.amount, facts.amount, cardFont(22, QFont::DemiBold), Qt::white, Qt::AlignLeft);
    painter.restore();
}

// Does nothing when no handler for the collection view is installed. The order id is worked out
// again from the message, so no layout is needed; without a registered chat controller the handler
// gets a null body.
void tap(const ChatMessagePtr& message) {
    const auto& showCollection = messageActionServices().showTransferCollection;
    if (!message || !showCollection) {
        return;
    }
    const auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    showCollection(message, transferFacts(*message).orderId, chat ? chat->messageBody : nullptr);
}

} // namespace TransferBody

// ---- The top-up card ----

QString configData(ChatMessage& message) {
    // Returns the title, but also prepares the message: it decodes the JSON in "text" and stores
    // the members that cachedMembers reads. That is why the message is not const.
    const bool topup = isTopup(message);
    // Decoded once and then kept. A text that holds no JSON object leaves the field empty, so the
    // next call tries again.
    if (!message.textJson) {
        if (std::optional<MessageMap> decoded = objectInText(valueAt(*message.map, "text"))) {
            message.textJson = std::move(*decoded);
        }
    }
    if (message.textJson) {
        const MessageMap members = valueAt(*message.textJson, "members");
        // A value that is no array leaves the members stored earlier as they were.
        if (members.is_array()) {
            message.members = members;
        }
    }
    return topup ? text("chat_top_up_text") : text("chat_withdraw_text");
}

// Anything but 1, a missing value included, makes the card a withdrawal. The keys here are
// "isIncrease" and "amountTrensfered", while the transfer card reads "is_increase" and
// "amount_trensfered"; the two sets can't be swapped.
bool isTopup(const ChatMessage& message) { return decimalAt(message, "isIncrease") == 1; }

QString amountString(const ChatMessage& message) {
    return AmountUtils::getFormatStepCount(amountAt(message, "amountTrensfered")) + QStringLiteral("UC");
}

// Reads what configData stored, so before that call it may give an empty list.
QList<ClubMemberMessageModel> cachedMembers(const ChatMessage& message) {
    return message.members ? clubMemberFromJson(*message.members) : QList<ClubMemberMessageModel>();
}

// Maps the member's status to what stands at the end of the row. An open request (0) is a button
// for a viewer who may act and a text for others; 1 and 2 are texts; an unknown status shows
// nothing.
TopUpMark topUpMark(const ClubMemberMessageModel& member, bool actionable, bool topup) {
    switch (member.handleStatus) {
    case 0:
        if (actionable) {
            return {TopUpMark::Kind::button, topup ? text("top_up_text") : text("withdraw_text")};
        }
        return {TopUpMark::Kind::text, text("not_yet_processed")};
    case 1:
        return {TopUpMark::Kind::text, text("over_sure")};
    case 2:
        return {TopUpMark::Kind::text, text("expiration")};
    default:
        return {};
    }
}

namespace ChatGameTopUpBody {

// Works downwards with y as the running lower edge: title, cost line, then one row for each
// member. The height of the card is known after the last row, so its box is set at the end.
TopUpBodyLayout layout(ChatMessage& message, const MoneyBodyPlace& place) {
    using L = TopUpBodyLayout;
    using Item = ChatTopUpItem;
    TopUpBodyLayout out;
    // Has to come before cachedMembers below, since it fills the member list.
    out.title = configData(message);
    out.own = message.position;
    out.topup = isTopup(message);
    // Status 2 marks the card as dealt with and lowers its frame colour to 60 percent. It does not
    // remove the marks of the rows, which follow each member's own status.
    out.handled = decimalAt(message, "trade_status") == 2;
    out.frame = QColor::fromRgba(kTopUpFrame);
    if (out.handled) {
        out.frame.setAlphaF(0.6);
    }
    out.costLabel = out.topup ? text("top_up_cost") : text("withdraw_cost_1");
    out.amount = amountString(message);
    const double left = cardLeft(place, L::kWidth);
    const double inner = left + L::kPadding;
    const double innerWidth = L::kWidth - 2 * L::kPadding;
    double y = place.top + L::kPadding;
    out.titleBox = QRectF(inner, y, innerWidth, 20);
    y = out.titleBox.bottom() + 8;
    out.costBox = QRectF(inner, y, innerWidth, L::kCostHeight);
    y = out.costBox.bottom() + 4;

    const QList<ClubMemberMessageModel> members = cachedMembers(message);
    // The sender of the request sees the state of each member; the buttons are for the other side.
    const bool actionable = !message.position;
    const bool single = members.size() == 1;
    for (const ClubMemberMessageModel& member : members) {
        Item item;
        item.member = member;
        item.actionable = actionable;
        item.avatar = QRectF(inner, y + (Item::kRowHeight - Item::kAvatarSide) / 2, Item::kAvatarSide,
                             Item::kAvatarSide);
        item.avatarAddress = member.avatar;
        // A lone member gets no mark in the row, because the wide button below takes that part.
        item.mark = single ? TopUpMark{} : topUpMark(member, actionable, out.topup);
        // A button is 70 wide; a status text takes the width its words need, or it is cut short.
        const double markWidth =
            item.mark.kind == TopUpMark::Kind::none ? 0
            : item.mark.kind == TopUpMark::Kind::text
                ? std::min(innerWidth / 2,
                           std::max(Item::kButtonWidth,
                                    std::ceil(QFontMetricsF(cardFont(12)).horizontalAdvance(item.mark.text))))
                : Item::kButtonWidth;
        // The mark ends at the right edge of the cost line and grows to the left. With an inner
        // width of 260 and a button width of 70, a status text 30 wide gets 70, one of 95 gets 95,
        // and one of 200 is held at 130, half the width.
        item.markBox = QRectF(out.costBox.right() - markWidth, y + (Item::kRowHeight - Item::kButtonHeight) / 2,
                              markWidth, Item::kButtonHeight);
        const double textLeft = item.avatar.right() + 8;
        // The name and the id stop 6 before the mark, or run to the right edge when there is none.
        const double textRight = markWidth > 0 ? item.markBox.left() - 6 : out.costBox.right();
        item.nameText = member.nickName;
        item.idText = QStringLiteral("ID:") + member.userId;
        item.name = QRectF(textLeft, y + 7, textRight - textLeft, 18);
        item.id = QRectF(textLeft, item.name.bottom() + 2, textRight - textLeft, 16);
        y += Item::kRowHeight;
        if (single) {
            // The wide button needs status 1 and a viewer who may act. The divider and the button
            // start from y, which already stands below the row, and y then moves to the button's
            // lower edge so that the card grows with it.
            if (decimalAt(message, "trade_status") == 1 && actionable) {
                item.divider = QRectF(inner, y + 4, innerWidth, 1);
                item.wideButton = QRectF(inner, item.divider.bottom() + 6, innerWidth, Item::kWideButtonHeight);
                item.wideButtonText = out.topup ? text("top_up_text") : text("withdraw_text");
                y = item.wideButton.bottom();
            } else {
                y += Item::kGap;
            }
        }
        out.items.push_back(std::move(item));
    }
    // The running y is an absolute coordinate, so the top of the place is taken off to get a
    // height.
    double height = y + L::kPadding - place.top;
    if (message.position) {
        height = std::max(height, L::kOwnMinHeight);
    }
    out.card = QRectF(left, place.top, L::kWidth, height);
    // Leaves 6 below the card before the next row and, like y, counts from the origin.
    out.rowHeight = static_cast<int>(std::ceil(out.card.bottom() + 6));
    return out;
}

// Draws from back to front: frame colour, background picture, title, white cost line, then the
// member rows. The avatars come from a function of the caller, which may be empty.
void paint(QPainter& painter, const TopUpBodyLayout& layout,
           const std::function<QPixmap(const QString&)>& avatarOf) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = arcRoundedPath(layout.card, getBorderRadius(layout.own));
    painter.fillPath(shape, layout.frame);
    painter.setClipPath(shape);
    const QPixmap background = assetAt(QStringLiteral("clube_background"), layout.card.size().toSize());
    if (!background.isNull()) {
        painter.drawPixmap(layout.card.topLeft(), background);
    }
    painter.setClipping(false);
    drawElided(painter, layout.titleBox, layout.title, cardFont(14, QFont::Bold), Qt::white, Qt::AlignLeft);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(layout.costBox, 6, 6);
    const QRectF costText = layout.costBox.adjusted(10, 0, -10, 0);
    drawElided(painter, costText, layout.costLabel, cardFont(13), QColor(0xFF312B3E), Qt::AlignLeft);
    painter.setFont(cardFont(14, QFont::DemiBold));
    painter.setPen(QColor::fromRgba(kTopUpFrame));
    painter.drawText(costText, Qt::AlignRight | Qt::AlignVCenter, layout.amount);
    QColor faint(Qt::white);
    faint.setAlphaF(0.7);
    for (const ChatTopUpItem& item : layout.items) {
        QPainterPath circle;
        circle.addEllipse(item.avatar);
        // A save of its own for each avatar: the restore ends the round clip, which would
        // otherwise cut away the name and the id drawn next.
        painter.save();
        painter.setClipPath(circle);
        const QPixmap picture = avatarOf ? avatarOf(item.avatarAddress) : QPixmap();
        // A grey disc stands in while there is no picture, so the row keeps its shape.
        if (picture.isNull()) {
            painter.fillRect(item.avatar, QColor(0xFFD9D9E3));
        } else {
            painter.drawPixmap(item.avatar, picture, QRectF(picture.rect()));
        }
        painter.restore();
        drawElided(painter, item.name, item.nameText, cardFont(13, QFont::Medium), Qt::white, Qt::AlignLeft);
        drawElided(painter, item.id, item.idText, cardFont(11), faint, Qt::AlignLeft);
        if (item.mark.kind == TopUpMark::Kind::button) {
            QColor fill(Qt::white);
            fill.setAlphaF(0.3);
            QColor border(Qt::white);
            border.setAlphaF(0.4);
            painter.setPen(QPen(border, 1));
            painter.setBrush(fill);
            // Moved in by half a pixel so that the border, one pixel wide, falls on whole pixels
            // instead of being spread over two.
            painter.drawRoundedRect(item.markBox.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            drawElided(painter, item.markBox.adjusted(4, 0, -4, 0), item.mark.text, cardFont(12), Qt::white,
                       Qt::AlignHCenter);
        } else if (item.mark.kind == TopUpMark::Kind::text) {
            drawElided(painter, item.markBox, item.mark.text, cardFont(12), Qt::white, Qt::AlignRight);
        }
        // The box is empty unless the layout set it for a lone member, and the divider is set
        // together with it, so one test covers both.
        if (!item.wideButton.isEmpty()) {
            QColor line(Qt::white);
            line.setAlphaF(0.3);
            painter.fillRect(item.divider, line);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(item.wideButton, 6, 6);
            drawElided(painter, item.wideButton, item.wideButtonText, cardFont(13, QFont::DemiBold),
                       QColor::fromRgba(kTopUpFrame), Qt::AlignHCenter);
        }
    }
    painter.restore();
}

// Tells a press on a button from one elsewhere on the card. A status text counts as card, and a
// row without a wide button has an empty box there, which contains no point.
TopUpHit hitAt(const TopUpBodyLayout& layout, QPointF point) {
    if (!layout.card.contains(point)) {
        return TopUpHit::none;
    }
    for (const ChatTopUpItem& item : layout.items) {
        if ((item.mark.kind == TopUpMark::Kind::button && item.markBox.contains(point)) ||
            item.wideButton.contains(point)) {
            return TopUpHit::button;
        }
    }
    return TopUpHit::card;
}

// True means that the service check was started, not that it succeeded: the task runs on after the
// return. With a server status other than 1 nothing is started and the caller gets false.
bool buttonTap() {
    if (UserData::instance().serverStatus() != 1) {
        return false;
    }
    framework::startTask(MaintenanceGate::checkService({}), QStringLiteral("checkService"));
    return true;
}

} // namespace ChatGameTopUpBody

} // namespace app
