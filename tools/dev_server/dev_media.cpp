/*
 * Builds seed entries of pictures, videos, voice, files, a card, burning messages and notices,
 * some about a day old and some under an hour. Pictures, the GIF and the PDF are made in memory,
 * while the videos and the voice are read from disk. keepFile takes the bytes under a name, and
 * the string it returns is written into the entries, so a file comes before the entries that use
 * it. installHistoryRoutes receives the array and turns each age into a time token.
 */
#include "tools/dev_server/ada_grace_history.h"
#include "tools/dev_server/dev_world.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>

namespace devserver {

namespace {

// A picture of the given size: a gradient with a title, as PNG.
QByteArray picture(int width, int height, QColor from, QColor to, const QString& title) {
    // A new QImage holds undefined pixels; the gradient below covers the whole area, so none of
    // them remain.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // Runs from the top left corner to the bottom right, so both colours show whatever the shape
    // of the picture.
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // The server has no fonts (no GUI application): a disc marks the picture instead of its title.
    (void)title;
    painter.setPen(Qt::NoPen);
    // An alpha of 150 out of 255 lets the gradient shine through the disc.
    painter.setBrush(QColor(255, 255, 255, 150));
    // The radius is a fifth of the shorter side, so the disc stays round and inside: 1200 by 800
    // gives 160.
    painter.drawEllipse(QPoint(width / 2, height / 2), std::min(width, height) / 5, std::min(width, height) / 5);
    // Drawing must be finished before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small animated GIF of moving stripes. Qt writes no GIF, so the frames are coded here: with 8-bit codes
// (a 128-colour table) every pixel is one literal code, one byte, and a clear code every 120 pixels keeps
// the code width from growing.
QByteArray animatedGif(int side, int frames) {
    QByteArray out("GIF89a");
    // GIF stores 16-bit numbers with the low byte first: 96 becomes 60 00 and 300 becomes 2C 01,
    // in hexadecimal.
    const auto word = [&out](int value) {
        out.append(char(value & 0xFF));
        out.append(char((value >> 8) & 0xFF));
    };
    word(side);
    word(side);
    // The low three bits are 6, which stands for 2^(6+1) = 128 colours. The loop below must write
    // exactly that many, as a decoder takes the 384 bytes after this header as the table.
    out.append(char(0xF6)); // global table of 128 colours
    out.append(char(0));
    out.append(char(0));
    for (int k = 0; k < 128; ++k) {
        // Spreads the hues over the whole circle: k = 0 is 0 degrees, k = 64 is 180 and k = 127 is
        // 357, so the colours run on smoothly from the last to the first.
        const QColor colour = QColor::fromHsv((k * 360 / 128) % 360, 160, 240);
        out.append(char(colour.red()));
        out.append(char(colour.green()));
        out.append(char(colour.blue()));
    }
    // The length is given because the block contains zero bytes, at the first of which append
    // would otherwise stop. It is 3 + 11 + 5 = 19.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (int frame = 0; frame < frames; ++frame) {
        // Starts with the frame's own control block, which must come before the image it applies
        // to. The length is given here for the same reason, as the last byte is zero.
        out.append("\x21\xF9\x04\x00", 4);
        word(12); // 120 ms a frame
        out.append("\x00\x00", 2);
        out.append(char(0x2C));
        word(0);
        word(0);
        word(side);
        word(side);
        out.append(char(0));
        // With 7, the codes 0 to 127 are colours, 128 clears the code table and 129 ends the data,
        // and the first codes are 8 bits wide. That is why a code can be written as one byte.
        out.append(char(7)); // minimum code size
        QByteArray codes;
        int run = 0;
        // The data of a frame starts with a clear code, so each frame is decoded from an empty
        // table.
        codes.append(char(128));
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Diagonal stripes four pixels wide, moved on by eight colours a frame: the corner
                // pixel is 0, then 8, then 16. The remainder keeps the value below 128, where the
                // control codes begin.
                codes.append(char(((x + y) / 4 + frame * 8) % 128));
                // A decoder adds one table entry for each code after the first, from 130 on, so
                // 120 pixels reach at most 248. At 256 it would expect 9-bit codes and misread
                // these bytes; a longer run must stay below that.
                if (++run == 120) {
                    codes.append(char(128));
                    run = 0;
                }
            }
        }
        codes.append(char(129));
        // GIF data is cut into blocks with a length byte in front, so 255 is the most one can
        // hold. A frame of 96 by 96 has 9216 pixels, 77 clear codes and one end code: 9294 bytes,
        // which makes 36 full blocks and one of 114.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        // A block of length zero ends the data of this frame.
        out.append(char(0));
    }
    // The closing byte of the file, written once after the last frame.
    out.append(char(0x3B));
    return out;
}

