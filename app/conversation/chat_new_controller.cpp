#include "app/conversation/chat_new_controller.h"
#include "app/conversation/input_timer.h"

#include "app/conversation/chat_side_controllers.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/list_window.h"
#include "app/messaging/local_entries.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/send_message.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/image_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

namespace app {

namespace {

std::function<void(const QString&)>& openChannelSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

ChatNewController::StrategyFactory& strategyFactory() {
    static ChatNewController::StrategyFactory factory;
    return factory;
}

ChatNewController::FolderPicker& folderPicker() {
    static ChatNewController::FolderPicker picker;
    return picker;
}

std::shared_ptr<DownloadStrategy> strategyFor(const QString& kind) {
    if (strategyFactory()) {
        return strategyFactory()(kind);
    }
    if (kind == QLatin1String("image")) {
        return std::make_shared<ImageDownloadStrategy>();
    }
    return std::make_shared<FileDownloadStrategy>();
}

QCoro::Task<std::optional<QString>> pickFolder(QString title, QString start) {
    if (folderPicker()) {
        auto picking = folderPicker()(title, start);
        co_return co_await picking;
    }
    QWidget* owner = QApplication::activeWindow();
    const QString folder = QFileDialog::getExistingDirectory(owner, title, start);
    co_return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

int continuityOf(const Row& row) {
    const auto found = row.find("continuousStatue");
    if (found == row.end()) {
        return 0;
    }
    return static_cast<int>(message_values::decimalOf(*found).value_or(0));
}

// Invisible in the list: deleted, or a control kind that changes other messages.
bool isInvisible(const ChatMessage& message) {
    if (message.deleteStatue != 0) {
        return true;
    }
    const QString kind = message_values::textAt(*message.map, "mType").value_or(QString());
    return kind == QLatin1String("extension") || kind == QLatin1String("delete") ||
           kind == QLatin1String("edit");
}

// A message the user received and the list shows: not his own, not one of the list's own entries (day
// separators, the unread line) nor a local notice.
bool isReceivedShown(const ChatMessage& message) {
    return !message.position && !message.isTimeMessage && !message.isUnReadLine && !message.isNotifyMessage &&
           !message.isCancelAccountMessage && !isInvisible(message);
}

HistoryMergeLink& idleMerge() {
    static HistoryMergeLink merge;
    return merge;
}

} // namespace

ChatNewController::ChatNewController(std::optional<QString> tagValue)
    : tag(std::move(tagValue)) {
    construct();
}

ChatNewController::ChatNewController(RepositoryImpl& repository, std::optional<QString> tagValue)
    : BaseController(repository)
    , tag(std::move(tagValue)) {
    construct();
}

ChatNewController::~ChatNewController() = default;

void ChatNewController::construct() {
    topDateLabel.setValue(framework::translate(QStringLiteral("today")));
    isSearchPage = tag == QLatin1String(kSearchPageTag);
    framework::Registry& registry = framework::Registry::instance();
    usefulExpressionsController =
        &registry.put(std::make_unique<ChatUsefulExpressionsController>(repository()), tag.value_or(QString()));
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        parameters = navigator->parameters();
    }
}

void ChatNewController::setOpenChannelSink(std::function<void(const QString&)> sink) {
    openChannelSink() = std::move(sink);
}

bool ChatNewController::openChannelSinkSet() {
    return static_cast<bool>(openChannelSink());
}

void ChatNewController::openChannelSinkCall(const QString& channel) {
    if (openChannelSink()) {
        openChannelSink()(channel);
    }
}

void ChatNewController::setDownloadStrategies(StrategyFactory factory) {
    strategyFactory() = std::move(factory);
}

void ChatNewController::setFolderPicker(FolderPicker picker) {
    folderPicker() = std::move(picker);
}

ChatInputController& ChatNewController::iController() {
    if (!m_input) {
        framework::Registry& registry = framework::Registry::instance();
        const QString key = tag.value_or(QString());
        m_input = registry.tryFind<ChatInputController>(key);
        if (!m_input) {
            m_input = &registry.put(std::make_unique<ChatInputController>(tag), key);
        }
        m_input->owner = this;
    }
    return *m_input;
}

HistoryMergeLink& ChatNewController::history() const {
    HistoryMergeLink* merge = messagingParts().history;
    return merge ? *merge : idleMerge();
}

QString ChatNewController::channelOf(const MessageBodyPtr& conversation) const {
    return conversation ? conversation->sendChannel : QString();
}

SendMessage* ChatNewController::sendPath() const {
    return dynamic_cast<SendMessage*>(messagingParts().sender);
}

void ChatNewController::initParams() {
    // 1. What belongs to one opening.
    isFirstSend = true;
    isPasteFile = false;
    canSetRead = false;
    lastLoadTime = 0;
    isReply.setValue(false);
    replyMessage.reset();
    isInfoPanelVisible.setValue(false);
    isHistoryEnd = false;
    isJumpLoading.setValue(false);
    isPeerTyping.setValue(false);
    // What belongs to the conversation shown before: the unread bookkeeping and the pins.
    lastReadTimeToken.reset();
    unreadAtOpen = 0;
    unreadLineInserted = false;
    unreadButtonCount.setValue(0);
    stopTimer(unreadButtonTimer);
    topMessages.setValue(Json::object());
    serviceModel.reset();
    friendInfo.reset();
    voiceUserList.clear();
    // 2. The own identity.
    const UserData& user = UserData::instance();
    selfUserId = user.userId();
    selfUuid = user.uuid();
    selfAvatar = user.avatar();
    selfNickName = user.nickName();
    selfChannel = user.userChannel();
    // 3. to 5. The partner, the role and the modes of the route.
    fUuid = parameters.value(QStringLiteral("uid"), messageBody ? messageBody->uuid : QString());
    fName = parameters.value(QStringLiteral("fname"),
                             messageBody ? messageBody->nickName.value_or(QString()) : QString());
    groupId = parameters.value(QStringLiteral("groupId"));
    unreadAtCount.setValue(parameters.value(QStringLiteral("atNumber")).toInt());
    if (parameters.contains(QStringLiteral("currentMemberType"))) {
        currentMemberType = parameters.value(QStringLiteral("currentMemberType")).toInt();
    } else {
        currentMemberType.reset();
    }
    isTransmit.setValue(parameters.value(QStringLiteral("isTransmit")) == QLatin1String("1"));
    device = 3;
    stopTimer(m_voiceUserTimer);
    stopTimer(m_customReadTimer);
    if (!messageBody) {
        return;
    }
    // 6. The first read, 50 ms later.
    QPointer<ChatNewController> self(this);
    m_customReadTimer = uiTimers().start(
        50,
        [self] {
            if (self) {
                self->customOnRead();
            }
        },
        this);
    // 7. and 8. The kind's details.
    initChatInfo();
    const QString channel = messageBody->sendChannel;
    if (!channel.isEmpty()) {
        if (messageBody->isGroup) {
            framework::startTask(loadAllMemberList(), QStringLiteral("loadAllMemberList"));
            getGroupInfo();
        } else if (!messageBody->isServiceConversation()) {
            getFriendInfo();
        }
    }
    // 9. The voice room of this conversation only.
    getVoiceUserList();
    std::shared_ptr<std::function<void()>> poll = std::make_shared<std::function<void()>>();
    *poll = [self, poll = std::weak_ptr<std::function<void()>>(poll)] {
        if (!self) {
            return;
        }
        self->getVoiceUserList();
        if (const auto again = poll.lock()) {
            self->m_voiceUserTimer = uiTimers().start(kVoicePollMs, *again, self.data());
        }
    };
    m_voicePoll = poll;
    m_voiceUserTimer = uiTimers().start(kVoicePollMs, *poll, this);
    // 10. The typing mark of the conversation before goes, and the pins: those cached with the
    // conversation at once, otherwise asked for.
    resetActionsOnOpen();
}

void ChatNewController::openConversation(MessageBodyPtr conversation, QMap<QString, QString> routeParameters) {
    if (messageBody && messageBody != conversation) {
        MessageModelExt::removeUnReadMessage(*messageBody);
        messageBody->window.unreadLine.reset();
        // A conversation left far back lists its newest message again, for the conversation list and the
        // next opening.
        list_window::returnToNewest(*messageBody);
    }
    if (conversation) {
        list_window::returnToNewest(*conversation);
    }
    messageBody = std::move(conversation);
    parameters = std::move(routeParameters);
    initParams();
    openChannelSinkCall(channelOf(messageBody));
}

void ChatNewController::onClose() {
    // Each step on its own: a failing one is logged and the rest, and the base close, still run.
    const auto step = [](const char* what, const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("ChatNewController onClose error ") + QString::fromLatin1(what) +
                                      QStringLiteral(": ") + QString::fromUtf8(error.what()));
        } catch (...) {
            FileUtils::writeToLogFile(QStringLiteral("ChatNewController onClose error ") + QString::fromLatin1(what));
        }
    };
    step("voiceUserTimer", [this] {
        stopTimer(m_voiceUserTimer);
        m_voicePoll.reset();
    });
    step("input", [this] {
        if (m_input) {
            m_input->contentController.text.setValue(QString());
            m_input->contentController.atList.clear();
        }
    });
    step("typing", [] { InputTimer::instance().inputIsEnd(); });
    step("burnPlayed", [this] {
        if (onCloseBurnPlayed) {
            onCloseBurnPlayed();
        }
    });
    step("timers", [this] {
        stopTimer(m_customReadTimer);
        stopTimer(m_positionDebounceTimer);
        stopTimer(m_scrollingTimer);
        stopTimer(unreadButtonTimer);
    });
    step("members", [this] {
        if (messageBody && messageBody->isGroup) {
            framework::Registry::instance().remove<MemberListSelectController>({}, true);
        }
    });
    step("exchangeRoom", [this] { m_exchangeRoomSubscription.cancel(); });
    step("channel", [this] {
        if (messageBody) {
            openChannelSinkCall(QString());
        }
    });
    step("listWindow", [this] {
        if (messageBody) {
            list_window::returnToNewest(*messageBody);
        }
    });
    BaseController::onClose();
}

