/*
 * Rewraps service messages as the ordinary kind they carry, and turns finance messages into cards
 * with a heading, text, rows and a button. financeCardOf picks a builder by message kind, and the
 * builder decodes "extraInfo" into a FinanceCard of finished, translated strings.
 * layoutFinanceCard stores that card with its measured rectangles; painting and hit testing then
 * work from the layout alone, and financeButtonTap acts on the card. Heading and text sizes come
 * from helpers shared by measuring and painting, since a different font in either would break
 * lines differently from the measured boxes.
 */
#include "app/chat_screen/newer_service_bodies.h"

#include "app/chat_screen/newer_fonts.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_fields.h"
#include "app/service/money.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/format_utils.h"
#include "framework/translations.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace app::newer {

namespace {

using message_values::decimalOf;
using message_values::textAt;
using message_values::valueAt;

QString t(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

QString tParams(const char* key, const QMap<QString, QString>& parameters) {
    return framework::translateParams(QString::fromLatin1(key), parameters);
}

// "extraInfo" as a JSON object: an object as it is, a text decoded; anything else, or a text that is not
// a JSON object, is the empty object.
MessageMap decodeObject(const std::string& text) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing; it
    // is not an object, so it ends as the empty one.
    const MessageMap parsed = MessageMap::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : MessageMap::object();
}

MessageMap extraInfoOf(const ChatMessage& message) {
    const MessageMap value = valueAt(*message.map, "extraInfo");
    if (value.is_object()) {
        return value;
    }
    return value.is_string() ? decodeObject(value.get<std::string>()) : MessageMap::object();
}

// The undecoded form of "extraInfo", kept on cards for the customer service call and used by the
// order card for its repair. An absent value becomes "{}", which still decodes to an object.
std::string extraInfoText(const ChatMessage& message) {
    const MessageMap value = valueAt(*message.map, "extraInfo");
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.is_null() ? std::string("{}") : value.dump();
}

// A field as text: a text as it is, a number or flag as written; none when absent, null or empty.
std::optional<QString> fieldText(const MessageMap& info, std::string_view key) {
    const MessageMap value = valueAt(info, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(message_values::toText(value));
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A missing or unreadable number counts as 0, so callers cannot tell it from a real 0, and their
// switches treat it as the default case.
qint64 integerField(const MessageMap& info, std::string_view key) {
    return decimalOf(valueAt(info, key)).value_or(0);
}

// Hundredths divided by 100 in the shortest form with at least one decimal: 1250 -> "12.5", 10000 ->
// "100.0".
QString hundredths(const MessageMap& info, std::string_view key) {
    return Money::fromHundredths(integerField(info, key)).toShortText();
}

QString orDash(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("-"));
}

// Seconds since the epoch, local time, with the hour on the 12-hour clock and no marker.
QString localTwelveHour(qint64 seconds) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds);
    // Both midnight and noon give 0 after the modulo and are shown as 12. 15:07 is written as
    // "03:07", the same as seven past three in the morning.
    const int hour = at.time().hour() % 12 == 0 ? 12 : at.time().hour() % 12;
    return at.toString(QStringLiteral("yyyy/MM/dd/")) +
           QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) + at.toString(QStringLiteral(":mm"));
}

} // namespace

// ---- Service messages ----

QString ChatServiceBody::serviceType(const ChatMessage& message) {
    // "service_type" wins, and "serviceType" is read only when the first gives no text. "none"
    // matches no kind in innerKind, so such a message has no inner kind.
    if (const std::optional<QString> type = textAt(*message.map, "service_type")) {
        return *type;
    }
    return textAt(*message.map, "serviceType").value_or(QStringLiteral("none"));
}

std::optional<QString> ChatServiceBody::innerKind(const ChatMessage& message) {
    const QString type = serviceType(message);
    // "service" is shown as plain text; the kinds in the list below keep their own name, and
    // everything else gives no value.
    if (type == QLatin1String("text") || type == QLatin1String("service")) {
        return QStringLiteral("text");
    }
    for (const char* kind : {"@", "image", "file", "reply", "link", "video", "voice", "html5"}) {
        if (type == QLatin1String(kind)) {
            return type;
        }
    }
    return std::nullopt;
}

