// Multi-select of the open conversation: ticking up to nine messages, forwarding them together and
// deleting them together.
#include "app/conversation/chat_top_pins.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/user_notices.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>

#include <algorithm>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

std::function<void()>& bulkForwardPreparation() {
    static std::function<void()> prepare;
    return prepare;
}

} // namespace

void setBulkForwardPreparation(std::function<void()> prepare) {
    bulkForwardPreparation() = std::move(prepare);
}

void ChatTopController::moreSelectMessage(ChatNewController& controller) {
    controller.isMultiSelect.setValue(true);
}

bool ChatTopController::getMessageCheckStatus(const ChatNewController& controller, const ChatMessage& message) {
    return controller.checkMarks.value().value(message.timetoken, false);
}

void ChatTopController::addMessageCheckItem(ChatNewController& controller, const ChatMessagePtr& message) {
    if (!message) {
        return;
    }
    const bool checked = getMessageCheckStatus(controller, *message);
    auto& selected = controller.selectedMessages;
    if (!checked && static_cast<int>(selected.size()) >= kMaxSelected) {
        UserNotices::toastTextCenter(text("Select up to 9 messages"));
        return;
    }
    if (checked) {
        selected.erase(std::remove_if(selected.begin(), selected.end(),
                                      [&](const ChatMessagePtr& m) { return m && m->timetoken == message->timetoken; }),
                       selected.end());
        controller.checkMarks.update([&](QMap<qint64, bool>& marks) { marks.remove(message->timetoken); });
    } else {
        selected.push_back(message);
        controller.checkMarks.update([&](QMap<qint64, bool>& marks) { marks[message->timetoken] = true; });
    }
    controller.titleRefreshCounter.setValue(controller.titleRefreshCounter.value() + 1);
}

void ChatTopController::cancelMultipleSelect(ChatNewController& controller) {
    if (!controller.isMultiSelect.value()) {
        return;
    }
    controller.isMultiSelect.setValue(false);
    controller.selectedMessages.clear();
    controller.checkMarks.update([](QMap<qint64, bool>& marks) { marks.clear(); });
    controller.titleRefreshCounter.setValue(controller.titleRefreshCounter.value() + 1);
}

void ChatTopController::transmitMoreMessage(ChatNewController& controller) {
    if (controller.selectedMessages.empty()) {
        UserNotices::toastTextCenter(text("Please select a message"));
        return;
    }
    if (bulkForwardPreparation()) {
        bulkForwardPreparation()();
    }
    ShowPcTranspondViewEvent event;
    event.messages = controller.selectedMessages;
    event.fUuid = controller.fUuid;
    IMEventBus::instance().fire(std::move(event));
}

void ChatTopController::deleteMoreMessage(ChatNewController& controller,
                                          std::function<void(std::function<void()> confirm)> showAlert) {
    if (controller.selectedMessages.empty()) {
        UserNotices::toastTextCenter(text("Please select a message"));
        return;
    }
    QPointer<ChatNewController> self(&controller);
    const auto confirm = [self] {
        if (self) {
            framework::startTask(
                [](QPointer<ChatNewController> owner) -> QCoro::Task<> {
                    auto deleting = sureDeleteMoreMessage(*owner);
                    co_await deleting;
                }(self),
                QStringLiteral("sureDeleteMoreMessage"));
        }
    };
    if (showAlert) {
        showAlert(confirm);
        return;
    }
    showMyPopUp(text("sure"), text("cancel"), text("delete"), text("confirm_deletion"), [confirm] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        confirm();
    });
}

QCoro::Task<bool> ChatTopController::sureDeleteMoreMessage(ChatNewController& controller) {
    controller.isMultiSelect.setValue(false);
    const std::vector<ChatMessagePtr> ticked = controller.selectedMessages;
    if (ticked.empty() || !controller.messageBody) {
        UserNotices::toastTextCenter(text("Please select a message"));
        co_return false;
    }
    const MessageBodyPtr conversation = controller.messageBody;
    const QString channel = conversation->sendChannel;
    const bool isGroup = conversation->isGroup || channel.startsWith(QLatin1String("chgp"));
    const int role = controller.currentMemberType.value_or(2);
    if (isGroup && role != 1 && role != 3) {
        // An ordinary member deletes his own messages only: every ticked one is checked.
        const bool foreign = std::any_of(ticked.begin(), ticked.end(), [&](const ChatMessagePtr& m) {
            return !m || message_values::textAt(*m->map, "uuid").value_or(QString()) != controller.selfUuid;
        });
        if (foreign) {
            UserNotices::toastTextCenter(text("message_not_be_deleted_by"));
            co_return false;
        }
    }
    Json list = Json::array();
    std::vector<qint64> timeTokens;
    for (const ChatMessagePtr& message : ticked) {
        list.push_back(message->timetoken);
        timeTokens.push_back(message->timetoken);
    }
    const QString ownUuid = messagingOwnUuid();
    const framework::LifeGuard alive = controller.guard();
    // The notice goes out only once the server deleted them: otherwise every client would drop messages
    // that the next history page brings back.
    auto deleting = controller.callDataService<ApiResponse>(
        controller.repository().deleteMessageId(chatTypeFor(ChatTypeRule::bulkDelete, conversation.get()), channel,
                                                ownUuid, 1, QStringLiteral("0"), controller.device, std::nullopt,
                                                list),
        {}, {});
    const std::optional<ApiResponse> answer = co_await deleting;
    if (!answer || !answer->isSuccess()) {
        if (answer) {
            UserNotices::toastTextCenter(answer->msg.value_or(text("operation_failure")));
        }
        co_return false;
    }
    Json notice = Json::object();
    notice["mType"] = "delete";
    notice["text"] = "delete_only";
    notice["ts"] = list;
    notice["uuid"] = ownUuid.toStdString();
    if (SendPathLink* sender = messagingParts().sender) {
        framework::startTask(sender->sendControlMessage(channel, std::move(notice)), QStringLiteral("delete_only"));
    }
    if (ExtensionMessageLink* extensions = messagingParts().extensions) {
        extensions->deleteSingleMessageOperation(timeTokens, channel);
    }
    if (!alive) {
        co_return true;
    }
    deleteTopMessage(controller, timeTokens);
    controller.selectedMessages.clear();
    controller.checkMarks.update([](QMap<qint64, bool>& marks) { marks.clear(); });
    controller.titleRefreshCounter.setValue(controller.titleRefreshCounter.value() + 1);
    co_return true;
}

} // namespace app