// ---- Paging ----

bool ChatNewController::isContinuous(const Rows& rows) {
    return !rows.empty() &&
           std::all_of(rows.begin(), rows.end(), [](const Row& row) { return continuityOf(row) == 3; });
}

QCoro::Task<> ChatNewController::getNewMessage(MessageBodyPtr conversation, Direction direction,
                                               std::optional<qint64> reference, PageHandler handle) {
    if (!conversation || conversation->sendChannel.isEmpty()) {
        co_return;
    }
    const qint64 now = uiTimers().nowMs();
    if (lastLoadTime != 0 && now - lastLoadTime < kLoadGuardMs) {
        co_return;
    }
    lastLoadTime = now;
    const framework::LifeGuard alive = guard();
    if (!handle) {
        handle = [this, alive](ApiResponse reply, Json params) -> QCoro::Task<> {
            if (alive) {
                co_await messageApiHandleSuccess(std::move(reply), std::move(params));
            }
        };
    }
    const qint64 anchor = reference.value_or(newLocalTimeToken());
    const QString channel = conversation->sendChannel;
    // A page joins the list at the end it was asked for, unless that end was cut meanwhile.
    const bool up = direction == Direction::up;
    const auto cutsAtEnd = [up](const MessageBody& c) { return up ? c.window.newerCuts : c.window.olderCuts; };
    const int cuts = cutsAtEnd(*conversation);
    auto reading = messagingDatabase().selectLoadMoreMessage(
        channel, kPageSize, anchor, up ? PageDirection::up : PageDirection::down, up, true);
    Rows rows = co_await reading;
    if (!alive) {
        co_return;
    }
    if (cutsAtEnd(*conversation) != cuts) {
        lastLoadTime = 0;
        co_return;
    }
    // What the list showed before it was cut, and what lies between a list far back and the newest
    // messages, comes back from the table as it is.
    bool restores = false;
    const ListWindow& window = conversation->window;
    if (up && list_window::farBack(*conversation)) {
        restores = !rows.empty();
        if (rows.empty() && window.newest) {
            // Nothing newer is stored: the newest message kept beside the list closes the gap.
            const ChatMessagePtr newest = window.newest;
            list_window::widen(*conversation, newest->timetoken);
            auto listing = MessageModelExt::insertMessage(conversation, newest, false, false);
            co_await listing;
            lastLoadTime = 0;
            co_return;
        }
    } else if (!up && window.restoresDownTo && anchor > *window.restoresDownTo) {
        const qint64 floor = *window.restoresDownTo;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [floor](const Row& row) {
                                      return message_values::decimalOf(message_values::valueAt(row, "timeToken"))
                                                 .value_or(0) < floor;
                                  }),
                   rows.end());
        restores = !rows.empty();
    }
    if (restores || isContinuous(rows)) {
        lastLoadTime = 0;
        ApiResponse reply;
        reply.status = 0;
        Json list = Json::array();
        for (Row& row : rows) {
            list.push_back(std::move(row));
        }
        reply.data = Json{{"list", std::move(list)}};
        Json params = {{"net_or_local", "local"},
                       {"chat_channel_name", channel.toStdString()},
                       {"up_down", directionText(direction).toStdString()},
                       {"isNeedShowStartTime", true}};
        co_await handle(std::move(reply), std::move(params));
        co_return;
    }
    PageHandler joining = [conversation, cuts, cutsAtEnd, handle](ApiResponse reply, Json params) -> QCoro::Task<> {
        if (cutsAtEnd(*conversation) == cuts) {
            co_await handle(std::move(reply), std::move(params));
        }
    };
    co_await getHistoryMessage(channel, anchor, joining, direction, true, kPageSize);
}