ChatMessagePtr ChatServiceBody::asKind(const ChatMessage& message, const QString& kind) {
    // The map is copied before "mType" is overwritten, because the original message shares its map
    // by pointer and must keep its own kind.
    auto map = std::make_shared<MessageMap>(*message.map);
    (*map)["mType"] = kind.toStdString();
    ChatMessage::Options options;
    options.position = message.position;
    options.isRead = message.isRead;
    auto copy =
        std::make_shared<ChatMessage>(message.timetoken, std::move(map), message.avatar, message.nickName,
                                      static_cast<int>(message.sendType.value()), options);
    // State that is not passed to the constructor is copied field by field, so a new field of
    // ChatMessage has to be added here or the copy loses it. Values are copied, not linked:
    // opening the original later does not open the copy.
    copy->sendType.setValue(message.sendType.value());
    copy->localPath = message.localPath;
    copy->imageWidth = message.imageWidth;
    copy->imageHeight = message.imageHeight;
    copy->isBurningOpen.setValue(message.isBurningOpen.value());
    copy->burningSecond.setValue(message.burningSecond.value());
    copy->isDownload = message.isDownload;
    return copy;
}

QString ChatServiceBody::fallbackText() {
    return t("unknown") + QStringLiteral(" ") + t("message");
}

void ChatServiceBody::fallbackTap(const ChatMessage& message) {
    // Shows the raw type, untranslated, or "none" when the message has neither key.
    UserNotices::toastTextCenter(serviceType(message));
}

// ---- Finance cards ----

bool isFinanceKind(const QString& kind) {
    // Has to list the same kinds as financeCardOf. A kind named only here would get no card there,
    // and layoutFinanceCard would lay out a default one.
    return kind == QLatin1String("financeOrder") || kind == QLatin1String("financeNotify") ||
           kind == QLatin1String("financeReview") || kind == QLatin1String("financeFn");
}

FinanceCard ServiceNotificationBody::card(const ChatMessage& message) {
    FinanceCard out;
    out.kind = FinanceCard::Kind::order;
    // The order system writes this text with "};" between objects and "=" for ":".
    QString repaired = QString::fromStdString(extraInfoText(message));
    // Both replacements run over the whole text before decoding: {"order_no"="7"} becomes
    // {"order_no":"7"}. If the result still does not decode, the object is empty and the card is
    // built from dashes, zeros and default names.
    repaired.replace(QLatin1String("};"), QLatin1String("},"));
    repaired.replace(QLatin1Char('='), QLatin1Char(':'));
    const MessageMap info = decodeObject(repaired.toStdString());
    out.extraInfo = repaired;

    const bool alliance = integerField(info, "source_type") == 1;
    const QString partyKind = alliance ? t("Alliance") : t("Player");
    QString party;
    if (alliance) {
        // The name is looked up under two keys, and "tribe_name" is used only when the first has
        // no text. A name Reds with the id 42 reads "Reds (ID:42)"; with neither known it reads "-
        // (ID:-)".
        const std::optional<QString> name = fieldText(info, "tribe_anme");
        party = orDash(name ? name : fieldText(info, "tribe_name")) + QStringLiteral(" (ID:") +
                orDash(fieldText(info, "tribe_random_id")) + QStringLiteral(")");
    } else {
        party = orDash(fieldText(info, "user_nickname")) + QStringLiteral(" (ID:") +
                orDash(fieldText(info, "user_random_id")) + QStringLiteral(")");
    }
    QString currency;
    // A missing "gold_type" reads as 0 and takes the default name.
    switch (integerField(info, "gold_type")) {
    case 4:
        currency = t("Diamond");
        break;
    case 3:
        currency = t("Scoreboards");
        break;
    case 2:
        currency = t("USDT");
        break;
    case 1:
        currency = QStringLiteral("Alliance Coin");
        break;
    default:
        currency = t("colored_Diamond");
        break;
    }
    // Shown in UTC, unlike the notify card's time, which is local. A missing "create_time" shows
    // the start of the epoch, 1970-01-01 00:00:00.
    const QString time = QDateTime::fromSecsSinceEpoch(integerField(info, "create_time"), QTimeZone::utc())
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The arguments go by position, so the translated text has to expect the party kind first and
    // the currency second.
    out.heading = framework::translateArgs(QStringLiteral("finance_order_buy_remind"), {partyKind, currency});
    // This amount may be a number or a text and is not in hundredths: 12.5 and "12.5" both show as
    // "12.50". Anything else, or a text that is no number, shows as "0.00".
    const MessageMap amount = valueAt(info, "amount");
    double amountValue = 0;
    if (amount.is_number()) {
        amountValue = amount.get<double>();
    } else if (amount.is_string()) {
        amountValue = QString::fromStdString(amount.get<std::string>()).toDouble();
    }
    // The rate row joins its parts into one line: Diamond at a rate of 0.5 reads "1Diamond = 0.5
    // USDT".
    out.rows = {
        {t("order_id"), orDash(fieldText(info, "order_no"))},
        {t("order_buy_num"), fieldText(info, "order_gold").value_or(QStringLiteral("0"))},
        {t("order_rate"), QStringLiteral("1") + currency + QStringLiteral(" = ") +
                              fieldText(info, "exchange_rate").value_or(QStringLiteral("0")) +
                              QStringLiteral(" USDT")},
        {t("amount"), QString::number(amountValue, 'f', 2)},
        {t("order_wallet_id"), orDash(fieldText(info, "wallet_address"))},
        {tParams("order_tribe_info", {{QStringLiteral("name"), partyKind}}), party},
        {t("order_time2"), time},
    };
    return out;
}

