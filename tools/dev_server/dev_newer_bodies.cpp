// What the newer rows' remaining bodies need in a local run: replies to every kind and replies carrying
// pictures, files, cards and voice notes, the four finance cards in their states, and the service account's
// messages of each carried kind (published live: the server copy has no key for the carried kind).
#include "tools/dev_server/ada_grace_history.h"
#include "tools/dev_server/dev_world.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace devserver {

namespace {

// A banner picture: a diagonal gradient with bands, as PNG.
QByteArray banner(int width, int height, QColor from, QColor to) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 60));
    // The bands start at odd ninths of the height and are an eighteenth high, rounded down: with a
    // height of 500 they start at 55, 166, 277 and 388 and are 27 pixels high.
    for (int band = 0; band < 4; ++band) {
        painter.drawRect(QRect(0, height * (2 * band + 1) / 9, width, height / 18));
    }
    // Ends painting before the image is encoded, so that no painter is still active on it when
    // save() reads it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take a format from, so PNG has to be named.
    image.save(&buffer, "PNG");
    return bytes;
}

// Makes an ordinary entry of kind "reply", then names the answered message by its age in minutes
// instead of an id. The number must match the age of an existing entry, so changing a message's
// age means changing the replies to it as well.
Json replyTo(int minutesAgo, qint64 from, int answeredMinutesAgo, Json fields, std::string text) {
    Json entry = adaGraceEntry(minutesAgo, from, "reply", std::move(fields), std::move(text));
    entry["reply_to_minutes_ago"] = answeredMinutesAgo;
    return entry;
}

// Sends each card from Grace. The details are dumped to text first, so extra_info holds a string
// with JSON in it, not a nested object, and has to be parsed separately.
Json finance(int minutesAgo, std::string kind, Json extraInfo) {
    return adaGraceEntry(minutesAgo, kGraceUserId, std::move(kind), Json{{"extra_info", extraInfo.dump()}});
}

} // namespace