QCoro::Task<> ChatNewController::getHistoryMessage(QString channel, qint64 start, PageHandler handle,
                                                   Direction direction, bool showStart, int pageSize,
                                                   std::optional<qint64> time) {
    Json body = Json::object();
    body["user_id"] = UserData::instance().userId().toLongLong();
    body["chat_channel_name"] = channel.toStdString();
    body["start_time"] = start;
    body["m_type_list"] = Json::array({"extension"});
    body["up_down"] = directionText(direction).toStdString();
    body["pageSize"] = pageSize;
    body["isNeedShowStartTime"] = showStart;
    body["status"] = 1;
    if (time) {
        body["channel_time"] = *time;
    }
    if (channel.startsWith(QLatin1String("chgp"))) {
        body["chat_type"] = 2;
        QString group;
        if (ContactStoreLink* contacts = messagingParts().contacts) {
            if (const std::optional<GroupModel> found = contacts->groupByChannel(channel);
                found && found->id) {
                group = QString::number(*found->id);
            }
        }
        body["group_id"] = group.toStdString();
    } else if (channel.startsWith(QLatin1String("chsn"))) {
        body["chat_type"] = 3;
    } else {
        body["chat_type"] = 1;
    }
    const framework::LifeGuard alive = guard();
    auto request = callDataService<ApiResponse>(repository().getHistoryMessage(body), {});
    const std::optional<ApiResponse> reply = co_await request;
    if (!alive) {
        co_return;
    }
    // The request has ended: the next load may start, also one the handler asks for.
    lastLoadTime = 0;
    if (reply && handle) {
        co_await handle(*reply, body);
    }
}