FinanceCard ServiceNotificationBodyNotify::card(const ChatMessage& message) {
    FinanceCard out;
    out.kind = FinanceCard::Kind::notify;
    const MessageMap info = extraInfoOf(message);
    // The button hands this text to the customer service call, so it is kept as received, without
    // the order card's replacements.
    out.extraInfo = QString::fromStdString(extraInfoText(message));
    const qint64 status = integerField(info, "order_status");
    // Every other type, a missing one included, gets the withdrawal wording.
    const bool topUp = integerField(info, "order_type") == 1;
    const QString amount = hundredths(info, "amount");
    // A title or message inside "extraInfo" replaces the wording derived from the status. The two
    // are independent: a title alone still leaves the text to the switch below.
    if (const std::optional<QString> title = textAt(info, "title")) {
        out.heading = *title;
    } else {
        out.heading = status == 1 || status == 4 ? t("match_order_success")
                      : status == 2              ? t("Matching Failed")
                                                 : t("Reminder_Notification");
    }
    if (const std::optional<QString> text = textAt(info, "message")) {
        out.text = *text;
    } else {
        const QMap<QString, QString> amountParameter{{QStringLiteral("amount"), amount}};
        // Each known status has a recharge and a withdrawal wording, and only status 4 names the
        // amount.
        switch (status) {
        case 1:
            out.text = topUp ? t("waiting_payment_text") : t("waiting_payment_text_withdrawal");
            break;
        case 2:
            out.text = topUp ? t("The_match_failed_text") : t("The_match_failed_text_withdrawal");
            break;
        case 3:
            out.text = topUp ? t("your_recharge_not arrived_15_minutes")
                             : t("your_recharge_not arrived_15_minutes_withdrawal");
            break;
        case 4:
            out.text = topUp ? tParams("you_have_successfully_recharged", amountParameter)
                             : tParams("you_have_successfully_withdrawal", amountParameter);
            break;
        default:
            out.text = t("Reminder_Notification");
            break;
        }
    }
    QString state;
    // The status row follows "order_status" even when the heading and text came ready-made, so it
    // can word things differently from them.
    switch (status) {
    case 1:
        state = t("matched_successfully");
        break;
    case 2:
        state = t("Matching Failed");
        break;
    case 3:
        state = t("Not processed for more than 15 minutes");
        break;
    case 4:
        state = t("transaction_completed");
        break;
    default:
        state = t("Reminder_Notification");
        break;
    }
    // 1 is the bank card and 2 is wechat; any other value, a missing one included, shows as
    // alipay.
    const qint64 payment = integerField(info, "payment_type");
    out.rows = {
        {topUp ? t("recharge_amount") : t("withdrawal_amount"), amount},
        {t("handling_fee"), hundredths(info, "fee_amount")},
        {t("status"), state},
        {t("service_fee"), hundredths(info, "service_fee")},
        {t("order_no"), fieldText(info, "order_no").value_or(QStringLiteral("0"))},
        {t("payment_method"), payment == 1   ? t("bank_card")
                              : payment == 2 ? t("wechat")
                                             : t("alipay")},
    };
    // These rows exist only when their field has text, and the key serves as both field name and
    // title key. The card therefore has seven to nine rows, and the layout has to go by the row
    // count.
    for (const char* key : {"transaction_channel", "transaction_channel_id"}) {
        if (const std::optional<QString> value = fieldText(info, key)) {
            out.rows.push_back({t(key), *value});
        }
    }
    // Added after the optional rows so that the time stays at the bottom.
    out.rows.push_back({t("launch_time"), localTwelveHour(integerField(info, "create_time"))});
    const MessageMap hide = valueAt(info, "is_hide_Customer_button");
    // The button needs status 2 or 3, and a flag that is absent or one. An absent flag counts as
    // one, while a 0 leaves the card without a button.
    if ((status == 2 || status == 3) && (hide.is_null() || message_values::isOne(hide))) {
        out.button = FinanceCard::Button::customerService;
        out.buttonText = t("customer_service");
    }
    return out;
}