// A one-page PDF drawn by Qt's PDF writer: a title band, lines of "text" and a chart of bars. The server
// has no fonts, so the page is drawn in shapes only.
QByteArray notesPdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots per inch one unit is one point, so the sizes below are in points. It is set
    // before the painter starts, so that viewport() already reflects it.
    writer.setResolution(72);
    writer.setTitle(QStringLiteral("Engine notes"));
    writer.setCreator(QStringLiteral("murvel_dev_server"));
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    painter.fillRect(QRect(0, 0, page.width(), 70), QColor(0xFF6C5CE7));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF2D3436));
    for (int line = 0; line < 12; ++line) {
        // The widths repeat every three lines, shorter by 0, 60 and 120, which gives a ragged
        // right edge. The 80 are margins of 40 on each side.
        const int width = page.width() - 80 - (line % 3) * 60;
        painter.drawRoundedRect(QRect(40, 100 + line * 22, width, 8), 4, 4);
    }
    const QColor bars[] = {QColor(0xFF00B894), QColor(0xFF0984E3), QColor(0xFFE17055), QColor(0xFFFDCB6E)};
    for (int bar = 0; bar < 4; ++bar) {
        const int height = 40 + bar * 25;
        painter.setBrush(bars[bar]);
        painter.drawRect(QRect(60 + bar * 70, page.height() - 60 - height, 40, height));
    }
    // The PDF is completed only when painting ends, so this must come before the bytes are
    // returned.
    painter.end();
    return bytes;
}

// A file that cannot be opened gives an empty array and no error; an entry made from it then
// states a file_size of 0.
QByteArray fileBytes(const char* path) {
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kind comes last with a default because the group's entries here are notices, except for one
// picture.
Json inGroup(int minutesAgo, qint64 from, Json fields, std::string text, std::string kind = "notification") {
    return Json{{"group", "chgpdev501"},     {"from", from},
                {"minutes_ago", minutesAgo}, {"text", std::move(text)},
                {"m_type", std::move(kind)}, {"fields", std::move(fields)}};
}

} // namespace

