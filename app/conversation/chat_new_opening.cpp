// The opening of a conversation on the open-conversation controller: the kind's details, the partner and
// group records, the first read and positioning, the voice-room poll, selections, the menu request, the
// reply and delete entries, and the close.
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/input_timer.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_show_events.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/chat_top_pins.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/task_without_result.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>

namespace app {

// Sets up an opened conversation and serves the entries its view calls afterwards. Requests for
// details, records and the voice list run as tasks that keep the channel they were started for,
// and their replies are applied only while the controller lives and stillOpen confirms that
// channel. customOnRead does its work once messageBody has a channel: it asks for the newest page,
// notes the unread state, marks the list read and then picks a scroll position. Callbacks handed
// to timers, menus and dialogs hold a QPointer wherever they act on the controller, so a late
// click after the close has no effect.
void ChatNewController::stopTimer(std::optional<UiTimers::TimerId>& timer) {
    if (timer) {
        uiTimers().cancel(*timer);
        timer.reset();
    }
}

// The test to make after a wait: this controller can outlive the conversation a request was
// started for, so being alive is not enough. A true result also means that messageBody is not
// null.
bool ChatNewController::stillOpen(const QString& channel) const {
    return !isClosed() && messageBody && messageBody->sendChannel == channel;
}

void ChatNewController::onInit() {
    BaseController::onInit();
    if (messageBody) {
        MessageModelExt::removeUnReadMessage(*messageBody);
        messageBody->window.unreadLine.reset();
    }
    // Switching conversations in the list ends the mention list, the input text, forward and multi-select.
    QPointer<ChatNewController> self(this);
    m_exchangeRoomSubscription = IMEventBus::instance().on<PcExchangeRoomEvent>(
        [self](const PcExchangeRoomEvent&) {
            if (!self) {
                return;
            }
            self->isAtListVisible.setValue(false);
            self->iController().contentController.text.setValue(QString());
            self->isTransmit.setValue(false);
            self->isMultiSelect.setValue(false);
        },
        this);
    // The history search's page highlights the message it was opened on for one second.
    if (isSearchPage) {
        bool ok = false;
        // A missing or non-numeric parameter leaves ok false, and then no message is looked up or
        // highlighted.
        const qint64 wanted = parameters.value(QStringLiteral("historyTimeToken")).toLongLong(&ok);
        if (ok && messageBody) {
            if (const ChatMessagePtr found =
                    MessageModelExt::getChatMessageByTimeToken(*messageBody, wanted)) {
                // The second timer is started inside the first, so the full second counts from the
                // moment the highlight is set and not from this call.
                uiTimers().start(
                    0,
                    [found, self] {
                        found->isHighlight.setValue(true);
                        uiTimers().start(
                            1000, [found] { found->isHighlight.setValue(false); }, self.data());
                    },
                    this);
            }
        }
        // Opened from the history by date: that day once the first page is listed and positioned.
        const QString month = parameters.value(QStringLiteral("historyMonth"));
        const QString day = parameters.value(QStringLiteral("historyDay"));
        if (!month.isEmpty() && !day.isEmpty()) {
            m_pendingHistoryDay = std::make_pair(month, day);
        }
    }
    setupPositionListener();
}

// Chooses the input type by the kind of conversation, testing in order: no channel, group,
// service, then a single partner. Input type 1 is for service conversations, 0 for the others. As
// the group test comes first, a group never reaches the service branch.
void ChatNewController::initChatInfo() {
    ChatInputController& input = iController();
    const QString channel = channelOf(messageBody);
    if (channel.isEmpty()) {
        if (openChannelSinkSet()) {
            openChannelSinkCall(QString());
        }
        framework::Registry& registry = framework::Registry::instance();
        // The area controller may not be registered yet. It is then created here and owned by the
        // registry, so the count below has somewhere to go.
        PcMainChatController* area = registry.tryFind<PcMainChatController>();
        if (!area) {
            area = &registry.put(std::make_unique<PcMainChatController>());
        }
        // A count differs from its previous value each time, so a second failed opening in a row
        // is still a change that observers can notice.
        area->openChatCounter.setValue(area->openChatCounter.value() + 1);
        FileUtils::writeToLogFile(
            QStringLiteral("进入聊天室 sendChannel 为空 fUuid = ") + fUuid + QStringLiteral(" selfUserId =") +
            selfUserId + QStringLiteral("  groupId = ") + parameters.value(QStringLiteral("groupId")));
        return;
    }
    if (messageBody->isGroup) {
        input.inputType.setValue(0);
        // getGroupInfo sends this groupId to the service, so a group's record has to be requested
        // after this assignment.
        groupId = parameters.value(QStringLiteral("groupId"));
        input.contentController.isAtEnabled = true;
        return;
    }
    if (messageBody->isServiceConversation()) {
        input.inputType.setValue(1);
        // A service conversation without an id keeps its input type but has no details to ask for.
        // The return also protects the dereference of serviceId in the task's arguments.
        if (!messageBody->serviceId) {
            return;
        }
        const framework::LifeGuard alive = guard();
        QPointer<ChatNewController> self(this);
        // The lambda takes its values as parameters and captures nothing. Parameters are copied
        // into the coroutine's frame and last through the wait, whereas captures live in the
        // lambda object, which is gone once this statement ends. The other tasks started from
        // lambdas here follow the same rule.
        framework::startTask(
            [](QPointer<ChatNewController> owner, framework::LifeGuard living, QString stamp,
               qint64 serviceId) -> QCoro::Task<> {
                CallOptions<Json> options;
                options.showLoad = false;
                auto request = owner->callDataService<Json>(owner->repository().getServiceDetail(serviceId),
                                                            {}, options);
                const std::optional<Json> details = co_await request;
                // A reply for a conversation the user has left since is dropped.
                if (!living || !owner || !details || !owner->stillOpen(stamp)) {
                    co_return;
                }
                // The details are replaced before the counter changes, so an observer woken by the
                // counter reads the new ones.
                owner->serviceModel = *details;
                owner->serviceRefreshCounter.setValue(owner->serviceRefreshCounter.value() + 1);
            }(self, alive, channel, *messageBody->serviceId),
            QStringLiteral("getServiceDetail"));
        return;
    }
    input.inputType.setValue(0);
    // Without a partner id, the mention setting and the burning state stay as they were.
    if (fUuid.isEmpty()) {
        return;
    }
    input.contentController.isAtEnabled = false;
    isBurning.setValue(messageBody->isBurning);
}

// Member type 1 may always set the limit, while types 2 and 3 each need their own flag to be
// exactly 2. A missing type counts as 2 and a missing flag as 0, so an empty record gives false.
// For example, type 3 with isTimedManager 2 gives true, but type 3 with only isTimedMember 2 gives
// false.
bool ChatNewController::canSetTimeLimitedFor(const GroupModel& group) {
    switch (group.currentMemberType.value_or(2)) {
    case 1:
        return true;
    case 2:
        return group.isTimedMember.value_or(0) == 2;
    case 3:
        return group.isTimedManager.value_or(0) == 2;
    default:
        return false;
    }
}

void ChatNewController::getGroupInfo() {
    const QString channel = channelOf(messageBody);
    const framework::LifeGuard alive = guard();
    QPointer<ChatNewController> self(this);
    framework::startTask(
        [](QPointer<ChatNewController> owner, framework::LifeGuard living, QString stamp, QString userId,
           QString group) -> QCoro::Task<> {
            CallOptions<GroupModel> options;
            options.showLoad = false;
            auto request = owner->callDataService<GroupModel>(owner->repository().getGroupInfo(userId, group),
                                                              {}, options);
            const std::optional<GroupModel> record = co_await request;
            // The order of the tests matters: living and owner come first so that stillOpen is not
            // called on a destroyed controller. Without a record, the earlier groupModel and
            // canChangeTimeLimit are kept.
            if (!living || !owner || !record || !owner->stillOpen(stamp)) {
                co_return;
            }
            owner->groupModel = *record;
            owner->canChangeTimeLimit = canSetTimeLimitedFor(*record);
            owner->titleRefreshCounter.setValue(owner->titleRefreshCounter.value() + 1);
        }(self, alive, channel, selfUserId, groupId),
        QStringLiteral("getGroupInfo"));
}

void ChatNewController::getFriendInfo() {
    framework::startTask(loadFriendInfo(), QStringLiteral("getFriendInfo"));
}

// Works in two stages: the contact store's record is used at once, then the service's record
// replaces it. An account already marked as cancelled ends the work before any request. The
// channel and partner are copied first because both members may have changed by the time the reply
// arrives.
QCoro::Task<> ChatNewController::loadFriendInfo() {
    const QString channel = channelOf(messageBody);
    const QString partner = fUuid;
    ContactStoreLink* contacts = messagingParts().contacts;
    if (contacts) {
        friendInfo = contacts->getfriendByUuid(partner);
    }
    if (friendInfo && friendInfo->isCancelAccount) {
        co_return;
    }
    // This coroutine is a member and uses this after the wait, so the guard is held in its frame
    // and tested before any member is read.
    const framework::LifeGuard alive = guard();
    CallOptions<std::optional<FriendList>> options;
    options.showLoad = false;
    auto request = callDataService<std::optional<FriendList>>(repository().getFriedInfo(selfUserId, partner),
                                                              {}, options);
    const std::optional<std::optional<FriendList>> reply = co_await request;
    // The outer optional is empty when the call gave no result, the inner one when the result held
    // no record. Both are ruled out before the double dereference below.
    if (!alive || !reply || !*reply || !stillOpen(channel) || fUuid != partner) {
        co_return;
    }
    friendInfo = **reply;
    // The store is looked up again instead of reusing the pointer from before the wait, which may
    // no longer be valid.
    if (ContactStoreLink* store = messagingParts().contacts) {
        store->updateFriend(**reply);
    }
    titleRefreshCounter.setValue(titleRefreshCounter.value() + 1);
    // Fired after the store is updated, so that a listener reading the store finds the new record.
    ContactsEvent event;
    event.type = ContactsEventType::updateFrientData;
    IMEventBus::instance().fire(std::move(event));
}

void ChatNewController::getVoiceUserList() {
    const QString channel = channelOf(messageBody);
    if (channel.isEmpty()) {
        return;
    }
    const framework::LifeGuard alive = guard();
    QPointer<ChatNewController> self(this);
    framework::startTask(
        [](QPointer<ChatNewController> owner, framework::LifeGuard living, QString stamp) -> QCoro::Task<> {
            CallOptions<ApiResponse> options;
            options.showLoad = false;
            // The call is repeated by the poll, so a failing service would otherwise show the user
            // an error again and again.
            options.showError = false;
            auto request = owner->callDataService<ApiResponse>(
                owner->repository().getVideoRoomUserList(stamp), {}, options);
            const std::optional<ApiResponse> reply = co_await request;
            // The list of a room the user has left since is not the open conversation's.
            if (!living || !owner || !owner->stillOpen(stamp)) {
                co_return;
            }
            // A failed or malformed reply still reaches the assignment with an empty list, so it
            // clears the users shown before. Only a reply for a conversation that is no longer
            // open leaves the list untouched.
            QList<ChatUserModel> users;
            if (reply && reply->isSuccess() && reply->data.is_object()) {
                if (const auto list = reply->data.find("list");
                    list != reply->data.end() && list->is_array()) {
                    for (const auto& entry : *list) {
                        users.append(ChatUserModel::fromServer(entry));
                    }
                }
            }
            owner->voiceUserList.assign(std::move(users));
        }(self, alive, channel),
        QStringLiteral("getVoiceUserList"));
}

void ChatNewController::customOnRead() {
    // Only forgets the id and cancels nothing; stopTimer does nothing on it afterwards.
    m_customReadTimer.reset();
    if (!messageBody || messageBody->sendChannel.isEmpty()) {
        if (openChannelSinkSet()) {
            openChannelSinkCall(QString());
        }
        IMEventBus::instance().fire(ChatListEvent{});
        return;
    }
    // The opening's page is the one a list brought back to the newest message waits for.
    messageBody->window.awaitsNewestPage = false;
    // With no message listed there is no point to read from, so no page is requested, but the rest
    // of the opening still runs. The request is not awaited either.
    if (const ChatMessagePtr newest = MessageModelExt::firstChatMessage(*messageBody)) {
        // From just after the newest message, so that it is inside the page (+ 10: one microsecond).
        framework::startTask(getNewMessage(messageBody, Direction::down, newest->timetoken + 10),
                             QStringLiteral("getNewMessage"));
    }
    // The partner hears when the user starts and stops typing here.
    InputTimer::instance().inputIsBegin(*this);
    // The read position and the unread count are taken before setListRead, so they describe the
    // conversation as the user found it.
    lastReadTimeToken = messageBody->lastSendMsgTime;
    unreadAtOpen = messageBody->unReadNumber.value();
    if (unreadAtOpen == 0) {
        // With nothing unread, the line counts as already inserted, so none is due later.
        unreadLineInserted = true;
    }
    canSetRead = true;
    setListRead();
    int marker = -1;
    if (messageBody->unReadLineTimeToken) {
        marker = MessageModelExt::indexByTimeToken(*messageBody, *messageBody->unReadLineTimeToken);
    }
    // Index 0 is the newest message, so a marker there needs no scroll and is treated like a
    // missing one. For example, marker 7 scrolls to 7 and sets lowestSeenIndex to 7, while 0 or -1
    // goes on to the delayed jump below.
    if (marker >= 1) {
        listViewScroll(500, marker);
        lowestSeenIndex = marker;
        return;
    }
    QPointer<ChatNewController> self(this);
    uiTimers().start(
        50,
        [self] {
            if (!self) {
                return;
            }
            // Read when the timer fires, so a position recorded during the 50 ms counts. A
            // negative value means none was recorded, and the jump then goes to the newest
            // message.
            if (self->lastMinVisibleIndex < 0) {
                self->lastMinVisibleIndex = 0;
            }
            self->listViewJump(self->lastMinVisibleIndex);
        },
        this);
}

void ChatNewController::setInputText(const QString& text) {
    if (messageBody) {
        // The draft is stored on the conversation and not on the controller, so each conversation
        // keeps its own.
        messageBody->inputText = text;
    }
}

// Keeps at most one message selected. Texts of other messages are blanked but their keys stay,
// while the ranges are cleared completely. For example, after "abc" in message 17, selecting "de"
// in message 20 leaves the texts 17 empty and 20 "de", and a range for 20 alone.
void ChatNewController::updateSelection(qint64 timeToken, std::pair<int, int> selection,
                                        const QString& text) {
    const QString key = QString::number(timeToken);
    selectedTexts.update([&](QMap<QString, QString>& texts) {
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (it.key() != key) {
                it.value().clear();
            }
        }
        texts.insert(key, text);
    });
    textSelections.update([&](QMap<QString, std::pair<int, int>>& ranges) {
        ranges.clear();
        ranges.insert(key, selection);
    });
}

