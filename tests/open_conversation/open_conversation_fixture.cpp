/*
 * Runs the program's messaging objects against a fake API and a fake real-time service, with one
 * partner conversation kept in memory as the server's view. A partner's text goes out through the
 * real-time service and is also added to that view, from which the summaries, unread counts and
 * history pages are answered. The client's receipts come back as saved copies and move the read
 * point, which can lower the next unread count. SetUp wires everything, signInWithUnread then
 * fills the conversation and starts the polling, openConversation shows it, and runFor moves both
 * virtual time sources together.
 */
#include "open_conversation_fixture.h"

#include "app/conversation/chat_input_controller.h"
#include "app/conversation/member_list_select.h"
#include "app/conversation/useful_expressions.h"
#include "app/core/config.h"
#include "app/core/translation_service.h"
#include "app/messaging/init_app_execute_controller.h"
#include "app/service/files/network_tool.h"
#include "app/service/version_check.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tools/dev_server/dev_speaker.h"

#include <algorithm>

namespace open_conversation_test {

namespace {

// Tokens occur both as text and as integers, so both are accepted. An absent or otherwise typed
// token gives 0, which sorts before every positive token and is never above the read point.
qint64 tokenOf(const Json& entry) {
    const Json token = entry.value("time_token", Json());
    return token.is_string()           ? QByteArray::fromStdString(token.get<std::string>()).toLongLong()
           : token.is_number_integer() ? token.get<qint64>()
                                       : 0;
}

// Entries of these kinds stay in the history and the summaries but do not count as unread
// messages.
bool isControlEntry(const Json& entry) {
    const std::string kind = entry.value("m_type", std::string());
    return kind == "extension" || kind == "delete" || kind == "edit" || kind == "handleTransaction";
}

bool isPartners(const Json& entry) {
    return entry.value("uuid", std::string()) == kPeerUuid.toStdString();
}

} // namespace

// ---- The server's conversation ----

void ConversationServer::add(Json entry) {
    // Keeps the entries ordered by token whatever order they arrive in, since summary takes the
    // last one as the newest. The stable sort leaves entries with equal tokens in the order they
    // were added.
    entries.push_back(std::move(entry));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Json& a, const Json& b) { return tokenOf(a) < tokenOf(b); });
}

qint64 ConversationServer::unread() const {
    qint64 count = 0;
    for (const Json& entry : entries) {
        // With lowersUnreadOnReceipts off, the read point is ignored: 41 partner texts still count
        // as 41 after a receipt for the newest, where they would otherwise count as 0.
        const bool counted = !lowersUnreadOnReceipts || tokenOf(entry) > readPoint;
        count += isPartners(entry) && !isControlEntry(entry) && counted ? 1 : 0;
    }
    return count;
}

Json ConversationServer::summary(bool withLatest) const {
    Json summary{{"chat_channel_name", kPeerChannel.toStdString()},
                 {"unread", unread()},
                 {"last_send_msg_time", entries.empty() ? 0 : tokenOf(entries.back())},
                 {"is_at_msg_exist", false}};
    if (withLatest) {
        // Every message of the conversation, as the development server answers.
        Json latest = Json::array();
        // Iterates by value because is_read is worked out for this answer alone; the stored
        // entries keep their own value. It uses the same token comparison as unread, so the flags
        // and the count agree.
        for (Json entry : entries) {
            if (isPartners(entry)) {
                entry["is_read"] = lowersUnreadOnReceipts && tokenOf(entry) <= readPoint ? 2 : 1;
            }
            latest.push_back(std::move(entry));
        }
        summary["latest_message"] = std::move(latest);
    }
    return summary;
}

// Returns up to size entries on one side of start, without the entry at start itself. With tokens
// 10, 20, 30 and 40, going up from 20 gives 30, 40, and going down from 40 with size 2 gives 30,
// 20.
Json ConversationServer::page(qint64 start, bool up, qint64 size) const {
    std::vector<Json> picked;
    for (const Json& entry : entries) {
        if (up ? tokenOf(entry) > start : tokenOf(entry) < start) {
            picked.push_back(entry);
        }
    }
    if (!up) {
        // Going down, the nearest entries must come first before the size cut; otherwise the page
        // would hold the oldest entries and leave a gap next to start.
        std::reverse(picked.begin(), picked.end());
    }
    Json list = Json::array();
    for (const Json& entry : picked) {
        if (qint64(list.size()) >= size) {
            break;
        }
        list.push_back(entry);
    }
    return Json{{"list", list}};
}

