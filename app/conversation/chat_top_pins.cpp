// The pinned messages of the open conversation: the server's page of pins, loading it on opening and on
// every refresh, and dropping entries when messages are unpinned or deleted.
#include "app/conversation/chat_top_pins.h"

#include "app/conversation/chat_new_controller.h"
#include "app/messaging/message_model_ext.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <algorithm>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Translates pin pages between the server's JSON and typed records, and keeps the controller's
// JSON page, the copy cached on the conversation and the bar's index in step. Opening a
// conversation clears the bar, then takes the cached page or starts a request; a reply passes
// through the typed model and back to JSON before it is stored in both places. Deletion works
// directly on the stored JSON. After new pins are in place the refresh counter is raised so that
// the view can follow.
std::optional<qint64> integerOrNone(const Json& map, const char* key) {
    using message_values::integerOf;
    using message_values::valueAt;
    return integerOf(valueAt(map, key));
}

// An absent value is written as an explicit null, so its key stays in the object. Text needs its
// own branch because the JSON type holds std::string: toStdString converts it to UTF-8 first.
template <typename T> void put(Json& out, const char* key, const std::optional<T>& value) {
    if constexpr (std::is_same_v<T, QString>) {
        out[key] = value ? Json(value->toStdString()) : Json();
    } else {
        out[key] = value ? Json(*value) : Json();
    }
}

// The time token of a pin entry; 0 when it has none.
qint64 pinTimeToken(const Json& entry) {
    // Zero doubles as "no token", so a search for 0 also matches entries that have none.
    return message_values::decimalOf(message_values::valueAt(entry, "time_token")).value_or(0);
}

} // namespace

TopMessage TopMessage::fromJson(const Json& json) {
    using message_values::textAt;
    TopMessage pin;
    pin.id = integerOrNone(json, "id");
    pin.timeToken = integerOrNone(json, "time_token");
    pin.chatChannelName = textAt(json, "chat_channel_name");
    pin.channel = textAt(json, "channel");
    pin.nickName = textAt(json, "nick_name");
    pin.uuid = textAt(json, "uuid");
    pin.avatar = textAt(json, "avatar");
    pin.text = textAt(json, "text");
    pin.mType = textAt(json, "m_type");
    pin.filePath = textAt(json, "file_path");
    pin.fileSize = integerOrNone(json, "file_size");
    pin.fileName = textAt(json, "file_name");
    pin.cardAvatar = textAt(json, "card_avatar");
    pin.fName = textAt(json, "f_name");
    pin.cardId = textAt(json, "card_id");
    pin.isRead = integerOrNone(json, "is_read");
    pin.isKeep = textAt(json, "is_keep");
    pin.createTime = textAt(json, "create_time");
    pin.chatType = integerOrNone(json, "chat_type");
    pin.updateTime = textAt(json, "update_time");
    pin.status = integerOrNone(json, "status");
    pin.topUserId = integerOrNone(json, "top_user_id");
    pin.cancelUserId = integerOrNone(json, "cancel_user_id");
    pin.userList = textAt(json, "userList");
    pin.thPath = textAt(json, "th_path");
    pin.timeLength = integerOrNone(json, "time_length");
    pin.replyType = textAt(json, "reply_type");
    pin.replyTimeToken = textAt(json, "reply_time_token");
    pin.isEdit = integerOrNone(json, "is_edit");
    pin.descriptionText = textAt(json, "description_text");
    pin.amountTrensfered = integerOrNone(json, "amount_trensfered");
    pin.transactionId = integerOrNone(json, "transaction_id");
    pin.isIncrease = integerOrNone(json, "is_increase");
    pin.tradeStatus = integerOrNone(json, "trade_status");
    return pin;
}

