/*
 * Runs the add-friend search and what follows from its results. The route's argument picks the
 * starting state once in onInit: a mode, a record to show, or a plain search. Typing then feeds
 * searchValueChanged, whose replies land in the observable candidate, requests and noResult that
 * the page redraws from. A tapped result goes through cellClick to a contact page, a conversation
 * or a follow, and a successful follow goes on to the conversation too. Replies are matched
 * against keyword, so keyword has to be set before a request starts.
 */
#include "app/contacts/zavezozor_add_channel_controller.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/service_conversation.h"
#include "app/core/file_utils.h"
#include "app/core/json_variant.h"
#include "app/core/text_utils.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/message_body.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/time_labels.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>

namespace app {

namespace {

QVariant currentArgument() {
    framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->arguments() : QVariant();
}

// A record handed over as a map (the QR scan passes the look-up's data so).
bool looksLikeRecord(const QVariantMap& map) {
    // The keys count, not their values: a map holding "userId" with a null value is still taken as
    // a record.
    return map.contains(QStringLiteral("userId")) || map.contains(QStringLiteral("randomNo")) ||
           map.contains(QStringLiteral("userUUid"));
}

FriendList recordOfMap(const QVariantMap& map) {
    return FriendList::fromJson(jsonOfVariant(map));
}

} // namespace

ZavezozorAddChannelController::ZavezozorAddChannelController()
    : m_argument(currentArgument()) {}

ZavezozorAddChannelController::ZavezozorAddChannelController(RepositoryImpl& repository, QVariant argument)
    : BaseController(repository)
    , m_argument(std::move(argument)) {}

void ZavezozorAddChannelController::onInit() {
    BaseController::onInit();
    if (!m_argument.isValid() || m_argument.isNull()) {
        return;
    }
    if (m_argument.metaType() == QMetaType::fromType<FriendList>()) {
        candidate.setValue(m_argument.value<FriendList>());
        return;
    }
    const QVariantMap map = m_argument.toMap();
    const QVariant type = map.value(QStringLiteral("type"));
    // The exact type matters because a record has a "type" too: {"type": "add_apply"} sets the
    // mode, while {"type": 1, "randomNo": "55"} fails this test and goes on as a record.
    if (type.metaType() == QMetaType::fromType<QString>()) {
        mode = type.toString();
    } else if (looksLikeRecord(map)) {
        candidate.setValue(recordOfMap(map));
    }
    // Any other map is the account search.
}

QCoro::Task<> ZavezozorAddChannelController::searchValueChanged(QString text) {
    keyword.setValue(text);
    // No request goes out for an empty text, and because keyword is already empty, a late reply
    // for the previous text is dropped as well.
    if (text.isEmpty()) {
        noResult.setValue(false);
        candidate.setValue(FriendList{});
        co_return;
    }
    // Replies may come back in any order: only the one for the text now typed counts.
    const auto current = [this, text] { return keyword.value() == text; };
    const QString ownId = UserData::instance().userId();
    if (isRequestMode()) {
        RepositoryImpl::NewFriendsQuery query;
        query.type = nlohmann::ordered_json("all");
        query.search = text;
        CallOptions<FriendsModel> options;
        options.showError = false;
        // The failure of an outdated request must not wipe the result of a newer one.
        options.onError = [this, current](const BaseException&) {
            if (current()) {
                candidate.setValue(FriendList{});
                noResult.setValue(true);
            }
        };
        auto request = repository().getNewFriends(ownId, std::move(query));
        auto call = callDataService<FriendsModel>(
            std::move(request),
            [this, current](const FriendsModel& page) {
                if (current()) {
                    const std::vector<FriendList> list = page.list.value_or(std::vector<FriendList>{});
                    requests.assign(QList<FriendList>(list.begin(), list.end()));
                    noResult.setValue(list.empty());
                }
            },
            std::move(options));
        (void)co_await std::move(call);
        co_return;
    }
    CallOptions<ApiResponse> options;
    options.showError = false;
    options.onError = [this, current](const BaseException&) {
        if (current()) {
            candidate.setValue(FriendList{});
            noResult.setValue(true);
        }
    };
    auto request = repository().searchFriendUserIM(ownId, text);
    auto call = callDataService<ApiResponse>(
        std::move(request),
        [this, current](const ApiResponse& reply) {
            if (current()) {
                searchFriendUserIM(reply);
            }
        },
        std::move(options));
    (void)co_await std::move(call);
}

void ZavezozorAddChannelController::searchFriendUserIM(const ApiResponse& reply) {
    // Without a record the candidate is emptied as well as the flag raised: the page shows the
    // no-result text only when getFriendLength gives 0.
    if (!reply.data.is_object()) {
        candidate.setValue(FriendList{});
        noResult.setValue(true);
        return;
    }
    candidate.setValue(FriendList::fromJson(reply.data));
    noResult.setValue(false);
}

// Gives the number of rows the page draws. Outside the request mode that is 0 or 1: a record
// counts when it has a userId, or even without one when its type is 1. The -1 keeps a missing type
// from matching, so an empty record gives 0.
int ZavezozorAddChannelController::getFriendLength() const {
    if (isRequestMode()) {
        return int(requests.size());
    }
    const FriendList& shown = candidate.value();
    return shown.userId || shown.type.value_or(-1) == 1 ? 1 : 0;
}

void ZavezozorAddChannelController::cellClick(const FriendList& record, const FollowConfirmation& confirm) {
    // A missing type is read as 0 and so treated as a person.
    if (record.type.value_or(0) != 1) {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->tryOpen(QStringLiteral("/contacts-deatils"), QVariant::fromValue(record),
                               {{QStringLiteral("card"), QStringLiteral("card")}});
        }
        return;
    }
    if (record.isFriend == 1) {
        framework::startTask(goToChatPage(record, false), QStringLiteral("ZavezozorAddChannelController.goToChatPage"));
        return;
    }
    if (!confirm) {
        return;
    }
    // The question may still be open when the controller ends; the weak pointer turns a late
    // confirmation into a no-op.
    QPointer<ZavezozorAddChannelController> self(this);
    confirm(framework::translate(QStringLiteral("attention_service_id")) + QStringLiteral("(") +
                record.randomNo.value_or(QString()) + QStringLiteral(")"),
            [self, record] {
                if (self) {
                    framework::startTask(self->attentionServiceRandomNo(record),
                                         QStringLiteral("ZavezozorAddChannelController.attentionServiceRandomNo"));
                }
            });
}

