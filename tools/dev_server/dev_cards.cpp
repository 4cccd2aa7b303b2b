// The bank cards: every account's bank list (Grace Hopper's is empty) and the add-card operation, whose cards
// join the list; the bank name "Refused Bank" is refused. The saved payment methods of every type, added,
// edited and deleted during the run.
#include "tools/dev_server/dev_world.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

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

constexpr char kMethodWrongName[] = "Wrong Name";
constexpr char kMethodUnverifiedName[] = "Unverified Holder";

// A square payment code: a white card with a dark grid of modules.
QByteArray methodCodePicture()
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x18, 0x1E, 0x23));
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 12; ++column) {
            if ((row * 7 + column * 3 + row * column) % 5 < 2 || (row < 3 && column < 3) || (row < 3 && column > 8)) {
                painter.drawRect(12 + column * 18, 12 + row * 18, 18, 18);
            }
        }
    }
    painter.end();
    return pngBytes(image);
}

// Three methods of each type for an account: two in use and one each of statuses 2 and 3 after them.
std::vector<Json> seededMethods(qint64 userId, const std::string& name, const std::string& codeUrl)
{
    static const char* const banks[] = {"Murvel Bank", "Harbour Savings", "Closed Bank", "Old Bank"};
    std::vector<Json> methods;
    for (qint64 type = 1; type <= 4; ++type) {
        const qint64 base = userId * 100 + type * 10;
        const qint64 statuses[] = {1, 2, 1, 3};
        for (qint64 index = 0; index < 4; ++index) {
            Json method{{"id", base + index + 1}, {"payment_type", type}, {"user_id", userId}, {"real_name", name},
                        {"pay_number", (type == 1 ? "6222 0000 " : "acct-") + std::to_string(1000 + base % 1000 + index)},
                        {"status", statuses[index]}, {"create_time", "2026-11-02 09:00:00"},
                        {"update_time", "2026-11-02 09:00:00"}};
            if (type == 1) {
                method["bank_name"] = banks[index];
                method["bank_code"] = index == 0 ? "MURVEL" : "HARBOUR";
                method["bank_address"] = std::to_string(index + 1) + " Main Street";
            }
            if (type == 4) {
                method["image_url"] = codeUrl;
            }
            methods.push_back(std::move(method));
        }
    }
    return methods;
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

void DevWorld::installPaymentMethodRoutes(fakes::FakeApiServer& server, const QString& origin) const
{
    const std::string codeUrl = keepFile(origin, QStringLiteral("payment-code.png"), methodCodePicture()).toStdString();
    auto methods = std::make_shared<std::map<qint64, std::vector<Json>>>();
    auto methodsOf = [methods, codeUrl](const Account& account) -> std::vector<Json>& {
        auto found = methods->find(account.userId);
        if (found == methods->end()) {
            found = methods->emplace(account.userId, seededMethods(account.userId, account.nickName().toStdString(), codeUrl))
                        .first;
        }
        return found->second;
    };
    const auto integerOf = [](const Json& body, const char* key) {
        const auto found = body.is_object() ? body.find(key) : body.end();
        return found != body.end() && found->is_number_integer() ? found->get<qint64>() : qint64(0);
    };
    onSignedIn(server, QStringLiteral("payment/pay/pay_info_list"),
               [methodsOf, integerOf](const Account& caller, const ApiRequest& request) {
                   const qint64 type = integerOf(request.json(), "payment_type");
                   Json list = Json::array();
                   for (const Json& method : methodsOf(caller)) {
                       if (method.value("payment_type", qint64(0)) == type) {
                           list.push_back(method);
                       }
                   }
                   const qint64 total = static_cast<qint64>(list.size());
                   return ApiAnswer::success(Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 20}, {"total", total}});
               });
    onSignedIn(server, QStringLiteral("payment/pay/add_pay_info"), [methodsOf](const Account& caller, const ApiRequest& request) {
        const auto field = [&request](const char* name) {
            return QString::fromUtf8(multipartTextField(request, name)).toStdString();
        };
        const std::string holder = field("real_name");
        if (holder == kMethodWrongName) {
            return ApiAnswer::failure(90007, QStringLiteral("the name differs from the verified name"));
        }
        if (holder == kMethodUnverifiedName) {
            return ApiAnswer::failure(90010, QStringLiteral("the account is not verified"));
        }
        std::vector<Json>& list = methodsOf(caller);
        const std::string id = field("id");
        Json* edited = nullptr;
        for (Json& method : list) {
            if (!id.empty() && std::to_string(method.value("id", qint64(0))) == id) {
                edited = &method;
            }
        }
        if (!edited) {
            qint64 next = caller.userId * 100 + 90;
            for (const Json& method : list) {
                next = std::max(next, method.value("id", qint64(0)));
            }
            list.push_back(Json{{"id", next + 1}, {"user_id", caller.userId}, {"status", 1},
                                {"create_time", "2026-12-17 09:00:00"}, {"update_time", "2026-12-17 09:00:00"}});
            edited = &list.back();
        }
        (*edited)["payment_type"] = QString::fromStdString(field("payment_type")).toLongLong();
        for (const char* key : {"real_name", "bank_name", "bank_code", "bank_address", "pay_number", "image_url"}) {
            (*edited)[key] = field(key);
        }
        return ApiAnswer::success(Json::object());
    });
    onSignedIn(server, QStringLiteral("payment/pay/del_pay_info"),
               [methodsOf, integerOf](const Account& caller, const ApiRequest& request) {
                   std::vector<Json>& list = methodsOf(caller);
                   const qint64 id = integerOf(request.json(), "pay_info_id");
                   const auto found = std::find_if(list.begin(), list.end(),
                                                   [id](const Json& method) { return method.value("id", qint64(0)) == id; });
                   if (found == list.end()) {
                       return ApiAnswer::failure(90002, QStringLiteral("no such payment method"));
                   }
                   list.erase(found);
                   return ApiAnswer::success(Json::object());
               });
}

} // namespace devserver
