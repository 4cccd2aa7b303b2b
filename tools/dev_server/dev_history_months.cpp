/*
 * Makes seed entries about 35 and 70 days old for the conversation of Ada and Grace and for one
 * group, among them texts, links, pictures, files, a reply and mentions. Each file goes through
 * keepFile first, as the string it returns is written into the entry that shows the file.
 * installHistoryRoutes takes the finished array and turns each age into a time token.
 */
#include "tools/dev_server/ada_grace_history.h"
#include "tools/dev_server/dev_world.h"

#include <QBuffer>
#include <QImage>

namespace devserver {

namespace {

constexpr int kMinutesADay = 24 * 60;

// A plain coloured picture, as PNG.
QByteArray flatPicture(int width, int height, QColor colour) {
    // This format has no transparency, so only the red, green and blue of the colour count.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name from which Qt could tell it.
    image.save(&buffer, "PNG");
    return bytes;
}

// The "group" value becomes the channel as it stands, unlike the two ids of a conversation, from
// which the channel name is built.
Json inTeam(int minutesAgo, qint64 from, std::string kind, Json fields, std::string text) {
    return Json{{"group", "chgpdev501"}, {"from", from},           {"minutes_ago", minutesAgo},
                {"text", std::move(text)}, {"m_type", std::move(kind)}, {"fields", std::move(fields)}};
}

} // namespace

Json DevWorld::olderMonthsHistory(const QString& origin) const {
    const auto keep = [this, &origin](const char* name, QByteArray bytes) {
        return keepFile(origin, QString::fromUtf8(name), std::move(bytes)).toStdString();
    };
    // The text of a picture message is itself JSON, written out as a string. Width and height are
    // not measured, so they must be given as the picture was made.
    const auto imageText = [](const std::string& url, int width, int height) {
        return Json{{"smallUrl", url},
                    {"smallBigUrl", url},
                    {"originUrl", url},
                    {"fileUrlSize", Json{{"width", width}, {"height", height}}}}
            .dump();
    };
    const std::string dunes = keep("dunes.png", flatPicture(900, 600, QColor(0xFFE1B12C)));
    const std::string forest = keep("forest.png", flatPicture(600, 900, QColor(0xFF44BD32)));
    const std::string glacier = keep("glacier.png", flatPicture(800, 800, QColor(0xFF00A8FF)));
    const std::string minutes = keep("meeting-minutes.pdf", QByteArray("%PDF-1.4\n% development stand-in\n"));
    // 12,288 filler bytes, not a real workbook. The entry below states the same 12 * 1024 as
    // file_size, so both must change together.
    const std::string budget = keep("budget-2026.xlsx", QByteArray(12 * 1024, 'b'));
    const std::string plan = keep("travel-plan.txt", QByteArray("Leave at dawn.\n"));

    // Two months back and one month back: the conversation and the group reach over three months.
    const int twoMonths = 70 * kMinutesADay;
    // Ages in minutes: 70 days are 100,800 and 35 days are 50,400. What is added to them lies
    // further back, so within a block the larger number is the earlier message.
    const int oneMonth = 35 * kMinutesADay;
    Json entries = Json::array();
    entries.push_back(adaGraceEntry(twoMonths + 30, kGraceUserId, "text", {}, "Are the engine drawings ready?"));
    entries.push_back(adaGraceEntry(twoMonths + 20, kAdaUserId, "link", {}, "https://example.org/engine-drawings"));
    entries.push_back(adaGraceEntry(twoMonths + 12, kGraceUserId, "image", {{"file_path", dunes}},
                                    imageText(dunes, 900, 600)));
    // The file_size of 15 is the length of the text kept above, its line break included.
    entries.push_back(adaGraceEntry(twoMonths + 10, kAdaUserId, "file",
                                    {{"file_path", plan}, {"file_name", "travel-plan.txt"}, {"file_size", 15}},
                                    Json{{"localfileName", "travel-plan.txt"}}.dump()));
    Json reply = adaGraceEntry(twoMonths, kGraceUserId, "reply", {{"reply_type", "link"}},
                               "Opened the link, the drawings look right.");
    // Answers the link at 100,800 + 20 = 100,820 minutes. The link is found by this age alone, so
    // moving it means changing the number here too.
    reply["reply_to_minutes_ago"] = twoMonths + 20;
    entries.push_back(std::move(reply));

    entries.push_back(adaGraceEntry(oneMonth + 40, kAdaUserId, "text", {}, "The carry table needs a new column."));
    entries.push_back(adaGraceEntry(oneMonth + 30, kGraceUserId, "image", {{"file_path", forest}},
                                    imageText(forest, 600, 900)));
    entries.push_back(adaGraceEntry(oneMonth + 29, kGraceUserId, "image", {{"file_path", glacier}},
                                    imageText(glacier, 800, 800)));
    entries.push_back(adaGraceEntry(oneMonth + 20, kGraceUserId, "file",
                                    {{"file_path", minutes}, {"file_name", "meeting-minutes.pdf"}, {"file_size", 34}},
                                    Json{{"localfileName", "meeting-minutes.pdf"}}.dump()));
    entries.push_back(adaGraceEntry(oneMonth + 18, kAdaUserId, "file",
                                    {{"file_path", budget}, {"file_name", "budget-2026.xlsx"}, {"file_size", 12 * 1024}},
                                    Json{{"localfileName", "budget-2026.xlsx"}}.dump()));
    entries.push_back(adaGraceEntry(oneMonth + 10, kAdaUserId, "link", {}, "https://example.org/carry-table"));

    // The group: a plain start two months back, mentions one month back (two of them at one position).
    const std::string ada = R"({"index":"0","userId":"10001","name":"Ada Lovelace"})";
    // Shares index 1 with the entry for Alan, which puts both mentions at one position.
    const std::string grace = R"({"index":"1","userId":"10002","name":"Grace Hopper"})";
    const std::string alan = R"({"index":"1","userId":"10003","name":"Alan Turing"})";
    entries.push_back(inTeam(twoMonths + 5, 10003, "text", {}, "Welcome to the team room."));
    entries.push_back(inTeam(oneMonth + 8, 10002, "@", {{"userList", ada}}, " please check the gears"));
    // userList is one string with two JSON objects joined by "~", so as a whole it is not valid
    // JSON and has to be split before parsing.
    entries.push_back(inTeam(oneMonth + 6, 10001, "@", {{"userList", grace + "~" + alan}}, "Thanks~`see the minutes"));
    entries.push_back(inTeam(oneMonth + 4, 10003, "link", {}, "https://example.org/team-notes"));
    // The array is not in order of time, as the group's two-month entry follows the one-month
    // ones. That is fine because installHistoryRoutes sorts.
    return entries;
}

} // namespace devserver
