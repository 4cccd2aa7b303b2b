/*
 * Drives the two controllers that pick forward targets, the desktop dialog and the forward page,
 * and checks what they select, toast, open and send. Tests tick channels on a freshly registered
 * controller, then compare its targets with its tick state or read what the realtime server
 * published. Rules common to both controllers run through a table of adapters; sending is tested
 * on the dialog, single taps and emoji input on the page. Toasts, the conversation list, the open
 * chat and the published messages outlive a pass of a loop, so such tests remove the controllers
 * between passes and either reset the rest or keep running totals.
 */
#include "forward_fixture.h"

#include <random>

namespace {

using namespace forwarding_test;

// Both controllers behind one face, so that the tick rules are checked on each.
struct Ticker {
    const char* name;
    // Registers a new controller and returns it as the shared base. The tick and ticked functions
    // of the same entry cast that base back to the concrete type, so functions of different
    // entries must not be mixed.
    std::function<app::ForwardTargets&(ForwardTest&)> make;
    std::function<void(app::ForwardTargets&, const QString&, bool)> tick;
    // Reads the controller's own tick state, not its target list, so comparing the two is a real
    // check.
    std::function<bool(app::ForwardTargets&, const QString&)> ticked;
};

class ForwardControllersTest : public ForwardTest {
protected:
    std::vector<Ticker> tickers() {
        return {
            {"desktop dialog",
             [](ForwardTest& t) -> app::ForwardTargets& {
                 // The cast is needed for access: forwardDialog() is protected in ForwardTest, and
                 // a derived class may call it only through its own type. It is valid because the
                 // tests pass themselves, and they derive from this class.
                 return static_cast<ForwardControllersTest&>(t).forwardDialog();
             },
             [](app::ForwardTargets& c, const QString& ch, bool v) {
                 static_cast<app::PcForwardController&>(c).addCheckValue(ch, v);
             },
             [](app::ForwardTargets& c, const QString& ch) {
                 return static_cast<app::PcForwardController&>(c).getCheckStatus(ch);
             }},
            {"forward page",
             [](ForwardTest& t) -> app::ForwardTargets& {
                 return static_cast<ForwardControllersTest&>(t).forwardPage();
             },
             [](app::ForwardTargets& c, const QString& ch, bool v) {
                 static_cast<app::TranspondController&>(c).addCheckValue(ch, v);
             },
             [](app::ForwardTargets& c, const QString& ch) {
                 return static_cast<app::TranspondController&>(c).getCheckStatus(ch);
             }},
        };
    }

    // Ten more conversations on offer, chpeer1000 .. chpeer1009.
    QList<MessageBodyPtr> offerTen() {
        // Call this once per test, outside the controller loop; a second call would put the same
        // channels in the store's list again.
        QList<MessageBodyPtr> offered;
        for (int i = 0; i < 10; ++i) {
            // The index is padded to two digits, so 7 gives "07" and the channel chpeer1007.
            offered.append(conversation(QStringLiteral("chpeer10%1").arg(i, 2, 10, QLatin1Char('0'))));
            // These join the fixture's three conversations, which makes thirteen on offer. The
            // fixture's TearDown clears the list.
            app::MessageManagementService::instance().messageBodyList.push_back(offered.last());
        }
        return offered;
    }

    // Ends a pass so that the next one starts with nothing ticked. A pass registers just one of
    // the two types and TearDown removes both again, so this relies on removing an absent
    // controller being harmless.
    void removeBoth() {
        framework::Registry::instance().remove<app::PcForwardController>({}, true);
        framework::Registry::instance().remove<app::TranspondController>({}, true);
    }