QCoro::Task<> ChatNewController::messageApiHandleSuccess(ApiResponse reply, Json params) {
    using message_values::textAt;
    using message_values::textIs;
    const QString channel = textAt(params, "chat_channel_name").value_or(QString());
    if (!messageBody || channel != messageBody->sendChannel || !reply.isSuccess()) {
        co_return;
    }
    MessageBodyPtr conversation = messageBody;
    const framework::LifeGuard alive = guard();
    if (textIs(params, "net_or_local", "local")) {
        const Json data = reply.data.is_object() ? reply.data : Json::object();
        widenFor(conversation, params, newestOfRows(message_values::valueAt(data, "list")));
        auto merging = history().setLocalMessage(data, conversation);
        co_await merging;
        afterMerge(conversation);
        // Stored rows may bring the first unread message: once listed, the line goes above it.
        if (alive && messageBody == conversation) {
            if (ChatMessagePtr line = unreadLineFor(MessageModelExt::getChatMessageList(*conversation))) {
                unreadLineInserted = true;
                auto listing = MessageModelExt::insertMessage(conversation, std::move(line));
                co_await listing;
            }
        }
        co_return;
    }
    const Json list = reply.data.is_object() ? message_values::valueAt(reply.data, "list") : Json();
    std::vector<ChatMessagePtr> page =
        list.is_array() ? ChatMessage::fromNetList(list, messagingOwnUuid()) : std::vector<ChatMessagePtr>();
    const QString upDown = textAt(params, "up_down").value_or(QString());
    // The page itself is the users' conversation: the log keeps its place and size only.
    FileUtils::writeToLogFile(QStringLiteral("messageApiHandleSuccess channel %1 %2 %3 messages")
                                  .arg(channel, upDown)
                                  .arg(list.is_array() ? list.size() : 0));
    const bool down = upDown == QLatin1String("down");
    if (list.is_array() ? list.size() < std::size_t(kPageSize) : true) {
        if (down) {
            isHistoryEnd = true;
        }
    }
    if (list.is_array() && list.size() >= std::size_t(kPageSize) && !page.empty()) {
        const auto invisible =
            std::count_if(page.begin(), page.end(), [](const ChatMessagePtr& m) { return isInvisible(*m); });
        if (invisible >= kPageSize) {
            FileUtils::writeToLogFile(
                QStringLiteral("messageApiHandleSuccess 网上拉取的消息 全部是删除消息-----拉取更早"));
            const qint64 first = page.front()->timetoken;
            const qint64 last = page.back()->timetoken;
            framework::startTask(getNewMessage(conversation, down ? Direction::down : Direction::up,
                                               down ? std::min(first, last) : std::max(first, last)),
                                 QStringLiteral("getNewMessage"));
        }
    }
    if (ChatMessagePtr line = unreadLineFor(page)) {
        page.push_back(std::move(line));
        // Placed once: messages arriving later must not move it.
        unreadLineInserted = true;
    }
    if (lastReadTimeToken && unreadAtOpen > 5) {
        if (unreadButtonTimer) {
            uiTimers().cancel(*unreadButtonTimer);
        }
        QPointer<ChatNewController> self(this);
        unreadButtonTimer = uiTimers().start(
            1000,
            [self] {
                if (self) {
                    self->unreadButtonTimer.reset();
                    self->unreadButtonCount.setValue(self->unreadAtOpen);
                }
            },
            this);
    }
    widenFor(conversation, params, newestOf(page));
    auto merging = history().setNetMessage(std::move(page), conversation, 3);
    co_await merging;
    afterMerge(conversation);
    (void)alive;
}