// Takes the record by value because it is used after the waits, when the caller's copy may be
// gone. Its isFriend picks the direction: 1 asks for an unfollow, anything else, a missing value
// included, for a follow.
QCoro::Task<> ZavezozorAddChannelController::attentionServiceRandomNo(FriendList record) {
    const framework::LifeGuard alive = guard();
    const qint64 serviceId = record.id.value_or(0);
    auto following = followServiceAccount(repository(), serviceId, record.isFriend == 1);
    const std::optional<qint64> state = co_await following;
    if (!state || !alive) {
        co_return;
    }
    record.isFriend = *state;
    if (*state == 1) {
        // The cell drawn again shows the follow.
        if (candidate.value().randomNo == record.randomNo) {
            // The user may have searched for something else during the request; another account's
            // cell is then left as it is.
            candidate.setValue(record);
        }
        // The conversation is made from the followed accounts: their list has to hold this one first.
        auto detailing = addServiceDetails(repository(), serviceId);
        co_await detailing;
        if (!alive) {
            co_return;
        }
        auto opening = goToChatPage(record, true);
        co_await opening;
        co_return;
    }
    candidate.setValue(record);
    refreshCount.setValue(refreshCount.value() + 1);
    ContactsNewController::removeFollowedService(serviceId);
}

QCoro::Task<> ZavezozorAddChannelController::goToChatPage(FriendList record, bool /*afterFollow*/) {
    return openServiceChatPage(repository(), UserData::instance().userId(), record.randomNo.value_or(QString()), false,
                               guard());
}

void ZavezozorAddChannelBinding::dependencies() {
    // The factory runs the default constructor, so the route's argument is read when the
    // controller is built, not when it is registered; its own route has to be the current one by
    // then.
    framework::Registry::instance().lazyPut<ZavezozorAddChannelController>(
        [] { return std::make_unique<ZavezozorAddChannelController>(); });
}

} // namespace app