    // Every conversation on offer is a target exactly when ticked; no channel twice; at most nine.
    static void expectInvariant(app::ForwardTargets& targets, const Ticker& ticker, const std::string& step) {
        const QStringList channels = targets.targetChannels();
        EXPECT_LE(channels.size(), 9) << step;
        // A set drops repeats, so its size falls below the list's as soon as one channel is
        // targeted twice.
        EXPECT_EQ(QSet<QString>(channels.begin(), channels.end()).size(), channels.size()) << step;
        // Checks both directions: a tick without a target fails, and so does a target without a
        // tick. The fixture's own three conversations, which these tests leave unticked, are
        // covered too.
        for (const MessageBodyPtr& conversation : app::MessageManagementService::instance().messageBodyList) {
            EXPECT_EQ(channels.contains(conversation->sendChannel),
                      ticker.ticked(targets, conversation->sendChannel))
                << step << " " << conversation->sendChannel.toStdString();
        }
    }
};

// Fills the limit with channels 0 to 8, has channel 9 refused, then frees a place by unticking
// channel 0. The retried channel 9 must land at the end of the list, not in the freed first place.
TEST_F(ForwardControllersTest, ATenthTargetIsRefusedUntilOneIsUnticked) {
    const QList<MessageBodyPtr> offered = offerTen();
    for (const Ticker& ticker : tickers()) {
        SCOPED_TRACE(ticker.name);
        // Toasts gather in the fixture across both passes; without this the second controller
        // would fail the check for exactly one toast.
        toasts.clear();
        app::ForwardTargets& targets = ticker.make(*this);
        for (int i = 0; i < 9; ++i) {
            ticker.tick(targets, offered.at(i)->sendChannel, true);
        }
        ticker.tick(targets, offered.at(9)->sendChannel, true);
        EXPECT_EQ(toasts, QStringList{QStringLiteral("Up to 9 chats can be chosen")});
        EXPECT_EQ(targets.selectedTargets.size(), 9);
        EXPECT_FALSE(ticker.ticked(targets, offered.at(9)->sendChannel)) << "the tick box stays clear";

        ticker.tick(targets, offered.at(0)->sendChannel, false);
        ticker.tick(targets, offered.at(9)->sendChannel, true);
        EXPECT_EQ(targets.selectedTargets.size(), 9);
        EXPECT_EQ(targets.targetChannels().last(), offered.at(9)->sendChannel) << "in tick order";
        EXPECT_FALSE(ticker.ticked(targets, offered.at(0)->sendChannel));
        // Still the one toast from the refusal: neither the untick nor the tick that fitted adds
        // another.
        EXPECT_EQ(toasts.size(), 1);
        removeBoth();
    }
}

TEST_F(ForwardControllersTest, TicksAndTargetsAgreeThroughALongSequence) {
    const QList<MessageBodyPtr> offered = offerTen();
    for (const Ticker& ticker : tickers()) {
        SCOPED_TRACE(ticker.name);
        app::ForwardTargets& targets = ticker.make(*this);
        // The fixed seed makes a failing step repeatable, and seeding inside the loop gives both
        // controllers the same order of channels.
        std::mt19937 random(7);
        for (int step = 0; step < 200; ++step) {
            const QString channel = offered.at(int(random() % offered.size()))->sendChannel;
            // The views tick an unticked row and untick a ticked one.
            const bool value = !ticker.ticked(targets, channel);
            // With nine already chosen a tick may be refused. The invariant must hold then as
            // well, with the channel neither ticked nor targeted.
            ticker.tick(targets, channel, value);
            expectInvariant(targets, ticker, "step " + std::to_string(step));
        }
        removeBoth();
    }
}

TEST_F(ForwardControllersTest, EveryMessageGoesToEveryTargetInTickOrderThenTheText) {
    struct Case {
        const char* name;
        QString leaveMessage;
        // The texts that should reach each ticked channel, oldest first, with the note last if
        // there is one.
        std::vector<std::string> expectedPerTarget;
    };
    const std::vector<Case> cases = {
        {"three texts and a note", QStringLiteral("see these"), {"one", "two", "three", "see these"}},
        {"an empty note sends none", QString(), {"one", "two", "three"}},
        {"spaces are sent as typed", QStringLiteral("   "), {"one", "two", "three", "   "}},
    };
    // Published messages stay on the server between cases, so these are running totals: 4 after
    // the first case, 7 after the second, 11 after the third.
    std::size_t onPeer = 0;
    std::size_t onSecond = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::PcForwardController& dialog = forwardDialog();
        int closed = 0;
        dialog.closeDialog = [&] { ++closed; };
        dialog.addCheckValue(kSecondChannel, true);
        dialog.addCheckValue(kPeerChannel, true);
        dialog.leaveMessageController.setValue(c.leaveMessage, int(c.leaveMessage.size()));
        // A voice message is not forwarded; the others and the note still are.
        dialog.sendMessage({text("one", 1),
                            source(Json{{"mType", "voice"}, {"path", "https://cdn.example/v.aac"}}, 2),
                            text("two", 3), text("three", 4)});
        EXPECT_EQ(closed, 1);
        onSecond += c.expectedPerTarget.size();
        onPeer += c.expectedPerTarget.size();
        const std::vector<std::string> first = textsOn(kSecondChannel, onSecond);
        const std::vector<std::string> then = textsOn(kPeerChannel, onPeer);
        // Must stop the test on a mismatch: the iterator arithmetic below would step before the
        // beginning of a list that is too short.
        ASSERT_EQ(first.size(), onSecond);
        ASSERT_EQ(then.size(), onPeer);
        // Only the tail belongs to this case; in the second case that is the last 3 of 7 texts.
        EXPECT_EQ(std::vector<std::string>(first.end() - long(c.expectedPerTarget.size()), first.end()),
                  c.expectedPerTarget);
        EXPECT_EQ(std::vector<std::string>(then.end() - long(c.expectedPerTarget.size()), then.end()),
                  c.expectedPerTarget);
        removeBoth();
    }
    drain();
    // textsOn() waits for the expected count, so a surplus message arriving later would go unseen
    // there. The total is therefore read again after drain().
    EXPECT_EQ(realtimeServer->published(kSecondChannel).size(), onSecond) << "nothing more";
    EXPECT_EQ(realtimeServer->published(kGroupChannel).size(), 0u) << "unticked";
}

