// A conversation of 100,000 stored messages on a temporary database, open in the real controller over the
// desktop message list: what the list holds follows the view, an arrival for a conversation scrolled far
// back shows when the user returns to the newest messages, and a jump lists the page around its target,
// lit up, at either end of the history.
#include "app/chat_screen/chat_message_list.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/chat_top_pins.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/messaging/history_merge.h"
#include "app/messaging/list_window.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/message_router.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_tool.h"
#include "app/service/local_files.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tests/http/http_fixture.h"
#include "realtime/types.h"
#include "tests/support/database_settle.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using app::ChatMessage;
using app::ChatMessagePtr;
using app::MessageBody;
using app::MessageBodyPtr;
using Json = app::MessageMap;
using testing_support::await;
using testing_support::waitUntil;

const QString kOwnUuid = QStringLiteral("own-uuid");
const QString kOwnChannel = QStringLiteral("chself0001");
const QString kChannel = QStringLiteral("chpeer0001");
const QString kPeerUuid = QStringLiteral("peer-uuid");
constexpr int kStored = 100'000;
// One minute apart: the history spans days, each with its separator.
constexpr qint64 kBase = 17'000'000'000'000'000LL;
constexpr qint64 kStep = 600'000'000LL;

qint64 storedToken(int row) {
    return kBase + qint64(row) * kStep;
}

struct WindowStore final : app::ConversationStoreLink {
    std::map<QString, MessageBodyPtr> conversations;
    QString current;
    int total = 0;
    QString currentChannelId() const override { return current; }
    int allUnReadNumber() const override { return total; }
    void setAllUnReadNumber(int value) override { total = value; }
    QCoro::Task<MessageBodyPtr> getOrCreateMessageBody(QString channel) override {
        const auto found = conversations.find(channel);
        co_return found == conversations.end() ? MessageBodyPtr() : found->second;
    }
};

struct WindowContacts final : app::ContactStoreLink {
    std::optional<app::FriendList> getfriendByUuid(const QString&) const override { return std::nullopt; }
    std::optional<app::GroupModel> groupByChannel(const QString&) const override { return std::nullopt; }
    void updateModelLastTime(const MessageBodyPtr&) override {}
    std::optional<app::FriendList> findFriendByChannel(const QString&) const override { return std::nullopt; }
};

struct WindowNotices final : app::MessageNoticesLink {
    QString getMessageToText(const ChatMessage& message) const override {
        return QString::fromStdString(message.map->value("text", std::string()));
    }
    QCoro::Task<> showNotification(ChatMessagePtr, MessageBodyPtr) override { co_return; }
};