// Keeps the picture and the notes first, because entries below carry the strings that keepFile()
// returns. The entries then run from oldest to newest, one a minute from 1438 to 1422 minutes ago;
// no two share an age, so an age is enough to point at one of them.
Json DevWorld::newerBodiesHistory(const QString& origin) const {
    const std::string cover = keepFile(origin, QStringLiteral("reply-cover.png"),
                                       banner(800, 500, QColor(0xFF0984E3), QColor(0xFF00CEC9)))
                                  .toStdString();
    const std::string notes =
        keepFile(origin, QStringLiteral("reply-notes.pdf"), QByteArray("%PDF-1.4\n% development stand-in\n"))
            .toStdString();
    const std::string cardAvatar = (QStringLiteral("https://") + origin + avatarPath(10003)).toStdString();
    // Brings the history's clock from units of 100 ns to seconds. The order cards subtract their
    // own age from it: 1427 minutes are 85620 s, so create_time agrees with the moment of the
    // message.
    const qint64 nowSeconds = historyNow() / 10'000'000;
    Json entries = Json::array();
    // Replies to each kind of the media seeds (dev_media.cpp): picture, GIF, video, voice, file, card.
    entries.push_back(replyTo(1438, kAdaUserId, 1450, {{"reply_type", "text"}}, "That harbour is lovely."));
    // The ages answered in this block, 1450, 1448, 1447, 1443, 1442 and 1439, must follow any
    // change to the media seeds.
    entries.push_back(replyTo(1437, kGraceUserId, 1448, {{"reply_type", "text"}}, "The stripes never stop."));
    entries.push_back(replyTo(1436, kAdaUserId, 1447, {{"reply_type", "text"}}, "Is this the wide loom?"));
    entries.push_back(
        replyTo(1435, kGraceUserId, 1443, {{"reply_type", "text"}}, "I heard you, a long one."));
    entries.push_back(replyTo(1434, kAdaUserId, 1442, {{"reply_type", "text"}}, "Printed the notes."));
    entries.push_back(replyTo(1433, kGraceUserId, 1439, {{"reply_type", "text"}}, "Alan is on the card."));
    // Replies whose own content is a picture, a file, a card or a voice note.
    entries.push_back(replyTo(1432, kGraceUserId, 1485, {{"reply_type", "image"}, {"file_path", cover}},
                              Json{{"smallUrl", cover},
                                   {"originUrl", cover},
                                   {"fileUrlSize", Json{{"width", 800}, {"height", 500}}}}
                                  .dump()));
    entries.push_back(replyTo(
        1431, kAdaUserId, 1485,
        {{"reply_type", "file"}, {"file_path", notes}, {"file_name", "reply-notes.pdf"}, {"size", 34}},
        Json{{"localfileName", "reply-notes.pdf"}}.dump()));
    // A card reply has all its content in the fields, so its text stays empty.
    entries.push_back(replyTo(1430, kGraceUserId, 1480,
                              {{"reply_type", "card"},
                               {"card_avatar", cardAvatar},
                               {"f_name", "Alan Turing"},
                               {"card_id", "100003"}},
                              ""));
    // A reply to a reply: the bar quotes the first reply's text, nothing nests further.
    entries.push_back(
        replyTo(1429, kAdaUserId, 1438, {{"reply_type", "text"}}, "And the reply to my reply."));
    // A burn-after-reading link.
    entries.push_back(adaGraceEntry(1428, kGraceUserId, "burning", {{"reply_type", "link"}},
                                    "https://example.org/burning"));

    // The finance cards: an order reminder, the order states with and without the customer-service button,
    // an amount review, an abnormal order and a withdrawal to confirm.
    entries.push_back(finance(1427, "financeOrder",
                              Json{{"source_type", 1},
                                   {"tribe_name", "Engine Club"},
                                   {"tribe_random_id", "T-501"},
                                   {"gold_type", 2},
                                   {"create_time", nowSeconds - 1427 * 60},
                                   {"order_no", "PO-20240305-001"},
                                   {"order_gold", 1200},
                                   {"exchange_rate", "0.98"},
                                   {"amount", 1176},
                                   {"wallet_address", "TQ8vWalletAddress0001"}}));
    // The fuller of the two order states: it carries both fees and the transaction channel, keys
    // which the next one leaves out.
    entries.push_back(finance(1426, "financeNotify",
                              Json{{"order_type", 1},
                                   {"order_status", 4},
                                   {"amount", 12550},
                                   {"fee_amount", 150},
                                   {"service_fee", 25},
                                   {"order_no", 88123},
                                   {"payment_type", 1},
                                   {"transaction_channel", "Harbour Bank"},
                                   {"transaction_channel_id", "HB-77"},
                                   {"create_time", nowSeconds - 1426 * 60}}));
    entries.push_back(finance(1425, "financeNotify",
                              Json{{"order_type", 2},
                                   {"order_status", 3},
                                   {"amount", 5000},
                                   {"order_no", 88124},
                                   {"payment_type", 2},
                                   {"create_time", nowSeconds - 1425 * 60}}));
    // The two amounts differ, 10000 and 9950, so a mix-up of amount and review_amount shows on the
    // card.
    entries.push_back(
        finance(1424, "financeReview",
                Json{{"order_status", 1}, {"amount", 10000}, {"review_amount", 9950}, {"order_id", 31}}));
    entries.push_back(
        finance(1423, "financeReview", Json{{"order_status", 2}, {"source_type", 7}, {"order_id", 32}}));
    // This order is 30 minutes older than its message: created 1452 minutes ago, on a card 1422
    // minutes old. The order cards above use one age for both.
    entries.push_back(finance(1422, "financeFn",
                              Json{{"amount", 20000},
                                   {"create_time", nowSeconds - 1452 * 60},
                                   {"expire_time", 60},
                                   {"order_id", 33}}));
    return entries;
}