// A forward is the target's latest activity: its row goes above rows of older times at the list's next sort,
// not only once a later list update brings the server's time.
TEST_F(ForwardControllersTest, TheTargetTakesTheTimeOfTheForwardAndLeadsTheList) {
    app::MessageManagementService& store = app::MessageManagementService::instance();
    // The times put the second friend oldest, so the first sort leaves it last and the forward has
    // to carry it past both other rows.
    peer->setUpdateTime(17000000000000300);
    group->setUpdateTime(17000000000000200);
    second->setUpdateTime(17000000000000100);
    store.updateChatListSort();
    ASSERT_EQ(store.messageBodyList.back(), second);
    app::PcForwardController& dialog = forwardDialog();
    dialog.closeDialog = [] {};
    dialog.addCheckValue(kSecondChannel, true);
    dialog.sendMessage({text("one", 1)});
    // The new time must beat 17000000000000300, the newest of the other rows. A missing time
    // counts as 0 and fails.
    EXPECT_GT(second->updateTime().value_or(0), 17000000000000300);
    store.updateChatListSort();
    EXPECT_EQ(store.messageBodyList.front(), second);
    drain();
    removeBoth();
}

// With nothing ticked the send must give up before it calls closeDialog, so the user can still
// choose a target.
TEST_F(ForwardControllersTest, ASendWithoutTargetsOnlyToasts) {
    app::PcForwardController& dialog = forwardDialog();
    int closed = 0;
    dialog.closeDialog = [&] { ++closed; };
    dialog.sendMessage({text("one")});
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Please select a friend or group chat")});
    EXPECT_EQ(closed, 0) << "the dialog stays";
    drain();
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

TEST_F(ForwardControllersTest, TheBulkForwardEndsMultiSelect) {
    chat->isMultiSelect.setValue(true);
    chat->selectedMessages = {text("one", 1), text("two", 2)};
    chat->checkMarks.insert(1, true);
    app::PcForwardController& dialog = forwardDialog();
    dialog.addCheckValue(kSecondChannel, true);
    // The dialog hands the chat's own list, which the send clears after starting every copy.
    dialog.sendMessage(chat->selectedMessages);
    // Checked straight after the call with no waiting, so the send has to end multi-select and
    // empty the list before it returns.
    EXPECT_FALSE(chat->isMultiSelect.value());
    EXPECT_TRUE(chat->selectedMessages.empty());
    EXPECT_EQ(textsOn(kSecondChannel, 2), (std::vector<std::string>{"one", "two"}));
}

// The note goes out while the open chat is editing or replying. It must carry no trace of that
// mode, and the mode and draft must survive the send.
TEST_F(ForwardControllersTest, TheNoteIsAPlainTextWhateverModeTheOpenChatIsIn) {
    struct Case {
        const char* name;
        std::function<void()> enterMode;
        std::function<bool()> stillInMode;
    };
    const ChatMessagePtr own = listedMessage(peer, Json{{"mType", "text"}, {"text", "mine"}});
    const std::vector<Case> cases = {
        {"edit mode",
         [&] {
             chat->editingMessage = own;
             chat->isEdit.setValue(true);
         },
         [&] { return chat->isEdit.value() && chat->editingMessage == own; }},
        {"reply mode",
         [&] {
             chat->replyMessage = own;
             chat->isReply.setValue(true);
         },
         [&] { return chat->isReply.value() && chat->replyMessage == own; }},
    };
    // Each round adds two maps per channel, the forwarded text and the note, so the second round
    // waits for four.
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.enterMode();
        chat->iController().contentController.setValue(QStringLiteral("my draft"), 8);
        app::PcForwardController& dialog = forwardDialog();
        dialog.addCheckValue(kSecondChannel, true);
        dialog.addCheckValue(kGroupChannel, true);
        dialog.leaveMessageController.setValue(QStringLiteral("hello"), 5);
        dialog.sendMessage({text("fwd")});
        ++count;
        for (const QString& channel : {kSecondChannel, kGroupChannel}) {
            const std::vector<Json> sent = sentOn(channel, 2 * count);
            ASSERT_EQ(sent.size(), 2 * count);
            // The note is last because sentOn() sorts by the time each send started, not by
            // arrival.
            const Json& note = sent.back();
            EXPECT_EQ(note["mType"], "text") << note.dump();
            EXPECT_EQ(note["text"], "hello");
            EXPECT_FALSE(note.contains("isEdit")) << note.dump();
            EXPECT_FALSE(note.contains("replyTimeToken")) << note.dump();
            EXPECT_EQ(note["uuid"], kOwnUuid.toStdString());
        }
        EXPECT_TRUE(c.stillInMode()) << "the open chat keeps its mode";
        EXPECT_EQ(chat->iController().contentController.text.value(), QStringLiteral("my draft"));
        removeBoth();
        // Clears both flags so that the reply case does not also run in edit mode.
        chat->isEdit.setValue(false);
        chat->isReply.setValue(false);
    }
    drain();
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty()) << "no edit went to the open chat";
}

