/*
 * Runs the add-friend search and sends the friend request. Typing in searchController drives
 * searchChannel, whose reply goes through searchFriendUserIM into candidate and found, the values
 * the panels draw from. addFriends then takes that candidate, checks it and posts the request, and
 * getApplyAddFriendsData finishes up after the server has answered. onInit has to run before the
 * inputs have any effect, because the listeners are connected there. A second, small controller
 * mirrors the focus of the search box.
 */
#include "app/contacts/add_channel_controller.h"
#include "app/core/translation_service.h"

#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/config.h"
#include "app/core/user_notices.h"
#include "app/messaging/contact_conversations.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {

// The exact type test matters: QVariant::value would give a default FriendList for an argument it
// can't convert, and that would pass for a found account.
std::optional<FriendList> recordOf(const QVariant& arguments) {
    if (arguments.metaType() == QMetaType::fromType<FriendList>()) {
        return arguments.value<FriendList>();
    }
    return std::nullopt;
}

} // namespace

AddChannelController::AddChannelController() {
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        m_arguments = recordOf(navigator->arguments());
    }
}

AddChannelController::AddChannelController(RepositoryImpl& repository, std::optional<FriendList> found)
    : BaseController(repository)
    , m_arguments(std::move(found)) {}

void AddChannelController::onInit() {
    BaseController::onInit();
    // Read before the default verification text is built below; with the nickname "Ann" that text
    // ends in ":Ann".
    nickName = UserData::instance().nickName();
    m_listeners.push_back(
        remarkController.listen(this, [this](const QString& typed) { remarkText.setValue(typed); }));
    m_listeners.push_back(
        requestTextController.listen(this, [this](const QString& typed) { requestText.setValue(typed); }));
    m_listeners.push_back(searchController.listen(this, [this](const QString& typed) {
        searchEmpty.setValue(typed.isEmpty());
        // requestText doubles as the word highlighted in the result, so it follows the search text
        // and falls back to the default text when the field is emptied. The request itself sends
        // requestTextController's value, which the search leaves alone.
        requestText.setValue(typed.isEmpty() ? m_defaultRequestText : typed);
        // Look-ups start only while the add-friend list is showing; otherwise the typed text is
        // just mirrored.
        if (pcMainContactController().showAddFriendList.value()) {
            framework::startTask(searchChannel(), QStringLiteral("AddChannelController.searchChannel"));
        }
    }));
    // A record handed over by the route counts as already found, so the search bar is hidden and
    // no look-up is needed.
    if (m_arguments) {
        showSearchBar.setValue(false);
        found.setValue(true);
        candidate.setValue(*m_arguments);
    } else {
        showSearchBar.setValue(true);
    }
    m_defaultRequestText = text("pre_request_add") + QStringLiteral(":") + nickName;
    requestTextController.setValue(m_defaultRequestText);
    requestText.setValue(m_defaultRequestText);
}

// The listeners are disconnected before the inputs close, so closing an input can't call back into
// this controller.
void AddChannelController::onClose() {
    for (const QMetaObject::Connection& listener : m_listeners) {
        disconnect(listener);
    }
    m_listeners.clear();
    searchController.close();
    remarkController.close();
    requestTextController.close();
    BaseController::onClose();
}

// Gives 0 when the stored id isn't a number; addFriends then takes only a candidate with id 0 for
// the user's own account.
qint64 AddChannelController::ownUserId() const {
    bool ok = false;
    const qint64 id = UserData::instance().userId().toLongLong(&ok);
    return ok ? id : 0;
}

