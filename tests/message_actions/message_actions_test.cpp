#include "tests/chat_actions/chat_actions_fixture.h"

#include "app/conversation/chat_media_download.h"
#include "app/conversation/chat_message_actions.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/burn_countdowns.h"
#include "app/messaging/message_management_service.h"
#include "app/service/files/file_store.h"
#include "app/service/local_files.h"
#include "app/ui_kit/time_labels.h"

#include <QDate>
#include <QFile>

namespace {

using namespace chat_actions_test;
using app::ChatMessageActions;

// Records where the list was asked to scroll.
struct RecordingScroller final : app::ItemScrollController {
    std::vector<int> jumps;
    void scrollTo(int index, int durationMs) override {
        (void)durationMs;
        jumps.push_back(index);
    }
};

class MessageActionsTest : public ChatActionsTest {
protected:
    void SetUp() override {
        ChatActionsTest::SetUp();
        // The store lists the open conversation, so a countdown finds it by channel.
        app::MessageManagementService::instance().messageBodyList.push_back(peer);
        useFileStore();
        scroller = std::make_shared<RecordingScroller>();
        controller->attachList(scroller, controller->itemPositionsListener);
    }
    void TearDown() override {
        auto& store = app::MessageManagementService::instance();
        store.burnTimers.clear();
        store.messageBodyList.clear();
        app::setMessageActionServices({});
        app::FileStore::setFileDirectory(QString());
        ChatActionsTest::TearDown();
    }

    ChatMessagePtr received(Json map, bool own = false) {
        map["uuid"] = own ? kOwnUuid.toStdString() : "peer-uuid";
        ChatMessage::Options options;
        options.position = own;
        auto made =
            std::make_shared<ChatMessage>(app::newLocalTimeToken() + (++m_made), std::make_shared<Json>(map),
                                          QString(), QString(), 0, options);
        testing_support::await(app::MessageModelExt::insertMessage(peer, made));
        settle();
        return made;
    }
    bool listed(const ChatMessagePtr& m) const {
        return app::MessageModelExt::getChatMessageByTimeToken(*peer, m->timetoken) != nullptr;
    }
    // The "delete_burning" notices published on the conversation's channel so far.
    std::size_t notices() const {
        std::size_t count = 0;
        for (const Json& sent : publishedOn(kPeerChannel)) {
            count += sent.value("text", std::string()) == "delete_burning" ? 1 : 0;
        }
        return count;
    }
    void useFileStore() { app::FileStore::setFileDirectory(folder.filePath(QStringLiteral("store"))); }
    template <typename E> std::shared_ptr<std::vector<E>> collect() {
        auto events = std::make_shared<std::vector<E>>();
        subscriptions.push_back(
            app::IMEventBus::instance().on<E>([events](const E& e) { events->push_back(e); }));
        return events;
    }