FinanceCard ServiceNotificationBodyReview::card(const ChatMessage& message) {
    FinanceCard out;
    out.kind = FinanceCard::Kind::review;
    // Makes layoutFinanceCard fit the frame to the heading and text instead of filling the room.
    out.windowWide = false;
    const MessageMap info = extraInfoOf(message);
    if (integerField(info, "order_status") == 2) {
        out.heading = t("abormal_order");
        out.text = t("abormal_order_message");
    } else {
        out.heading = t("order_amount_change_notification");
        // Both amounts are hundredths and are divided as floating point, so 1250 reaches the
        // formatter as 12.5 and not as 12.
        out.text =
            tParams("change_amount_text",
                    {{QStringLiteral("amount"), formatNumber(integerField(info, "amount") / 100.0)},
                     {QStringLiteral("review"), formatNumber(integerField(info, "review_amount") / 100.0)}});
    }
    out.button = FinanceCard::Button::detail;
    out.buttonText = t("withdrawal_arrival_button");
    // Source 7 marks a handling order, and every other source a plain one. On the order card the
    // same field marks an alliance with 1.
    out.detail =
        integerField(info, "source_type") == 7 ? FinanceCard::Detail::handling : FinanceCard::Detail::order;
    out.orderId = message_values::integerOf(valueAt(info, "order_id")).value_or(0);
    return out;
}