TEST_F(ForwardControllersTest, AFriendWithoutAConversationReceivesTheForward) {
    // The friend search offers a friend whose conversation the list does not hold yet.
    app::FriendList friendRecord;
    friendRecord.userId = 77;
    friendRecord.nickName = QStringLiteral("Cy");
    friendRecord.chatChannelName = kFriendChannel;
    app::ContactManageSevice::instance().friends.add(77, friendRecord);
    MessageBodyPtr made = conversation(kFriendChannel); // what the store makes on request
    for (const Ticker& ticker : tickers()) {
        SCOPED_TRACE(ticker.name);
        app::ForwardTargets& targets = ticker.make(*this);
        EXPECT_FALSE(ticker.ticked(targets, kFriendChannel));
        ticker.tick(targets, kFriendChannel, true);
        // The conversation is fetched on request, so the target may appear only some time after
        // the tick. The untick below is expected to act at once.
        ASSERT_TRUE(waitUntil([&] { return targets.selectedTargets.size() == 1; }));
        EXPECT_EQ(targets.selectedTargets.at(0), made);
        EXPECT_TRUE(ticker.ticked(targets, kFriendChannel));
        ticker.tick(targets, kFriendChannel, false);
        EXPECT_TRUE(targets.selectedTargets.isEmpty()) << "unticked again";
        removeBoth();
    }
    app::PcForwardController& dialog = forwardDialog();
    dialog.addCheckValue(kFriendChannel, true);
    // Sending before the target has arrived would take the path without targets, which only
    // toasts.
    ASSERT_TRUE(waitUntil([&] { return dialog.selectedTargets.size() == 1; }));
    dialog.sendMessage({text("for you")});
    EXPECT_EQ(textsOn(kFriendChannel, 1), std::vector<std::string>{"for you"});
}