ChatMessagePtr ChatNewController::unreadLineFor(const std::vector<ChatMessagePtr>& page,
                                                bool followsLastRead) const {
    if (unreadLineInserted) {
        return nullptr;
    }
    // The received messages of the page and of the list, newest first, each once.
    std::map<qint64, ChatMessagePtr, std::greater<>> received;
    const auto collect = [&received](const ChatMessagePtr& message) {
        if (message && message->map && isReceivedShown(*message)) {
            received.emplace(message->timetoken, message);
        }
    };
    std::for_each(page.begin(), page.end(), collect);
    if (messageBody) {
        const std::vector<ChatMessagePtr> listed = MessageModelExt::getChatMessageList(*messageBody);
        std::for_each(listed.begin(), listed.end(), collect);
    }
    if (lastReadTimeToken) {
        const qint64 lastRead = *lastReadTimeToken;
        // The server's mark may be its newest message when it counted (messages arrived since): then fewer
        // follow it than were counted unread, and the count reaches further back.
        const auto newer = static_cast<int>(std::distance(received.begin(), received.lower_bound(lastRead)));
        if (newer > 0 && (unreadAtOpen <= 0 || newer >= unreadAtOpen)) {
            const bool holdsLastRead =
                followsLastRead || std::any_of(page.begin(), page.end(), [lastRead](const ChatMessagePtr& m) {
                    return m && m->timetoken == lastRead;
                });
            return holdsLastRead ? createNextUnReadMessage(lastRead) : nullptr;
        }
    }
    // The mark is not behind any received message: the unread ones are the newest received, as many as the
    // conversation counted at the opening; all of them when the history ends before the count does.
    if (unreadAtOpen <= 0 || received.empty()) {
        return nullptr;
    }
    if (static_cast<int>(received.size()) < unreadAtOpen) {
        return isHistoryEnd ? createUnReadMessage(*received.rbegin()->second) : nullptr;
    }
    auto firstUnread = received.begin();
    std::advance(firstUnread, unreadAtOpen - 1);
    return createUnReadMessage(*firstUnread->second);
}

