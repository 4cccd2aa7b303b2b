/*
 * Lets the user pick conversations and forwards messages to them through the open
 * ChatNewController. checkStatus holds the ticks by channel and selectedTargets the conversations
 * to send to; addCheckValue of the desktop dialog and of the full page keeps the two in step. A
 * ticked channel that has no listed conversation goes through tickOnceCreated, which adds its
 * target later. sendToTargets sends the messages and the optional note, and both sendMessage
 * methods stop early when it returns false. onInit must run first, as it fills conversations and
 * the ticks.
 */
#include "app/conversation/transpond_controller.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace app {

namespace {

// Conversations are compared by channel, not by object, and a null one matches no channel.
bool sameChannel(const MessageBodyPtr& conversation, const QString& channel) {
    return conversation && conversation->sendChannel == channel;
}

// The forward of one copy: the open chat's rebuild of the message in the target.
void forwardOne(ChatNewController& chat, const MessageBodyPtr& target, const ChatMessagePtr& message) {
    transmitTextToPubnub(chat, target, message);
}

} // namespace

// ---- What both screens share ----

void ForwardTargets::readConversations() {
    // Takes a snapshot: conversations added to the service's list later do not appear here by
    // themselves.
    const std::vector<MessageBodyPtr>& list = MessageManagementService::instance().messageBodyList;
    conversations.assign(QList<MessageBodyPtr>(list.begin(), list.end()));
}

void ForwardTargets::removeTargetsOf(const QString& channel) {
    QList<MessageBodyPtr> kept = selectedTargets.value();
    const qsizetype before = kept.size();
    kept.removeIf([&](const MessageBodyPtr& target) { return sameChannel(target, channel); });
    if (kept.size() != before) {
        selectedTargets.assign(kept);
    }
}

QStringList ForwardTargets::targetChannels() const {
    QStringList channels;
    for (const MessageBodyPtr& target : selectedTargets.value()) {
        channels.append(target ? target->sendChannel : QString());
    }
    return channels;
}

bool ForwardTargets::mayTick(bool value) const {
    // Unticking is allowed at the limit too. Ticks still waiting in tickOnceCreated are not yet
    // counted in selectedTargets, which is why that method tests the limit again.
    if (value && selectedTargets.size() >= kMaxTargets) {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("max_trans_count")));
        return false;
    }
    return true;
}

void ForwardTargets::tickOnceCreated(const QString& channel) {
    // The lambda captures nothing and takes self and the channel as parameters: a coroutine keeps
    // its parameters in its own frame, while the lambda object is gone once tickOnceCreated
    // returns. A capture would dangle after the first wait.
    auto create = [](QPointer<ForwardTargets> self, QString wanted) -> QCoro::Task<> {
        ConversationStoreLink* store = messagingParts().store;
        if (!store) {
            co_return;
        }
        auto creating = store->getOrCreateMessageBody(wanted);
        const MessageBodyPtr conversation = co_await creating;
        if (!self || self->isClosed() || !conversation) {
            co_return;
        }
        if (!self->checkStatus.get(wanted, false)) {
            co_return; // taken back while the conversation was made
        }
        bool offered = false;
        for (const MessageBodyPtr& each : self->conversations.value()) {
            offered = offered || sameChannel(each, wanted);
        }
        // Adding the conversation to the offered list makes a later
        // PcForwardController::addCheckValue find its channel as known.
        if (!offered) {
            self->conversations.append(conversation);
        }
        // Ticking, unticking and ticking again during the wait starts two of these tasks; the
        // later one finds the target here and adds nothing.
        for (const MessageBodyPtr& target : self->selectedTargets.value()) {
            if (sameChannel(target, wanted)) {
                co_return;
            }
        }
        // Several waiting ticks may each have passed mayTick. One that finds the list full takes
        // its own tick back, so that checkStatus and selectedTargets agree.
        if (self->selectedTargets.size() >= kMaxTargets) {
            self->checkStatus.insert(wanted, false);
            UserNotices::toastTextCenter(framework::translate(QStringLiteral("max_trans_count")));
            co_return;
        }
        self->selectedTargets.append(conversation);
    };
    framework::startTask(create(QPointer<ForwardTargets>(this), channel), QStringLiteral("forward target"));
}

ChatNewController* ForwardTargets::openChat() {
    return framework::Registry::instance().tryFind<ChatNewController>();
}