// ---- The fixture ----

OpenConversationTest::OpenConversationTest() = default;
OpenConversationTest::~OpenConversationTest() = default;

// The clock and timers are installed before the objects that schedule work on them. The messaging
// objects are then built from the real-time client upwards and published as parts once they exist.
// The polling services are installed last, and nothing polls until signInWithUnread creates the
// controller.
void OpenConversationTest::SetUp() {
    StoreTest::SetUp();
    scopedTimers = std::make_unique<app::ScopedUiTimers>(&timers);
    app::setAppScheduler(&clock);
    realtime.setClock(&clock);
    app::TranslationService::installBuiltInTables();
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    app::AppConfig::setConfig(nlohmann::json::object());

    // The API: the conversation's summaries, pages and copies; the settings poll every 5 s.
    const auto body = [](const ApiRequest& request) { return request.json(); };
    // Answers for the channels the request names and leaves unknown ones out of the list. The
    // handlers below hold this lambda by copy, as they are called long after SetUp has returned.
    const auto answer = [this, body](const ApiRequest& request, bool withLatest) {
        Json list = Json::array();
        for (const Json& asked : body(request).value("chat_channel_name", Json::array())) {
            if (asked == kPeerChannel.toStdString()) {
                list.push_back(server.summary(withLatest));
            }
        }
        // Time tokens count units of 100 ns, so the clock's microseconds are multiplied by 10.
        Json data{{"current_time", clock.nowUs() * 10}, {"list", list}};
        if (body(request).contains("self_channel_name")) {
            data["self_list"] = Json::array();
        }
        return ApiAnswer::success(data);
    };
    api.on(kLatestPath, [answer](const ApiRequest& request) { return answer(request, true); });
    api.on(kRefreshPath, [answer](const ApiRequest& request) { return answer(request, true); });
    api.on(kUnreadPath, [answer](const ApiRequest& request) { return answer(request, false); });
    api.on(kHistoryPath, [this, body](const ApiRequest& request) {
        const Json asked = body(request);
        if (asked.value("chat_channel_name", std::string()) != kPeerChannel.toStdString()) {
            return ApiAnswer::success(Json{{"list", Json::array()}});
        }
        const Json start = asked.value("start_time", Json());
        const qint64 from = start.is_number_integer() ? start.get<qint64>()
                                                      : QByteArray::fromStdString(start.dump()).toLongLong();
        // Any direction other than up reads towards older entries. The page size defaults to 20
        // and is held between 1 and 100, so a request for 0 still gets one entry and one for 500
        // gets 100.
        return ApiAnswer::success(server.page(from, asked.value("up_down", std::string()) == "up",
                                              std::clamp<qint64>(asked.value("pageSize", 20), 1, 100)));
    });
    // The user's copies join the conversation; a receipt among them moves his read point.
    api.on(kSavePath, [this, body](const ApiRequest& request) {
        // The copy arrives encrypted and is opened with the client's own key. The handler is
        // registered before pub is built, so pub is checked at each call. Parsing without
        // exceptions turns unreadable text into a value that is not an object, which is
        // acknowledged and dropped below.
        const std::string sealed = body(request).value("text", std::string());
        const Json copy = Json::parse(pub ? pub->decrypt(QString::fromStdString(sealed)).toStdString() : "",
                                      nullptr, false);
        if (!copy.is_object() || copy.value("chatChannelName", std::string()) != kPeerChannel.toStdString()) {
            return ApiAnswer::success();
        }
        const Json token = copy.value("timeToken", Json());
        // Saved copies use the client's key names while the entries use the server's, so each
        // field is renamed here. The token is stored as text, whether it came as a string or as a
        // number.
        Json entry{{"time_token", token.is_string() ? token.get<std::string>() : token.dump()},
                   {"m_type", copy.value("mType", Json(""))},
                   {"text", copy.value("text", Json(""))},
                   {"uuid", copy.value("uuid", Json(""))},
                   {"channel", copy.value("channel", Json(""))},
                   {"nick_name", copy.value("nickName", Json(""))},
                   {"is_read", 2},
                   {"status", 1}};
        if (copy.contains("fName")) {
            entry["f_name"] = copy.at("fName");
        }
        if (copy.value("mType", std::string()) == "extension" &&
            copy.value("text", std::string()) == "read") {
            const Json named = copy.value("fName", Json());
            const qint64 upTo = named.is_string()
                                    ? QByteArray::fromStdString(named.get<std::string>()).toLongLong()
                                : named.is_number_integer() ? named.get<qint64>()
                                                            : 0;
            // The read point only moves forward: after a receipt for token 500, a late one for 300
            // leaves it at 500, so messages already read do not become unread again.
            server.readPoint = std::max(server.readPoint, upTo);
        }
        server.add(std::move(entry));
        return ApiAnswer::success();
    });
    api.on(QStringLiteral("usercenter/user/config/get_config_by_code"),
           ApiAnswer::success(Json{{"msg_polling_time", 5}, {"msg_open_on", 1}}));

    // The real-time client on the virtual clock, listening on the conversation's channel.
    app::PubServiceSettings settings;
    settings.subscribeKey = keys.subscribeKey;
    settings.publishKey = keys.publishKey;
    settings.cipherKeyBase64 = keys.cipherKeyBase64;
    settings.defaultOrigin = realtime.origin();
    settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
    pub = std::make_unique<app::PubService>(settings, *store, user, clock);
    store->setPubService(pub.get());
    // Messages from the real-time client go to the router as a task of their own, so this callback
    // returns without waiting for them to be stored.
    store->receiveMessage = [this](const ChatMessagePtr& message, const QString& channel) {
        framework::startTask(router.addMessageForChannel(message, channel),
                             QStringLiteral("addMessageForChannel"));
    };
    fakes::awaitTask(pub->init(true));
    pub->addNewSubscribe({kPeerChannel});
    clock.advance(std::chrono::seconds(1)); // the subscribe debounce
    // Waits for a held subscribe call that names the partner's channel and continues from a real
    // token. A first call with token 0 merely fetches the starting point, so publishing before
    // this could lose the message.
    ASSERT_TRUE(testing_support::waitUntil([this] {
        const auto calls = realtime.subscribeCalls();
        return realtime.heldSubscribes() == 1 && !calls.isEmpty() &&
               calls.back().channels.contains(kPeerChannel) && calls.back().timetoken > 0;
    }));

    // The send path, the summaries, the control messages and their changes, as the program wires them.
    app::setNetworkToolRepository(repository.get());
    sendPath = std::make_unique<app::SendMessage>(*pub, repository.get());
    manager = std::make_unique<app::MessageSendManager>(*sendPath);
    app::ResendMessage::Options resendOptions;
    resendOptions.networkStatus = [] { return app::NetworkStatus::connected; };
    // Reads pub through the fixture when called, which needs the client to outlive resend;
    // TearDown resets resend while pub is still there.
    resendOptions.takePending = [this](qint64 timetoken) { pub->takePending(timetoken); };
    resend = std::make_unique<app::ResendMessage>(*manager, *sendPath, resendOptions);
    app::NetMessageOptions netOptions;
    netOptions.repository = [this]() -> const app::RepositoryImpl& { return *repository; };
    netOptions.pool = &pool;
    netOptions.ownChannel = [] { return kOwnChannel; };
    netOptions.scheduler = &clock;
    summaries = std::make_unique<app::NetMessage>(*store, netOptions);
    app::ReceivedChangesOptions changeOptions;
    changeOptions.scheduler = &clock;
    // Closes a loop between two objects: a received change asks summaries for a fresh unread
    // count. TearDown therefore drops changes before summaries.
    changeOptions.refreshUnread = [this](const QStringList& channels) {
        framework::startTask(summaries->refreshUnread(channels), QStringLiteral("refreshUnread"));
    };
    changes = std::make_unique<app::ReceivedChanges>(*store, changeOptions);
    app::ExtensionMessageOptions controlOptions;
    controlOptions.repository = repository.get();
    controlOptions.ownChannel = [] { return kOwnChannel; };
    controlOptions.storedToken = [] { return store_test::kToken; };
    controlOptions.currentRoute = [] { return QStringLiteral("/pcmain"); };
    controlOptions.quit = [] {};
    controlOptions.publish = [this](QString channel, app::MessageMap map) -> QCoro::Task<> {
        auto sending = sendPath->sendControlMessage(std::move(channel), std::move(map));
        co_await sending;
    };
    controls = std::make_unique<app::ExtensionMessage>(controlOptions);

    // Starts from the parts already installed and replaces the ones built here, so the others keep
    // their values. The changes object fills two places, and the pointers stay owned by the
    // fixture.
    app::MessagingParts parts = app::messagingParts();
    parts.sender = sendPath.get();
    parts.controls = controls.get();
    parts.changes = changes.get();
    parts.extensions = changes.get();
    parts.history = &merge;
    parts.resend = resend.get();
    parts.ownUserId = [] { return kOwnUserId; };
    app::installMessagingParts(std::move(parts));

    app::InitAppExecuteServices polling;
    polling.getLastOneMessage = [this] { summaries->getLastOneMessage(); };
    polling.getUnReadCount = [this] { summaries->getUnReadCount(); };
    polling.storedToken = [] { return store_test::kToken; };
    polling.isResumed = [] { return true; };
    polling.pushHeartbeat = [this]() -> QCoro::Task<> {
        auto recording = repository->pushHeartbeatRecord(QStringLiteral("push-token"));
        (void)co_await recording;
    };
    polling.getPubnubMonitor = [this]() -> QCoro::Task<nlohmann::ordered_json> {
        auto reading = repository->getPubnubMonitor();
        co_return co_await reading;
    };
    polling.scheduler = &clock;
    app::InitAppExecuteController::installServices(std::move(polling));
}