FinanceCard ServiceNotificationBodyFn::card(const ChatMessage& message) {
    FinanceCard out;
    out.kind = FinanceCard::Kind::fn;
    const MessageMap info = extraInfoOf(message);
    // Seconds and minutes are both brought to milliseconds, and the message's time token has
    // 10,000 units to the millisecond. A create_time of 1,000 with an expire_time of 30 ends at
    // 2,800,000 ms; a token of 16,000,000,000 is 1,600,000 ms, which leaves 20 minutes. The count
    // runs from the message's own time, not from the clock, so the text stays the same whenever
    // the card is built.
    const qint64 deadlineMs =
        integerField(info, "create_time") * 1000 + integerField(info, "expire_time") * 60'000;
    // Integer division rounds towards zero, past deadlines included.
    const qint64 minutes = (deadlineMs - message.timetoken / 10'000) / 60'000;
    out.heading = t("withdrawal_arrival_title");
    out.text =
        tParams("withdrawal_arrival_content",
                {{QStringLiteral("amount"), hundredths(info, "amount")},
                 {QStringLiteral("time"), QString::number(minutes) + QStringLiteral(" ") + t("minutes")}});
    out.button = FinanceCard::Button::detail;
    out.buttonText = t("withdrawal_arrival_button");
    out.detail =
        integerField(info, "source_type") == 7 ? FinanceCard::Detail::handling : FinanceCard::Detail::order;
    out.orderId = message_values::integerOf(valueAt(info, "order_id")).value_or(0);
    return out;
}

// A new finance kind needs a branch here and its name in isFinanceKind. Other kinds give no card.
std::optional<FinanceCard> financeCardOf(const ChatMessage& message) {
    const QString kind = messageKind(message);
    if (kind == QLatin1String("financeOrder")) {
        return ServiceNotificationBody::card(message);
    }
    if (kind == QLatin1String("financeNotify")) {
        return ServiceNotificationBodyNotify::card(message);
    }
    if (kind == QLatin1String("financeReview")) {
        return ServiceNotificationBodyReview::card(message);
    }
    if (kind == QLatin1String("financeFn")) {
        return ServiceNotificationBodyFn::card(message);
    }
    return std::nullopt;
}

// ---- Layout and painting ----

namespace {

constexpr double kPad = 12;
constexpr double kFinanceRowHeight = 28;
constexpr double kButtonHeight = 34;
// The widest a frame grows on account of its text, padding included, so the text itself counts for
// at most 276.
constexpr double kReviewMax = 300;
constexpr QRgb kAccentColour = 0xFF6715FF;
constexpr QRgb kSecondary = 0xFF8E8C99;
constexpr QRgb kRowsFill = 0xFFF6F5FA;
constexpr QRgb kDivider = 0xFFE8E7EE;

double headingPixel(const FinanceCard& card) {
    return card.kind == FinanceCard::Kind::fn ? 14 : 15;
}

double textPixel(const FinanceCard& card) {
    return card.kind == FinanceCard::Kind::review ? 13 : 11;
}

// Only a starting size: painting shrinks a long value from here. The layout does not need it,
// because a row's height is fixed.
double valuePixel(const FinanceCard& card) {
    return card.kind == FinanceCard::Kind::order ? 12 : 13;
}

} // namespace

FinanceCardLayout layoutFinanceCard(const ChatMessage& message, double left, double right, double top) {
    FinanceCardLayout out;
    // A message of another kind gets a default card here instead of failing.
    out.card = financeCardOf(message).value_or(FinanceCard{});
    const FinanceCard& card = out.card;
    // Keeps at least 120 even when right lies left of left, so the inner width stays positive: 96
    // for the card and 38 for each half of a row.
    const double room = std::max(120.0, right - left);
    const QFontMetricsF headingMetrics(pingFangFont(headingPixel(card), QFont::Bold));
    const QFontMetricsF textMetrics(pingFangFont(textPixel(card)));
    double width = room;
    if (!card.windowWide) {
        // Only the text is capped, not the heading. In a room of 340, a heading of 150 with a text
        // of 500 gives 276 + 24 = 300; if both are under 176, the width is 200. The room has the
        // last word, and a heading too wide for it is elided when painted.
        const double textWidth =
            std::max(headingMetrics.horizontalAdvance(card.heading),
                     std::min(textMetrics.horizontalAdvance(card.text), kReviewMax - 2 * kPad));
        width = std::min(room, std::max(200.0, std::ceil(textWidth) + 2 * kPad));
    }
    const double inner = width - 2 * kPad;
    double y = top + kPad;
    out.heading = QRectF(left + kPad, y, inner, std::ceil(headingMetrics.height()));
    y = out.heading.bottom() + 6;
    // From here y is the top of the next block. A block the card lacks keeps its empty rectangle,
    // and painting and hit testing take an empty rectangle to mean that the block is absent.
    if (!card.text.isEmpty()) {
        // The huge height leaves the width as the only limit. Painting has to use the same wrap
        // flag and font, or its lines would not fit the height found here.
        const QRectF needed = textMetrics.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, card.text);
        out.text = QRectF(left + kPad, y, inner, std::ceil(needed.height()));
        y = out.text.bottom() + 8;
    }
    if (!card.rows.empty()) {
        // Four above and four below the rows make the extra 8: seven rows take 7 * 28 + 8 = 204.
        out.rowsBox =
            QRectF(left + kPad, y, inner, kFinanceRowHeight * static_cast<double>(card.rows.size()) + 8);
        double rowY = y + 4;
        for (std::size_t i = 0; i < card.rows.size(); ++i) {
            // Ten is kept free at each side of the box. With an inner width of 316 each half is
            // 148, so titles start at left + 22 and values end at left + 318, ten before the box's
            // edge at left + 328.
            const double half = (inner - 20) / 2;
            out.rowRects.emplace_back(QRectF(left + kPad + 10, rowY, half, kFinanceRowHeight),
                                      QRectF(left + kPad + 10 + half, rowY, half, kFinanceRowHeight));
            rowY += kFinanceRowHeight;
        }
        y = out.rowsBox.bottom() + 6;
    }
    if (card.button != FinanceCard::Button::none) {
        out.button = QRectF(left + kPad, y, inner, kButtonHeight);
        y = out.button.bottom() + 4;
    } else {
        // Takes back the gap of 6 left by the rows or the heading, so that 15 remains below them.
        // After a text, whose gap is 8, it comes to 17.
        y += 15 - 6;
    }
    out.frame = QRectF(left, top, width, y - top);
    // Counted from the row's own top at 0, so the space above the frame is included: top 10 and a
    // frame 200 high give 218. The caller's top therefore has to be in row coordinates.
    out.rowHeight = static_cast<int>(std::ceil(out.frame.bottom() + 8));
    return out;
}

