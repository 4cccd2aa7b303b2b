/*
 * Runs the chat controller's actions against fakes: the typing mark, the jump to unread messages,
 * opening files, burning messages, the edit kind, the more menu and the screen capture. Time moves
 * only when a test advances the fixture's timers, so countdowns of minutes are checked to the
 * second without waiting. Results are read from the controller and the message, from requests the
 * fake server recorded, from texts published to the peer's channel, or from events gathered off
 * the event bus. Tests that replace a service do so before they call install.
 */
#include "chat_actions_fixture.h"

#include "app/core/im_event_bus.h"
#include "app/messaging/message_management_service.h"
#include "app/service/records/message_values.h"
#include "framework/translations.h"

#include <QRegularExpression>

namespace {

using namespace chat_actions_test;
using app::message_values::textAt;

class ActionsTest : public ChatActionsTest {
protected:
    // Makes a message that counts as the peer's by writing his uuid into a copy of the map. The
    // growing counter keeps the time tokens apart when two messages are made at the same moment,
    // which matters because messages are looked up by token. With listed false the message stays
    // out of the peer's list.
    ChatMessagePtr received(Json map, bool listed = true) {
        map["uuid"] = "peer-uuid";
        ChatMessage::Options options;
        auto made =
            std::make_shared<ChatMessage>(app::newLocalTimeToken() + (++m_received),
                                          std::make_shared<Json>(map), QString(), QString(), 0, options);
        if (listed) {
            testing_support::await(app::MessageModelExt::insertMessage(peer, made));
            settle();
        }
        return made;
    }
    // Events of one type the views would get.
    template <typename E> std::shared_ptr<std::vector<E>> collect() {
        // The handler holds its own share of the vector, so an event that arrives after the test
        // has dropped its pointer still has somewhere to go.
        auto events = std::make_shared<std::vector<E>>();
        subscriptions.push_back(
            app::IMEventBus::instance().on<E>([events](const E& e) { events->push_back(e); }));
        return events;
    }

    int m_received = 0;
    std::vector<app::IMEventSubscription> subscriptions;
};

TEST_F(ActionsTest, ThePartnersTypingMarkLastsFourSecondsAfterHisLastStart) {
    struct Step {
        // Counted from the step before, not from the start of the case.
        int afterMs;
        std::optional<bool> notice; // start / end; none only lets time pass
        bool typing;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the second case the mark starts at 0 and again at 3000, is still on at 6999 and goes off
    // at 7000, four seconds after the later start. In the third, the end at 1000 clears it without
    // waiting for the timer.
    const std::vector<Case> cases = {
        {"silence after a start", {{0, true, true}, {3999, {}, true}, {1, {}, false}}},
        {"a second start extends", {{0, true, true}, {3000, true, true}, {3999, {}, true}, {1, {}, false}}},
        {"an end clears at once", {{0, true, true}, {1000, false, false}, {5000, {}, false}}},
    };
    for (const Case& c : cases) {
        for (const Step& step : c.steps) {
            timers.advance(step.afterMs);
            if (step.notice) {
                controller->changeInputStatus(*step.notice);
            }
            EXPECT_EQ(controller->isPeerTyping.value(), step.typing) << c.name << " at +" << step.afterMs;
        }
        // All cases share one controller, so the mark is cleared before the next one begins.
        controller->changeInputStatus(false);
    }
}

TEST_F(ActionsTest, TheUnreadJumpAsksForTheUnreadSideThenTheOlderSide) {
    struct Case {
        int unread;
        std::optional<int> size;
        int asked;
    };
    // 500 unread ask for 300, so the count is capped; 5 ask for 20, so it is also raised to a
    // minimum. A size that is given, 42, is used as it is.
    const std::vector<Case> cases = {{500, {}, 300}, {5, {}, 20}, {500, 42, 42}};
    server.on(kHistoryPath, ApiAnswer::success(Json{{"list", Json::array()}}));
    for (const Case& c : cases) {
        // Forgets the requests of the case before, so that the wait for two counts only this jump.
        server.clearRequests();
        peer->unReadNumber.setValue(c.unread);
        testing_support::await(controller->jumpToUnreadMessage(qint64(1234), c.size));
        ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kHistoryPath).size() == 2; }));
        // Sent back to back: they may arrive in either order.
        const QList<fakes::ApiRequest> asked = server.requestsTo(kHistoryPath);
        const bool upFirst = asked.at(0).json().at("up_down") == "up";
        const Json up = asked.at(upFirst ? 0 : 1).json();
        const Json down = asked.at(upFirst ? 1 : 0).json();
        EXPECT_EQ(up.at("up_down"), "up");
        EXPECT_EQ(up.at("pageSize"), c.asked) << c.unread;
        EXPECT_EQ(down.at("up_down"), "down");
        // The older side asks for 20 in each case, whatever the unread count or the given size.
        EXPECT_EQ(down.at("pageSize"), 20);
        for (const Json& body : {up, down}) {
            EXPECT_EQ(body.at("start_time"), 1234);
            EXPECT_TRUE(body.contains("channel_time"));
            EXPECT_EQ(body.at("isNeedShowStartTime"), false);
        }
        drain();
    }
}