// Takes things down from the top: running work settles first, then polling stops, then the chat
// and its registered controllers go. The installed parts are emptied before the objects they point
// to are destroyed, and those go in the order of use, resend before manager and both before
// sendPath. The clock and timers stay installed until StoreTest::TearDown is done.
void OpenConversationTest::TearDown() {
    settle();
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::InitAppExecuteController>({}, true);
    app::InitAppExecuteController::installServices({});
    chat.reset();
    registry.remove<app::ChatInputController>({}, true);
    registry.remove<app::ChatUsefulExpressionsController>({}, true);
    registry.remove<app::MemberListSelectController>({}, true);
    pool.clear();
    // Removing the controllers and clearing the pool can leave deferred work behind, which has to
    // finish while the messaging parts still exist.
    settle();
    app::installMessagingParts({});
    resend.reset();
    manager.reset();
    controls.reset();
    changes.reset();
    summaries.reset();
    sendPath.reset();
    app::setNetworkToolRepository(nullptr);
    // The callback captures the fixture and its router, so the store must let go of it before the
    // base class takes its own state down.
    store->receiveMessage = {};
    StoreTest::TearDown();
    app::AppConfig::setConfig(nlohmann::json::object());
    app::setAppScheduler(nullptr);
    scopedTimers.reset();
}

