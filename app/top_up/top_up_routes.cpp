/*
 * Reads the arguments of the club top-up flow, opens the routes that end one of its steps, and
 * registers the flow's pages. A registered route pairs a page factory with a binding; when the
 * binding runs, it builds the controller from the current route's argument map, and a controller
 * such as the card selection's picks its values out with the readers here. In a development run
 * JSON text is turned into the same kind of map, so both ways of opening a page end in the same
 * readers.
 */
#include "app/top_up/top_up_routes.h"

#include "app/core/json_variant.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/top_up_members.h"
#include "app/top_up/top_up_input_cost_controller.h"
#include "app/top_up/top_up_input_cost_page.h"
#include "app/top_up/top_up_add_card_controller.h"
#include "app/top_up/top_up_add_card_page.h"
#include "app/top_up/top_up_results.h"
#include "app/top_up/top_up_select_card_controller.h"
#include "app/top_up/top_up_select_card_page.h"
#include "app/top_up/top_up_select_member_controller.h"
#include "app/top_up/top_up_select_member_page.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/toasts.h"

namespace app {

QVariantMap currentTopUpArguments()
{
    const framework::Navigator* navigator = framework::Navigator::instance();
    const QVariant arguments = navigator ? navigator->arguments() : QVariant();
    return arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
}

std::optional<qint64> topUpIntegerArgument(const QVariantMap& arguments, const QString& key)
{
    // The iterator keeps a missing key apart from a stored 0, which value() with its default would
    // blur.
    const auto found = arguments.constFind(key);
    if (found == arguments.constEnd()) {
        return std::nullopt;
    }
    // Only the listed kinds count: a bool, for instance, reads as absent, where a bare
    // toLongLong() would make it 1.
    switch (found->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return found->toLongLong();
    case QMetaType::Double: {
        // A JSON number of the development opener: only a whole one counts.
        const double value = found->toDouble();
        // The cast drops the fraction and the comparison notices it: 12.0 becomes 12 and is equal,
        // while 12.5 becomes 12, differs and reads as absent.
        const auto whole = static_cast<qint64>(value);
        return static_cast<double>(whole) == value ? std::optional<qint64>(whole) : std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Blanks around the digits are allowed, so " 42 " gives 42. An empty text or "42x" leaves
        // ok false and reads as absent, not as 0.
        const qint64 value = found->toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString topUpTextArgument(const QVariantMap& arguments, const QString& key)
{
    const auto found = arguments.constFind(key);
    return found != arguments.constEnd() && found->typeId() == QMetaType::QString ? found->toString() : QString();
}

namespace {
// An argument given as a JSON object (the development opener's form), as its wire map.
std::optional<records::Json> topUpJsonArgument(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return jsonOfVariant(value);
}
} // namespace

std::optional<FriendList> topUpFriendArgument(const QVariantMap& arguments, const QString& key)
{
    const auto found = arguments.constFind(key);
    if (found == arguments.constEnd()) {
        return std::nullopt;
    }
    // A typed value, as addCardArguments stores it, is taken out directly; only a value of another
    // type is tried as a JSON object.
    if (found->metaType() == QMetaType::fromType<FriendList>()) {
        return found->value<FriendList>();
    }
    if (const std::optional<records::Json> map = topUpJsonArgument(*found)) {
        return FriendList::fromJson(*map);
    }
    return std::nullopt;
}

std::optional<ClubMemberMessageModel> topUpMemberArgument(const QVariantMap& arguments, const QString& key)
{
    const auto found = arguments.constFind(key);
    if (found == arguments.constEnd()) {
        return std::nullopt;
    }
    if (found->metaType() == QMetaType::fromType<ClubMemberMessageModel>()) {
        return found->value<ClubMemberMessageModel>();
    }
    if (const std::optional<records::Json> map = topUpJsonArgument(*found)) {
        return ClubMemberMessageModel::fromJson(*map);
    }
    return std::nullopt;
}

void showTopUpRefusal(const QString& message, const std::function<void()>& onInsufficientBalance)
{
    // The code arrives as the message text, so the whole string is compared. Without an action the
    // refusal ends here, and the bare code is not shown as a toast.
    if (message == QLatin1String("20004")) {
        if (onInsufficientBalance) {
            onInsufficientBalance();
        }
        return;
    }
    showToastTextCenter(message);
}

void openAboveConversation(framework::Navigator& navigator, const QString& name, const QVariant& arguments)
{
    const auto anchorWhere = [&navigator](const auto& matches) -> std::optional<framework::Registry::RouteId> {
        // Goes from the top of the stack down, so the newest match wins: with /main, /chat-new and
        // /TopUpInputCost stacked, index 2 fails and index 1 ends the search. An empty stack gives
        // no anchor.
        for (int index = navigator.depth() - 1; index >= 0; --index) {
            const framework::Route* route = navigator.routeAt(index);
            if (route && matches(*route)) {
                return route->id;
            }
        }
        return std::nullopt;
    };
    std::optional<framework::Registry::RouteId> anchor = anchorWhere(
        [](const framework::Route& route) { return route.name.startsWith(QLatin1String("/chat-new")); });
    if (!anchor) {
        anchor = anchorWhere([](const framework::Route& route) {
            return framework::Navigator::routeNamed(route, QStringLiteral("/pcmain")) ||
                   framework::Navigator::routeNamed(route, QStringLiteral("/main"));
        });
    }
    if (!anchor) {
        navigator.open(name, arguments);
        return;
    }
    // The id pins one route even when several share a name, and the predicate holds its own copy,
    // so it does not depend on this function's locals.
    const framework::Registry::RouteId kept = *anchor;
    navigator.openAndRemoveUntil(
        name, [kept](const framework::Route& route) { return route.id == kept; }, arguments);
}

} // namespace app

// ---- The flow's pages ----

namespace app {

namespace {
// A development run opens the flow's pages with their argument map as a JSON object ("--open-argument");
// "friendModel" stays an object, which the controllers read as the club account's record.
OpenArguments topUpOpenArguments(const QString& json)
{
    OpenArguments opened;
    if (QVariant document = variantOfJsonText(json); document.typeId() == QMetaType::QVariantMap) {
        opened.arguments = std::move(document);
    }
    return opened;
}

// The card selection's opener: "messageModel" names the request by its time token (a number or its digits;
// read exactly, as a time token does not fit a double), which the page finds in the partner's stored
// conversation, and "transactionType" may also be written "topup" or "withdraw".
OpenArguments selectCardOpenArguments(const QString& json)
{
    OpenArguments opened = topUpOpenArguments(json);
    QVariantMap arguments = opened.arguments.toMap();
    // The text is parsed a second time because this parser keeps integers as 64-bit values, while
    // a double is exact only up to 2^53, about 9.007e15, which a 17-digit number exceeds.
    // Exceptions are off, so broken text gives a value that is no object.
    const records::Json document = records::Json::parse(json.toStdString(), nullptr, false);
    if (document.is_object()) {
        const auto message = document.find("messageModel");
        std::optional<qint64> token;
        if (message != document.end() && message->is_number_integer()) {
            token = message->get<qint64>();
        } else if (message != document.end() && message->is_string()) {
            bool ok = false;
            const qint64 value = QString::fromStdString(message->get<std::string>()).toLongLong(&ok);
            if (ok) {
                token = value;
            }
        }
        // The raw entry goes in every case, so the controller gets either a typed reference or no
        // request at all.
        arguments.remove(QStringLiteral("messageModel"));
        if (token) {
            arguments.insert(QStringLiteral("messageModel"), QVariant::fromValue(TopUpRequestMessageRef{*token}));
        }
    }
    const QString type = arguments.value(QStringLiteral("transactionType")).toString();
    for (const TransactionType known : {TransactionType::topup, TransactionType::withdraw}) {
        // A bare word that matches the ending after a dot is replaced by the whole text, the form
        // the controller hands to transactionTypeFromText. A value already written in full stays,
        // since no text ends in a dot plus itself.
        if (transactionTypeText(known).endsWith(QLatin1Char('.') + type)) {
            arguments.insert(QStringLiteral("transactionType"), transactionTypeText(known));
        }
    }
    opened.arguments = arguments;
    return opened;
}

// The route name is the key of both registrations. The factory makes a new page on each call,
// while one binding without state serves all openings of the route and builds a controller each
// time it runs.
template <typename Page, typename Controller>
bool registerTopUpPage(const char* route, OpenArgumentBuilder builder = topUpOpenArguments)
{
    const QString name = QString::fromLatin1(route);
    PageSources::registerPage(name, {[]() -> QWidget* { return new Page; },
                                     std::make_shared<TopUpRouteBinding<Controller>>()});
    registerOpenArgument(name, std::move(builder));
    return true;
}

// Runs while this file's globals are initialised. The route names are constexpr, so they are ready
// by then. A further page of the flow needs its own line here, with an opener of its own if its
// arguments need more than topUpOpenArguments does.
const bool kTopUpPagesRegistered = [] {
    registerTopUpPage<TopUpSelectMemberPage, TopUpSelectMemberController>(topup_routes::kSelectMember);
    registerTopUpPage<TopUpInputCostPage, TopUpInputCostController>(topup_routes::kInputCost);
    registerTopUpPage<TopUpSubmitSuccessPage, TopUpSubmitSuccessController>(topup_routes::kSubmitSuccess);
    registerTopUpPage<TopUpHandleSuccessPage, TopUpHandleSuccessController>(topup_routes::kHandleSuccess);
    registerTopUpPage<TopUpResultPage, TopUpResultController>(topup_routes::kResult);
    registerTopUpPage<TopUpSelectCardPage, TopUpSelectCardController>(topup_routes::kSelectCard,
                                                                      selectCardOpenArguments);
    registerTopUpPage<TopUpAddCardPage, TopUpAddCardController>(topup_routes::kAddCard);
    return true;
}();
} // namespace

} // namespace app