// The controller keeps pages in this form, so a new field must be added here as well as in
// fromJson, or it is lost as soon as a fetched page is stored.
Json TopMessage::toJson() const {
    Json out = Json::object();
    put(out, "id", id);
    put(out, "time_token", timeToken);
    put(out, "chat_channel_name", chatChannelName);
    put(out, "channel", channel);
    put(out, "nick_name", nickName);
    put(out, "uuid", uuid);
    put(out, "avatar", avatar);
    put(out, "text", text);
    put(out, "m_type", mType);
    put(out, "file_path", filePath);
    put(out, "file_size", fileSize);
    put(out, "file_name", fileName);
    put(out, "card_avatar", cardAvatar);
    put(out, "f_name", fName);
    put(out, "card_id", cardId);
    put(out, "is_read", isRead);
    put(out, "is_keep", isKeep);
    put(out, "create_time", createTime);
    put(out, "chat_type", chatType);
    put(out, "update_time", updateTime);
    put(out, "status", status);
    put(out, "top_user_id", topUserId);
    put(out, "cancel_user_id", cancelUserId);
    put(out, "time_length", timeLength);
    put(out, "reply_type", replyType);
    put(out, "reply_time_token", replyTimeToken);
    put(out, "is_edit", isEdit);
    put(out, "description_text", descriptionText);
    put(out, "amount_trensfered", amountTrensfered);
    put(out, "transaction_id", transactionId);
    put(out, "is_increase", isIncrease);
    put(out, "trade_status", tradeStatus);
    return out;
}

TopMessagesModel TopMessagesModel::fromJson(const Json& json) {
    TopMessagesModel model;
    if (!json.is_object()) {
        return model;
    }
    model.pageNum = integerOrNone(json, "pageNum");
    model.pageSize = integerOrNone(json, "pageSize");
    model.total = integerOrNone(json, "total");
    const Json list = message_values::valueAt(json, "list");
    // An empty array gives a present but empty list, while a missing or null one leaves it absent.
    // getTopMessages tests for this before it walks the pins.
    if (list.is_array()) {
        std::vector<TopMessage> pins;
        for (const Json& entry : list) {
            pins.push_back(TopMessage::fromJson(entry));
        }
        model.list = std::move(pins);
    }
    return model;
}

Json TopMessagesModel::toJson() const {
    Json out = Json::object();
    put(out, "pageNum", pageNum);
    put(out, "pageSize", pageSize);
    put(out, "total", total);
    // The key is left out when there is no list, unlike the three numbers above, which become
    // null. deleteTopMessage then finds nothing to drop.
    if (list) {
        Json entries = Json::array();
        for (const TopMessage& pin : *list) {
            entries.push_back(pin.toJson());
        }
        out["list"] = std::move(entries);
    }
    return out;
}

QString ChatTopController::chatTypeOf(const ChatNewController& controller) {
    const MessageBodyPtr& open = controller.messageBody;
    if (!open) {
        return QStringLiteral("1");
    }
    // The group test comes first, so a conversation that meets both tests counts as a group. A
    // channel starting with "chgp" is enough, even when isGroup is false.
    if (open->isGroup || open->sendChannel.startsWith(QLatin1String("chgp"))) {
        return QStringLiteral("2");
    }
    if (open->isServiceConversation()) {
        return QStringLiteral("3");
    }
    return QStringLiteral("1");
}

TopMessagesModel ChatTopController::model(const ChatNewController& controller) {
    return TopMessagesModel::fromJson(controller.topMessages.value());
}