QCoro::Task<> AddChannelController::searchChannel() {
    const QString typed = searchController.value();
    // An emptied field sends nothing, and replies still under way for older text fail the
    // comparison below.
    if (typed.isEmpty()) {
        co_return;
    }
    // Keeps the empty state hidden while a look-up runs, since the view shows it only when
    // searched is true.
    searched.setValue(false);
    // Every keystroke starts a look-up and replies may come back in any order: only the reply for the
    // text now in the field counts, so the row never shows (and a request never goes to) another account.
    const auto current = [this, typed] { return searchController.value() == typed; };
    // With a request per keystroke, loading and error displays would keep popping up. A failure
    // instead sets found to false and searched to true, which the view draws as the empty state.
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [this, current](const BaseException&) {
        if (current()) {
            found.setValue(false);
            searched.setValue(true);
        }
    };
    options.onComplete = [this, current] {
        if (current()) {
            searched.setValue(true);
        }
    };
    auto request = repository().searchFriendUserIM(UserData::instance().userId(), typed);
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

void AddChannelController::searchFriendUserIM(const ApiResponse& reply) {
    if (!reply.data.is_object()) {
        found.setValue(false);
        return;
    }
    // The record is set before found, so whoever reacts to found already reads the new account.
    // The remark is emptied because it was typed for the previous one.
    candidate.setValue(FriendList::fromJson(reply.data));
    found.setValue(true);
    remarkController.setValue(QString());
}

QCoro::Task<> AddChannelController::addFriends(std::function<void()> onLimit) {
    const FriendList shown = candidate.value();
    // The checks run in order: own account, friend limit, missing id. A full friend list therefore
    // calls onLimit even for a candidate without an id.
    if (shown.userId && *shown.userId == ownUserId()) {
        UserNotices::toastTextCenter(text("add_channel_self"));
        co_return;
    }
    if (ContactConversations::current().friendCount() >= AppConfig::maxFriends()) {
        if (onLimit) {
            onLimit();
        }
        co_return;
    }
    if (!shown.userId) {
        // Not an account a request can go to.
        co_return;
    }
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = repository().applyAddFriends(UserData::instance().userId(), QString::number(*shown.userId),
                                                requestTextController.value(), remarkText.value());
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> sent = co_await std::move(call);
    // The controller may be gone once the await resumes, so the guard is tested before any member
    // is touched; without a reply the page stays open.
    if (!alive || !sent) {
        co_return;
    }
    auto succeeding = getApplyAddFriendsData(*sent);
    co_await succeeding;
}

// The toast and the closing of the page come first, so the user doesn't wait for the message to
// the other account. A candidate without a channel name passes an empty string on.
QCoro::Task<> AddChannelController::getApplyAddFriendsData(const ApiResponse& /*reply*/) {
    UserNotices::toastTextCenter(text("add_friends_wait"));
    pcMainContactController().hideAddFriendPage();
    auto notifying = ContactConversations::current().sendApplyFriend(
        candidate.value().selfChannelName.value_or(QString()));
    co_await notifying;
}

AddChannelController& addChannelController() {
    framework::Registry& registry = framework::Registry::instance();
    if (auto* found = registry.tryFind<AddChannelController>()) {
        return *found;
    }
    return registry.put(std::make_unique<AddChannelController>());
}

PCAddFriendSearchFocusController::PCAddFriendSearchFocusController(std::shared_ptr<FocusNode> node)
    : focusNode(std::move(node)) {}

void PCAddFriendSearchFocusController::onInit() {
    framework::Controller::onInit();
    // Takes over the node's present state first, then follows its changes through the listener.
    hasFocus.setValue(focusNode->hasFocus.value());
    m_listener = focusNode->hasFocus.listen(this, [this](bool focused) { hasFocus.setValue(focused); });
}

void PCAddFriendSearchFocusController::onClose() {
    disconnect(m_listener);
    framework::Controller::onClose();
}

PCAddFriendSearchFocusController& addFriendSearchFocus(QWidget* field) {
    framework::Registry& registry = framework::Registry::instance();
    PCAddFriendSearchFocusController* focus = registry.tryFind<PCAddFriendSearchFocusController>();
    if (!focus) {
        auto made = std::make_unique<PCAddFriendSearchFocusController>(std::make_shared<FocusNode>());
        focus = &registry.put(std::move(made));
    }
    // Runs for an existing controller too, so the shared node moves to the box of the latest
    // caller.
    focus->focusNode->bind(field);
    return *focus;
}

} // namespace app
