/*
 * Checks what the chat screen shows for a given controller state: the title, the jump buttons, the
 * pinned bar, the edit bar and the reply rows. Some checks call plain text and layout functions,
 * others build real widgets and click them. Widgets that look up their controller need it in the
 * registry, so those tests hand the fixture's controller over and remove it again at the end.
 * State is set first, then the widget is refreshed, then its text or visibility is read.
 */
#include "message_work_fixture.h"

#include "app/chat_screen/chat_bars.h"
#include "app/chat_screen/chat_reply_body.h"
#include "app/chat_screen/chat_row_layout.h"
#include "app/chat_screen/chat_title_jumps.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"

#include <QTest>

namespace {

using namespace message_work_test;

class ViewsTest : public MessageWorkTest {};

TEST_F(ViewsTest, TheTitleFollowsMultiSelectThenThePartnerTypingThenTheName) {
    // Both names are equal, so the expected title does not depend on which of them is preferred.
    peer->nickName = QStringLiteral("Ada");
    peer->remarkName = QStringLiteral("Ada");
    controller->openConversation(peer);
    drain();
    struct Case {
        MessageBodyPtr conversation;
        bool multiSelect;
        int ticked;
        bool typing;
        QString title;
    };
    group->nickName = QStringLiteral("Team");
    group->remarkName = QStringLiteral("Team");
    // The rows show the precedence: multi-select hides typing, typing hides the name, and in a
    // group typing has no effect on the title.
    const std::vector<Case> cases = {
        {peer, false, 0, false, QStringLiteral("Ada")},
        {peer, false, 0, true, QStringLiteral("typing…")},
        {peer, true, 2, true, QStringLiteral("Select (2)")},
        {group, false, 0, true, QStringLiteral("Team")},
    };
    for (const Case& c : cases) {
        // The conversation is opened first and the flags are set afterwards, so nothing that
        // opening does to them can disturb the case.
        controller->openConversation(c.conversation);
        controller->isMultiSelect.setValue(c.multiSelect);
        controller->selectedMessages.clear();
        for (int i = 0; i < c.ticked; ++i) {
            controller->selectedMessages.push_back(listedMessage(c.conversation, Json{{"mType", "text"}}));
        }
        controller->isPeerTyping.setValue(c.typing);
        EXPECT_EQ(app::ChatTitle::titleTextFor(controller.get()), c.title);
    }
    // Without a controller the title is empty.
    EXPECT_EQ(app::ChatTitle::titleTextFor(nullptr), QString());
}

TEST_F(ViewsTest, TheBadgesCountUpTo99AndTheButtonsShowUnderTheirConditions) {
    EXPECT_EQ(app::jumpBadgeText(99), QStringLiteral("99"));
    // The count is written out up to 99; from 100 on three dots take its place.
    EXPECT_EQ(app::jumpBadgeText(100), QStringLiteral("..."));
    // Ownership moves from the fixture to the registry, where the buttons find the controller. The
    // fixture's own pointer is empty from here on, so the rest of the test goes through owner.
    framework::Registry::instance().put(std::unique_ptr<ChatNewController>(controller.release()));
    ChatNewController& owner = framework::Registry::instance().find<ChatNewController>();
    QWidget page;
    page.resize(800, 700);
    app::ChatJumpButton toAt(app::ChatJumpButton::Kind::toAt, std::nullopt, &page);
    struct AtCase {
        int count;
        bool shown;
        QString badge;
    };
    // A count of 0 hides the button and empties its badge, instead of showing a zero.
    for (const AtCase& c : std::vector<AtCase>{{12, true, QStringLiteral("12")}, {0, false, QString()}}) {
        owner.unreadAtCount.setValue(c.count);
        toAt.refresh();
        EXPECT_EQ(!toAt.isHidden(), c.shown) << c.count;
        EXPECT_EQ(toAt.badge(), c.badge);
    }
    app::ChatJumpButton toNew(app::ChatJumpButton::Kind::toNew, std::nullopt, &page);
    owner.messageBody->newMsgCount.setValue(100);
    owner.showScrollToNewest.setValue(true);
    // The scrolling flag outweighs showScrollToNewest: both are true here and the button still has
    // to stay hidden.
    owner.isScrollingToNewest.setValue(true);
    toNew.refresh();
    EXPECT_TRUE(toNew.isHidden()) << "hidden while the list scrolls down after a send";
    owner.isScrollingToNewest.setValue(false);
    toNew.refresh();
    EXPECT_FALSE(toNew.isHidden());
    EXPECT_EQ(toNew.badge(), QStringLiteral("..."));

    app::ChatJumpToUnread tab(std::nullopt, &page);
    owner.unreadAtOpen = 6;
    owner.unreadButtonCount.setValue(6);
    tab.refresh();
    // The tab is shown and hidden by its offset: 0 is fully in place, kHiddenOffset is out of
    // sight.
    EXPECT_EQ(tab.targetOffset(), 0);
    EXPECT_EQ(tab.text(), QStringLiteral("6 new messages"));
    owner.unreadButtonCount.setValue(0);
    tab.refresh();
    EXPECT_EQ(tab.targetOffset(), app::ChatJumpToUnread::kHiddenOffset);
    // Removed while the page and its buttons still exist, and owner must not be used after this.
    framework::Registry::instance().remove<ChatNewController>({}, true);
    drain();
}

TEST_F(ViewsTest, ThePinnedBarNamesEachKindOfPin) {
    // The mention below calls user 22 "B", while the contact store knows the same user as Bob. The
    // expected text shows that the store's name wins.
    addFriend(22, QStringLiteral("Bob"));
    struct Case {
        Json entry;
        QString text;
        app::QuoteThumb::Kind thumb;
    };
    // Fallbacks to keep: a file without a name becomes "[File]", a reply is named by its
    // reply_type, and a type not known gives "Unknown message". In a mention the ~` mark is filled
    // from userList, so "hi ~`" with index 1 becomes "hi @Bob "; with an empty userList there is
    // nothing to fill it with and the update hint appears.
    const std::vector<Case> cases = {
        {Json{{"m_type", "file"}, {"file_name", "report.pdf"}}, QStringLiteral("report.pdf"), app::QuoteThumb::Kind::file},
        {Json{{"m_type", "file"}}, QStringLiteral("[File]"), app::QuoteThumb::Kind::file},
        {Json{{"m_type", "reply"}, {"reply_type", "voice"}}, QStringLiteral("[Voice]"), app::QuoteThumb::Kind::voice},
        {Json{{"m_type", "@"}, {"text", "hi ~`"}, {"userList", ""}}, QStringLiteral("Update the app to see this message"),
         app::QuoteThumb::Kind::none},
        {Json{{"m_type", "@"}, {"text", "hi ~`"}, {"userList", R"({"index":"1","userId":"22","name":"B"})"}},
         QStringLiteral("hi @Bob "), app::QuoteThumb::Kind::none},
        {Json{{"m_type", "card"}, {"f_name", "Eve"}}, QStringLiteral("卡片人名称Eve"), app::QuoteThumb::Kind::card},
        {Json{{"m_type", "image"}, {"file_path", "https://cdn.example/p.png"}}, QStringLiteral("[Picture]"),
         app::QuoteThumb::Kind::image},
        {Json{{"m_type", "strange"}}, QStringLiteral("Unknown message"), app::QuoteThumb::Kind::none},
    };
    for (const Case& c : cases) {
        const app::TopMessage pin = app::TopMessage::fromJson(c.entry);
        EXPECT_EQ(app::getTopMessageText(pin), c.text) << c.entry.dump();
        EXPECT_EQ(app::pinThumbOf(pin).kind, c.thumb) << c.entry.dump();
    }
}

TEST_F(ViewsTest, ThePinnedBarCyclesOnAClickAndItsPinButtonOpensTheListInstead) {
    std::vector<ChatMessagePtr> pinned;
    for (const char* text : {"first", "second", "third"}) {
        pinned.push_back(listedMessage(peer, Json{{"mType", "text"}, {"text", text}}));
    }
    // The page starts empty with a total of 3 and is filled by hand, because pinPage would give
    // all three entries the same text and the order of the walk could not be seen.
    Json page = pinPage({}, 3);
    for (const ChatMessagePtr& m : pinned) {
        page["list"].push_back(pinEntry(m->timetoken, Json{{"text", m->map->at("text")}}));
    }
    server.on(kTopListPath, ApiAnswer::success(page));
    peer->topMessages.reset();
    controller->openConversation(peer);
    drain();
    framework::Registry::instance().put(std::unique_ptr<ChatNewController>(controller.release()));
    ChatNewController& owner = framework::Registry::instance().find<ChatNewController>();
    app::TopMessageWidget bar;
    bar.resize(700, app::TopMessageWidget::kHeight);
    bar.refresh();
    EXPECT_TRUE(bar.titleText().endsWith(QStringLiteral("#3")));
    QStringList shown;
    for (int click = 0; click < 4; ++click) {
        // The text is read before the click, so shown holds the pin the bar stood on and not the
        // one the click moves to.
        bar.refresh();
        shown << bar.shownText();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(100, 20));
        drain();
        // Both clocks are moved on before the next click: the fake timers by 1000, and then real
        // time by 310 milliseconds while events are processed.
        timers.advance(1000);
        QTest::qWait(310);
    }
    EXPECT_EQ(shown, (QStringList{"first", "second", "third", "first"}));
    // Four clicks over three pins leave the index at 1. It is kept here because a click on the
    // button must not also count as a click on the bar around it.
    const int index = *owner.currentTopIndex;
    QTest::mouseClick(bar.pinButton(), Qt::LeftButton);
    drain();
    EXPECT_TRUE(owner.isPinListOpen.value());
    EXPECT_EQ(*owner.currentTopIndex, index) << "the pin button does not move the bar";