void paintFinanceCard(QPainter& painter, const FinanceCardLayout& layout) {
    const FinanceCard& card = layout.card;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is off so that the white frame gets no outline; text and lines below set their own
    // pen again.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(layout.frame, 10, 10);

    const QFont heading = pingFangFont(headingPixel(card), QFont::Bold);
    painter.setFont(heading);
    painter.setPen(Qt::black);
    painter.drawText(layout.heading, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(heading).elidedText(card.heading, Qt::ElideRight, layout.heading.width()));
    if (!layout.text.isEmpty()) {
        painter.setFont(pingFangFont(textPixel(card)));
        painter.setPen(QColor(0xFF4A4858));
        painter.drawText(layout.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, card.text);
    }
    if (!layout.rowsBox.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(kRowsFill));
        painter.drawRoundedRect(layout.rowsBox, 8, 8);
        const QFont title = pingFangFont(12);
        // Stops at the shorter of the two lists, so an index never runs past the rectangles.
        for (std::size_t i = 0; i < card.rows.size() && i < layout.rowRects.size(); ++i) {
            const auto& [titleBox, valueBox] = layout.rowRects[i];
            painter.setFont(title);
            painter.setPen(QColor(kSecondary));
            painter.drawText(
                titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetricsF(title).elidedText(card.rows[i].title, Qt::ElideRight, titleBox.width()));
            // The value shrinks until it fits its half on one line.
            double pixel = valuePixel(card);
            QFont value = pingFangFont(pixel, QFont::Bold);
            // Font sizes are whole pixels, so the half steps are rounded down: from 13 the first
            // pass sets 12, the second sets 12 again and the third 11. The loop ends at 7 at the
            // latest, and a value still too wide is then elided.
            while (pixel > 7 &&
                   QFontMetricsF(value).horizontalAdvance(card.rows[i].value) > valueBox.width()) {
                pixel -= 0.5;
                value.setPixelSize(static_cast<int>(std::floor(pixel)));
            }
            painter.setFont(value);
            painter.setPen(Qt::black);
            painter.drawText(
                valueBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetricsF(value).elidedText(card.rows[i].value, Qt::ElideRight, valueBox.width()));
            // A line separates two rows, so the last row has none.
            if (i + 1 < card.rows.size()) {
                painter.setPen(QPen(QColor(kDivider), 0.8));
                painter.drawLine(QPointF(titleBox.left(), titleBox.bottom()),
                                 QPointF(valueBox.right(), titleBox.bottom()));
            }
        }
    }
    if (!layout.button.isEmpty()) {
        // The fn card has no rows box to set its button apart, so it gets a line above.
        if (card.kind == FinanceCard::Kind::fn) {
            painter.setPen(QPen(QColor(kDivider), 0.8));
            painter.drawLine(layout.button.topLeft(), layout.button.topRight());
        }
        const QFont font = pingFangFont(13, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(QColor(kAccentColour));
        // Ends the label's box 16 before the edge. The chevron takes the space from 10 to 6 before
        // it.
        const QRectF label = layout.button.adjusted(0, 0, -16, 0);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, card.buttonText);
        // The right chevron.
        QPen chevron(QColor(kAccentColour), 1.6);
        chevron.setCapStyle(Qt::RoundCap);
        painter.setPen(chevron);
        // The tip of the chevron; both arms run back from it to the left.
        const QPointF c(layout.button.right() - 6, layout.button.center().y());
        painter.drawLine(c + QPointF(-4, -5), c);
        painter.drawLine(c, c + QPointF(-4, 5));
    }
    painter.restore();
}

bool financeButtonAt(const FinanceCardLayout& layout, QPointF point) {
    // The whole strip reacts, not only the label. The point has to be in the coordinates that
    // layoutFinanceCard was given.
    return !layout.button.isEmpty() && layout.button.contains(point);
}

void financeButtonTap(ChatNewController* controller, const FinanceCard& card) {
    switch (card.button) {
    case FinanceCard::Button::customerService:
        // Without a controller the tap does nothing. The detail button needs none, as it only
        // shows a notice.
        if (controller) {
            controller->getCustomerServicesList(card.extraInfo);
        }
        break;
    case FinanceCard::Button::detail:
        // Both the order and the handling details live on the mobile app.
        UserNotices::toastTextCenter(t("mobile_view_detail"));
        break;
    case FinanceCard::Button::none:
        break;
    }
}

} // namespace app::newer