// Blanks the text but keeps its key, as updateSelection does, and removes the range. The tests
// before each step avoid an update when nothing would change.
void ChatNewController::clearSelection(qint64 timeToken) {
    const QString key = QString::number(timeToken);
    if (selectedTexts.contains(key) && !selectedTexts.get(key).isEmpty()) {
        selectedTexts.update([&](QMap<QString, QString>& texts) { texts[key].clear(); });
    }
    if (textSelections.contains(key)) {
        textSelections.remove(key);
    }
}

// Draws nothing itself: it fires an event carrying the message, the positions and one callback per
// menu entry. In multi-select, or without a message, no event is fired.
void ChatNewController::showChatPopMenu(QObject* element, ChatMessagePtr message, QPoint globalPosition,
                                        QPointF localPosition, std::function<void(double)> progressCallback) {
    if (isMultiSelect.value() || !message) {
        return;
    }
    QPointer<ChatNewController> self(this);
    ShowChatMenuDialogEvent event;
    event.element = element;
    event.message = message;
    event.globalPosition = globalPosition;
    event.localPosition = localPosition;
    event.progressCallback = progressCallback;
    event.onDelete = [self](ChatMessagePtr m) {
        if (self) {
            self->showDeleteDialog(std::move(m), [] {});
        }
    };
    event.onReply = [self](ChatMessagePtr m) {
        if (self) {
            self->replyToMessage(std::move(m));
        }
    };
    // The progress callback is copied into this entry, so the saving can report to whoever opened
    // the menu. withoutResult drops the value of saveFile, because startTask is given tasks
    // without one.
    event.onSaveFile = [self, progressCallback](ChatMessagePtr m) {
        if (self) {
            framework::startTask(withoutResult(self->saveFile(std::move(m), std::nullopt, progressCallback)),
                                 QStringLiteral("saveFile"));
        }
    };
    event.onSaveFileAs = [self](ChatMessagePtr m) {
        if (self) {
            framework::startTask(self->saveFileWithChoosePath(std::move(m)), QStringLiteral("saveFileAs"));
        }
    };
    event.onForward = [self](ChatMessagePtr m) {
        if (self) {
            self->gotoFriendsListPage(m);
        }
    };
    event.onPin = [self](ChatMessagePtr m) {
        if (self) {
            framework::startTask(ChatTopController::inTopMessage(*self, std::move(m)), QStringLiteral("inTopMessage"));
        }
    };
    event.onUnpin = [self](ChatMessagePtr m) {
        if (self) {
            framework::startTask(ChatTopController::cancelToMessage(*self, std::move(m)),
                                 QStringLiteral("cancelToMessage"));
        }
    };
    event.onEdit = [self](ChatMessagePtr m) {
        if (self) {
            ChatTopController::editMessage(*self, m);
        }
    };
    event.onMultiSelect = [self](ChatMessagePtr) {
        if (self) {
            ChatTopController::moreSelectMessage(*self);
        }
    };
    // Needs nothing from the controller, so it captures nothing and works even after the
    // conversation closes. It opens the common folder of local files and not the message's own
    // file.
    event.onShowInFolder = [](ChatMessagePtr m) {
        if (!m || m->map->empty()) {
            return;
        }
        const QString folder = LocalFiles::fileDirectory();
        if (!WindowsOpenFileClass::showInFileManager(folder)) {
            UserNotices::toastTextCenter(app::text("open_file_error"));
        }
        // Shown even when the folder could not be opened, so the user still learns the path.
        ShowSnackBarEvent snack;
        snack.text = app::text("file_local_path") + folder;
        IMEventBus::instance().fire(std::move(snack));
    };
    IMEventBus::instance().fire(std::move(event));
}