    std::shared_ptr<RecordingScroller> scroller;
    std::vector<app::IMEventSubscription> subscriptions;
    int m_made = 0;
};

// One step of a burn scenario: an action, then time passing, then what must hold.
struct BurnStep {
    enum Action { press, openVideo, voiceReady, voiceStarted, voiceEnded, closeConversation, wait };
    Action action;
    int thenSeconds;
    bool stillListed;
    std::size_t noticesSoFar;
};

TEST_F(MessageActionsTest, BurnCountdownsFollowTheirKind) {
    struct Case {
        const char* name;
        Json map;
        bool own;
        std::vector<BurnStep> steps;
    };
    using S = BurnStep;
    const std::vector<Case> cases = {
        {"received text: gone a minute after the first press, one notice",
         Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "secret"}},
         false,
         {{S::press, 30, true, 1}, {S::press, 29, true, 1}, {S::wait, 1, false, 1}}},
        {"inner card: the notice only",
         Json{{"mType", "burning"}, {"replyType", "card"}},
         false,
         {{S::press, 120, true, 1}}},
        {"own message: nothing",
         Json{{"mType", "burning"}, {"replyType", "text"}},
         true,
         {{S::press, 120, true, 0}, {S::openVideo, 500, true, 0}}},
        {"video: seven minutes after opening, opened again without a second notice",
         Json{{"mType", "burning"}, {"replyType", "video"}},
         false,
         {{S::openVideo, 200, true, 1}, {S::openVideo, 219, true, 1}, {S::wait, 1, false, 1}}},
        {"voice heard to the end: gone six seconds later with one notice",
         Json{{"mType", "burning"}, {"replyType", "voice"}},
         false,
         {{S::voiceReady, 0, true, 0},
          {S::voiceStarted, 10, true, 0},
          {S::voiceEnded, 5, true, 0},
          {S::wait, 1, false, 1}}},
        {"voice stopped by hand stays, heard later it goes",
         Json{{"mType", "burning"}, {"replyType", "voice"}},
         false,
         {{S::voiceReady, 0, true, 0},
          {S::voiceStarted, 3, true, 0},
          {S::wait, 60, true, 0},
          {S::voiceReady, 0, true, 0},
          {S::voiceStarted, 10, true, 0},
          {S::voiceEnded, 6, false, 1}}},
        {"voice replayed in its final countdown: six seconds after the second end",
         Json{{"mType", "burning"}, {"replyType", "voice"}},
         false,
         {{S::voiceReady, 0, true, 0},
          {S::voiceStarted, 10, true, 0},
          {S::voiceEnded, 4, true, 0},
          {S::voiceReady, 0, true, 0},
          {S::voiceStarted, 10, true, 0},
          {S::voiceEnded, 5, true, 0},
          {S::wait, 1, false, 1}}},
        {"a countdown outlives the closed conversation",
         Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "x"}},
         false,
         {{S::press, 10, true, 1}, {S::closeConversation, 50, false, 1}}},
    };
    // The notices of the cases before: each case starts once they are all in and no more came.
    std::size_t before = notices();
    for (const Case& c : cases) {
        controller->openConversation(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
        EXPECT_TRUE(openingAnswered()) << c.name;
        const ChatMessagePtr message = received(c.map, c.own);
        for (const BurnStep& step : c.steps) {
            switch (step.action) {
            case S::press:
                ChatMessageActions::burningMessageClick(*controller, message);
                break;
            case S::openVideo:
                ChatMessageActions::burningVideoMessageClick(*controller, message);
                break;
            case S::voiceReady:
            case S::voiceEnded:
                ChatMessageActions::burningVoiceMessageClick(*controller, message, false);
                break;
            case S::voiceStarted:
                ChatMessageActions::burningVoiceMessageClick(*controller, message, true);
                break;
            case S::closeConversation:
                controller->openConversation(nullptr);
                break;
            case S::wait:
                break;
            }
            timers.advance(step.thenSeconds * 1000);
            EXPECT_EQ(listed(message), step.stillListed) << c.name << " step " << &step - c.steps.data();
            EXPECT_TRUE(waitUntil([&] { return notices() - before == step.noticesSoFar; }))
                << c.name << " step " << &step - c.steps.data() << ": " << notices() - before;
        }
        before += c.steps.back().noticesSoFar;
        app::BurnCountdowns::cancel(message->timetoken);
    }
}

TEST_F(MessageActionsTest, TheDayOfTheHistoryIsItsLocalMidnightAndWaitsForTheFirstPass) {
    // The opening's own first positioning goes first.
    timers.advance(500);
    scroller->jumps.clear();
    const qint64 day = ChatMessageActions::dayStartTimeToken(QStringLiteral("3/2024"), QStringLiteral("5"));
    EXPECT_EQ(day, app::localToTimeToken(QDate(2024, 3, 5).startOfDay()));
    EXPECT_EQ(ChatMessageActions::dayStartTimeToken(QStringLiteral("x/2024"), QStringLiteral("5")), 0);

    // A message later that day brings its day separator, keyed at the day's start.
    auto later = std::make_shared<ChatMessage>(
        day + 3600LL * 10000000, std::make_shared<Json>(Json{{"mType", "text"}, {"text", "old"}}), QString(),
        QString(), 0);
    testing_support::await(app::MessageModelExt::insertMessage(peer, later));
    settle();
    const ChatMessagePtr made = app::MessageModelExt::getChatMessageByTimeToken(*peer, day);
    ASSERT_TRUE(made);
    // Before the first positioning pass nothing happens.
    controller->lastMaxVisibleIndex = 0;
    ChatMessageActions::jumpToHistoryLocalPC(*controller, QStringLiteral("3/2024"), QStringLiteral("5"));
    timers.advance(500);
    EXPECT_TRUE(scroller->jumps.empty());
    EXPECT_FALSE(made->isHighlight.value());

    const int index = app::MessageModelExt::indexByTimeToken(*peer, day);
    controller->lastMinVisibleIndex = index + 1;
    controller->lastMaxVisibleIndex = index + 5;
    ChatMessageActions::jumpToHistoryLocalPC(*controller, QStringLiteral("3/2024"), QStringLiteral("5"));
    EXPECT_TRUE(made->isHighlight.value());
    timers.advance(120);
    EXPECT_EQ(scroller->jumps, std::vector<int>{index});
    timers.advance(880);
    EXPECT_FALSE(made->isHighlight.value());
}

