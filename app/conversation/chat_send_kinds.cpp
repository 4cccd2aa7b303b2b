// The send button's decision and the senders of the kinds that carry no file: the typing notice, money
// transfers, wallet notifications, top-up and withdraw requests and their confirmations, and the queue of
// messages forwarded into the open conversation.
#include "app/conversation/chat_send_kinds.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/resend_message.h"
#include "app/messaging/send_message.h"
#include "app/service/files/image_utils.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/check_net_work.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {

void toastInput() {
    UserNotices::toastTextCenter(framework::translate(QStringLiteral("input")));
}

SendKindServices& installedSendKindServices() {
    // Created on first use, so it does not depend on the order in which other static objects are
    // initialised.
    static SendKindServices services;
    return services;
}

} // namespace

const SendKindServices& sendKindServices() {
    // Only empty slots get a built-in function, and the test is made on each call. A set installed
    // with just isOnline filled keeps that one and gets the other three from here. The returned
    // reference points to the shared set, so a later installation shows through it.
    SendKindServices& services = installedSendKindServices();
    if (!services.largeUploadsRunning) {
        services.largeUploadsRunning = [] {
            return static_cast<int>(NetworkTool::instance().loadList().size());
        };
    }
    if (!services.isOnline) {
        services.isOnline = [] {
            return CheckNetWork::instance().status.value() == NetworkStatus::connected;
        };
    }
    if (!services.videoThumbnail) {
        services.videoThumbnail = [](QString path) { return ImageUtils::videoThumbnail(std::move(path)); };
    }
    if (!services.cacheImage) {
        // The fetched result is dropped: the caller only waits until the fetch is over.
        services.cacheImage = [](QString url) -> QCoro::Task<> {
            auto fetching = NetworkImageCache::instance().fetch(std::move(url));
            (void)co_await fetching;
        };
    }
    return services;
}

void setSendKindServices(SendKindServices services) {
    // Replaces the whole set, including slots the new one leaves empty; the next
    // sendKindServices() call fills those.
    installedSendKindServices() = std::move(services);
}

bool isSpacesOnly(const QString& text) {
    // Splitting at k spaces gives k + 1 parts, which exceeds the length only when each character
    // is a space: two spaces give 3 parts for length 2, while "a " gives 2 parts for length 2. An
    // empty text gives one part and so counts as true, which is why the caller tests for empty
    // first. Tabs and line breaks are not spaces here.
    return text.split(QLatin1Char(' ')).size() > text.size();
}

void ChatNewController::sendMsgToPubnub(MessageBodyPtr conversation, QString text) {
    if (!conversation) {
        return;
    }
    ChatInputController& input = iController();
    // Text is sorted by its content first, and the senders it goes to look at the chat's modes
    // themselves. Only an empty text reaches the mode tests further down.
    if (!text.isEmpty()) {
        if (isSpacesOnly(text)) {
            showTranslatedSnackBar(QStringLiteral("input"));
            input.contentController.text.setValue(QString());
            return;
        }
        // Spaces have been ruled out by now. The false for transfer lets burning and editing apply
        // to the link.
        if (isUrl(text)) {
            sendLinkToPubnub(std::move(conversation), std::move(text), false);
            return;
        }
        sendTextToPubnub(std::move(conversation), std::move(text));
        return;
    }
    if (isEdit.value() && editingMessage) {
        // An empty edit takes the caption of a file, picture or video, the text of a text message.
        isEdit.setValue(false);
        // The input has an editing flag of its own, which has to go off together with the
        // controller's isEdit.
        input.isEditing.setValue(false);
        if (SendMessage* sender = sendPath()) {
            sender->editMessage(conversation->sendChannel, QString(), editingMessage, this);
        }
        input.contentController.clear();
        fireUpdateView(conversation);
        return;
    }
    // Forwards need no typed text: the empty string only serves to reach the forward branch of
    // sendTextToPubnub(), which sends the queue.
    if (isTransmit.value()) {
        sendTextToPubnub(std::move(conversation), QString());
        return;
    }
    toastInput();
    input.contentController.text.setValue(QString());
}

QCoro::Task<> ChatNewController::sendInputStatus(QString status) {
    const QString current = messagingParts().store ? messagingParts().store->currentChannelId() : QString();
    const QString channel = messageBody ? messageBody->sendChannel : QString();
    // The notice needs the user's own channel to name its origin and an open conversation to go
    // to; lacking either, it is dropped without a message to the user.
    if (current.isEmpty() || channel.isEmpty()) {
        co_return;
    }
    // Stays a bare map: no ChatMessage is made, so nothing appears in the conversation's list.
    // "sendChannel" holds the user's own channel, not the one the notice is published to.
    Json map{{"mType", "extension"},
             {"text", "input_status"},
             {"status", utf8Text(status)},
             {"uuid", utf8Text(selfUuid)},
             {"sendChannel", utf8Text(current)}};
    if (SendMessage* sender = sendPath()) {
        auto publishing = sender->sendMessage(channel, std::move(map));
        (void)co_await publishing;
    }
}

