/*
 * Searches conversations for the text typed in a search box and opens the chosen hit. A committed
 * text starts a pass that clears the old results, shows friends, groups and service numbers in one
 * assignment, then appends stored text messages batch by batch. The passes share a generation
 * counter, by which an older pass notices after a wait that a newer one has begun, and stops.
 * Opening a hit resolves its stored conversation, settles the unread numbers and hands it to the
 * chat pane. The free functions at the end read one conversation's history and use none of the
 * controller's state.
 */
#include "app/messaging/message_search_controller.h"

#include "app/core/file_utils.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/database/database_tool.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"

#include <QPointer>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace app {

namespace {

// Names are compared with both sides' case folded, so that "Anna" and "anna" find each other.
bool nameContains(const std::optional<QString>& name, const QString& folded) {
    // Only the name is folded here. The caller passes text it has folded already, as a capital
    // left in it would find nothing. An absent name does not match.
    return name && name->toCaseFolded().contains(folded);
}

} // namespace

MessageSearchController::MessageSearchController()
    : MessageSearchController(Options{}) {}

// The options hold plain pointers that are used throughout a pass, so a store or database given
// here must outlive the controller and its running tasks.
MessageSearchController::MessageSearchController(Options options)
    : m_options(options) {}

MessageSearchController::~MessageSearchController() = default;

MessageManagementService& MessageSearchController::store() const {
    return m_options.store ? *m_options.store : MessageManagementService::instance();
}

DataBaseTool& MessageSearchController::database() const {
    return m_options.database ? *m_options.database : messagingDatabase();
}

void MessageSearchController::onReady() {
    framework::Controller::onReady();
    // The signal's text is ignored, because search() reads the committed text back from
    // textController.
    connect(&textController, &InputTextSpanController::committed, this,
            [this](const QString&) { framework::startTask(search(), QStringLiteral("message search")); });
}