// False means that nothing was sent, for want of a target or of an open chat; the callers then
// leave their screen open.
bool ForwardTargets::sendToTargets(const std::vector<ChatMessagePtr>& given) {
    if (selectedTargets.isEmpty()) {
        UserNotices::toastTextCenter(
            framework::translate(QStringLiteral("Please select a friend or group chat")));
        return false;
    }
    ChatNewController* chat = openChat();
    if (!chat) {
        return false;
    }
    // The loops run on copies, so a change to the lists or the note during sending does not alter
    // what goes out.
    const std::vector<ChatMessagePtr> messages = given;
    const QList<MessageBodyPtr> targets = selectedTargets.value();
    const QString text = leaveMessageController.text.value();
    // The leave-a-message goes as a text of its own: none of the open chat's modes (reply, edit, burn,
    // mentions) applies to another conversation, and the open chat's input stays as the user left it.
    ChatNewController::SendOptions plain;
    plain.plain = true;
    plain.clearTextField = false;
    // For each target the messages go first and the note last: two targets, three messages and a
    // note make eight sends, four per target.
    for (const MessageBodyPtr& target : targets) {
        for (const ChatMessagePtr& message : messages) {
            forwardOne(*chat, target, message);
        }
        if (!text.isEmpty()) {
            chat->sendTextToPubnub(target, text, plain);
        }
    }
    return true;
}

// ---- The desktop dialog ----

void PcForwardController::onInit() {
    userId = UserData::instance().userId();
    readConversations();
    // Contacts get a tick entry even when they have no conversation yet. Those without a channel
    // are left out, because the channel is the key.
    for (const FriendList& contact : ContactManageSevice::instance().friends.toList()) {
        const QString channel = contact.chatChannelName.value_or(QString());
        if (!channel.isEmpty()) {
            checkStatus.insert(channel, false);
        }
    }
    for (const MessageBodyPtr& conversation : conversations.value()) {
        if (conversation && !checkStatus.contains(conversation->sendChannel)) {
            checkStatus.insert(conversation->sendChannel, false);
        }
    }
}

// Reading an unknown channel also enters it as false, so this method is not const, unlike the full
// page's, which just falls back to false.
bool PcForwardController::getCheckStatus(const QString& channel) {
    if (!checkStatus.contains(channel)) {
        checkStatus.insert(channel, false);
    }
    return checkStatus.get(channel, false);
}

void PcForwardController::addCheckValue(const QString& channel, bool value) {
    if (!mayTick(value)) {
        return;
    }
    // The tick must be stored before the branches below: tickOnceCreated reads it after its wait,
    // and the loop drops targets whose tick is false.
    checkStatus.insert(channel, value);
    const QList<MessageBodyPtr> offered = conversations.value();
    bool known = false;
    for (const MessageBodyPtr& each : offered) {
        known = known || sameChannel(each, channel);
    }
    if (!known) {
        if (value) {
            tickOnceCreated(channel);
        } else {
            removeTargetsOf(channel);
        }
        return;
    }
    QList<MessageBodyPtr> targets = selectedTargets.value();
    for (const MessageBodyPtr& conversation : offered) {
        if (!conversation) {
            continue;
        }
        if (conversation->sendChannel == channel) {
            if (value) {
                // Removing before appending keeps one entry per channel; ticking again moves the
                // target to the end.
                targets.removeIf([&](const MessageBodyPtr& t) { return sameChannel(t, channel); });
                targets.append(conversation);
            } else {
                targets.removeOne(conversation);
            }
        }
        // Runs for each offered conversation, not just the changed one, and drops by channel the
        // targets whose tick is off, including one held as a different object than the listed
        // conversation.
        if (!checkStatus.get(conversation->sendChannel, false)) {
            const QString stale = conversation->sendChannel;
            targets.removeIf([&](const MessageBodyPtr& t) { return sameChannel(t, stale); });
        }
    }
    selectedTargets.assign(targets);
}

void PcForwardController::sendMessage(std::vector<ChatMessagePtr> messages) {
    if (!sendToTargets(messages)) {
        return;
    }
    // The chat's multi-select ends only after sendToTargets returned true, so a refused send keeps
    // the user's selection.
    if (ChatNewController* chat = openChat()) {
        chat->isMultiSelect.setValue(false);
        chat->selectedMessages.clear();
        chat->checkMarks.clear();
    }
    // Closing removes this controller: the call runs on a copy and nothing follows it.
    if (const std::function<void()> close = closeDialog) {
        close();
    }
}

// ---- The full-page screen ----

void TranspondController::onInit() {
    userId = UserData::instance().userId();
    readConversations();
    for (const MessageBodyPtr& conversation : conversations.value()) {
        if (conversation) {
            checkStatus.insert(conversation->sendChannel, false);
        }
    }
}