TEST_F(ActionsTest, AReceivedFilesSenderPathIsNeverOpened) {
    const auto dialogs = collect<app::ShowReceiveFileDialogEvent>();
    // A file of this machine that a peer names in his message.
    const QString planted = localFile(QStringLiteral("planted.sh"));
    const ChatMessagePtr peerFile = received(
        Json{{"mType", "file"}, {"fileName", "planted.sh"}, {"path", planted.toStdString()}, {"size", 9}});
    const QString token = QString::number(peerFile->timetoken);
    testing_support::await(controller->openFile(QStringLiteral("planted.sh"), QString(), planted, planted, 9,
                                                token, false, true));
    ASSERT_TRUE(waitUntil([&] { return dialogs->size() == 1; }));
    EXPECT_TRUE(opened.empty()) << "a peer's path was opened";
    EXPECT_EQ(dialogs->front().fileName, QStringLiteral("planted.sh"));

    // Once downloaded into the file folder, its copy opens.
    const QString copy = app::LocalFiles::getLocalPathByFileName(QStringLiteral("planted.sh"), token);
    // QFile's copy does not create folders, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(copy).path());
    QFile(planted).copy(copy);
    testing_support::await(controller->openFile(QStringLiteral("planted.sh"), QString(), planted, planted, 9,
                                                token, false, true));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QDir::toNativeSeparators(copy));

    // The user's own file opens from where he sent it.
    opened.clear();
    const QString mine = localFile(QStringLiteral("mine.pdf"));
    // The user's own message: its local path is opened directly, with no copy in the file folder
    // and no dialog.
    const ChatMessagePtr own = listedMessage(peer, Json{{"mType", "file"}, {"fileName", "mine.pdf"}});
    testing_support::await(controller->openFile(QStringLiteral("mine.pdf"), QString(),
                                                QStringLiteral("https://f.example/m"), mine, 3,
                                                QString::number(own->timetoken), false, true));
    EXPECT_EQ(opened, std::vector<QString>{mine});

    // Nothing anywhere: the download is offered.
    testing_support::await(controller->openFile(QStringLiteral("far.pdf"), QString(),
                                                QStringLiteral("https://f.example/far"), QString(), 3,
                                                QStringLiteral("99"), false, true));
    // The first dialog is still in the list, so this one makes two.
    ASSERT_TRUE(waitUntil([&] { return dialogs->size() == 2; }));
    EXPECT_EQ(dialogs->back().fileUrl, QStringLiteral("https://f.example/far"));
}

TEST_F(ActionsTest, AnOpenedBurnFileIsGoneAfterSevenMinutesAndTheSenderIsToldAtOnce) {
    const ChatMessagePtr burning =
        received(Json{{"mType", "burning"}, {"replyType", "file"}, {"fileName", "b.pdf"}});
    const qint64 key = burning->timetoken;
    controller->burningFileMessageClick(burning, true);
    // Read before any time is advanced, so the sender is told when the file is opened and not when
    // it is removed.
    const std::vector<Json> told = published(kPeerChannel, 1);
    EXPECT_EQ(told.front().at("text"), "delete_burning");
    EXPECT_EQ(told.front().at("ts"), std::to_string(key));
    // Seven minutes in seconds, 7 * 60.
    EXPECT_EQ(burning->burningSecond.value(), 420);
    EXPECT_TRUE(app::MessageManagementService::instance().burnTimers.count(key));

    controller->burningFileMessageClick(burning, true); // a second click starts nothing
    // 419 of the 420 seconds leave 1, with the message still listed. One more second removes both
    // the message and its timer.
    timers.advance(419 * 1000);
    EXPECT_EQ(burning->burningSecond.value(), 1);
    EXPECT_TRUE(app::MessageModelExt::getChatMessageByTimeToken(*peer, key));
    timers.advance(1000);
    EXPECT_FALSE(app::MessageModelExt::getChatMessageByTimeToken(*peer, key));
    EXPECT_FALSE(app::MessageManagementService::instance().burnTimers.count(key));
    // Still the one notice from the opening: neither the second click nor the removal sent
    // another.
    EXPECT_EQ(realtimeServer->published(kPeerChannel).size(), 1u);
}

