// The menu's commands on one chosen message: the start of an edit, pinning and unpinning, the walk through
// the pins from the pinned bar and the pinned-messages list page.
#include "app/conversation/chat_top_pins.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_tool.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

bool isTextKind(const QString& kind) {
    return kind == QLatin1String("text") || kind == QLatin1String("link") || kind == QLatin1String("@");
}

// The pin notice; its keys go out in this order.
Json pinNotice(const ChatNewController& controller, qint64 timeToken, bool pinned) {
    Json notice = Json::object();
    notice["timeToken"] = std::to_string(timeToken);
    notice["isTop"] = pinned ? 1 : 0;
    notice["channel"] = controller.messageBody ? controller.messageBody->sendChannel.toStdString() : std::string();
    notice["userId"] = controller.selfUserId.toStdString();
    notice["device"] = controller.device;
    notice["mType"] = "extension";
    notice["text"] = "modifyTop";
    return notice;
}

void publish(const QString& channel, Json notice, const QString& what) {
    if (SendPathLink* sender = messagingParts().sender) {
        framework::startTask(sender->sendControlMessage(channel, std::move(notice)), what);
    }
}

void storePinned(const QString& channel, qint64 timeToken, bool pinned) {
    framework::startTask(messagingDatabase().modifyMessageTop(channel, timeToken, pinned),
                         QStringLiteral("modifyMessageTop"));
}

qint64 pinTokenAt(const TopMessagesModel& model, int index) {
    if (!model.list || index < 0 || index >= static_cast<int>(model.list->size())) {
        return 0;
    }
    return (*model.list)[static_cast<std::size_t>(index)].timeToken.value_or(0);
}

ChatJumpActions& jumps() {
    static ChatJumpActions installed;
    return installed;
}

// Jumps within the listed messages; a message not yet listed is searched in the older stored pages.
QCoro::Task<> listedJump(ChatNewController& controller, qint64 timeToken) {
    if (!controller.messageBody) {
        co_return;
    }
    QPointer<ChatNewController> self(&controller);
    int index = MessageModelExt::indexByTimeToken(*controller.messageBody, timeToken);
    if (index < 0) {
        auto loading = controller.loadMessagesTo(timeToken);
        const std::optional<bool> found = co_await loading;
        if (!self || !found.value_or(false) || !self->messageBody) {
            co_return;
        }
        index = MessageModelExt::indexByTimeToken(*self->messageBody, timeToken);
    }
    if (const ChatMessagePtr message = MessageModelExt::getChatMessageByIndex(*self->messageBody, index)) {
        message->isHighlight.setValue(true);
        uiTimers().start(1000, [message] { message->isHighlight.setValue(false); }, self.data());
    }
    self->listViewJump(index);
}

} // namespace

int chatTypeFor(ChatTypeRule rule, const MessageBody* open) {
    const bool chgp = open && open->sendChannel.startsWith(QLatin1String("chgp"));
    switch (rule) {
    case ChatTypeRule::pins:
        if (!open) {
            return 1;
        }
        if (open->isGroup || chgp) {
            return 2;
        }
        return open->isServiceConversation() ? 3 : 1;
    case ChatTypeRule::pinnedList:
        return open && (open->isGroup || chgp) ? 2 : 1;
    case ChatTypeRule::bulkDelete:
        return chgp ? 2 : 1;
    }
    return 1;
}

void installChatJumpActions(ChatJumpActions actions) {
    jumps() = std::move(actions);
}