// ---- List and reads ----

void ChatNewController::listViewScroll(int durationMs, int index, std::function<void()> callBack) {
    if (index < 0) {
        return;
    }
    itemScrollController->scrollTo(index, durationMs);
    if (!callBack) {
        return;
    }
    QPointer<ChatNewController> self(this);
    uiTimers().start(
        durationMs,
        [self, callBack = std::move(callBack)] {
            if (self) {
                callBack();
            }
        },
        this);
}

void ChatNewController::setListRead() {
    if (!canSetRead) {
        return;
    }
    if (ConversationStoreLink* store = messagingParts().store; store && store->isBackground()) {
        return;
    }
    std::vector<int> laidOut = itemPositionsListener->itemPositions();
    if (laidOut.empty() || !messageBody) {
        return;
    }
    // The newest received message in view: the user's own messages and the list's own entries below it
    // do not keep what he sees above them unread.
    std::sort(laidOut.begin(), laidOut.end());
    for (const int index : laidOut) {
        const ChatMessagePtr message = MessageModelExt::getChatMessageByIndex(*messageBody, index);
        if (message && !message->position && !message->isTimeMessage && !message->isUnReadLine) {
            showUnRead(index);
            return;
        }
    }
}

void ChatNewController::showUnRead(int index) {
    if (!messageBody) {
        return;
    }
    const ChatMessagePtr message = MessageModelExt::getChatMessageByIndex(*messageBody, index);
    if (message && !message->position) {
        messageBody->setReadChat(*message);
    }
}

void ChatNewController::sendMessageScroll(bool isImage) {
    if (!messageBody) {
        return;
    }
    // The message sent brought a list far back to the newest messages: the page before them follows.
    refillNewest();
    QPointer<ChatNewController> self(this);
    // The user answered: the tab of the messages unread at the opening would cover his message.
    stopTimer(unreadButtonTimer);
    if (unreadButtonCount.value() != 0) {
        unreadButtonCount.setValue(0);
        uiTimers().start(
            100,
            [self] {
                if (self) {
                    self->unreadAtOpen = 0;
                }
            },
            this);
    }
    // Always to the newest message: the visible range the position pass saw last may be out of date.
    isScrollingToNewest.setValue(true);
    uiTimers().start(
        50,
        [self, isImage] {
            if (!self) {
                return;
            }
            self->listViewScroll(200, 0, [self, isImage] {
                if (!self) {
                    return;
                }
                if (!isImage) {
                    self->isScrollingToNewest.setValue(false);
                    return;
                }
                uiTimers().start(
                    200,
                    [self] {
                        if (self) {
                            self->listViewScroll(100, 0);
                            self->isScrollingToNewest.setValue(false);
                        }
                    },
                    self.data());
            });
        },
        this);
    if (isFirstSend) {
        const ChatMessagePtr newest =
            MessageModelExt::firstMessageWhereOrNull(*messageBody, [](const ChatMessagePtr& m) {
                return !m->position && !m->isUnReadLine && !m->isNotifyMessage && !m->isTimeMessage;
            });
        if (newest) {
            messageBody->setReadChat(*newest);
        }
        isFirstSend = false;
    }
}