TEST_F(ForwardControllersTest, ASingleTapOpensTheConversationWithTheMessagesToForward) {
    app::TranspondController& page = forwardPage();
    page.messageList.assign({text("one", 1), text("two", 2)});
    struct Case {
        const char* name;
        MessageBodyPtr conversation;
        bool opens;
        QMap<QString, QString> arguments;
    };
    // A group conversation with no group record behind it: the tap must return false and leave the
    // pane alone.
    MessageBodyPtr orphan = conversation(QStringLiteral("chgp0099"));
    orphan->isGroup = true;
    const std::vector<Case> cases = {
        {"a friend", second, true, {{"uid", second->uuid}, {"fname", "Bo"}, {"isTransmit", "1"}}},
        {"a group", group, true, {{"groupId", "42"}, {"currentMemberType", "0"}, {"isTransmit", "1"}}},
        {"a group without its record", orphan, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Openings are recorded across cases, and each opening case expects exactly one.
        pane.opened.clear();
        EXPECT_EQ(page.jumpToChatroomTransmitMessage(c.conversation), c.opens);
        if (!c.opens) {
            EXPECT_TRUE(pane.opened.empty());
            continue;
        }
        ASSERT_EQ(pane.opened.size(), 1u);
        EXPECT_EQ(pane.opened.front().second, c.arguments);
        // The recording pane passes the opening on to the real chat, so these two checks show that
        // the chat took the arguments and the page's messages.
        EXPECT_TRUE(chat->isTransmit.value());
        EXPECT_EQ(chat->transmitMessages.value(), page.messageList.value());
    }
}

TEST_F(ForwardControllersTest, EmojisGoInAndComeOutWhole) {
    app::TranspondController& page = forwardPage();
    QCoreApplication::processEvents(); // the controller becomes ready after the next frame
    page.leaveMessageController.setValue(QStringLiteral("hi"), 2);
    page.emojiSelected(QStringLiteral("👍🏽"));
    EXPECT_EQ(page.leaveMessageController.text.value(), QStringLiteral("hi👍🏽"));
    // The caret counts UTF-16 units: 2 for "hi", then 2 for the thumb and 2 for the skin tone,
    // which makes 6.
    EXPECT_EQ(page.leaveMessageController.caret.value(), 6);
    page.emojiDelete();
    EXPECT_EQ(page.leaveMessageController.text.value(), QStringLiteral("hi")) << "the skin tone goes with it";
    // Two deletes remove "hi" one letter at a time; the third meets an empty input and must change
    // nothing.
    page.emojiDelete();
    page.emojiDelete();
    page.emojiDelete();
    EXPECT_EQ(page.leaveMessageController.text.value(), QString());
    // Focus is set to false first so that setting it to true is a real change.
    page.leaveMessageFocus.setValue(false);
    page.isShowEmoji.setValue(true);
    page.leaveMessageFocus.setValue(true);
    EXPECT_FALSE(page.isShowEmoji.value()) << "focusing the input hides the panel";
}

} // namespace