QCoro::Task<> ChatNewController::sendGoldMessageToPubnub(MessageBodyPtr conversation, Money amount,
                                                         QString transactionId, int isIncrease) {
    if (!conversation) {
        co_return;
    }
    // A zero amount is refused before anything is listed, and the box keeps its text.
    if (amount.hundredths() == 0) {
        toastInput();
        co_return;
    }
    const qint64 timeToken = newLocalTimeToken();
    Json map{{"mType", "transfer"},
             {"amount_trensfered", amount.toWire()},
             {"transaction_id", utf8Text(transactionId)},
             {"is_increase", isIncrease},
             {"trade_status", 1}};
    map.update(commonMap());
    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    // The publish step stores it.
    framework::startTask(MessageModelExt::insertMessage(conversation, message, false, false),
                         QStringLiteral("insertMessage"));
    sendMessageScroll();
    iController().contentController.text.setValue(QString());
    const QString title = pushTitleWith(*conversation, QStringLiteral("群聊"));
    const QString body = pushBodyWith(*conversation, amount.toText());
    // Goes past the resend entry: message and push leave in one call, so the title and body are
    // passed as arguments instead of being set on the message.
    if (SendMessage* sender = sendPath()) {
        auto publishing =
            sender->sendChatMessageAndNotification(conversation->sendChannel, title, body, message);
        (void)co_await publishing;
    }
}

QCoro::Task<> ChatNewController::sendInnerMessageToPubnub(MessageBodyPtr conversation, QString text,
                                                          QString transactionId, Money tradeAmount) {
    if (!conversation) {
        co_return;
    }
    if (text.isEmpty()) {
        toastInput();
        co_return;
    }
    const qint64 timeToken = newLocalTimeToken();
    Json map{{"mType", "notification"},
             {"text", utf8Text(text)},
             {"transaction_id", utf8Text(transactionId)},
             {"trade_amount", tradeAmount.toWire()}};
    map.update(commonMap());
    ChatMessagePtr message = getChatMessage(std::move(map), timeToken);
    // Inserted with the same two false flags as the money transfer above.
    framework::startTask(MessageModelExt::insertMessage(conversation, message, false, false),
                         QStringLiteral("insertMessage"));
    sendMessageScroll();
    iController().contentController.text.setValue(QString());
    if (SendMessage* sender = sendPath()) {
        // No push title or body goes with it, unlike the money transfer.
        auto publishing = sender->sendChatMessage(conversation->sendChannel, message);
        (void)co_await publishing;
    }
}

void ChatNewController::sendTopUpWithdrawMessage(Money amount, std::optional<qint64> clubId,
                                                 QList<ClubMemberModel> members, MessageBodyPtr conversation,
                                                 QString transactionId, TransactionType type) {
    if (!conversation) {
        return;
    }
    // The request is a JSON value of its own, dumped to a string for the "text" field, so whoever
    // reads the message has to parse that field a second time.
    const Json text = topUpWithdrawRequestText(clubId, members);
    // 1 stands for a top-up and 2 for any other TransactionType.
    const int isIncrease = type == TransactionType::topup ? 1 : 2;
    ChatMessagePtr message = buildTopUpWithdrawMessage(conversation, QString::fromStdString(text.dump()),
                                                       amount, isIncrease, transactionId);
    // buildTopUpWithdrawMessage() has already listed the message, so only the handover is left;
    // without a resend entry it stays listed and unpublished.
    if (ResendMessage* resend = messagingParts().resend) {
        framework::startTask(resend->sendUnsendMessage(conversation, message),
                             QStringLiteral("sendUnsendMessage"));
    } else {
        FileUtils::writeToLogFile(QStringLiteral("no resend entry: message ") +
                                  QString::number(message->timetoken) + QStringLiteral(" stays planned"));
    }
    fireUpdateView(conversation);
}

ChatMessagePtr ChatNewController::buildTopUpWithdrawMessage(MessageBodyPtr conversation, QString jsonText,
                                                            Money amount, int isIncrease,
                                                            QString transactionId) {
    // These keys are spelled differently from the money transfer's "amount_trensfered",
    // "transaction_id" and "is_increase". They travel inside the message, so a changed spelling
    // would break whoever looks them up.
    Json map{{"mType", "topUpWithdraw"},
             {"text", utf8Text(jsonText)},
             {"amountTrensfered", amount.toWire()},
             {"transactionID", utf8Text(transactionId)},
             {"isIncrease", isIncrease},
             {"trade_status", 1}};
    // Both push fields are worked out while mType is still "topUpWithdraw"; the next step may
    // rename it to "reply" or "burning".
    const QString title = getPushTitle(*conversation);
    const QString body = getPushBody(map, *conversation);
    map = checkReplyOrBurning(std::move(map), false);
    return buildCommonMessage(std::move(conversation), std::move(map), title, body);
}

QCoro::Task<> ChatNewController::sendConfirmTopUpWithdrawMessage(QList<ClubMemberMessageModel> members,
                                                                 QString timeToken, qint64 memberUserId) {
    if (!messageBody) {
        co_return;
    }
    // The confirmation is published as a bare map; no new message is listed for it here.
    Json map = handleTransactionMessage(members, timeToken, memberUserId);
    if (SendMessage* sender = sendPath()) {
        auto publishing = sender->sendMessage(messageBody->sendChannel, std::move(map));
        (void)co_await publishing;
    }
}

void ChatNewController::transmitViewSendMethod() {
    if (messageBody) {
        // Iterates over a copy, as sendTextToPubnub() does for the same queue. Text standing in
        // the box is not sent from here.
        const QList<ChatMessagePtr> queued = transmitMessages.value();
        for (const ChatMessagePtr& source : queued) {
            transmitTextToPubnub(*this, messageBody, source);
        }
    }
    // The forward mode ends and the queue is emptied even when no conversation was open.
    isTransmit.setValue(false);
    transmitMessages.clear();
}

} // namespace app