TEST_F(MessageActionsTest, TheNextUnreadMentionIsTheNearestBelowTheLowestSeenIndex) {
    for (int k = 0; k < 6; ++k) {
        received(Json{{"mType", "text"}, {"text", "m" + std::to_string(k)}});
    }
    // Index 0 is the newest entry.
    const std::vector<ChatMessagePtr> listed = app::MessageModelExt::getChatMessageList(*peer);
    ASSERT_GE(listed.size(), 6u);
    for (const ChatMessagePtr& m : listed) {
        m->isAtMe = false;
        m->isRead = true;
    }
    const auto mention = [&](int index, bool read) {
        listed[std::size_t(index)]->isAtMe = true;
        listed[std::size_t(index)]->isRead = read;
    };
    mention(5, false); // older than where the walk starts
    mention(4, false); // where it starts: not looked at
    mention(3, false); // the nearest
    mention(2, true);  // read already
    mention(1, false); // the next one
    controller->lowestSeenIndex = 4;
    struct Step {
        int readBefore; // -1: none
        std::optional<int> jump;
    };
    for (const Step& step : {Step{-1, 3}, Step{3, 1}, Step{1, std::nullopt}}) {
        if (step.readBefore >= 0) {
            listed[std::size_t(step.readBefore)]->isRead = true;
        }
        scroller->jumps.clear();
        ChatMessageActions::jumpToNewAtMessage(*controller);
        EXPECT_EQ(scroller->jumps, step.jump ? std::vector<int>{*step.jump} : std::vector<int>{});
    }
}

TEST_F(MessageActionsTest, TheSendersProfileIsTheOwnCardOrTheFetchedRecord) {
    auto own = collect<app::ShowPcPersonInfoDialogueEvent>();
    auto others = collect<app::ShowGroupMemberInfoDetailEvent>();
    app::UserData::instance().setAutoId(QStringLiteral("889900"));
    const ChatMessagePtr mine = received(Json{{"mType", "text"}, {"text", "a"}}, true);
    testing_support::await(ChatMessageActions::openInfo(*controller, mine, QPoint(3, 4)));
    ASSERT_TRUE(waitUntil([&] { return own->size() == 1; }));
    EXPECT_EQ(own->front().nickName, QStringLiteral("Mia"));
    EXPECT_EQ(own->front().imNumber, QStringLiteral("889900"));
    EXPECT_TRUE(others->empty());

    server.on(QStringLiteral("manage/friend/friend_info/uuid"),
              fakes::ApiAnswer::success(Json{{"uuid", "peer-uuid"}, {"nick_name", "Pat"}, {"user_id", 8}}));
    const ChatMessagePtr theirs = received(Json{{"mType", "text"}, {"text", "b"}});
    testing_support::await(ChatMessageActions::openInfo(*controller, theirs, QPoint()));
    ASSERT_TRUE(waitUntil([&] { return others->size() == 1; }));
    EXPECT_EQ(server.requestsTo(QStringLiteral("manage/friend/friend_info/uuid")).size(), 1u);
    EXPECT_EQ(own->size(), 1u);
}

TEST_F(MessageActionsTest, ACardOfTheOwnNumberAsksNothingAndAFailedLookupShowsTheReply) {
    auto shown = collect<app::ShowGroupMemberInfoDetailEvent>();
    app::UserData::instance().setAutoId(QStringLiteral("889900"));
    const QString lookup = QStringLiteral("manage/friend/friend_info/randomid");
    testing_support::await(ChatMessageActions::openCard(*controller, QStringLiteral("889900"), nullptr));
    timers.advance(1);
    EXPECT_TRUE(server.requestsTo(lookup).empty());

    server.on(lookup, fakes::ApiAnswer::failure(1, QStringLiteral("no such user")));
    toasts.clear();
    testing_support::await(ChatMessageActions::openCard(*controller, QStringLiteral("123"), nullptr));
    EXPECT_EQ(server.requestsTo(lookup).size(), 1u);
    EXPECT_TRUE(shown->empty());
    EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("no such user")); }))
        << toasts.join(',').toStdString();
}