// Makes messages without an age, unlike the history entries. Each is the sender's base with the
// fields of one kind on top, and a file is kept with keepFile() before the message that refers to
// it.
Json DevWorld::serviceBodyMessages(const QString& origin) const {
    const std::string picture = keepFile(origin, QStringLiteral("news-banner.png"),
                                         banner(960, 540, QColor(0xFF6C5CE7), QColor(0xFFFD79A8)))
                                    .toStdString();
    const std::string page =
        (QStringLiteral("https://") + origin + QStringLiteral("/dev/news/1")).toStdString();
    const Json base{{"mType", "service"},
                    {"nickName", "Murvel News"},
                    {"uuid", "d3f1a001-0000-4000-8000-000000000301"},
                    {"channel", "dev_service_301"}};
    Json messages = Json::array();
    // Starts from a fresh copy of base each time, so a key such as path cannot carry over into the
    // next message. A field whose key is also in base would replace the sender's value.
    const auto add = [&](Json fields) {
        Json message = base;
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            message[field.key()] = field.value();
        }
        messages.push_back(std::move(message));
    };
    add({{"service_type", "text"}, {"text", "Welcome to the news of the development server."}});
    add({{"service_type", "html5"},
         {"path", picture},
         {"fileName", "This week on the engine"},
         {"fName", "Cards, carries and a new loom"},
         {"url", page}});
    // One picture serves as path, small and original. The width and height repeat the arguments of
    // banner() above and are not read from the file, so change them together.
    add({{"service_type", "image"},
         {"path", picture},
         {"text", Json{{"smallUrl", picture},
                       {"originUrl", picture},
                       {"fileUrlSize", Json{{"width", 960}, {"height", 540}}}}
                      .dump()}});
    add({{"service_type", "link"}, {"text", "https://example.org/news"}});
    // Filler of 23552 bytes, not a real spreadsheet. The file message below repeats 23 * 1024 as
    // its size, so the two must change together.
    const std::string timetable =
        keepFile(origin, QStringLiteral("timetable.xlsx"), QByteArray(23 * 1024, 'x')).toStdString();
    QFile voiceFile(QString::fromUtf8(MURVEL_DEV_VOICE_FILE));
    // If the voice file cannot be opened, empty content is kept under the same name and the voice
    // message is still made. Its timeLength of 2 is a fixed number, not measured.
    const std::string greeting =
        keepFile(origin, QStringLiteral("news-greeting.mp3"),
                 voiceFile.open(QIODevice::ReadOnly) ? voiceFile.readAll() : QByteArray())
            .toStdString();
    const std::string clip =
        keepFile(origin, QStringLiteral("news-clip.mp4"), QByteArray(32 * 1024, '\x44')).toStdString();
    // The text does not name Ada; her name comes only in userList, which is a string with one JSON
    // object in it, not an array.
    add({{"service_type", "@"},
         {"text", "Hello ~`, the timetable is out."},
         {"userList", R"({"index":"1","userId":"10001","name":"Ada Lovelace"})"}});
    add({{"service_type", "file"},
         {"path", timetable},
         {"fileName", "timetable.xlsx"},
         {"size", 23 * 1024},
         {"text", Json{{"localfileName", "timetable.xlsx"}}.dump()}});
    add({{"service_type", "voice"},
         {"path", greeting},
         {"fileName", "news-greeting.mp3"},
         {"timeLength", 2}});
    // Here url carries the banner, not a page as in the html5 message, and vmUrlSize repeats the
    // banner's 960 by 540.
    add({{"service_type", "video"},
         {"path", clip},
         {"url", picture},
         {"fileName", "news-clip.mp4"},
         {"text", Json{{"originUrl", clip}, {"vmUrlSize", Json{{"width", 960}, {"height", 540}}}}.dump()}});
    // Service messages spell the key replyType, while the history entries above use reply_type.
    add({{"service_type", "reply"},
         {"replyType", "text"},
         {"text", "Thanks for following!"},
         {"replyTimeToken", "1"}});
    // The follow message of this client spells the key "serviceType".
    add({{"serviceType", "text"}, {"text", "/init_follow"}});
    add({{"service_type", "vote"}, {"text", "a kind this client has no body for"}});
    return messages;
}

} // namespace devserver
