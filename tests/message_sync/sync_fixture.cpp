#include "sync_fixture.h"

#include "app/messaging/history_merge.h"

namespace sync_test {

SyncTest::SyncTest() = default;
SyncTest::~SyncTest() = default;

void SyncTest::SetUp() {
    StoreTest::SetUp();
    app::setAppScheduler(&clock);
    app::NetMessageOptions options;
    options.repository = [this]() -> const app::RepositoryImpl& { return *repository; };
    options.pool = &pool;
    options.ownChannel = [] { return kOwnChannel; };
    options.scheduler = &clock;
    net = std::make_unique<app::NetMessage>(*store, options);
    app::ReceivedChangesOptions changeOptions;
    changeOptions.scheduler = &clock;
    changeOptions.refreshUnread = [this](const QStringList& channels) { refreshes.push_back(channels); };
    changeOptions.reloadTopMessages = [this] { ++pinReloads; };
    changeOptions.deleteTopMessage = [this](qint64 timeToken) { pinRemovals.push_back(timeToken); };
    changes = std::make_unique<app::ReceivedChanges>(*store, changeOptions);
    installParts();
}

void SyncTest::TearDown() {
    settle();
    changes.reset();
    net.reset();
    app::setAppScheduler(nullptr);
    StoreTest::TearDown();
}

void SyncTest::installParts() {
    app::MessagingParts parts;
    parts.store = &store->storeLink();
    parts.contacts = &store->contacts();
    parts.sender = &receipts;
    parts.controls = &controls;
    parts.changes = changes.get();
    parts.extensions = changes.get();
    parts.openConversation = &open;
    parts.database = database.get();
    parts.ownUuid = [] { return kOwnUuid; };
    parts.ownUserId = [] { return kOwnUserId; };
    app::installMessagingParts(std::move(parts));
}

void SyncTest::settle() {
    StoreTest::settle();
}

void SyncTest::addFriend(const app::FriendList& contact) {
    (void)run(contacts().addFriend(contact, false));
}

MessageBodyPtr SyncTest::friendConversation(const QString& channel, qint64 userId) {
    addFriend(app::FriendList::fromJson(store_test::friendMap(userId, channel)));
    MessageBodyPtr conversation = run(store->getOrCreateMessageBody(channel));
    EXPECT_TRUE(conversation) << channel.toStdString();
    return conversation;
}

MessageBodyPtr SyncTest::groupConversation(const QString& channel,
                                           std::vector<std::pair<QString, int>> members) {
    Json group = store_test::groupMap(42, channel);
    Json list = Json::array();
    for (const auto& [uuid, type] : members) {
        list.push_back(Json{{"userUUid", uuid.toStdString()}, {"memberType", type}, {"groupId", 42}});
    }
    group["list"] = list;
    (void)run(contacts().addGroup(app::GroupModel::fromJson(group), false));
    MessageBodyPtr conversation = run(store->getOrCreateMessageBody(channel));
    EXPECT_TRUE(conversation) << channel.toStdString();
    return conversation;
}

ChatMessagePtr SyncTest::listed(const MessageBodyPtr& conversation, qint64 timeToken, Json map) {
    const bool own = map.value("uuid", std::string()) == kOwnUuid.toStdString();
    app::ChatMessage::Options flags;
    flags.position = own;
    auto message = std::make_shared<ChatMessage>(timeToken, std::make_shared<app::MessageMap>(std::move(map)),
                                                 QString(), QString(), 0, flags);
    await(app::MessageModelExt::insertMessage(conversation, message));
    settle();
    return message;
}

bool SyncTest::mergeNet(std::vector<ChatMessagePtr> list, const MessageBodyPtr& conversation,
                        int continuousStatue) {
    const bool merged =
        run(app::MessageToolController::setNetMessage(std::move(list), conversation, continuousStatue));
    settle();
    return merged;
}

ChatMessagePtr SyncTest::live(qint64 timeToken, Json map, const QString& channel, const QString& publisher) {
    realtime::Envelope envelope;
    envelope.channel = channel;
    envelope.publisher = publisher;
    envelope.timetoken = timeToken;
    envelope.payload = std::move(map);
    return ChatMessage::fromEnvelope(envelope, kOwnUuid);
}

app::Row SyncTest::row(const QString& channel, qint64 timeToken) {
    const app::Rows rows = await(database->selectMessageWithTimeToken(channel, QString::number(timeToken)));
    return rows.empty() ? app::Row() : rows.front();
}

app::Rows SyncTest::allRows(const QString& channel) {
    return await(database->selectAllMessage(channel));
}

} // namespace sync_test