QCoro::Task<> MessageSearchController::search() {
    const QString text = textController.lastText();
    // Committing the current key again keeps the results and lets a running pass go on. The key
    // starts out empty, so an empty first commit ends here too.
    if (searchKey.value() == text) {
        co_return;
    }
    // Each pass keeps its own number and compares it after waiting. If "an" runs as 1 and "ann"
    // then starts 2, the first pass resumes, sees 1 against 2 and returns. An emptied box also
    // advances the counter, which stops the pass for the former text.
    const quint64 generation = ++m_generation;
    resultBodies.assign({});
    messageResults.assign({});
    friendResultCount = 0;
    groupResultCount = 0;
    serviceResultCount = 0;
    searchKey.setValue(text);
    if (text.isEmpty()) {
        isSearchEmpty.setValue(true);
        co_return;
    }
    isSearchEmpty.setValue(false);

    MessageManagementService& conversations = store();
    const ContactManageSevice& contacts = conversations.contacts();
    // The controller can be destroyed while a pass waits. The checks below test this pointer
    // before m_generation, since that is itself a member of the controller.
    QPointer<MessageSearchController> self(this);
    // The friends as they are now, once for the whole pass: the names are matched, and the rows that name
    // the mentioned members are made, on workers, not on the UI thread; the friend hits wait for the match
    // only.
    const auto friends = std::make_shared<const std::vector<FriendList>>(contacts.friends.toList());
    const QString folded = text.toCaseFolded();
    // Both jobs start before either is awaited, so they can run side by side. Each holds the
    // shared list, which therefore stays alive even when this pass returns early.
    auto matching = QtConcurrent::run([friends, folded] { return matchedFriends(*friends, folded); });
    auto rowing = QtConcurrent::run([friends] { return friendRows(*friends); });
    const std::vector<std::size_t> matched = co_await matching;
    if (!self || generation != m_generation) {
        co_return;
    }
    QList<MessageBodyPtr> friendHits;
    for (const std::size_t index : matched) {
        const FriendList& contact = (*friends)[index];
        MessageBodyPtr hit =
            MessageBody::create(contact.randomUid, contact.chatChannelName.value_or(QString()),
                                contact.userId ? QString::number(*contact.userId) : QString(),
                                contact.userUUid.value_or(QString()));
        // A friend for whom no body was made is left out, so friendResultCount can be smaller than
        // the number of matches.
        if (!hit) {
            continue;
        }
        hit->avatar = contact.avatar;
        hit->remarkName = contact.friendRemark;
        hit->nickName = contact.nickName;
        friendHits.append(hit);
    }
    QList<MessageBodyPtr> groupHits;
    for (const MessageBodyPtr& conversation : conversations.messageBodyList) {
        // Group hits are the listed conversations themselves, while friend and service hits are
        // bodies made for this pass. A group that has no entry in messageBodyList is not found.
        if (conversation && conversation->isGroup &&
            (nameContains(conversation->remarkName, folded) ||
             nameContains(conversation->nickName, folded))) {
            groupHits.append(conversation);
        }
    }
    // Service numbers keep their exact, case-sensitive containment.
    QList<MessageBodyPtr> serviceHits;
    for (const ServiceModel& service : contacts.services) {
        if (!service.serviceName || !service.serviceName->contains(text)) {
            continue;
        }
        MessageBodyPtr hit = MessageBody::create(0, service.channelName.value_or(QString()), QString(),
                                                 service.serviceUuid.value_or(QString()));
        if (!hit) {
            continue;
        }
        hit->avatar = service.serviceAvatar;
        hit->nickName = service.serviceName;
        serviceHits.append(hit);
    }
    // The counts are plain integers that announce nothing, so they are set before the list is
    // assigned and its listeners run. They mark the sections of the joined list: with 2 friends, 1
    // group and 3 services, the group is at index 2 and the services at 3 to 5.
    friendResultCount = int(friendHits.size());
    groupResultCount = int(groupHits.size());
    serviceResultCount = int(serviceHits.size());
    resultBodies.assign(friendHits + groupHits + serviceHits);

    // The list may change while the queries wait: the pass walks the one it began with, and stops adding
    // once a newer pass started. The tables are searched a batch at a time on the database thread, and the
    // hits of each batch are shown at once, in the list's order.
    const std::vector<MessageBodyPtr> walked = conversations.messageBodyList;
    // One set of friend rows serves the queries of all batches, so it is awaited once, before the
    // loop.
    const std::shared_ptr<const Rows> friendsAsRows = co_await rowing;
    if (!self || generation != m_generation) {
        co_return;
    }
    // With 450 conversations the batches start at 0, 200 and 400, and the last one holds 50.
    for (std::size_t from = 0; from < walked.size(); from += kTablesPerVisit) {
        std::vector<MessageBodyPtr> batch;
        QStringList tables;
        for (std::size_t index = from; index < std::min(walked.size(), from + kTablesPerVisit); ++index) {
            // Null entries are skipped in both lists together, so that found[i] belongs to
            // batch[i]. An index into walked would be off after the first null.
            if (walked[index]) {
                batch.push_back(walked[index]);
                tables.append(walked[index]->sendChannel);
            }
        }
        std::vector<Rows> found;
        // A failed query leaves found empty: this batch adds nothing and the loop goes on with the
        // next.
        try {
            auto finding = database().selectTextMessages(tables, text, friendsAsRows);
            found = co_await finding;
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("searchHistoryMessages: ") +
                                      QString::fromUtf8(error.what()));
        }
        if (!self || generation != m_generation) {
            co_return;
        }
        QList<SearchChatMessage> hits;
        // Both bounds are needed, because found is shorter than batch after a failed query.
        for (std::size_t index = 0; index < found.size() && index < batch.size(); ++index) {
            if (found[index].empty()) {
                continue;
            }
            // The decoding waits once per table, but this loop touches only locals, so a single
            // check after it is enough.
            auto decoding = ChatMessage::fromDatabaseRows(std::move(found[index]));
            const std::vector<ChatMessagePtr> messages = co_await decoding;
            for (const ChatMessagePtr& message : messages) {
                hits.append(SearchChatMessage{batch[index], message});
            }
        }
        if (!self || generation != m_generation) {
            co_return;
        }
        if (!hits.isEmpty()) {
            messageResults.update([&](QList<SearchChatMessage>& shown) { shown.append(std::move(hits)); });
        }
    }
}