// ---- Outgoing records ----

ChatMessagePtr ChatNewController::getChatMessage(Json map, qint64 timeToken) const {
    ChatMessage::Options options;
    options.position = true;
    return std::make_shared<ChatMessage>(timeToken, std::make_shared<Json>(std::move(map)), selfAvatar,
                                         selfNickName, static_cast<int>(SendType::planSend), options);
}

void ChatNewController::sendText(MessageBodyPtr conversation, QString text, bool clearTextField) {
    SendOptions options;
    options.clearTextField = clearTextField;
    sendTextToPubnub(std::move(conversation), std::move(text), options);
}

QCoro::Task<> ChatNewController::sendImage(MessageBodyPtr conversation, QString path, QString name,
                                           QString descriptionText, bool isCompress) {
    const framework::LifeGuard alive = guard();
    auto measuring = ImageHelper::instance().getAsyncImageSize(path);
    const QSizeF size = co_await measuring;
    if (!alive || !sendImageToPubnub) {
        co_return;
    }
    sendImageToPubnub(std::move(conversation), path, name, descriptionText, static_cast<int>(size.width()),
                      static_cast<int>(size.height()), isCompress);
}

// ---- Deleting and saving ----

QCoro::Task<bool> ChatNewController::deleteMeg(std::vector<ChatMessagePtr> messages) {
    using message_values::textAt;
    using message_values::textIs;
    if (messages.empty() || !messageBody) {
        co_return false;
    }
    for (const ChatMessagePtr& message : messages) {
        if (message && textIs(*message->map, "mType", "voice") && message->isPlaying.value() &&
            voiceMessageStopPlay) {
            try {
                voiceMessageStopPlay(message);
            } catch (const std::exception& error) {
                FileUtils::writeToLogFile(QStringLiteral("voiceMessageStopPlay failed: ") +
                                          QString::fromUtf8(error.what()));
            }
        }
    }
    const bool isGroup = messageBody->isGroup || messageBody->sendChannel.startsWith(QLatin1String("chgp"));
    const int memberType = currentMemberType.value_or(2);
    if (isGroup && memberType != 1 && memberType != 3) {
        // An ordinary member deletes only his own messages: every one of the selection is checked.
        const bool foreign = std::any_of(messages.begin(), messages.end(), [this](const ChatMessagePtr& m) {
            return !m || textAt(*m->map, "uuid").value_or(QString()) != selfUuid;
        });
        if (foreign) {
            UserNotices::toastTextCenter(framework::translate(QStringLiteral("message_not_be_deleted_by")));
            co_return false;
        }
    }
    SendMessage* sender = sendPath();
    if (!sender) {
        co_return false;
    }
    const framework::LifeGuard alive = guard();
    auto deleting = sender->sendDeleteMultipleMessage(messageBody->sendChannel, messages);
    const bool deleted = co_await deleting;
    if (deleted && alive && deleteTopMessage) {
        std::vector<qint64> tokens;
        for (const ChatMessagePtr& message : messages) {
            tokens.push_back(message->timetoken);
        }
        deleteTopMessage(tokens);
    }
    co_return deleted;
}

QCoro::Task<> ChatNewController::saveFileWithChoosePath(ChatMessagePtr message) {
    const QString start =
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('\\');
    QPointer<ChatNewController> self(this);
    uiTimers().start(
        500,
        [self, message, start] {
            if (!self) {
                return;
            }
            framework::startTask(
                [](QPointer<ChatNewController> owner, ChatMessagePtr saved, QString folder) -> QCoro::Task<> {
                    auto picking = pickFolder(QStringLiteral("选择目录"), folder);
                    const std::optional<QString> picked = co_await picking;
                    if (picked && owner) {
                        co_await owner->saveFile(saved, *picked);
                    }
                }(self, message, start),
                QStringLiteral("saveFileWithChoosePath"));
        },
        this);
    co_return;
}

