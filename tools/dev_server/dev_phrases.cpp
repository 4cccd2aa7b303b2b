// The signed-in accounts' saved phrases: listed page by page, added and changed during the run (kept in
// memory, so a restart begins again from the seeded ones).
#include "tools/dev_server/dev_world.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

struct PhraseStore {
    std::map<qint64, std::vector<Json>> byUser;
    qint64 nextId = 100;
};

Json seededPhrase(qint64 id, qint64 userId, const char* text, double sortTime, const char* keys) {
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    return Json{{"id", id},           {"user_id", userId},    {"often_messsage", text}, {"msg_type", 1},
                {"status", 1},        {"sort_time", sortTime}, {"msg_keyboard", keys},   {"create_time", now},
                {"update_time", now}, {"description", nullptr}, {"op_id", nullptr}};
}

std::vector<Json>& phrasesOf(PhraseStore& store, qint64 userId) {
    auto found = store.byUser.find(userId);
    if (found == store.byUser.end()) {
        std::vector<Json> seeded = {
            seededPhrase(1, userId, "On my way!", 6, "Ctrl+T"),
            seededPhrase(2, userId, "Call me when you are free.", 5, "Ctrl+Shift+K"),
            seededPhrase(3, userId, "Thanks, that helps a lot.", 4, ""),
            seededPhrase(4, userId, "Let us meet at ten tomorrow.", 3, ""),
            seededPhrase(5, userId, "I will look into it and get back to you.", 2, ""),
        };
        found = store.byUser.emplace(userId, std::move(seeded)).first;
    }
    return found->second;
}

// Larger sort times first, as the client lists them.
void sortPhrases(std::vector<Json>& phrases) {
    std::stable_sort(phrases.begin(), phrases.end(), [](const Json& a, const Json& b) {
        return a.value("sort_time", 0.0) > b.value("sort_time", 0.0);
    });
}

qint64 numberOf(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>()).toLongLong();
    }
    return 0;
}

} // namespace

void DevWorld::installPhraseRoutes(fakes::FakeApiServer& server) const {
    const auto store = std::make_shared<PhraseStore>();
    onSignedIn(server, QStringLiteral("manage/chat/often/message/list"),
               [store](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 pageNum = body.is_object() ? numberOf(body.value("pageNum", Json(0))) : 0;
                   const qint64 pageSize = std::max<qint64>(1, body.is_object() ? numberOf(body.value("pageSize", Json(50))) : 50);
                   std::vector<Json>& phrases = phrasesOf(*store, caller.userId);
                   sortPhrases(phrases);
                   Json list = Json::array();
                   for (qint64 i = pageNum * pageSize; i < static_cast<qint64>(phrases.size()) && i < (pageNum + 1) * pageSize; ++i) {
                       list.push_back(phrases[static_cast<std::size_t>(i)]);
                   }
                   return ApiAnswer::success(Json{{"pageNum", pageNum},
                                                  {"pageSize", pageSize},
                                                  {"total", static_cast<qint64>(phrases.size())},
                                                  {"list", list}});
               });
    onSignedIn(server, QStringLiteral("manage/chat/add/often/message"),
               [store](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string text = body.is_object() ? body.value("often_message", std::string()) : std::string();
                   if (text.empty()) {
                       return ApiAnswer::failure(90001, QStringLiteral("the phrase is empty"));
                   }
                   std::vector<Json>& phrases = phrasesOf(*store, caller.userId);
                   double top = 0;
                   for (const Json& phrase : phrases) {
                       top = std::max(top, phrase.value("sort_time", 0.0));
                   }
                   phrases.push_back(seededPhrase(store->nextId++, caller.userId, text.c_str(), top + 1, ""));
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("manage/chat/update/often/message"),
               [store](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 id = body.is_object() ? numberOf(body.value("often_message_id", Json())) : 0;
                   std::vector<Json>& phrases = phrasesOf(*store, caller.userId);
                   const auto found = std::find_if(phrases.begin(), phrases.end(),
                                                   [id](const Json& phrase) { return phrase.value("id", 0) == id; });
                   if (found == phrases.end()) {
                       return ApiAnswer::failure(90004, QStringLiteral("no such phrase"));
                   }
                   if (body.contains("often_message")) {
                       (*found)["often_messsage"] = body["often_message"];
                   }
                   if (body.contains("msg_keyboard")) {
                       (*found)["msg_keyboard"] = body["msg_keyboard"];
                   }
                   if (body.contains("sort_time") && body["sort_time"].is_number()) {
                       (*found)["sort_time"] = body["sort_time"].get<double>();
                   }
                   (*found)["update_time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
                   return ApiAnswer::success();
               });
}

} // namespace devserver