// Runs on a worker, hence static and limited to its arguments. The indexes come out ascending,
// which keeps the friend hits in the order of the contacts, and they are valid only for the vector
// passed in.
std::vector<std::size_t> MessageSearchController::matchedFriends(const std::vector<FriendList>& friends,
                                                                 const QString& folded) {
    std::vector<std::size_t> matched;
    for (std::size_t index = 0; index < friends.size(); ++index) {
        const FriendList& contact = friends[index];
        if (nameContains(contact.friendRemark, folded) || nameContains(contact.nickName, folded)) {
            matched.push_back(index);
        }
    }
    return matched;
}

// Also runs on a worker. It makes one row per friend, in the same order, and returns them as const
// because successive queries share them.
std::shared_ptr<const Rows> MessageSearchController::friendRows(const std::vector<FriendList>& friends) {
    auto rows = std::make_shared<Rows>();
    rows->reserve(friends.size());
    for (const FriendList& contact : friends) {
        rows->push_back(contact.toJson());
    }
    return rows;
}

// The hit is taken by value, so it stays alive across the waits even if emptying the box drops the
// result list that held it. The box is emptied even when there is no hit.
QCoro::Task<> MessageSearchController::pcChatSearchGoChat(MessageBodyPtr hit) {
    if (clearSearchBox) {
        clearSearchBox();
    }
    if (!hit) {
        co_return;
    }
    QPointer<MessageSearchController> self(this);
    MessageManagementService& conversations = store();
    // A friend or service hit is only a body made by the search, so the store's own conversation
    // for that channel is used from here on.
    auto finding = conversations.getOrCreateMessageBody(hit->sendChannel);
    const MessageBodyPtr conversation = co_await finding;
    if (!self || !conversation) {
        co_return;
    }
    auto reading = database().selectUnreadMessages(conversation->sendChannel);
    const Rows unread = co_await reading;
    if (!self) {
        co_return;
    }
    QStringList timeTokens;
    for (const Row& row : unread) {
        // A token stored as text is taken as it is, and any other value is written out as JSON, so
        // "16" and 17 join to "16,17". Rows without a token are skipped.
        if (const auto found = row.find("timeToken"); found != row.end()) {
            timeTokens.append(found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                 : QString::fromStdString(found->dump()));
        }
    }
    // The total must drop before the conversation's own number is cleared, or 0 would be
    // subtracted. The floor covers a total that is behind: 3 less 5 gives 0, not -2.
    conversations.allUnReadNumber.setValue(
        std::max(0, conversations.allUnReadNumber.value() - conversation->unReadNumber.value()));
    conversation->unReadNumber.setValue(0);
    // Set before the event is fired, so that its listeners find the new open conversation and the
    // lowered numbers.
    conversations.currentChannelId = conversation->sendChannel;
    ChatListEvent event;
    event.type = ChatListEventType::updateView;
    IMEventBus::instance().fire(std::move(event));

    QMap<QString, QString> arguments;
    arguments.insert(QStringLiteral("unReadTimeTokens"), timeTokens.join(QLatin1Char(',')));
    if (conversation->isGroup) {
        std::optional<GroupModel> group;
        for (const GroupModel& each : conversations.contacts().groups.toList()) {
            if (each.groupChannelName == conversation->sendChannel) {
                group = each;
                break;
            }
        }
        if (!group) {
            co_return;
        }
        arguments.insert(QStringLiteral("groupId"), QString::number(group->id.value_or(0)));
        arguments.insert(QStringLiteral("currentMemberType"),
                         QString::number(group->currentMemberType.value_or(0)));
    } else {
        arguments.insert(QStringLiteral("uid"), conversation->uuid);
        arguments.insert(QStringLiteral("fname"), conversation->nickName.value_or(QString()));
    }
    // The pane opens it on the next turn of the loop, after the list took the new open conversation.
    uiTimers().start(
        0,
        [conversation, arguments] {
            // The pane is looked up when the timer fires, and without one nothing is opened.
            if (ChatPaneLink* pane = chatPane()) {
                pane->updateChat(conversation, arguments);
                pane->selectConversations();
            }
        },
        this);
}

