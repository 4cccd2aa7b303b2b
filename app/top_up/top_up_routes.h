#pragma once

#include "framework/navigator.h"
#include "framework/registry.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace app {

struct ClubMemberMessageModel;
struct FriendList;

// The route names of the club top-up and withdraw flow.
namespace topup_routes {
inline constexpr char kSelectMember[] = "/TopUpSelectMember";
inline constexpr char kInputCost[] = "/TopUpInputCost";
inline constexpr char kSelectCard[] = "/TopUpSelectCard";
inline constexpr char kAddCard[] = "/TopUpAddCard";
inline constexpr char kOrderList[] = "/TopUpOrderList";
inline constexpr char kOrderDetail[] = "/TopUpOrderDetail";
inline constexpr char kSubmitSuccess[] = "/TopUpSubmitSuccess";
inline constexpr char kHandleSuccess[] = "/TopUpHandleSuccess";
inline constexpr char kResult[] = "/TopUpResult";
} // namespace topup_routes

// The argument map of the route being opened (the current route while a binding runs); an opener that
// passed no map, or something else, gives an empty one, so every key reads as absent.
[[nodiscard]] QVariantMap currentTopUpArguments();

// The readers of one argument map: a missing key, or a value of another kind, reads as absent.
[[nodiscard]] std::optional<qint64> topUpIntegerArgument(const QVariantMap& arguments, const QString& key);
[[nodiscard]] QString topUpTextArgument(const QVariantMap& arguments, const QString& key);
// A FriendList value, or its JSON object as a development opener writes it.
[[nodiscard]] std::optional<FriendList> topUpFriendArgument(const QVariantMap& arguments, const QString& key);
// A ClubMemberMessageModel value, or its JSON object.
[[nodiscard]] std::optional<ClubMemberMessageModel> topUpMemberArgument(const QVariantMap& arguments,
                                                                        const QString& key);

// The binding of a flow route: a fresh controller made from the route's argument map and registered under
// its type, living as long as the route. A controller of the same type still on the stack is kept.
template <typename Controller> class TopUpRouteBinding final : public framework::Binding {
public:
    void dependencies() override
    {
        framework::Registry::instance().put<Controller>(std::make_unique<Controller>(currentTopUpArguments()));
    }
};

// A refused order of the flow: the failure text "20004" (the balance does not suffice) runs the caller's
// action, any other text shows as the centred toast.
void showTopUpRefusal(const QString& message, const std::function<void()>& onInsufficientBalance);

// Opens a route that ends a step of the flow: every route above the conversation page (the newest whose
// name begins with "/chat-new") is removed and the route pushed, so that going back shows the conversation.
// The desktop layout shows the conversation inside its main page, so without such a route the routes above
// the main page ("/pcmain" or "/main") are removed instead, never the main page itself. Without either the
// route is only pushed.
void openAboveConversation(framework::Navigator& navigator, const QString& name, const QVariant& arguments);

} // namespace app
