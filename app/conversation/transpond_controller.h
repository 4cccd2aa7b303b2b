#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <vector>

namespace app {

class ChatNewController;

// A one-line text input as the forward screens hold it: the text and the caret after the last change.
struct LeaveMessageInput {
    framework::Rx<QString> text{QString()};
    framework::Rx<int> caret{0};

    void setValue(const QString& value, int at) {
        text.setValue(value);
        caret.setValue(at);
    }
    void clear() { setValue(QString(), 0); }
};

// What both forward screens share: the conversations on offer, the tick marks by channel and the ticked
// targets in tick order. A conversation on offer is a target exactly when its channel is marked; a
// channel names one target however many records stand for it.
class ForwardTargets : public framework::Controller {
    Q_OBJECT
public:
    static constexpr int kMaxTargets = 9;

    QString userId;
    framework::RxList<MessageBodyPtr> selectedTargets;
    framework::RxMap<QString, bool> checkStatus;
    framework::RxList<MessageBodyPtr> conversations;
    LeaveMessageInput leaveMessageController;

    // Removes every target of the channel from the ticked list.
    void removeTargetsOf(const QString& channel);
    // The targets' channels in tick order.
    [[nodiscard]] QStringList targetChannels() const;

protected:
    // Refuses a tick beyond the ninth target with the centred toast "max_trans_count"; true when the
    // tick may go on.
    bool mayTick(bool value) const;
    // A ticked channel that no conversation on offer has (a friend without a conversation yet): the
    // friend's conversation is made, offered and ticked once it exists, unless the mark was taken back
    // or the limit reached meanwhile.
    void tickOnceCreated(const QString& channel);
    // Every message to every target in tick order, then the leave-a-message text as typed, each send
    // started without waiting; the messages are copied first, as the caller's list may be cleared by
    // what follows. False, with the toast "Please select a friend or group chat", without a target.
    bool sendToTargets(const std::vector<ChatMessagePtr>& messages);
    // The registered open chat, whose send operations rebuild the copies; null without one.
    [[nodiscard]] static ChatNewController* openChat();

    void readConversations();
};

// The desktop forward dialog's state. The dialog makes it when it opens and removes it when it closes.
class PcForwardController final : public ForwardTargets {
    Q_OBJECT
public:
    // The leave-a-message input's scroll position, kept at its end by the dialog.
    framework::Rx<int> leaveMessageScroll{0};

    // A channel without a mark is entered unticked first.
    bool getCheckStatus(const QString& channel);
    void addCheckValue(const QString& channel, bool value);
    // Forwards the messages to the ticked targets, ends the open chat's multi-select and closes the dialog
    // (closeDialog); without a target only the toast.
    void sendMessage(std::vector<ChatMessagePtr> messages);

    // Closes the dialog; the dialog sets it.
    std::function<void()> closeDialog;

protected:
    void onInit() override;
};

// The state of the full-page forward screen: the messages to forward (the route arguments), the tick
// marks and targets, the leave-a-message input with its emoji panel, and the single-tap or tick mode.
class TranspondController final : public ForwardTargets {
    Q_OBJECT
public:
    framework::RxList<ChatMessagePtr> messageList;
    framework::Rx<bool> leaveMessageFocus{false};
    framework::Rx<bool> isShowEmoji{false};
    framework::Rx<bool> isSingleSelect{true};

    // Where the route arguments come from when the controller becomes ready; the page sets it.
    std::function<std::vector<ChatMessagePtr>()> routeMessages;
    // Goes back from the page after a send in multi mode; the page sets it.
    std::function<void()> closePage;

    [[nodiscard]] bool getCheckStatus(const QString& channel) const;
    void addCheckValue(const QString& channel, bool value);
    void sendMessage();
    // Opens the conversation in the chat pane in forward mode with this screen's messages; a group
    // without its record opens nothing. False when nothing was opened.
    bool jumpToChatroomTransmitMessage(const MessageBodyPtr& conversation);
    // The emoji at the end of the text, the caret after it; the focus stays where it is.
    void emojiSelected(const QString& emoji);
    // The last user-perceived character goes.
    void emojiDelete();

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;
};

} // namespace app