MessageBodyPtr OpenConversationTest::conversation() {
    return store->conversationOf(kPeerChannel);
}

// The friend and the entries must be in place before the controller is created, because its first
// requests are the ones that list the conversation as unread.
void OpenConversationTest::signInWithUnread(int count) {
    (void)run(contacts().addFriend(
        app::FriendList::fromJson(store_test::friendMap(kPeerUserId, kPeerChannel)), false));
    const qint64 nowToken = clock.nowUs() * 10;
    for (int i = 0; i < count; ++i) {
        // Spaces the messages one minute apart, a minute being 60 * 10,000,000 units of 100 ns.
        // With a count of 41 the first is 41 minutes old and the last 1 minute, so all lie before
        // the current time and in order.
        const qint64 token = nowToken - qint64(count - i) * 60 * 10'000'000;
        server.add(Json{{"time_token", std::to_string(token)},
                        {"m_type", "text"},
                        {"text", "unread text " + std::to_string(i + 1)},
                        {"uuid", kPeerUuid.toStdString()},
                        {"channel", "chfriend2001"},
                        {"nick_name", "Friend 2001"},
                        {"is_read", 1},
                        {"status", 1}});
    }
    framework::Registry::instance().put(std::make_unique<app::InitAppExecuteController>());
    // The number and the list of unread messages are filled separately, so both must reach the
    // count before a test goes on.
    ASSERT_TRUE(testing_support::waitUntil([this, count] {
        const MessageBodyPtr held = conversation();
        return held && held->unReadNumber.value() == count && int(held->unReadChatList.size()) == count;
    })) << "the first answers list the conversation with its unread messages";
    settle();
}