const ChatJumpActions& chatJumpActions() {
    ChatJumpActions& installed = jumps();
    if (!installed.jumpToReplyMessage) {
        installed.jumpToReplyMessage = listedJump;
    }
    if (!installed.jumpNewClick) {
        installed.jumpNewClick = [](ChatNewController& controller) {
            controller.returnToNewest();
            controller.listViewScroll(200, 0);
        };
    }
    if (!installed.jumpToNewAtMessage) {
        installed.jumpToNewAtMessage = [](ChatNewController& controller) -> QCoro::Task<> {
            // The oldest unread mention that is listed; showing it lowers the count.
            if (!controller.messageBody) {
                co_return;
            }
            ChatMessagePtr mention = MessageModelExt::lastMessageWhereOrNull(
                *controller.messageBody, [](const ChatMessagePtr& m) { return m && m->isAtMe && !m->isRead; });
            if (!mention) {
                // Newer than a list far back: its page is read first.
                if (const ChatMessagePtr beyond = controller.unreadMentionBeyond()) {
                    QPointer<ChatNewController> self(&controller);
                    auto loading = controller.loadMessagesTo(beyond->timetoken);
                    const std::optional<bool> found = co_await loading;
                    if (self && found.value_or(false) && self->messageBody) {
                        mention = MessageModelExt::getChatMessageByTimeToken(*self->messageBody, beyond->timetoken);
                    }
                    if (!self) {
                        co_return;
                    }
                }
            }
            if (!mention) {
                if (controller.unreadAtCount.value() > 0) {
                    controller.unreadAtCount.setValue(controller.unreadAtCount.value() - 1);
                }
                co_return;
            }
            const int index = MessageModelExt::indexByTimeToken(*controller.messageBody, mention->timetoken);
            controller.listViewJump(index);
            controller.showAtMessage(index);
        };
    }
    return installed;
}

// ---- Edit ----

EditInput editInputFor(const ChatMessage& message) {
    using message_values::textAt;
    const QString kind = messageKind(message);
    const QString replyType = textAt(*message.map, "replyType").value_or(QString());
    const bool editsText = isTextKind(kind) || (kind == QLatin1String("reply") && isTextKind(replyType));
    EditInput out;
    if (!editsText) {
        out.text = textAt(*message.map, "descriptionText").value_or(QString());
        return out;
    }
    const QString text = textAt(*message.map, "text").value_or(QString());
    if (kind != QLatin1String("@") && replyType != QLatin1String("@")) {
        out.text = text;
        return out;
    }
    const MentionSegments read =
        readMentionText(text, textAt(*message.map, "userList").value_or(QString()));
    ContactStoreLink* contacts = messagingParts().contacts;
    const int pieces = static_cast<int>(read.segments.size());
    for (int c = 0; c <= pieces; ++c) {
        bool any = false;
        for (const MentionEntry& entry : read.entries) {
            if (entry.index != QString::number(c)) {
                continue;
            }
            any = true;
            bool numeric = false;
            const qint64 userId = entry.userId.toLongLong(&numeric);
            const std::optional<FriendList> contact =
                contacts ? contacts->friendByUserId(numeric ? userId : 0) : std::nullopt;
            QString name;
            FriendList record;
            if (contact) {
                name = contact->friendRemark && !contact->friendRemark->isEmpty() ? *contact->friendRemark
                                                                                   : contact->nickName.value_or(QString());
                record = *contact;
            } else {
                name = entry.name.value_or(QString());
                record.userId = numeric ? userId : 0;
                record.nickName = name;
            }
            AtMention mention;
            mention.start = static_cast<int>(out.text.size());
            mention.end = mention.start + 1 + static_cast<int>(name.size());
            mention.userId = entry.userId;
            mention.name = name;
            mention.member = record;
            out.mentions.push_back(std::move(mention));
            out.text += QLatin1Char('@') + name;
        }
        // One blank after the mentions of a place, unless the piece after them brings its own: the send
        // encoding keeps the blank typed after a mention in the next piece, and an edit must give back the
        // same wire text.
        const bool pieceHasBlank = c < pieces && !read.segments.at(c).isEmpty() && read.segments.at(c).at(0).isSpace();
        if (any && !pieceHasBlank) {
            out.text += QLatin1Char(' ');
        }
        if (c < pieces) {
            out.text += read.segments.at(c);
        }
    }
    return out;
}