TEST_F(MessageActionsTest, TheCardPickerGetsTheConversationsParameters) {
    peer->avatar = QStringLiteral("https://cdn.example/pat.png");
    peer->nickName = QStringLiteral("Pat");
    group->memberAvatars = {QStringLiteral("a.png"), QStringLiteral("b.png")};
    struct Case {
        MessageBodyPtr conversation;
        QVariantMap expected;
    };
    const std::vector<Case> cases = {
        {peer,
         {{QStringLiteral("fUserId"), QStringLiteral("peer-uuid")},
          {QStringLiteral("type"), QStringLiteral("card")},
          {QStringLiteral("path"), QStringLiteral("https://cdn.example/pat.png")},
          {QStringLiteral("name"), peer->messageBodyName()}}},
        {group,
         {{QStringLiteral("type"), QStringLiteral("card")},
          {QStringLiteral("path"), QStringLiteral("a.png,b.png")},
          {QStringLiteral("name"), group->messageBodyName()}}},
    };
    for (const Case& c : cases) {
        controller->openConversation(c.conversation, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
        if (c.conversation == group) {
            controller->fUuid.clear();
        }
        QVariantMap asked;
        app::MessageActionServices services;
        services.pickContact =
            [&asked](QVariantMap parameters) -> QCoro::Task<std::optional<app::FriendList>> {
            asked = parameters;
            co_return std::nullopt;
        };
        app::setMessageActionServices(services);
        testing_support::await(ChatMessageActions::chooseFriends(*controller));
        EXPECT_EQ(asked, c.expected) << c.conversation->sendChannel.toStdString();
    }
}

TEST_F(MessageActionsTest, TheTimeLimitedPageGetsTheConversationsArguments) {
    const QVariantMap single = ChatMessageActions::timeLimitedArguments(*controller, 86400);
    EXPECT_EQ(single.value(QStringLiteral("isGroup")).toInt(), 2);
    EXPECT_EQ(single.value(QStringLiteral("fUuid")).toString(), QStringLiteral("peer-uuid"));
    EXPECT_EQ(single.value(QStringLiteral("groupId")).toString(), QString());
    EXPECT_EQ(single.value(QStringLiteral("time")).toLongLong(), 86400);
    controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
    const QVariantMap grouped = ChatMessageActions::timeLimitedArguments(*controller, -1);
    EXPECT_EQ(grouped.value(QStringLiteral("isGroup")).toInt(), 1);
    EXPECT_EQ(grouped.value(QStringLiteral("isChat")).toInt(), 1);
    EXPECT_EQ(grouped.value(QStringLiteral("fUuid")).toString(), QString());
    EXPECT_EQ(grouped.value(QStringLiteral("groupId")).toString(), QStringLiteral("42"));
}

TEST_F(MessageActionsTest, TheSidePaneEndsMultiSelectInsteadAndDropsItsControllersBeforeOpening) {
    std::vector<bool> dropped;
    int slid = 0;
    ChatMessageActions::SidePaneHooks hooks;
    hooks.dropControllers = [&dropped](bool isGroup) { dropped.push_back(isGroup); };
    hooks.slideOut = [&slid]() -> QCoro::Task<> {
        ++slid;
        co_return;
    };
    ChatMessageActions::setSidePaneHooks(hooks);
    controller->isMultiSelect.setValue(true);
    testing_support::await(ChatMessageActions::pcShowGroupChatManagerView(*controller));
    EXPECT_FALSE(controller->isMultiSelect.value());
    EXPECT_FALSE(controller->isInfoPanelVisible.value());
    EXPECT_TRUE(dropped.empty());

    testing_support::await(ChatMessageActions::pcShowGroupChatManagerView(*controller));
    EXPECT_TRUE(controller->isInfoPanelVisible.value());
    EXPECT_EQ(dropped, std::vector<bool>{false});
    testing_support::await(ChatMessageActions::pcShowGroupChatManagerView(*controller));
    EXPECT_FALSE(controller->isInfoPanelVisible.value());
    EXPECT_EQ(slid, 1);
    EXPECT_EQ(dropped.size(), 1u);
    ChatMessageActions::setSidePaneHooks({});
}

TEST_F(MessageActionsTest, AReceivedVideoOpensOnlyItsDownloadedCopy) {
    std::vector<QString> opened;
    app::MessageActionServices services;
    services.openVideoFile = [&opened](const QString& path) {
        opened.push_back(path);
        return true;
    };
    app::setMessageActionServices(services);
    // A file the sender names on this machine, outside the file folder.
    const QString outside = sparseFile(QStringLiteral("run.desktop"), 10);
    const ChatMessagePtr theirs = received(Json{{"mType", "video"}, {"path", outside.toStdString()}});
    testing_support::await(
        ChatMessageActions::openVideo(*controller, outside, QString::number(theirs->timetoken)));
    EXPECT_TRUE(opened.empty());

    // The user's own video opens from where he sent it.
    const ChatMessagePtr mine = received(Json{{"mType", "video"}, {"path", outside.toStdString()}}, true);
    testing_support::await(
        ChatMessageActions::openVideo(*controller, outside, QString::number(mine->timetoken)));
    EXPECT_EQ(opened, std::vector<QString>{QFileInfo(outside).absoluteFilePath()});

    // A received video whose copy lies in the file folder under the address's name opens that copy.
    const QString address = QStringLiteral("https://cdn.example/v/clip.mp4");
    const QString copy = app::LocalFiles::getLocalPathByUrl(address);
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("v");
    file.close();
    opened.clear();
    testing_support::await(
        ChatMessageActions::openVideo(*controller, address, QString::number(theirs->timetoken)));
    EXPECT_EQ(opened, std::vector<QString>{copy});
}

TEST_F(MessageActionsTest, NamesFromMessagesStayInsideTheFileFolder) {
    const QString folder = app::LocalFiles::fileDirectory();
    for (const char* name : {"../../x.desktop", "%2e%2e%2fx", "..%2F..%2Fx", "a\\..\\..\\b", "..", ".", "",
                             "https://h.example/a/%2e%2e", "https://h.example/a/b.mp4?x=../../y"}) {
        const QString path = app::LocalFiles::getLocalPathByUrl(QString::fromUtf8(name));
        EXPECT_TRUE(app::LocalFiles::liesInside(folder, path)) << name << " -> " << path.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath()) << name;
        const QString stored = app::FileStore::safeFileName(QString::fromUtf8(name));
        EXPECT_FALSE(stored.contains(QLatin1Char('/')) || stored == QLatin1String("..")) << name;
    }
    // Ordinary names keep matching their files.
    EXPECT_EQ(app::LocalFiles::safeFileName(QStringLiteral("report v2.pdf")),
              QStringLiteral("report v2.pdf"));
    EXPECT_EQ(app::FileStore::safeFileName(QStringLiteral("https://cdn.example/f/clip.mp4")),
              QStringLiteral("clip.mp4"));
}