QCoro::Task<std::vector<ChatMessagePtr>> searchHistoryMessages(MessageBodyPtr conversation, QString key,
                                                               DataBaseTool& database,
                                                               std::vector<FriendList> friends) {
    if (!conversation || key.isEmpty()) {
        co_return std::vector<ChatMessagePtr>();
    }
    // A conversation whose table cannot be read (none stored yet) has nothing to find.
    try {
        // The conversation is copied into the call, not moved, because the handler below still
        // reads its channel.
        auto finding = searchHistoryMessagesOfKind(conversation, MessageBodyType::text, key, database,
                                                   std::move(friends));
        // The wait has to be inside the try, since a failure of the query is rethrown here.
        co_return co_await finding;
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("searchHistoryMessages ") + conversation->sendChannel +
                                  QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    co_return std::vector<ChatMessagePtr>();
}

// The database is held by reference across the waits and must outlive the task. Each kind only
// chooses its query, and the decoding after the switch is shared.
QCoro::Task<std::vector<ChatMessagePtr>> searchHistoryMessagesOfKind(MessageBodyPtr conversation,
                                                                     MessageBodyType kind, QString key,
                                                                     DataBaseTool& database,
                                                                     std::vector<FriendList> friends) {
    if (!conversation) {
        co_return std::vector<ChatMessagePtr>();
    }
    const QString table = conversation->sendChannel;
    Rows rows;
    switch (kind) {
    case MessageBodyType::text: {
        if (key.isEmpty()) {
            co_return std::vector<ChatMessagePtr>();
        }
        // Only the text query uses the key and the friends; the other kinds ignore both.
        Rows friendRows;
        for (const FriendList& contact : friends) {
            friendRows.push_back(contact.toJson());
        }
        auto selecting = database.selectTextMessage(table, key, std::move(friendRows));
        rows = co_await selecting;
        break;
    }
    case MessageBodyType::image: {
        auto selecting = database.selectImageMessage(table);
        rows = co_await selecting;
        break;
    }
    case MessageBodyType::video: {
        auto selecting = database.selectVideoMessage(table);
        rows = co_await selecting;
        break;
    }
    case MessageBodyType::file: {
        auto selecting = database.selectFileMessage(table);
        rows = co_await selecting;
        break;
    }
    default:
        co_return std::vector<ChatMessagePtr>();
    }
    auto decoding = ChatMessage::fromDatabaseRows(std::move(rows));
    std::vector<ChatMessagePtr> messages = co_await decoding;
    if (kind == MessageBodyType::file) {
        for (const ChatMessagePtr& message : messages) {
            // The local copy is looked up by file name together with the message's time token, and
            // a message without a name is looked up with an empty one.
            const QString fileName = message_values::textAt(*message->map, "fileName").value_or(QString());
            message->isDownload = LocalFiles::isExistFile(fileName, QString::number(message->timetoken));
        }
    }
    co_return messages;
}

// One query fetches both kinds, so they arrive already interleaved; joining two separate results
// would lose that order. A failed read is passed on to the caller.
QCoro::Task<std::vector<ChatMessagePtr>> searchImageAndVideoHistoryMessages(MessageBodyPtr conversation,
                                                                            DataBaseTool& database) {
    if (!conversation) {
        co_return std::vector<ChatMessagePtr>();
    }
    auto selecting = database.selectImageAndVideoMessage(conversation->sendChannel);
    Rows rows = co_await selecting;
    auto decoding = ChatMessage::fromDatabaseRows(std::move(rows));
    co_return co_await decoding;
}

} // namespace app