Json DevWorld::mediaHistory(const QString& origin) const {
    const auto keep = [this, &origin](const char* name, QByteArray bytes) {
        return keepFile(origin, QString::fromUtf8(name), std::move(bytes)).toStdString();
    };
    const std::string photo =
        keep("harbour.png", picture(1200, 800, QColor(0xFF2E86DE), QColor(0xFF6C5CE7), "Harbour"));
    const std::string tall =
        keep("tower.png", picture(600, 1200, QColor(0xFF00B894), QColor(0xFF0984E3), "Tower"));
    const std::string gif = keep("stripes.gif", animatedGif(96, 8));
    const std::string wideCover =
        keep("loom-cover.png", picture(640, 360, QColor(0xFF2D3436), QColor(0xFF636E72), "Loom"));
    const std::string tallCover =
        keep("engine-cover.png", picture(360, 640, QColor(0xFF6C5CE7), QColor(0xFFE17055), "Engine"));
    // Short playable videos, made by tools/video/make_videos.sh and committed.
    const QByteArray wideBytes = fileBytes(MURVEL_DEV_MEDIA_DIR "/loom.mp4");
    // Held in a variable because the entries below also need its size.
    const QByteArray tallBytes = fileBytes(MURVEL_DEV_MEDIA_DIR "/engine.mp4");
    // Passed as a copy, not moved, as wideBytes.size() is still read for two entries below.
    const std::string wideVideo = keep("loom.mp4", wideBytes);
    const std::string tallVideo = keep("engine.mp4", tallBytes);
    const std::string voice = keep("greeting.mp3", fileBytes(MURVEL_DEV_VOICE_FILE));
    const QByteArray pdfBytes = notesPdf();
    const std::string pdf = keep("engine-notes.pdf", pdfBytes);
    // 23,552 filler bytes in place of a real workbook; the file_size of its entry repeats the same
    // 23 * 1024.
    const std::string sheet = keep("carry-table.xlsx", QByteArray(23 * 1024, 'x'));
    const std::string text = keep("README.TXT", QByteArray("Cards in order, please.\n"));
    const std::string burnPhoto =
        keep("secret.png", picture(800, 600, QColor(0xFFD63031), QColor(0xFFE84393), "Secret"));

    // The size is written into the message's JSON text and not read from the picture, so each call
    // must repeat the numbers the picture was made with.
    const auto imageText = [](const std::string& url, int width, int height) {
        return Json{{"smallUrl", url},
                    {"smallBigUrl", url},
                    {"originUrl", url},
                    {"fileUrlSize", Json{{"width", width}, {"height", height}}}}
            .dump();
    };
    // A video's text has a single address and keeps its size under vmUrlSize, not fileUrlSize. The
    // sizes passed in are those of the cover pictures.
    const auto videoText = [](const std::string& url, int width, int height) {
        return Json{{"originUrl", url}, {"vmUrlSize", Json{{"width", width}, {"height", height}}}}.dump();
    };
    const std::string grace = "d3f1a001-0000-4000-8000-000000010002";
    const std::string ada = "d3f1a001-0000-4000-8000-000000010001";
    const std::string cardAvatar = (QStringLiteral("https://") + origin + avatarPath(10003)).toStdString();
    Json media = Json::array();
    // The entries run down one minute at a time, from 1450 to 1439, around the age of exactly one
    // day at 1440. Separate minutes give separate time tokens, and so a fixed order.
    media.push_back(adaGraceEntry(1450, 10002, "image", {{"file_path", photo}}, imageText(photo, 1200, 800)));
    media.push_back(adaGraceEntry(1449, 10002, "image",
                                  {{"file_path", tall}, {"description_text", "The tower at dusk"}},
                                  imageText(tall, 600, 1200)));
    // Written out by hand because this text has no smallBigUrl, which imageText would add.
    media.push_back(adaGraceEntry(
        1448, 10001, "image", {{"file_path", gif}},
        Json{{"smallUrl", gif}, {"originUrl", gif}, {"fileUrlSize", Json{{"width", 96}, {"height", 96}}}}
            .dump()));
    media.push_back(adaGraceEntry(1447, 10002, "video",
                                  {{"file_path", wideVideo},
                                   {"th_path", wideCover},
                                   {"file_name", "loom.mp4"},
                                   {"file_size", wideBytes.size()},
                                   {"time_length", 4}},
                                  videoText(wideVideo, 640, 360)));
    media.push_back(adaGraceEntry(1446, 10002, "video",
                                  {{"file_path", tallVideo},
                                   {"th_path", tallCover},
                                   {"file_name", "engine.mp4"},
                                   {"file_size", tallBytes.size()},
                                   {"time_length", 3}},
                                  videoText(tallVideo, 360, 640)));
    // The same video again, here without a time_length, so a client meets a video that does not
    // state one.
    media.push_back(adaGraceEntry(1445, 10001, "video",
                                  {{"file_path", wideVideo},
                                   {"th_path", wideCover},
                                   {"file_name", "loom.mp4"},
                                   {"file_size", wideBytes.size()}},
                                  videoText(wideVideo, 640, 360)));
    media.push_back(adaGraceEntry(1444, 10002, "voice",
                                  {{"file_path", voice}, {"file_name", "greeting.mp3"}, {"time_length", 2}}));
    // The same voice file as in the entry before, with a time_length of 75 instead of 2. The
    // number is seeded and not measured from the sound.
    media.push_back(adaGraceEntry(
        1443, 10001, "voice", {{"file_path", voice}, {"file_name", "greeting.mp3"}, {"time_length", 75}}));
    media.push_back(adaGraceEntry(1442, 10002, "file",
                                  {{"file_path", pdf}, {"file_name", "engine-notes.pdf"}, {"file_size", pdfBytes.size()}},
                                  Json{{"localfileName", "engine-notes.pdf"}}.dump()));
    media.push_back(
        adaGraceEntry(1441, 10001, "file",
                      {{"file_path", sheet}, {"file_name", "carry-table.xlsx"}, {"file_size", 23 * 1024}},
                      Json{{"localfileName", "carry-table.xlsx"}}.dump()));
    // 24 is the length of the text kept above, with its line break.
    media.push_back(adaGraceEntry(1440, 10002, "file",
                                  {{"file_path", text}, {"file_name", "README.TXT"}, {"file_size", 24}},
                                  Json{{"localfileName", "README.TXT"}}.dump()));
    media.push_back(
        adaGraceEntry(1439, 10002, "card",
                      {{"card_avatar", cardAvatar}, {"f_name", "Alan Turing"}, {"card_id", "100003"}}));
    // The kind is "burning" for all four; reply_type says what is inside, and the text takes the
    // form of that content: plain for text, the picture's JSON for an image, the file's for a
    // file.
    media.push_back(adaGraceEntry(30, 10002, "burning", {{"reply_type", "text"}},
                                  "This text burns a minute after you read it."));
    media.push_back(adaGraceEntry(29, 10002, "burning", {{"reply_type", "image"}, {"file_path", burnPhoto}},
                                  imageText(burnPhoto, 800, 600)));
    media.push_back(adaGraceEntry(
        28, 10002, "burning",
        {{"reply_type", "file"}, {"file_path", pdf}, {"file_name", "engine-notes.pdf"}, {"file_size", pdfBytes.size()}},
        Json{{"localfileName", "engine-notes.pdf"}}.dump()));
    media.push_back(adaGraceEntry(27, 10001, "burning", {{"reply_type", "text"}}, "My own burning note."));
    // In a notice the text is the name of an event, not words to show; the person it concerns is
    // in uuid and nick_name.
    media.push_back(adaGraceEntry(20, 10002, "notification",
                                  {{"uuid", grace}, {"nick_name", "Grace Hopper"}, {"time_length", 754}},
                                  "leaveRoom"));
    media.push_back(adaGraceEntry(19, 10001, "notification", {{"uuid", ada}, {"nick_name", "Ada Lovelace"}},
                                  "busyMessage"));
    media.push_back(adaGraceEntry(18, 10002, "notification", {{"uuid", grace}, {"nick_name", "Grace Hopper"}},
                                  "callTimeOut"));
    // Here file_name names no file: it carries the names of the members concerned, joined by
    // commas.
    media.push_back(inGroup(1455, 10003,
                            {{"uuid", "d3f1a001-0000-4000-8000-000000010003"},
                             {"nick_name", "Alan Turing"},
                             {"file_name", "Ada Lovelace,Grace Hopper"}},
                            "joinMembers"));
    media.push_back(inGroup(1454, 10003,
                            {{"uuid", "d3f1a001-0000-4000-8000-000000010003"},
                             {"nick_name", "Alan Turing"},
                             {"file_name", "Grace Hopper"}},
                            "addGroupManagers"));
    media.push_back(inGroup(1453, 10003,
                            {{"uuid", "d3f1a001-0000-4000-8000-000000010003"},
                             {"nick_name", "Alan Turing"},
                             {"time_length", 4210}},
                            "leaveRoom"));
    // The group's one picture, which its history lists under the pictures.
    media.push_back(inGroup(50, 10002, {{"file_path", photo}}, imageText(photo, 1200, 800), "image"));
    // The group's entries stand behind those of the conversation although some are older; the
    // order in time comes from the sort in installHistoryRoutes.
    return media;
}

} // namespace devserver