    app::ChatTopPinMessagesView list;
    list.bind();
    EXPECT_TRUE(list.titleText().isEmpty()) << "no conversation list controller: the list shows nothing";
    // Going back closes the list and also takes its controller out of the registry, which the two
    // checks below confirm.
    QTest::mouseClick(list.backButton(), Qt::LeftButton);
    EXPECT_FALSE(owner.isPinListOpen.value());
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::ChatTopPinMessageController>());
    framework::Registry::instance().remove<ChatNewController>({}, true);
    drain();
}

TEST_F(ViewsTest, ClosingTheEditBarOfAMentionEmptiesTheInputAndItsMentions) {
    addFriend(22, QStringLiteral("Bob"));
    const ChatMessagePtr message = listedMessage(
        peer, Json{{"mType", "@"}, {"text", "hi ~`"}, {"userList", R"({"index":"1","userId":"22","name":"B"})"}});
    ChatTopController::editMessage(*controller, message);
    // Makes sure the edit really loaded a mention; otherwise the check for an empty list after
    // closing would pass without proving anything.
    ASSERT_FALSE(controller->iController().contentController.atList.empty());
    app::MessageEditWidget bar(message, controller.get());
    bar.close();
    EXPECT_FALSE(controller->isEdit.value());
    EXPECT_EQ(controller->editingMessage, nullptr);
    EXPECT_TRUE(controller->iController().contentController.atList.empty());
    EXPECT_TRUE(controller->iController().contentController.text.value().isEmpty());
}

