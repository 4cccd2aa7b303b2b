// The newer conversation page's seeds: in the group "Analytical Engine" (its eight members come with the
// group) a text, a file and a card that start pinned, and a short one-to-one conversation of Ada and Alan
// beside the long one of Ada and Grace.
#include "tools/dev_server/dev_world.h"

namespace devserver {

namespace {

constexpr char kGroup[] = "chgpdev501";
// Minutes before the server's start of the group's pinned messages, oldest first.
constexpr qint64 kPinnedText = 55;
constexpr qint64 kPinnedFile = 54;
constexpr qint64 kPinnedCard = 53;

Json groupEntry(qint64 minutesAgo, qint64 from, const char* kind, std::string text,
                Json fields = Json::object()) {
    return Json{{"group", kGroup},           {"from", from},
                {"minutes_ago", minutesAgo}, {"m_type", kind},
                {"text", std::move(text)},   {"fields", std::move(fields)}};
}

} // namespace

Json DevWorld::newerChatHistory() {
    Json entries = Json::array();
    entries.push_back(
        groupEntry(kPinnedText, 10002, "text", "Agenda for Thursday: the carry mechanism, then the cards."));
    entries.push_back(groupEntry(kPinnedFile, 10003, "file", "",
                                 {{"file_path", "/dev/files/engine-notes.pdf"},
                                  {"file_name", "engine-notes.pdf"},
                                  {"file_size", 34}}));
    entries.push_back(groupEntry(
        kPinnedCard, 10004, "card", "",
        {{"card_avatar", "/dev/avatar/10003.svg"}, {"f_name", "Alan Turing"}, {"card_id", "100003"}}));
    entries.push_back(groupEntry(52, 10005, "text", "Pinned the three things we keep looking for."));
    // A short one-to-one conversation.
    for (const auto& [minutes, from, text] :
         {std::tuple<qint64, qint64, const char*>{40, 10003, "Did the tape arrive?"},
          {39, 10001, "Yes, this morning."},
          {38, 10003, "Splendid, I will come by on Friday."}}) {
        entries.push_back(Json{{"between", {10001, 10003}},
                               {"from", from},
                               {"minutes_ago", minutes},
                               {"m_type", "text"},
                               {"text", text}});
    }
    return entries;
}

std::vector<std::pair<std::string, std::vector<qint64>>> DevWorld::newerChatPins() {
    return {{kGroup, {kPinnedCard, kPinnedFile, kPinnedText}}};
}

} // namespace devserver