class ConversationWindowTest : public http_tests::HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        server.setFallback([](const fakes::ApiRequest&) { return fakes::ApiAnswer::success(); });
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::UserData::instance().setUuid(kOwnUuid);
        app::UserData::instance().setUserChannel(kOwnChannel);
        app::UserData::instance().setUserId(QStringLiteral("7"));
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::LocalFiles::setDocumentsFolder(folder.filePath(QStringLiteral("documents")));
        app::FileUtils::setStore({[](const QString&) {}, [] {}});

        database = std::make_unique<app::DataBaseTool>(folder.filePath(QStringLiteral("messages")),
                                                       [](const QString&) {});
        await(database->openDataBase(kOwnChannel, QStringLiteral("7")));
        ASSERT_TRUE(database->isDataBaseOpen());
        await(database->checkTable(kChannel));
        for (int first = 0; first < kStored; first += 10'000) {
            app::Rows rows;
            for (int row = first; row < first + 10'000; ++row) {
                // Every third message is the user's; all came from server pages and were read.
                const bool own = row % 3 == 0;
                rows.push_back(Json{{"timeToken", std::to_string(storedToken(row))},
                                    {"channel", kChannel.toStdString()},
                                    {"mType", "text"},
                                    {"text", "message " + std::to_string(row)},
                                    {"uuid", own ? kOwnUuid.toStdString() : kPeerUuid.toStdString()},
                                    {"position", own ? 1 : 0},
                                    {"isRead", true},
                                    {"isSendType", 0},
                                    {"messageId", 500'000'000LL + row},
                                    {"continuousStatue", 3}});
            }
            await(database->insertMessagesToDataBase(kChannel, std::move(rows)));
        }

        conversation = MessageBody::create(0, kChannel);
        store.conversations[kChannel] = conversation;
        store.current = kChannel;
        controller = std::make_unique<app::ChatNewController>(*repository, std::nullopt);
        app::MessagingParts parts;
        parts.store = &store;
        parts.contacts = &contacts;
        parts.notices = &notices;
        parts.openConversation = controller.get();
        parts.history = &merge;
        parts.database = database.get();
        parts.ownUuid = [] { return kOwnUuid; };
        parts.ownUserId = [] { return QStringLiteral("7"); };
        app::installMessagingParts(std::move(parts));
        // The jumps of the desktop page, as the program installs them.
        app::ChatMessageActions::installRowActions();

        list = std::make_unique<app::ChatMessageList>();
        list->resize(736, 533);
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->show();
        list->setConversation(conversation);
        controller->openConversation(conversation, {{QStringLiteral("uid"), kPeerUuid}});
        controller->attachList(list->scrollLink(), list->positionsLink());
        // The conversation's newest page, then the opening's first read and positioning.
        await(controller->getNewMessage(conversation, app::Direction::down, storedToken(kStored - 1) + 10));
        settle();
        timers.advance(50);
        settle();
        timers.advance(250);
        settle();
        ASSERT_TRUE(controller->canSetRead);
        ASSERT_EQ(newestListed(), storedToken(kStored - 1));
    }

    void TearDown() override {
        settle();
        list.reset();
        controller.reset();
        framework::Registry::instance().remove<app::ChatInputController>({}, true);
        framework::Registry::instance().remove<app::ChatUsefulExpressionsController>({}, true);
        app::installMessagingParts({});
        app::FileUtils::setStore({});
        app::LocalFiles::setDocumentsFolder(QString());
        database.reset();
        app::PreferencesStore::instance().unload();
        HttpFixture::TearDown();
    }

    // Lets the reads and writes started without waiting, and the list's rows, follow.
    void settle() {
        testing_support::settleDatabase(*database, 4);
        QCoreApplication::processEvents();
    }

    // The position pass after the list moved (its 15 ms debounce), and what it started.
    void pass() {
        timers.advance(20);
        settle();
    }

    int listed() const { return app::MessageModelExt::messagesLength(*conversation); }

    static bool isMessage(const ChatMessagePtr& entry) { return !entry->isTimeMessage && !entry->isUnReadLine; }
    qint64 newestListed() const {
        const ChatMessagePtr entry = conversation->messages.firstWhereOrNull(isMessage).value_or(nullptr);
        return entry ? entry->timetoken : 0;
    }
    qint64 oldestListed() const {
        const ChatMessagePtr entry = conversation->messages.lastWhereOrNull(isMessage).value_or(nullptr);
        return entry ? entry->timetoken : 0;
    }

    // The user scrolls towards older messages until the oldest listed is at most the given stored row.
    void scrollBackTo(int row) {
        for (int step = 0; step < 2000 && oldestListed() > storedToken(row); ++step) {
            const qint64 before = oldestListed();
            list->jumpTo(std::max(0, listed() - 20));
            pass();
            list->jumpTo(listed() - 1);
            pass();
            ASSERT_NE(oldestListed(), before) << "each step reads the next older page";
        }
    }

    // The user scrolls towards newer messages until the list reaches the newest again.
    void scrollForwardToTheNewest() {
        for (int step = 0; step < 2000 && app::list_window::farBack(*conversation); ++step) {
            list->jumpTo(std::min(20, listed() - 1));
            pass();
            list->jumpTo(0);
            pass();
        }
        list->jumpTo(0);
        pass();
    }

    [[nodiscard]] std::vector<qint64> tokensOnScreen() const {
        std::vector<qint64> tokens;
        for (const app::ItemPosition& position : list->visiblePositions()) {
            tokens.push_back(position.timeToken);
        }
        return tokens;
    }
    [[nodiscard]] bool onScreen(qint64 token) const {
        const std::vector<qint64> shown = tokensOnScreen();
        return std::find(shown.begin(), shown.end(), token) != shown.end();
    }

    // An arrival from the partner through the receive path, as the subscription decodes it.
    void arrive(qint64 token, const std::string& text) {
        realtime::Envelope envelope;
        envelope.channel = kChannel;
        envelope.publisher = kPeerUuid;
        envelope.timetoken = token;
        envelope.payload = Json{{"mType", "text"},
                                {"text", text},
                                {"uuid", kPeerUuid.toStdString()},
                                {"nickName", "Pia"},
                                {"messageId", 900'000'001LL}};
        await(router.addMessageForChannel(ChatMessage::fromEnvelope(envelope, kOwnUuid), kChannel));
        settle();
        settle();
    }

    app::ManualUiTimers timers{1'700'000'000'000};
    app::ScopedUiTimers scopedTimers{&timers};
    std::unique_ptr<app::DataBaseTool> database;
    WindowStore store;
    WindowContacts contacts;
    WindowNotices notices;
    app::HistoryMerge merge;
    MessageBodyPtr conversation;
    std::unique_ptr<app::ChatNewController> controller;
    std::unique_ptr<app::ChatMessageList> list;
    app::MessageRouter router{[] {
        app::MessageRouterOptions options;
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        return options;
    }()};
};