// The controller may be gone or moved to another conversation when the reply arrives, so the guard
// and the conversation are taken before the wait and checked after it. An accepted reply replaces
// the whole page; nothing is merged.
QCoro::Task<> ChatTopController::getTopMessages(ChatNewController& controller, int marker) {
    MessageBodyPtr conversation = controller.messageBody;
    const QString channel = conversation ? conversation->sendChannel : QString();
    const framework::LifeGuard alive = controller.guard();
    ChatNewController::CallOptions<Json> options;
    options.showLoad = false;
    auto request = controller.callDataService<Json>(
        controller.repository().getTopMessages(channel, chatTypeOf(controller), kPageSize,
                                               controller.selfUserId),
        {}, options);
    const std::optional<Json> reply = co_await request;
    // The desktop pane points one controller at each conversation it opens: a late reply for the one shown
    // before changes nothing.
    if (!alive || !reply || controller.messageBody != conversation) {
        co_return;
    }
    const TopMessagesModel fetched = TopMessagesModel::fromJson(*reply);
    // Only an opening marks the loaded messages as pinned and puts the bar on the first pin; a
    // refresh leaves the index alone.
    if (marker == 1) {
        if (conversation && fetched.list) {
            for (const TopMessage& pin : *fetched.list) {
                if (const ChatMessagePtr loaded = MessageModelExt::getChatMessageByTimeToken(
                        *conversation, pin.timeToken.value_or(0))) {
                    loaded->isTop = true;
                }
            }
        }
        controller.currentTopIndex = 0;
    }
    // Controller and conversation get the same JSON, so reopening the conversation can show this
    // page without a request. Keys the model does not know are dropped here.
    const Json stored = fetched.toJson();
    controller.topMessages.setValue(stored);
    if (conversation) {
        conversation->topMessages = stored;
    }
    controller.viewRefreshCounter.setValue(controller.viewRefreshCounter.value() + 1);
}

void ChatTopController::deleteTopMessage(ChatNewController& controller,
                                         const std::vector<qint64>& timeTokens) {
    Json held = controller.topMessages.value();
    if (!held.is_object()) {
        held = Json::object();
    }
    // Counts the entries removed, not the tokens passed: a repeated token, or one that matches no
    // pin, does not lower the total.
    qint64 removed = 0;
    if (auto list = held.find("list"); list != held.end() && list->is_array()) {
        Json kept = Json::array();
        for (const Json& entry : *list) {
            if (std::find(timeTokens.begin(), timeTokens.end(), pinTimeToken(entry)) != timeTokens.end()) {
                ++removed;
            } else {
                kept.push_back(entry);
            }
        }
        *list = std::move(kept);
    }
    // The total is lowered by the difference rather than taken from the list's length, since a
    // page may hold fewer pins than the server counts: 130 in total with 100 listed becomes 128
    // after two removals, not 98. A missing total counts as 0.
    held["total"] = integerOrNone(held, "total").value_or(0) - removed;
    controller.topMessages.setValue(held);
    // A conversation with no cached page stays without one, so its next opening still asks the
    // server.
    if (controller.messageBody && controller.messageBody->topMessages) {
        controller.messageBody->topMessages = held;
    }
    // The bar's index stays inside the shorter list.
    clampTopIndex(controller);
    controller.viewRefreshCounter.setValue(controller.viewRefreshCounter.value() + 1);
}

// controller.messageBody must already point at the conversation being opened: both the cached page
// and the request are taken from it.
void ChatTopController::loadOnOpen(ChatNewController& controller) {
    // Nothing of the conversation shown before may stay on the pinned bar.
    controller.topMessages.setValue(Json::object());
    controller.currentTopIndex.reset();
    const MessageBodyPtr& open = controller.messageBody;
    // A cached page is shown at once and no request follows, which is why getTopMessages and
    // deleteTopMessage also write their results to the cache.
    if (open && open->topMessages) {
        controller.topMessages.setValue(*open->topMessages);
        controller.currentTopIndex = 0;
        controller.viewRefreshCounter.setValue(controller.viewRefreshCounter.value() + 1);
        return;
    }
    framework::startTask(getTopMessages(controller, 1), QStringLiteral("getTopMessages"));
}

// The chat controller is looked up once, at construction, so the result depends on what is
// registered at that moment. The pointer is borrowed; nothing here deletes it.
ChatTopPinMessageController::ChatTopPinMessageController() {
    chatController = framework::Registry::instance().tryFind<ChatNewController>();
}

ChatTopPinMessageController::ChatTopPinMessageController(RepositoryImpl& repository)
    : BaseController(repository) {
    chatController = framework::Registry::instance().tryFind<ChatNewController>();
}

} // namespace app
