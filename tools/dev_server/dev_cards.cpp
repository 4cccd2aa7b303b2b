// The bank cards: every account's bank list (Grace Hopper's is empty) and the add-card operation, whose cards
// join the list; the bank name "Refused Bank" is refused.
#include "tools/dev_server/dev_world.h"

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr qint64 kCardsEmptyAccount = 10002;

std::vector<Json> seededBankCards(qint64 userId)
{
    if (userId == kCardsEmptyAccount) {
        return {};
    }
    return {
        Json{{"id", userId * 10 + 1}, {"real_name", "Account holder"}, {"bank_name", "Murvel Bank"},
             {"bank_code", "MURVEL"}, {"bank_number", "6222 0000 0000 0001"}, {"bank_address", "1 Main Street"},
             {"status", 1}},
        Json{{"id", userId * 10 + 2}, {"real_name", "Account holder"}, {"bank_name", "Harbour Savings"},
             {"bank_code", "HARBOUR"}, {"bank_number", "6217 0000 0000 0002"}, {"bank_address", "2 Quay Road"},
             {"status", 1}},
    };
}

QString cardsText(const Json& body, const char* key)
{
    const auto found = body.is_object() ? body.find(key) : body.end();
    return found != body.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}
} // namespace

void DevWorld::installCardRoutes(fakes::FakeApiServer& server) const
{
    auto cards = std::make_shared<std::map<qint64, std::vector<Json>>>();
    auto cardsOf = [cards](qint64 userId) -> std::vector<Json>& {
        auto found = cards->find(userId);
        if (found == cards->end()) {
            found = cards->emplace(userId, seededBankCards(userId)).first;
        }
        return found->second;
    };
    onSignedIn(server, QStringLiteral("payment/bank/bank_list"), [cardsOf](const Account& caller, const ApiRequest&) {
        const std::vector<Json>& list = cardsOf(caller.userId);
        return ApiAnswer::success(Json{{"list", Json(list)}, {"pageNum", 0}, {"pageSize", 20},
                                       {"total", static_cast<qint64>(list.size())}});
    });
    onSignedIn(server, QStringLiteral("payment/bank/add_bank"), [cardsOf](const Account& caller, const ApiRequest& request) {
        const Json body = request.json();
        const QString bank = cardsText(body, "bank_code");
        if (bank == QLatin1String("Refused Bank")) {
            return ApiAnswer::failure(90001, QStringLiteral("this bank is not accepted"));
        }
        std::vector<Json>& list = cardsOf(caller.userId);
        list.push_back(Json{{"id", caller.userId * 10 + static_cast<qint64>(list.size()) + 1},
                            {"real_name", cardsText(body, "real_name").toStdString()},
                            {"bank_name", bank.toStdString()},
                            {"bank_code", bank.toStdString()},
                            {"bank_number", cardsText(body, "bank_number").toStdString()},
                            {"bank_address", cardsText(body, "bank_address").toStdString()},
                            {"status", 1}});
        return ApiAnswer::success(Json::object());
    });
}

} // namespace devserver