void ChatNewController::replyToMessage(ChatMessagePtr message) {
    // Replying ends burning mode in both places: the observable for the view, and the
    // conversation's own flag because initChatInfo copies it back at the next opening.
    isBurning.setValue(false);
    if (messageBody) {
        messageBody->isBurning = false;
    }
    if (iController().requestFocus) {
        iController().requestFocus();
    }
    // Set before isReply, so an observer of isReply already finds the message to quote.
    replyMessage = message;
    isReply.setValue(true);
}

// The pin list is tested first, so a pinned message in a group gets the pin wording. Without
// messageBody, the question falls through to the wording that names the partner.
QString ChatNewController::deleteQuestion(const ChatMessage& message) const {
    if (message.isFromPinList) {
        return app::text("chat_top_messages_alert_tip");
    }
    if (messageBody && messageBody->isGroup) {
        return app::text("chat_delete") + app::text("group_chat") + app::text("message");
    }
    return app::text("chat_message_delete_tips") + fName + app::text("chat_message_delete_content");
}

void ChatNewController::showDeleteDialog(ChatMessagePtr message, std::function<void()> afterDeletion) {
    if (!message) {
        return;
    }
    QPointer<ChatNewController> self(this);
    // The close callback must exist before the dialog, yet it needs the id that showing the dialog
    // returns. The shared holder solves this: it is captured empty, filled by the assignment below
    // and read only at the click.
    auto id = std::make_shared<OverlayHost::Id>();
    const auto close = [id] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*id);
        }
    };
    PcAlterDialogOptions options;
    options.msg = app::text("chat_delete") + app::text("message");
    options.sureBtnText = app::text("delete");
    *id = showPcAlterDialog(
        deleteQuestion(*message), close,
        [self, message, afterDeletion, close] {
            // Comes before the check on self, so the dialog goes away even if the controller is
            // already gone.
            close();
            if (!self) {
                return;
            }
            framework::startTask(
                [](QPointer<ChatNewController> owner, ChatMessagePtr m,
                   std::function<void()> after) -> QCoro::Task<> {
                    auto deleting = owner->deleteMeg({m});
                    const bool deleted = co_await deleting;
                    // The follow-up runs only after a successful deletion. Past the wait, only the
                    // coroutine's own values are used, so the owner needs no second check.
                    if (deleted && after) {
                        after();
                    }
                }(self, message, afterDeletion),
                QStringLiteral("deleteMeg"));
        },
        std::move(options));
}

void ChatNewController::sendCard(QString channel, FriendList contact) {
    // Both arguments are moved into the task, which may still be running after this call returns.
    framework::startTask(sendCardToPubnub(std::move(channel), std::move(contact), false),
                         QStringLiteral("sendCard"));
}

// Makes no request, whatever the text: the user is only told to use the mobile app.
void ChatNewController::getCustomerServicesList(const QString& text) {
    (void)text;
    UserNotices::toastTextCenter(app::text("Please use mobile to contact customer service"));
}

} // namespace app