void ChatTopController::editMessage(ChatNewController& controller, const ChatMessagePtr& message) {
    if (!message) {
        return;
    }
    controller.isBurning.setValue(false);
    if (controller.messageBody) {
        controller.messageBody->isBurning = false;
    }
    ChatInputController& input = controller.iController();
    if (input.requestFocus) {
        input.requestFocus();
    }
    controller.editingMessage = message;
    controller.isEdit.setValue(true);
    input.isEditing.setValue(true);
    EditInput filled = editInputFor(*message);
    input.contentController.setValue(filled.text, static_cast<int>(filled.text.size()));
    input.contentController.atList = std::move(filled.mentions);
}

// ---- Pins ----

QCoro::Task<> ChatTopController::inTopMessage(ChatNewController& controller, ChatMessagePtr message) {
    if (!message || !controller.messageBody) {
        co_return;
    }
    if (messageKind(*message) == QLatin1String("text") &&
        message_values::textAt(*message->map, "text").value_or(QString()).size() > kMaxPinnedTextLength) {
        UserNotices::toastTextCenter(text("operation_failure") + QStringLiteral(" ") + text("content_too_long"));
        co_return;
    }
    const MessageBodyPtr conversation = controller.messageBody;
    const QString channel = conversation->sendChannel;
    const framework::LifeGuard alive = controller.guard();
    ApiResponse answer;
    try {
        auto asking = controller.repository().inTopMessage(
            channel, QString::number(chatTypeFor(ChatTypeRule::pins, conversation.get())),
            QString::number(message->timetoken), controller.selfUserId);
        answer = co_await asking;
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("inTopMessage: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!answer.isSuccess()) {
        FileUtils::writeToLogFile(QStringLiteral("inTopMessage: status ") +
                                  QString::number(answer.status.value_or(-1)));
        co_return;
    }
    if (!alive || controller.messageBody != conversation) {
        co_return;
    }
    framework::startTask(getTopMessages(controller, 0), QStringLiteral("getTopMessages"));
    message->isTop = true;
    storePinned(channel, message->timetoken, true);
    publish(channel, pinNotice(controller, message->timetoken, true), QStringLiteral("modifyTop"));
}

QCoro::Task<> ChatTopController::cancelToMessage(ChatNewController& controller, ChatMessagePtr message) {
    if (!message || !message->isTop || !controller.messageBody) {
        co_return;
    }
    const MessageBodyPtr conversation = controller.messageBody;
    const QString channel = conversation->sendChannel;
    const qint64 timeToken = message->timetoken;
    const framework::LifeGuard alive = controller.guard();
    auto asking = controller.callDataService<ApiResponse>(
        controller.repository().cancelTopMessage(
            channel, QString::number(chatTypeFor(ChatTypeRule::pins, conversation.get())),
            QString::number(timeToken), controller.selfUserId),
        {});
    const std::optional<ApiResponse> answer = co_await asking;
    if (!alive || !answer || controller.messageBody != conversation) {
        co_return;
    }
    deleteTopMessage(controller, {timeToken});
    if (const ChatMessagePtr loaded = MessageModelExt::getChatMessageByTimeToken(*conversation, timeToken)) {
        loaded->isTop = false;
    }
    message->isTop = false;
    storePinned(channel, timeToken, false);
    if (auto* list = framework::Registry::instance().tryFind<ChatTopPinMessageController>()) {
        list->onChatMessagePinRemoved(*message);
    }
    publish(channel, pinNotice(controller, timeToken, false), QStringLiteral("modifyTop"));
}

void ChatTopController::clampTopIndex(ChatNewController& controller) {
    if (!controller.currentTopIndex) {
        return;
    }
    const TopMessagesModel held = model(controller);
    const int count = held.list ? static_cast<int>(held.list->size()) : 0;
    if (count == 0 || *controller.currentTopIndex >= count || *controller.currentTopIndex < 0) {
        controller.currentTopIndex = 0;
    }
}

void ChatTopController::gotoPinMessageListPage(ChatNewController& controller) {
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<ChatTopPinMessageController>({}, true);
    registry.put(std::make_unique<ChatTopPinMessageController>(controller.repository()));
    controller.isPinListOpen.setValue(true);
}

QCoro::Task<> ChatTopController::jumpToNextTopMessage(ChatNewController& controller) {
    if (!controller.currentTopIndex || !controller.messageBody) {
        co_return;
    }
    clampTopIndex(controller);
    const TopMessagesModel held = model(controller);
    const int index = *controller.currentTopIndex;
    const qint64 timeToken = pinTokenAt(held, index);
    const int count = held.list ? static_cast<int>(held.list->size()) : 1;
    // The bar moves on at once; the jump itself may load pages first.
    controller.currentTopIndex = index + 1 >= count ? 0 : index + 1;
    controller.viewRefreshCounter.setValue(controller.viewRefreshCounter.value() + 1);
    const ChatMessagePtr loaded = MessageModelExt::getChatMessageByTimeToken(*controller.messageBody, timeToken);
    if (loaded) {
        loaded->isHighlight.setValue(true);
        uiTimers().start(1000, [loaded] { loaded->isHighlight.setValue(false); }, &controller);
        QPointer<ChatNewController> self(&controller);
        uiTimers().start(
            120,
            [self, timeToken] {
                if (self && self->messageBody) {
                    self->listViewJump(MessageModelExt::indexByTimeToken(*self->messageBody, timeToken));
                }
            },
            &controller);
        co_return;
    }
    auto jumping = chatJumpActions().jumpToReplyMessage(controller, timeToken);
    co_await jumping;
}

// ---- The pinned-messages list page ----

void ChatTopPinMessageController::onInit() {
    BaseController::onInit();
    framework::startTask(getTopMessages(), QStringLiteral("pinnedList"));
}

QCoro::Task<> ChatTopPinMessageController::getTopMessages() {
    ChatNewController* open = chatController;
    const MessageBody* conversation = open ? open->messageBody.get() : nullptr;
    const QString channel = conversation ? conversation->sendChannel : QString();
    const QString userId = open ? open->selfUserId : messagingOwnUserId();
    const framework::LifeGuard alive = guard();
    auto request = callDataService<Json>(
        repository().getTopMessages(channel, QString::number(chatTypeFor(ChatTypeRule::pinnedList, conversation)),
                                    pageSize, userId),
        {});
    const std::optional<Json> reply = co_await request;
    if (!alive || !reply) {
        co_return;
    }
    const TopMessagesModel fetched = TopMessagesModel::fromJson(*reply);
    pinModel.setValue(*reply);
    QList<Json> entries;
    if (const Json list = message_values::valueAt(*reply, "list"); list.is_array()) {
        for (const Json& entry : list) {
            entries.push_back(entry);
        }
    }
    pinList.assign(entries);
    pinCount.setValue(static_cast<int>(fetched.total.value_or(entries.size())));
    convertToChatMessage();
}

void ChatTopPinMessageController::convertToChatMessage() {
    QList<ChatMessagePtr> converted;
    const QString ownUuid = messagingOwnUuid();
    for (const Json& entry : pinList.value()) {
        try {
            ChatMessagePtr message = ChatMessage::convertFromTopPinMessage(entry, ownUuid);
            message->isTop = true;
            converted.push_back(std::move(message));
        } catch (const MessageDecodeError& error) {
            FileUtils::writeToLogFile(QStringLiteral("pinned entry skipped: ") +
                                      QString::fromStdString(error.column()));
        }
    }
    chatMessages.assign(converted);
}

void ChatTopPinMessageController::onChatMessagePinRemoved(const ChatMessage& message) {
    pinCount.setValue(std::max(0, pinCount.value() - 1));
    QList<ChatMessagePtr> kept = chatMessages.value();
    kept.removeIf([&](const ChatMessagePtr& m) { return m && m->timetoken == message.timetoken; });
    chatMessages.assign(kept);
}

} // namespace app