TEST_F(MessageActionsTest, AFailedVideoDownloadCanBeTappedAgain) {
    app::TransferSettings::instance().sslConfiguration = server.clientConfiguration();
    const QString path = QStringLiteral("media/clip.mp4");
    const QString address = server.baseUrl() + path;
    server.on(path, fakes::ApiAnswer::http(500));
    const ChatMessagePtr video = received(Json{{"mType", "video"},
                                               {"path", address.toStdString()},
                                               {"text", Json{{"originUrl", address.toStdString()}}.dump()}});
    const auto download = std::make_shared<app::ChatVideoDownloadController>(video);
    EXPECT_EQ(download->downloadState.value(), 0);
    download->downLoad();
    EXPECT_EQ(download->downloadState.value(), 1);
    download->downLoad(); // a second tap while it downloads does nothing
    ASSERT_TRUE(waitUntil([&] { return download->downloadState.value() != 1; }));
    EXPECT_EQ(download->downloadState.value(), 0);
    EXPECT_EQ(download->progress.value(), 0.0);
    EXPECT_EQ(server.requestsTo(path).size(), 1u);

    server.on(path, fakes::ApiAnswer::http(200, QByteArray(4096, 'v'), "video/mp4"));
    download->downLoad();
    ASSERT_TRUE(waitUntil([&] { return download->downloadState.value() == 2; }));
    EXPECT_EQ(download->progress.value(), 1.0);
    EXPECT_EQ(server.requestsTo(path).size(), 2u);
    // A controller made later finds the copy at once.
    EXPECT_EQ(app::ChatVideoDownloadController(video).downloadState.value(), 2);
    app::TransferSettings::instance().sslConfiguration.reset();
}

TEST_F(MessageActionsTest, TheMenusProgressMovesTheVideosState) {
    const ChatMessagePtr video = received(Json{{"mType", "video"}, {"path", "https://cdn.example/none.mp4"}});
    app::ChatVideoDownloadController download(video);
    struct Case {
        double value;
        int state;
        double progress;
    };
    for (const Case& c : std::vector<Case>{{0.5, 1, 0.5}, {1.0, 2, 1.0}, {1.5, 2, 1.0}, {0.0, 2, 0.0}}) {
        download.changeDownloadState(c.value);
        EXPECT_EQ(download.downloadState.value(), c.state) << c.value;
        EXPECT_EQ(download.progress.value(), c.progress) << c.value;
    }
}

} // namespace