TEST_F(ViewsTest, AReplyBodyReadsItsQuoteOnceAndIsAsWideAsItsRuleAsks) {
    // The quotes are shared across the process, so reads counted by earlier tests are dropped
    // first.
    app::ReplyQuotes::instance().clear();
    const ChatMessagePtr picture =
        othersMessage(peer, Json{{"mType", "image"}, {"path", "https://cdn.example/p.png"}, {"nickName", "Peer"}});
    const ChatMessagePtr text = othersMessage(peer, Json{{"mType", "text"}, {"text", "question"}});
    const auto reply = [&](const ChatMessagePtr& answered) {
        return listedMessage(peer, Json{{"mType", "reply"},
                                        {"replyType", "text"},
                                        {"text", "ok"},
                                        {"replyTimeToken", std::to_string(answered->timetoken)}});
    };
    const ChatMessagePtr toPicture = reply(picture);
    const ChatMessagePtr toText = reply(text);
    // No message has the token 123, so this reply has a quote that cannot be found.
    const ChatMessagePtr toNothing = listedMessage(
        peer, Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "lost"}, {"replyTimeToken", "123"}});
    app::RowContext context;
    context.channel = kPeerChannel;
    context.ownUuid = kOwnUuid;
    // The first layout of a row starts the read of its quote, so three rows give three reads,
    // including the one that will find nothing. The reads finish in the drain further down, and
    // the layouts after it can use the result.
    for (const ChatMessagePtr& m : {toPicture, toText, toNothing}) {
        (void)app::layoutRow(*m, 900, context);
    }
    const int reads = app::ReplyQuotes::instance().readsStarted();
    EXPECT_EQ(reads, 3);
    drain();
    for (int again = 0; again < 3; ++again) {
        (void)app::layoutRow(*toPicture, 900, context);
    }
    EXPECT_EQ(app::ReplyQuotes::instance().readsStarted(), reads) << "the quote is read once per row";

    const app::RowLayout withPicture = app::layoutRow(*toPicture, 900, context);
    ASSERT_TRUE(withPicture.reply);
    EXPECT_EQ(withPicture.reply->thumb.kind, app::QuoteThumb::Kind::image);
    // The minimum width depends on the quote: 460 plus 100 for a picture and 300 plus 100 for
    // text, both scaled by SizeExtension. That is why the text reply has to come out narrower.
    EXPECT_GE(withPicture.bubble.width(), app::SizeExtension::w(460 + 100));
    const app::RowLayout withText = app::layoutRow(*toText, 900, context);
    ASSERT_TRUE(withText.reply);
    EXPECT_EQ(withText.reply->thumb.kind, app::QuoteThumb::Kind::none);
    EXPECT_GE(withText.bubble.width(), app::SizeExtension::w(300 + 100));
    EXPECT_LT(withText.bubble.width(), withPicture.bubble.width());
    EXPECT_EQ(withText.reply->preview, QStringLiteral("question"));
    const app::RowLayout withoutQuote = app::layoutRow(*toNothing, 900, context);
    EXPECT_FALSE(withoutQuote.reply) << "an answered message that is not stored hides the quote";
    // Losing the quote does not lose the answer, whose own text is still laid out.
    ASSERT_TRUE(withoutQuote.text);
    EXPECT_EQ(withoutQuote.text->text, QStringLiteral("lost"));
}

} // namespace