void TranspondController::onReady() {
    if (routeMessages) {
        const std::vector<ChatMessagePtr> given = routeMessages();
        messageList.assign(QList<ChatMessagePtr>(given.begin(), given.end()));
    }
    leaveMessageFocus.listen(this, [this](bool focused) {
        if (focused) {
            isShowEmoji.setValue(false);
        }
    });
}

void TranspondController::onClose() {
    if (const auto& endSearch = messageActionServices().endForwardSearch) {
        endSearch();
    }
}

bool TranspondController::getCheckStatus(const QString& channel) const {
    return checkStatus.get(channel, false);
}

void TranspondController::addCheckValue(const QString& channel, bool value) {
    if (!mayTick(value)) {
        return;
    }
    checkStatus.insert(channel, value);
    // This is a copy of the service's current list, not of the conversations read in onInit, so
    // one added since then counts as known.
    const std::vector<MessageBodyPtr> walked = MessageManagementService::instance().messageBodyList;
    QList<MessageBodyPtr> targets = selectedTargets.value();
    bool known = false;
    for (const MessageBodyPtr& conversation : walked) {
        if (!conversation) {
            continue;
        }
        if (conversation->sendChannel == channel) {
            known = true;
            if (value) {
                // A second tick of a ticked row (the search page asks by channel) adds nothing.
                targets.removeIf([&](const MessageBodyPtr& t) { return sameChannel(t, channel); });
                targets.append(conversation);
            } else {
                targets.removeOne(conversation);
            }
        }
        if (!checkStatus.get(conversation->sendChannel, false)) {
            const QString stale = conversation->sendChannel;
            targets.removeIf([&](const MessageBodyPtr& t) { return sameChannel(t, stale); });
        }
    }
    // Must come before the branch for unknown channels: removeTargetsOf edits selectedTargets
    // itself, and assigning the local copy after it would bring the removed target back.
    selectedTargets.assign(targets);
    if (!known) {
        if (value) {
            tickOnceCreated(channel);
        } else {
            removeTargetsOf(channel);
        }
    }
}

void TranspondController::sendMessage() {
    const QList<ChatMessagePtr> listed = messageList.value();
    if (!sendToTargets(std::vector<ChatMessagePtr>(listed.begin(), listed.end()))) {
        return;
    }
    // In single-select mode the page stays open after sending. The callback is copied first
    // because closing may destroy this controller and closePage with it.
    if (!isSingleSelect.value() && closePage) {
        const std::function<void()> close = closePage;
        close();
    }
}

// Opens the conversation in the chat pane and hands it the messages to forward. It returns false,
// with nothing changed, for a null conversation, a group the contact store does not give, or a
// missing pane.
bool TranspondController::jumpToChatroomTransmitMessage(const MessageBodyPtr& conversation) {
    if (!conversation) {
        return false;
    }
    QMap<QString, QString> parameters;
    if (conversation->isGroupConversation()) {
        ContactStoreLink* contacts = messagingParts().contacts;
        const std::optional<GroupModel> group =
            contacts ? contacts->groupByChannel(conversation->sendChannel) : std::nullopt;
        if (!group) {
            return false;
        }
        parameters.insert(QStringLiteral("groupId"), QString::number(group->id.value_or(0)));
        parameters.insert(QStringLiteral("currentMemberType"),
                          QString::number(group->currentMemberType.value_or(0)));
    } else {
        parameters.insert(QStringLiteral("uid"), conversation->uuid);
        parameters.insert(QStringLiteral("fname"), conversation->nickName.value_or(QString()));
    }
    parameters.insert(QStringLiteral("isTransmit"), QStringLiteral("1"));
    ChatPaneLink* pane = chatPane();
    if (!pane) {
        return false;
    }
    pane->updateChat(conversation, parameters);
    // The opened chat forwards what this screen holds: its forward bar shows them and its send sends them.
    if (ChatNewController* chat = openChat(); chat && chat->messageBody == conversation) {
        chat->transmitMessages.assign(messageList.value());
        chat->isTransmit.setValue(!messageList.isEmpty());
    }
    return true;
}

void TranspondController::emojiSelected(const QString& emoji) {
    const QString next = leaveMessageController.text.value() + emoji;
    leaveMessageController.setValue(next, int(next.size()));
}

void TranspondController::emojiDelete() {
    const QString current = leaveMessageController.text.value();
    if (current.isEmpty()) {
        return;
    }
    // One visible character can span several UTF-16 units, so removing a single unit could split
    // an emoji. For "ok" and a two-unit emoji the size is 4, the previous boundary is 2, and "ok"
    // remains.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, current);
    graphemes.toEnd();
    const qsizetype start = graphemes.toPreviousBoundary();
    const QString next = current.left(start < 0 ? 0 : start);
    leaveMessageController.setValue(next, int(next.size()));
}

} // namespace app