// Each message misses one condition: the first is the user's own, the second is not a burning one,
// and the third is a received burning file whose click passes false.
TEST_F(ActionsTest, OwnOrPlainMessagesStartNoBurnCountdown) {
    const ChatMessagePtr own = listedMessage(peer, Json{{"mType", "burning"}, {"replyType", "file"}});
    const ChatMessagePtr plain = received(Json{{"mType", "file"}});
    const ChatMessagePtr unread = received(Json{{"mType", "burning"}, {"replyType", "file"}});
    controller->burningFileMessageClick(own, true);
    controller->burningFileMessageClick(plain, true);
    controller->burningFileMessageClick(unread, false);
    for (const ChatMessagePtr& m : {own, plain, unread}) {
        EXPECT_FALSE(m->isBurningOpen.value());
        EXPECT_FALSE(app::MessageManagementService::instance().burnTimers.count(m->timetoken));
    }
}

TEST_F(ActionsTest, TheEditKindOfTheInputFollowsTheEditedMessage) {
    struct Case {
        Json map;
        int kind;
    };
    // For a reply the replied type decides, not the reply itself: an image gives 2, a link or text
    // gives 1. Otherwise a file or an image gives 2 and the other types here give 1.
    const std::vector<Case> cases = {
        {Json{{"mType", "reply"}, {"replyType", "image"}}, 2},
        {Json{{"mType", "reply"}, {"replyType", "link"}}, 1},
        {Json{{"mType", "reply"}, {"replyType", "text"}}, 1},
        {Json{{"mType", "link"}}, 1},
        {Json{{"mType", "voice"}}, 1},
        {Json{{"mType", "@"}}, 1},
        {Json{{"mType", "file"}}, 2},
        {Json{{"mType", "image"}}, 2},
    };
    // Has to come before the loop, which leaves an edited message set.
    EXPECT_EQ(controller->getEditInputType(), 2) << "nothing edited";
    for (const Case& c : cases) {
        controller->editingMessage =
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(c.map), QString(), QString(), 0);
        EXPECT_EQ(controller->getEditInputType(), c.kind) << c.map.dump();
    }
}

TEST_F(ActionsTest, TheMoreMenuRunsItsItemsByTheirTranslatedTitles) {
    const auto photos = collect<app::ShowSendImageDialogEvent>();
    const QString photo = localFile(QStringLiteral("camera.jpg"));
    int cameraCalls = 0;
    // A coroutine lambda reads its captures from the lambda object, not from its own frame, so
    // that object has to outlive the task; keeping it in services sees to that.
    services.takePicture = [&cameraCalls, photo]() -> QCoro::Task<std::optional<QString>> {
        ++cameraCalls;
        co_return photo;
    };
    install();
    // Items are picked by their title in the current language, so the test passes the translation
    // and not the key. This one sets the burn flag on the controller and on the peer, and does not
    // touch the camera.
    testing_support::await(
        controller->callBack(framework::translate(QStringLiteral("reading_is_burning")), peer));
    EXPECT_TRUE(controller->isBurning.value());
    EXPECT_TRUE(peer->isBurning);
    EXPECT_EQ(cameraCalls, 0);

    // A title that matches no known item ends up at the camera, whose picture is then offered for
    // sending.
    testing_support::await(controller->callBack(QStringLiteral("an item nobody named"), peer));
    ASSERT_TRUE(waitUntil([&] { return photos->size() == 1; }));
    EXPECT_EQ(cameraCalls, 1);
    EXPECT_EQ(photos->front().imagePath, photo);
    EXPECT_EQ(photos->front().messageBody, peer);
}

TEST_F(ActionsTest, AScreenCaptureIsOfferedForSendingUnlessCancelled) {
    const auto offers = collect<app::ShowSendFileDialogEvent>();
    std::vector<QString> targets;
    bool cancel = true;
    // Captures by reference, so changing cancel later alters the next capture without another
    // install. The target is noted even when the capture is cancelled.
    services.captureRegion = [&](QString target) -> QCoro::Task<std::optional<QString>> {
        targets.push_back(target);
        if (cancel) {
            co_return std::nullopt;
        }
        // Saving an image does not create its folder, and the target's folder may not exist yet.
        QDir().mkpath(QFileInfo(target).path());
        QImage(30, 20, QImage::Format_RGB32).save(target, "PNG");
        co_return target;
    };
    install();
    testing_support::await(controller->handleClickCapture());
    // Gives a late event the chance to arrive, so that the empty list below means something.
    drain();
    EXPECT_TRUE(offers->empty());
    EXPECT_TRUE(controller->capturedData.isEmpty());

    cancel = false;
    testing_support::await(controller->handleClickCapture());
    ASSERT_TRUE(waitUntil([&] { return offers->size() == 1; }));
    // The last target belongs to the second capture; the first one was noted by the cancelled
    // call.
    const QString name = QFileInfo(targets.back()).fileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^shot-\\d{13}\\.png$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(offers->front().fileName, name);
    EXPECT_EQ(offers->front().imagePath, targets.back());
    EXPECT_EQ(controller->capturedData, targets.back());
    EXPECT_TRUE(app::LocalFiles::liesInside(app::LocalFiles::fileDirectory(), targets.back()));
}

} // namespace