TEST_F(ConversationWindowTest, ScrollingFarBackKeepsAFewHundredAroundTheViewAndAnArrivalShowsBackAtTheNewest) {
    struct Case {
        const char* name;
        // How the user comes back: the jump-to-newest button, or scrolling all the way.
        bool byButton;
    };
    int arrivals = 0;
    for (const Case& c : {Case{"by the button", true}, Case{"by scrolling", false}}) {
        SCOPED_TRACE(c.name);
        scrollBackTo(kStored - 1 - 1'000);
        EXPECT_LE(listed(), app::ChatNewController::kListedMax + app::ChatNewController::kPageSize * 2)
            << "a thousand messages back, a few hundred listed";
        ASSERT_TRUE(app::list_window::farBack(*conversation)) << "the newest ones went back to the table";
        const std::vector<qint64> before = tokensOnScreen();

        const qint64 arrival = storedToken(kStored + arrivals++);
        const std::string text = "news " + std::to_string(arrivals);
        arrive(arrival, text);
        EXPECT_EQ(app::MessageModelExt::getChatMessageByTimeToken(*conversation, arrival), nullptr)
            << "not listed next to messages a thousand older";
        EXPECT_EQ(tokensOnScreen(), before) << "the view stays where the user is";
        EXPECT_FALSE(await(database->selectMessageWithTimeToken(kChannel, QString::number(arrival))).empty())
            << "stored";
        ASSERT_NE(app::MessageModelExt::firstChatMessage(*conversation), nullptr);
        EXPECT_EQ(app::MessageModelExt::firstChatMessage(*conversation)->timetoken, arrival)
            << "the conversation's newest message, for its preview and the opening";
        EXPECT_EQ(conversation->lastMessage(), QString::fromStdString(text));
        EXPECT_EQ(conversation->unReadChatList.count(arrival), 1u) << "still unread";

        if (c.byButton) {
            app::chatJumpActions().jumpNewClick(*controller);
            settle();
            timers.advance(300);
            settle();
        } else {
            scrollForwardToTheNewest();
        }
        ASSERT_TRUE(waitUntil([&] { return onScreen(arrival); })) << "the arrival shows at the bottom";
        EXPECT_FALSE(app::list_window::farBack(*conversation));
        EXPECT_EQ(newestListed(), arrival);
        EXPECT_TRUE(onScreen(storedToken(kStored - 1))) << "with the stored messages before it";
        EXPECT_EQ(conversation->unReadChatList.count(arrival), 0u) << "read once seen";
        EXPECT_LE(listed(), app::ChatNewController::kListedMax + app::ChatNewController::kPageSize * 2);
    }
}

TEST_F(ConversationWindowTest, AJumpListsThePageAroundItsTargetLitUpAtEitherEndOfTheHistory) {
    struct Case {
        const char* name;
        int row;
    };
    const Case cases[] = {
        {"the third message ever", 2},
        {"thirty back from the newest", kStored - 31},
        {"half way", kStored / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 target = storedToken(c.row);
        app::chatJumpActions().jumpToReplyMessage(*controller, target);
        settle();
        const ChatMessagePtr message = app::MessageModelExt::getChatMessageByTimeToken(*conversation, target);
        ASSERT_NE(message, nullptr) << "listed";
        EXPECT_TRUE(message->isHighlight.value()) << "lit up";
        timers.advance(app::ChatMessageActions::kJumpDelayMs);
        // At its end the scroll puts the target at the bottom, the messages before it above (as far as the
        // history allows).
        ASSERT_TRUE(waitUntil([&] { return onScreen(target) && onScreen(storedToken(c.row - 1)); }))
            << "the list went to it";
        EXPECT_LE(listed(), app::ChatNewController::kJumpPageSize * 2) << "nothing between it and the newest read";
        for (const int neighbour : {c.row - 2, c.row - 1, c.row + 1, c.row + 2}) {
            EXPECT_NE(app::MessageModelExt::getChatMessageByTimeToken(*conversation, storedToken(neighbour)), nullptr)
                << "the rows around it, row " << neighbour;
        }
        timers.advance(app::ChatMessageActions::kHighlightMs);
        EXPECT_FALSE(message->isHighlight.value()) << "for a second";

        // From there the user scrolls to older messages, which come from the table as he goes.
        const qint64 oldestBefore = oldestListed();
        if (c.row > 200) {
            scrollBackTo(c.row - 200);
            EXPECT_LT(oldestListed(), oldestBefore);
        }
        app::chatJumpActions().jumpNewClick(*controller);
        settle();
        timers.advance(300);
        settle();
        ASSERT_TRUE(waitUntil([&] { return onScreen(storedToken(kStored - 1)); })) << "back at the newest";
    }
}

} // namespace