QCoro::Task<bool> ChatNewController::saveFile(ChatMessagePtr message,
                                              std::optional<QString> pcPickedFileSavedLocalPath,
                                              std::function<void(double)> progressCallback) {
    using message_values::textAt;
    if (!message) {
        co_return false;
    }
    const Json& map = *message->map;
    QString kind = textAt(map, "mType").value_or(QString());
    if (kind == QLatin1String("reply")) {
        kind = textAt(map, "replyType").value_or(QStringLiteral("none"));
    }
    QString url = textAt(map, "path").value_or(QString());
    QString fileName;
    const QString text = textAt(map, "text").value_or(QString());
    if (!text.isEmpty()) {
        try {
            const Json object = Json::parse(text.toStdString());
            if (object.is_object()) {
                if (const std::optional<QString> origin = textAt(object, "originUrl")) {
                    url = *origin;
                }
                if (const std::optional<QString> phonePath = textAt(object, "phonePath")) {
                    // The sender wrote this path: only a safe base name of it is used here.
                    fileName = LocalFiles::safeFileName(LocalFiles::getFileName(*phonePath));
                }
            }
        } catch (const std::exception&) {
            FileUtils::writeToLogFile(QStringLiteral("saveFile: the message's text is no JSON, ") +
                                      QString::number(message->timetoken));
        }
    }
    std::shared_ptr<DownloadStrategy> strategy;
    if (kind == QLatin1String("video") || kind == QLatin1String("file")) {
        strategy = strategyFor(QStringLiteral("file"));
    } else if (kind == QLatin1String("image")) {
        strategy = strategyFor(QStringLiteral("image"));
    } else {
        throw std::runtime_error("Unsupported file type");
    }
    const QString folder = pcPickedFileSavedLocalPath.value_or(QString());
    if (!folder.isEmpty() && !fileName.isEmpty()) {
        fileName = QFileInfo(LocalFiles::joinInside(folder, fileName)).fileName();
    }
    const framework::LifeGuard alive = guard();
    bool saved = false;
    FileDownloadContext context(strategy);
    try {
        auto downloading = context.downloadFile(
            url, fileName,
            [progressCallback](double fraction) {
                if (progressCallback) {
                    progressCallback(fraction);
                }
            },
            folder);
        const QString path = co_await downloading;
        if (!path.isEmpty()) {
            message->localPath = path;
            saved = true;
        }
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("saveFile failed: ") + QString::fromUtf8(error.what()));
        UserNotices::dismiss();
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("save_fail")));
    }
    if (alive) {
        viewRefreshCounter.setValue(viewRefreshCounter.value() + 1);
    }
    co_return saved;
}

void ChatNewController::reloadMemberTotal() {
    framework::startTask(loadAllMemberList(), QStringLiteral("loadAllMemberList"));
}

void ChatNewController::loadBeyond(bool up, qint64 timeToken) {
    if (messageBody) {
        framework::startTask(getNewMessage(messageBody, up ? Direction::up : Direction::down, timeToken),
                             QStringLiteral("getNewMessage"));
    }
}

QCoro::Task<> ChatNewController::loadAllMemberList() {
    const framework::LifeGuard alive = guard();
    auto loading = repository().getGroupMember(UserData::instance().userId(), groupId);
    try {
        const GroupMembersModel members = co_await loading;
        if (alive) {
            memberTotal.setValue(static_cast<int>(members.total.value_or(0)));
        }
    } catch (const std::exception& error) {
        if (alive) {
            FileUtils::writeToLogFile(QStringLiteral("loadAllMemberList failed: ") +
                                      QString::fromUtf8(error.what()));
        }
    }
}

// ---- OpenConversationLink ----

void ChatNewController::clearMessageInEdit() {
    isEdit.setValue(false);
    editingMessage.reset();
    iController().isEditing.setValue(false);
}

QString ChatNewController::mentionInputText() const {
    return m_input ? m_input->contentController.text.value() : QString();
}

std::vector<AtMention> ChatNewController::mentionInputMentions() const {
    return m_input ? m_input->contentController.atList : std::vector<AtMention>();
}

void ChatNewController::clearMentionInput() {
    iController().contentController.atList.clear();
}

} // namespace app