void OpenConversationTest::openConversation() {
    const MessageBodyPtr shownConversation = conversation();
    ASSERT_TRUE(shownConversation);
    store->currentChannelId = kPeerChannel;
    chat = std::make_unique<app::ChatNewController>(*repository, std::nullopt);
    chat->itemPositionsListener = shown;
    // The chat has to be listed as the open conversation before it opens, so that messages handled
    // from then on can find it. Only that one part changes; those from SetUp are read back and
    // kept.
    app::MessagingParts parts = app::messagingParts();
    parts.openConversation = chat.get();
    app::installMessagingParts(std::move(parts));
    chat->openConversation(shownConversation, {{QStringLiteral("uid"), kPeerUuid}});
    // The first read comes 50 ms after the opening.
    timers.advance(50);
    settle();
}

// Steps one second at a time on the scheduler clock and the UI timers alike, so that neither runs
// ahead of the other. One jump of 60 s would let several 5 s ticks fall due with no answer in
// between. Each step also spends 3 ms of real time so the fakes' sockets can be served.
void OpenConversationTest::runFor(std::chrono::seconds span) {
    for (qint64 second = 0; second < span.count(); ++second) {
        clock.advance(std::chrono::seconds(1));
        timers.advance(1000);
        testing_support::spin(std::chrono::milliseconds(3));
        // An unread poll still on its way makes the next tick skip its own: on a busy machine the virtual
        // clock would outrun the fake's real answers and the count would fall short. The clock waits.
        if (summaries) {
            testing_support::waitUntil([&] { return !summaries->isUnreadPolling(); }, std::chrono::seconds(5));
        }
        // Lets database work started in this second finish before the next one begins.
        testing_support::settleDatabase(*database, 2);
    }
}

// Sends a text as the partner through the real-time service and then records it on the server, so
// that the pushed message and the polled summaries describe the same one.
void OpenConversationTest::partnerSays(const QString& text) {
    devserver::SpeakerService service;
    service.origin = realtime.origin();
    service.subscribeKey = keys.subscribeKey;
    service.publishKey = keys.publishKey;
    service.cipherKeyBase64 = keys.cipherKeyBase64;
    service.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
    devserver::DevSpeaker partner(service, kPeerUuid, clock);
    const qint64 sentAt = clock.nowUs() * 10;
    // Dividing by 10000 turns the token into milliseconds. The growing counter keeps the ids of
    // two texts apart even when the virtual clock has not moved between them.
    const Json message{{"mType", "text"},
                       {"text", text.toStdString()},
                       {"uuid", kPeerUuid.toStdString()},
                       {"channel", "chfriend2001"},
                       {"nickName", "Friend 2001"},
                       {"device", 1},
                       {"sendTimeToken", std::to_string(sentAt)},
                       {"messageId", sentAt / 10000 + (++peerTexts)}};
    // The number published so far is the index the new message will get, which finds it again
    // after the publish.
    const std::size_t before = realtime.published(kPeerChannel).size();
    ASSERT_TRUE(run(partner.publish(kPeerChannel, message)));
    // The entry takes the token the real-time service assigned, not the sending time. A receipt
    // names the message by its token, so with a different one the read point could miss this
    // entry.
    const qint64 token = realtime.published(kPeerChannel).at(before).timetoken;
    server.add(Json{{"time_token", std::to_string(token)},
                    {"m_type", "text"},
                    {"text", text.toStdString()},
                    {"uuid", kPeerUuid.toStdString()},
                    {"channel", "chfriend2001"},
                    {"nick_name", "Friend 2001"},
                    {"is_read", 1},
                    {"status", 1}});
}

// Reads the receipts from what was published on the partner's channel, in that order. The check on
// the sender keeps out any the partner might publish.
std::vector<Json> OpenConversationTest::receipts() const {
    std::vector<Json> sent;
    for (const Json& map : publishedOn(kPeerChannel)) {
        if (map.value("mType", std::string()) == "extension" && map.value("text", std::string()) == "read" &&
            map.value("uuid", std::string()) == kOwnUuid.toStdString()) {
            sent.push_back(map);
        }
    }
    return sent;
}

// Counts from the start of the fixture, not since the last call; a test takes two snapshots and
// subtracts them. A path with no requests is absent, and QHash::value then gives 0.
QHash<QString, int> OpenConversationTest::requestsByPath() const {
    QHash<QString, int> counts;
    for (const ApiRequest& request : api.requests()) {
        ++counts[request.path];
    }
    return counts;
}

} // namespace open_conversation_test
