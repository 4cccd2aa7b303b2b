// The row frame of the newer page: the dispatch by kind, the multi-select box, the marks and names, the
// edit type and the caption, the send marks, the avatar guard and the resend from the fail mark.
#include "newer_rows_fixture.h"

#include "app/chat_screen/newer_service_bodies.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_show_events.h"
#include "app/conversation/chat_top_pins.h"
#include "app/messaging/messaging_events.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/dialogs.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTextLine>

namespace {

using namespace newer_rows_test;
using newer::RowKind;
using Body = newer::ChatBodyItem::Body;
using newer::ChatBodyItem::SendMark;
using SelectBox = newer::ZavezozorChatItemWarpper::SelectBox;

// One table drives the whole dispatch: a message per kind goes into the same view, and the loop
// then checks what every message row shares before it branches on the body. Each branch ends in
// continue, so only bodies that show plain text reach the last comparison. All messages carry the
// text "hello", which makes it visible when a kind ignores it.
TEST_F(NewerRowsTest, TheKindPicksCardBubbleBareBodyOrFallback) {
    // Not every field counts for every case. For a bareCard row the body and bare values are never
    // compared, since the loop leaves first. A null shown means the translated fallback for rows
    // that reach the final text check; for money, reply, media, card and service bodies it is not
    // read.
    struct Case {
        const char* mType;
        RowKind kind;
        Body body;
        bool bare;
        const char* shown;
    };
    const QString fallback = framework::translate(QStringLiteral("unknown_msg"));
    const Case cases[] = {
        {"notification", RowKind::bareCard, Body::fallback, false, nullptr},
        {"financeFn", RowKind::bareCard, Body::fallback, false, nullptr},
        {"financeOrder", RowKind::bareCard, Body::fallback, false, nullptr},
        {"financeReview", RowKind::bareCard, Body::fallback, false, nullptr},
        {"financeNotify", RowKind::bareCard, Body::fallback, false, nullptr},
        {"text", RowKind::message, Body::text, false, "hello"},
        {"@", RowKind::message, Body::mention, false, "hello"},
        {"link", RowKind::message, Body::link, false, "hello"},
        {"image", RowKind::message, Body::media, false, nullptr},
        {"card", RowKind::message, Body::card, false, nullptr},
        {"reply", RowKind::message, Body::reply, false, nullptr},
        {"service", RowKind::message, Body::serviceFallback, false, nullptr},
        {"transfer", RowKind::message, Body::money, true, nullptr},
        {"topUpWithdraw", RowKind::message, Body::money, true, nullptr},
        {"voiceCall", RowKind::message, Body::fallback, true, nullptr},
        {"videoCall", RowKind::message, Body::fallback, true, nullptr},
        {"mystery", RowKind::message, Body::fallback, false, nullptr},
    };
    // Kept in step with cases by index, so messages[i] belongs to cases[i]. The corner checks
    // after the loop use fixed indexes as well, so a case inserted near the top of the table
    // shifts them.
    std::vector<ChatMessagePtr> messages;
    for (const Case& c : cases) {
        messages.push_back(add(Json{{"mType", c.mType}, {"text", "hello"}}));
    }
    // This one has no mType key at all, unlike "mystery", whose kind is present but unknown. Both
    // must end at the fallback text and not at the "hello" they carry.
    const ChatMessagePtr kindless = add(Json{{"text", "hello"}});
    show();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto layout = layoutOf(messages[i]);
        ASSERT_TRUE(layout) << c.mType;
        EXPECT_EQ(layout->kind, c.kind) << c.mType;
        // A card row of this kind has neither an avatar nor a status line. It must leave the loop
        // here, because the checks below read bubble parts that only a message row is expected to
        // have.
        if (c.kind != RowKind::message) {
            EXPECT_TRUE(layout->avatar.isEmpty()) << c.mType;
            EXPECT_FALSE(layout->status) << c.mType;
            continue;
        }
        EXPECT_EQ(layout->body, c.body) << c.mType;
        EXPECT_EQ(layout->bare, c.bare) << c.mType;
        // A bare body has no bubble frame, names, status line or send marks.
        EXPECT_EQ(static_cast<bool>(layout->status), !c.bare) << c.mType;
        EXPECT_EQ(static_cast<bool>(layout->name), !c.bare) << c.mType;
        // The std::string on the right of the mType comparisons makes them compare characters; two
        // const char pointers would compare addresses. Each money message must fill its own card
        // and leave the other one unset: "transfer" sets transfer only, "topUpWithdraw" sets topUp
        // only.
        if (c.body == Body::money) {
            // The money cards of the desktop rows, laid out in the row; the card is the row's hit box.
            EXPECT_EQ(static_cast<bool>(layout->transfer), c.mType == std::string("transfer")) << c.mType;
            EXPECT_EQ(static_cast<bool>(layout->topUp), c.mType == std::string("topUpWithdraw")) << c.mType;
            EXPECT_FALSE(layout->text) << c.mType;
            EXPECT_EQ(layout->areaAt(layout->bubble.center()), newer::RowArea::money) << c.mType;
            continue;
        }
        if (c.body == Body::reply) {
            // No quoted message in the table: no quote block, the reply's own text alone.
            EXPECT_FALSE(layout->reply) << c.mType;
            EXPECT_TRUE(layout->text) << c.mType;
            continue;
        }
        if (c.body == Body::media) {
            // The picture is the bubble's whole content: no text.
            EXPECT_TRUE(layout->media) << c.mType;
            EXPECT_FALSE(layout->text) << c.mType;
            continue;
        }
        if (c.body == Body::card) {
            EXPECT_TRUE(layout->card) << c.mType;
            EXPECT_FALSE(layout->text) << c.mType;
            continue;
        }
        if (c.body == Body::serviceFallback) {
            EXPECT_EQ(layout->text->text, newer::ChatServiceBody::fallbackText()) << c.mType;
            continue;
        }
        // Six cases get this far: text, mention and link show the message's own text, while
        // voiceCall, videoCall and mystery have a null shown and expect the fallback.
        EXPECT_EQ(layout->text->text, c.shown ? QString::fromUtf8(c.shown) : fallback) << c.mType;
    }
    EXPECT_EQ(layoutOf(kindless)->text->text, fallback);
    // Index 8 is the image, 5 the text and 9 the card. Of these three only the picture has all its
    // corners rounded.
    EXPECT_TRUE(layoutOf(messages[8])->allCornersRound);
    EXPECT_FALSE(layoutOf(messages[5])->allCornersRound);
    EXPECT_FALSE(layoutOf(messages[9])->allCornersRound);
    // A message that is gone leaves an empty row.
    EXPECT_EQ(newer::layoutRow(nullptr, 400, view->context()).height, 0);
}

// Calls the static decision directly, without a view. The user's own message gets a box whatever
// the role. For another sender a group asks the role, where 1 and 3 give a box while 2 or no role
// gives a gap; a one-to-one chat needs no role, and without a conversation the result is a gap.
TEST_F(NewerRowsTest, TheSelectBoxFollowsTheRoleAndTheConversationKind) {
    struct Case {
        const char* name;
        bool own;
        bool group;
        bool hasConversation;
        std::optional<int> role;
        SelectBox box;
    };
    const Case cases[] = {
        {"own in a group", true, true, true, 2, SelectBox::box},
        {"other in a group, member", false, true, true, 2, SelectBox::gap},
        {"other in a group, owner", false, true, true, 1, SelectBox::box},
        {"other in a group, admin", false, true, true, 3, SelectBox::box},
        {"other in a group, no role", false, true, true, std::nullopt, SelectBox::gap},
        {"other one-to-one", false, false, true, std::nullopt, SelectBox::box},
        {"other without a conversation", false, false, false, 2, SelectBox::gap},
    };
    for (const Case& c : cases) {
        const auto message = std::make_shared<ChatMessage>(1, std::make_shared<Json>(Json{{"mType", "text"}}),
                                                           QString(), QString(), 0);
        // position is what tells an own message from a received one, so the test sets it by hand
        // on a message built outside the fixture's add.
        message->position = c.own;
        EXPECT_EQ(
            newer::ZavezozorChatItemWarpper::selectBox(*message, true, c.group, c.hasConversation, c.role),
            c.box)
            << c.name;
        // The same inputs with multi-select off: none wins over every other argument, so neither a
        // box nor a gap is left in the row.
        EXPECT_EQ(
            newer::ZavezozorChatItemWarpper::selectBox(*message, false, c.group, c.hasConversation, c.role),
            SelectBox::none)
            << c.name;
    }
}

// Walks the selection up to its limit of nine, over it and back down. The messages are the user's
// own, so each row has a box to tap.
TEST_F(NewerRowsTest, TheTenthSelectionIsRefusedAndADeselectionWorks) {
    std::vector<ChatMessagePtr> messages;
    for (int i = 0; i < 10; ++i) {
        messages.push_back(add(Json{{"mType", "text"}, {"text", "line " + std::to_string(i)}}, true));
    }
    chat->isMultiSelect.setValue(true);
    show();
    // Ticks one row the way a user does, then moves the test clock past the throttle so that the
    // next tap counts. Without that step the quick taps of the loop would be dropped as repeats.
    // The layout is fetched anew for each tap, and a failed ASSERT leaves only this lambda, not
    // the test.
    const auto tick = [&](const ChatMessagePtr& message) {
        const auto layout = layoutOf(message);
        ASSERT_EQ(layout->selectBox, SelectBox::box);
        click(message, layout->selectRect.center());
        timers.advance(newer::RowsView::kThrottleMs);
    };
    for (int i = 0; i < 9; ++i) {
        tick(messages[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(chat->selectedMessages.size(), 9u);
    // The refused tap must leave three traces: the count stays at 9, the toast appears and the
    // tenth message is still unchecked.
    tick(messages[9]);
    EXPECT_EQ(chat->selectedMessages.size(), 9u);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Select up to 9 messages")));
    EXPECT_FALSE(app::ChatTopController::getMessageCheckStatus(*chat, *messages[9]));
    // The limit holds back additions only. With nine selected, a tap on a selected row still goes
    // through and takes the count to 8.
    tick(messages[0]);
    EXPECT_EQ(chat->selectedMessages.size(), 8u);
    // Two taps inside 300 ms count once.
    const auto layout = layoutOf(messages[1]);
    // messages[1] is still selected, so the first tap takes the count from 8 to 7. The clock
    // stands still between the two taps; a second one that counted would select the row again and
    // give 8.
    click(messages[1], layout->selectRect.center());
    click(messages[1], layout->selectRect.center());
    EXPECT_EQ(chat->selectedMessages.size(), 7u);
}

// The mark depends on three things together: the kind, the send state and whose message it is. A
// text shows sending for planSend, sending and uploading; an uploading image and a sending mention
// show nothing. Failure is marked on an own text or image, yet a received message has no mark even
// in the failed state.
TEST_F(NewerRowsTest, SendMarksDependOnKindAndState) {
    struct Case {
        const char* mType;
        SendType state;
        bool own;
        SendMark mark;
    };
    const Case cases[] = {
        {"text", SendType::planSend, true, SendMark::sending},
        {"text", SendType::sending, true, SendMark::sending},
        {"text", SendType::uploading, true, SendMark::sending},
        {"text", SendType::sendSuccess, true, SendMark::none},
        {"text", SendType::sendFailed, true, SendMark::failed},
        {"image", SendType::uploading, true, SendMark::none},
        {"image", SendType::sendFailed, true, SendMark::failed},
        {"@", SendType::sending, true, SendMark::none},
        {"text", SendType::sendFailed, false, SendMark::none},
    };
    std::vector<ChatMessagePtr> messages;
    for (const Case& c : cases) {
        messages.push_back(add(Json{{"mType", c.mType}, {"text", "hi"}}, c.own, c.state));
    }
    show();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto layout = layoutOf(messages[i]);
        EXPECT_EQ(layout->sendMark, cases[i].mark)
            << cases[i].mType << " " << static_cast<int>(cases[i].state);
        if (cases[i].mark != SendMark::none) {
            // Before the bubble.
            EXPECT_LT(layout->sendMarkRect.right(), layout->bubble.left()) << cases[i].mType;
        }
    }
    EXPECT_EQ(newer::ChatBodyItem::sendMarkAsset(SendMark::sending), QStringLiteral("br_sending_msg"));
    EXPECT_EQ(newer::ChatBodyItem::sendMarkAsset(SendMark::failed), QStringLiteral("br_send_msg_fail"));
    // The mark follows the observed state: the row is laid out again when the send ends.
    messages[0]->sendType.setValue(SendType::sendSuccess);
    // messages[0] started as planSend with the sending mark. The loop of events has to run before
    // the row is read again; after it the mark is gone and the status line shows the unread asset.
    QCoreApplication::processEvents();
    EXPECT_EQ(layoutOf(messages[0])->sendMark, SendMark::none);
    EXPECT_EQ(layoutOf(messages[0])->status->readAsset, QStringLiteral("zavezozor_chat_unread"));
}

// A forward line takes its name from replyType, written as uuid~name. The uuid is looked up first:
// the user's own gives "You", a friend gives the remark or else the nickname, and only an unknown
// uuid falls back to the name after the tilde. The carried names differ from the friends' names,
// so "bo-uuid~Bobby" giving "Boss" proves the lookup.
TEST_F(NewerRowsTest, ForwardLinesNameYouAFriendsRemarkOrTheCarriedName) {
    addFriend(friendOf(5, QStringLiteral("bo-uuid"), QStringLiteral("Bo"), QStringLiteral("Boss")));
    addFriend(friendOf(6, QStringLiteral("cy-uuid"), QStringLiteral("Cy")));
    struct Case {
        const char* replyType;
        const char* shown;
    };
    const Case cases[] = {
        {"own-uuid~Mia", "Forwarded from: You"},
        {"bo-uuid~Bobby", "Forwarded from: Boss"},
        {"cy-uuid~Cyril", "Forwarded from: Cy"},
        {"zed-uuid~Zed", "Forwarded from: Zed"},
    };
    std::vector<ChatMessagePtr> messages;
    for (const Case& c : cases) {
        messages.push_back(
            add(Json{{"mType", "text"}, {"text", "fwd"}, {"isEdit", 2}, {"replyType", c.replyType}}));
    }
    // Here isEdit is 1 instead of 2. A replyType of the right shape is not enough: without the
    // value 2 the row has no forward line.
    const ChatMessagePtr edited =
        add(Json{{"mType", "text"}, {"text", "x"}, {"isEdit", 1}, {"replyType", "zed~Zed"}});
    show();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(layoutOf(messages[i])->forward) << cases[i].replyType;
        EXPECT_EQ(layoutOf(messages[i])->forward->text, QString::fromUtf8(cases[i].shown));
    }
    EXPECT_FALSE(layoutOf(edited)->forward);
}

// The limit counts characters as the reader sees them, not QChars. The thumb with its skin tone is
// two code points and four UTF-16 units, so 20 of them are 80 QChars and still pass uncut; the
// 21st brings the dots. A cut by QChar would stop after five thumbs, and other lengths could split
// one.
TEST_F(NewerRowsTest, SenderNamesAreCutAfterTwentyCharacters) {
    const QString thumb = QStringLiteral("👍🏽");
    struct Case {
        QString nick;
        QString shown;
    };
    const Case cases[] = {
        {QString(20, QLatin1Char('a')), QString(20, QLatin1Char('a'))},
        {QString(21, QLatin1Char('a')), QString(20, QLatin1Char('a')) + QStringLiteral("...")},
        {thumb.repeated(20), thumb.repeated(20)},
        {thumb.repeated(21), thumb.repeated(20) + QStringLiteral("...")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        const auto message =
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(Json::object()), QString(), c.nick, 0);
        EXPECT_EQ(newer::ChatBodyItem::senderName(std::nullopt, *message), c.shown) << c.nick.toStdString();
    }
    // A member record names the sender by remark, else nickname.
    const auto message = std::make_shared<ChatMessage>(1, std::make_shared<Json>(Json::object()), QString(),
                                                       QStringLiteral("Carried"), 0);
    // The member record wins over the nickname on the message: "Carried" must not appear in either
    // result.
    EXPECT_EQ(newer::ChatBodyItem::senderName(friendOf(1, "u", "Nick", "Remark"), *message),
              QStringLiteral("Remark"));
    EXPECT_EQ(newer::ChatBodyItem::senderName(friendOf(1, "u", "Nick"), *message), QStringLiteral("Nick"));
}

// Text, link and mention are type 1. A reply or a burning message is judged by its replyType
// instead, so burning with "link" is 1 and burning with "video" is 2. Whatever is left, an empty
// replyType on a burning message and an unknown kind included, is type 2.
TEST_F(NewerRowsTest, TheEditTypeDecidesTheCaption) {
    struct Case {
        const char* mType;
        const char* replyType;
        int editType;
    };
    const Case cases[] = {
        {"text", "", 1},         {"link", "", 1},    {"@", "", 1},          {"image", "", 2},
        {"video", "", 2},        {"file", "", 2},    {"card", "", 2},       {"reply", "text", 1},
        {"reply", "link", 1},    {"reply", "@", 1},  {"reply", "image", 2}, {"burning", "link", 1},
        {"burning", "video", 2}, {"burning", "", 2}, {"mystery", "", 2},
    };
    for (const Case& c : cases) {
        const auto message = std::make_shared<ChatMessage>(
            1,
            std::make_shared<Json>(
                Json{{"mType", c.mType}, {"replyType", c.replyType}, {"descriptionText", "cap"}}),
            QString(), QString(), 0);
        EXPECT_EQ(newer::ChatBodyItem::getEditType(*message), c.editType) << c.mType << " " << c.replyType;
        // All cases carry the same descriptionText, so the edit type alone decides whether there
        // is a caption: type 2 has one, type 1 has none.
        EXPECT_EQ(newer::ChatBodyItem::caption(*message).has_value(), c.editType == 2) << c.mType;
    }
    // The same rule seen in laid-out rows. The caption keeps its text, finds the one link in it
    // and stays within kCaptionMax, with one unit of tolerance. An image with an empty description
    // gets no caption line, although its type would allow one.
    const ChatMessagePtr picture = add(Json{{"mType", "image"}, {"descriptionText", "see www.example.com"}});
    const ChatMessagePtr bare = add(Json{{"mType", "image"}, {"descriptionText", ""}});
    show();
    ASSERT_TRUE(layoutOf(picture)->caption);
    EXPECT_EQ(layoutOf(picture)->caption->text, QStringLiteral("see www.example.com"));
    EXPECT_EQ(layoutOf(picture)->caption->links.size(), 1u);
    EXPECT_LE(layoutOf(picture)->caption->bounds().width(), newer::row_metrics::kCaptionMax + 1);
    EXPECT_FALSE(layoutOf(bare)->caption);
}

TEST_F(NewerRowsTest, MarksShowPinsLocksAndTheCountDown) {
    // isKeep holds JSON packed in a string, not a nested object; the raw literal keeps its quotes
    // readable.
    const ChatMessagePtr pinned =
        add(Json{{"mType", "text"}, {"text", "keep"}, {"isKeep", R"({"is_keep":1})"}});
    const ChatMessagePtr locked = add(Json{{"mType", "burning"}, {"replyType", "image"}});
    const ChatMessagePtr ownBurning = add(Json{{"mType", "burning"}, {"replyType", "image"}}, true);
    const ChatMessagePtr counting = add(Json{{"mType", "burning"}, {"replyType", "image"}});
    // Opened before the first layout, so this row covers a message that is already counting down.
    // The locked message is opened only after show, which covers the change in a live row.
    counting->isBurningOpen.setValue(true);
    counting->burningSecond.setValue(42);
    show();
    EXPECT_TRUE(layoutOf(pinned)->marks.pinned);
    EXPECT_FALSE(layoutOf(pinned)->pinnedMark.isEmpty());
    EXPECT_EQ(layoutOf(locked)->marks.lockAsset, QStringLiteral("read_msg_lock"));
    EXPECT_EQ(layoutOf(ownBurning)->marks.lockAsset, QStringLiteral("read_msg_unlock"));
    EXPECT_TRUE(layoutOf(counting)->marks.lockAsset.isEmpty());
    EXPECT_EQ(layoutOf(counting)->marks.countDown, 42);
    // Marks sit in the sender-side top corner: left for others, right for the user's own.
    EXPECT_LT(layoutOf(locked)->lockMark.center().x(), layoutOf(locked)->bubble.center().x());
    EXPECT_GT(layoutOf(ownBurning)->lockMark.center().x(), layoutOf(ownBurning)->bubble.center().x());
    // Opening hides the lock and shows the badge.
    locked->isBurningOpen.setValue(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(layoutOf(locked)->marks.lockAsset.isEmpty());
    // Opening alone brings the badge: the test sets no burningSecond on this message, so it checks
    // only that a count is there and not its value.
    EXPECT_TRUE(layoutOf(locked)->marks.countDown.has_value());
}

// Names and avatars of received group messages come from the member list, matched by uuid. The
// member's remark goes before the nickname, and the member's avatar before the one on the message,
// unless the member has no usable avatar.
TEST_F(NewerRowsTest, GroupMembersGiveNamesAndAvatars) {
    openGroup();
    auto& members = framework::Registry::instance().put(
        std::make_unique<app::MemberListSelectController>(*repository, QStringLiteral("42")));
    settle();
    app::FriendList member =
        friendOf(9, QStringLiteral("kay-uuid"), QStringLiteral("Kay"), QStringLiteral("Kay (work)"));
    member.avatar = QStringLiteral("https://cdn.example/kay.png");
    app::FriendList nullAvatar = friendOf(10, QStringLiteral("lu-uuid"), QStringLiteral("Lu"));
    // The word "null" as a string, not an empty address. It must count as no avatar, so Lu's row
    // takes the address set on the message itself.
    nullAvatar.avatar = QStringLiteral("null");
    members.memberList.assign({member, nullAvatar});
    const ChatMessagePtr fromKay = add(Json{{"mType", "text"}, {"text", "hi"}, {"uuid", "kay-uuid"}});
    const ChatMessagePtr fromLu = add(Json{{"mType", "text"}, {"text", "hi"}, {"uuid", "lu-uuid"}});
    fromLu->avatar = QStringLiteral("https://cdn.example/lu-own.png");
    show(group);
    EXPECT_EQ(layoutOf(fromKay)->name->text, QStringLiteral("Kay (work)"));
    EXPECT_EQ(layoutOf(fromKay)->avatarAddress, QStringLiteral("https://cdn.example/kay.png"));
    EXPECT_EQ(layoutOf(fromLu)->name->text, QStringLiteral("Lu"));
    EXPECT_EQ(layoutOf(fromLu)->avatarAddress, QStringLiteral("https://cdn.example/lu-own.png"));
}

// The guard is tested from both sides: two taps without a step of the test clock give one profile,
// and a tap after kAvatarGuardMs gives a second. The count comes from the event that the tap
// raises once the friend request is answered.
TEST_F(NewerRowsTest, TwoQuickAvatarTapsOpenOneProfile) {
    int profiles = 0;
    server.on(QStringLiteral("manage/friend/friend_info/uuid"), [](const fakes::ApiRequest&) {
        return fakes::ApiAnswer::success(Json{{"uuid", "peer-uuid"}, {"nick_name", "Ann"}, {"user_id", 3}});
    });
    app::IMEventSubscription subscription =
        app::IMEventBus::instance().on<app::ShowGroupMemberInfoDetailEvent>(
            [&](const app::ShowGroupMemberInfoDetailEvent&) { ++profiles; });
    const ChatMessagePtr message = add(Json{{"mType", "text"}, {"text", "hi"}});
    show();
    const QPointF avatar = layoutOf(message)->avatar.center();
    click(message, avatar);
    click(message, avatar);
    drain();
    EXPECT_TRUE(waitUntil([&] { return profiles == 1; }));
    // Reaching 1 does not prove that no second profile is on its way. The extra 100 ms of real
    // time let a late event arrive, and the count is then checked again.
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(profiles, 1);
    timers.advance(newer::RowActions::kAvatarGuardMs);
    click(message, avatar);
    EXPECT_TRUE(waitUntil([&] { return profiles == 2; }));
}

TEST_F(NewerRowsTest, TheHighlightTintsTheRowWhileOn) {
    const ChatMessagePtr message = add(Json{{"mType", "text"}, {"text", "hi"}});
    show();
    const auto layout = layoutOf(message);
    // A point two units in from the row's corner, where the row's background shows. The colour is
    // compared before and after, because a tint equal to the normal background would make the
    // second check worthless.
    const QPoint corner = view->toViewport(view->rowOf(message->timetoken), QPointF(2, 2));
    const auto pixel = [&] { return view->viewport()->grab().toImage().pixelColor(corner); };
    EXPECT_NE(pixel(), QColor(newer::kHighlightTint));
    message->isHighlight.setValue(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(pixel(), QColor(newer::kHighlightTint));
}

// ---- Resend from the fail mark ----

class NewerResendTest : public NewerRowsTest {
protected:
    // Null both when no dialog is open and when the top content is some other widget, so the tests
    // can use it to wait for the question as well as to prove its absence.
    app::CommonConfirmBox* confirmation() { return qobject_cast<app::CommonConfirmBox*>(host->topContent()); }
    // Taps the mark where the current layout puts it, and first makes sure that there is one. A
    // failed ASSERT here returns only from this helper; the calling test goes on.
    void tapFailMark(const ChatMessagePtr& message) {
        // A reply of the opening that fails closes the top dialog, so it must come before the question.
        ASSERT_TRUE(openingAnswered());
        const auto layout = layoutOf(message);
        ASSERT_EQ(layout->sendMark, SendMark::failed);
        click(message, layout->sendMarkRect.center());
    }
};

// When the partner has blocked the user, the resend road skips the question. Nothing reaches the
// channel, the message stays failed, and a notice entry appears in the local message list.
TEST_F(NewerResendTest, ABlockingPartnerGetsTheResendAtOnce) {
    app::FriendList partner = friendOf(3, QStringLiteral("peer-uuid"), QStringLiteral("Ann"));
    partner.chatChannelName = kPeerChannel;
    partner.isBlackStatedBy = true;
    addFriend(partner);
    const ChatMessagePtr failed = listedMessage(peer, Json{{"mType", "text"}, {"text", "hello?"}});
    failed->sendType.setValue(SendType::sendFailed);
    show();
    tapFailMark(failed);
    // The question comes some turns of the event loop after a tap. Without this drain the null
    // check below would pass merely because it ran too early.
    drain();
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(failed->sendType.value(), SendType::sendFailed);
    bool notice = false;
    for (const ChatMessagePtr& entry : app::MessageModelExt::getChatMessageList(*peer)) {
        notice = notice || entry->isNotifyMessage;
    }
    EXPECT_TRUE(notice);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

// Runs the dialog twice on the same failed message. Cancelling must change nothing, so that the
// mark is still there for the second tap; confirming must publish the text exactly once.
TEST_F(NewerResendTest, OtherwiseTheDialogAsksAndOnlyConfirmingPublishes) {
    const ChatMessagePtr failed = listedMessage(peer, Json{{"mType", "text"}, {"text", "again"}});
    failed->sendType.setValue(SendType::sendFailed);
    show();
    tapFailMark(failed);
    // The question comes after the resend road's checks, some turns of the loop after the tap.
    ASSERT_TRUE(waitUntil([&] { return confirmation() != nullptr; }));
    app::CommonConfirmBox* box = confirmation();
    bool asks = false;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        asks = asks || label->text() == QStringLiteral("Resend this message?");
    }
    EXPECT_TRUE(asks);
    QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(failed->sendType.value(), SendType::sendFailed);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());

    // The first tap on the mark started the throttle, and the test clock moves only by hand.
    // Without this step the second tap could be dropped and no dialog would come.
    timers.advance(newer::RowsView::kThrottleMs);
    tapFailMark(failed);
    ASSERT_TRUE(waitUntil([&] { return confirmation() != nullptr; }));
    // Cancelling ended the first dialog, so its pointer must not be used again; the box of the
    // second question is fetched anew.
    box = confirmation();
    QTest::mouseClick(box->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !realtimeServer->published(kPeerChannel).empty(); }));
    // The wait above ends at the first publish it sees. The size check adds that there is no more
    // than one, and the text shows that it is the same message.
    const std::vector<Json> sent = publishedOn(kPeerChannel);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().value("text", std::string()), "again");
}

} // namespace

namespace {

using namespace newer_rows_test;

// Uses the delegate's count of layouts to show what a change costs. A send state that ends adds
// exactly one layout among seven rows, and a count-down step adds none.
TEST_F(NewerRowsTest, ARowFollowsOnlyItsOwnMessage) {
    std::vector<ChatMessagePtr> messages;
    for (int i = 0; i < 6; ++i) {
        messages.push_back(
            add(Json{{"mType", "text"}, {"text", "row " + std::to_string(i)}}, true, SendType::sending));
    }
    const ChatMessagePtr burning =
        add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "soon gone"}});
    burning->isBurningOpen.setValue(true);
    show();
    // repaint draws at once, unlike update, so the layouts needed for the first paint are already
    // counted when the starting number is read. The later repaints serve the same end: a layout
    // put off until painting would show up in the count.
    view->viewport()->repaint();
    const int made = view->delegate()->layoutsMade();
    // The end of one send lays out that row alone.
    messages[2]->sendType.setValue(SendType::sendSuccess);
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    EXPECT_EQ(view->delegate()->layoutsMade(), made + 1);
    // A count-down step only repaints: the badge reads the running value.
    burning->burningSecond.setValue(12);
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    EXPECT_EQ(view->delegate()->layoutsMade(), made + 1);
}

// Drags with real mouse events from before the first character to after the fifth. The mention
// body is selectable and the plain text row is not, and the result is stored in the chat under the
// message's timetoken written as a string.
TEST_F(NewerRowsTest, DraggingOverAMentionBodySelectsItsText) {
    const ChatMessagePtr message = add(Json{{"mType", "@"},
                                            {"text", "hello ~` there"},
                                            {"userList", R"({"index":"1","userId":"9","name":"Lee"})"}});
    const ChatMessagePtr plain = add(Json{{"mType", "text"}, {"text", "not selectable"}});
    show();
    const auto layout = layoutOf(message);
    ASSERT_TRUE(layout->selectable);
    EXPECT_FALSE(layoutOf(plain)->selectable);
    const int row = view->rowOf(message->timetoken);
    const QTextLine line = layout->text->layout->lineAt(0);
    // Both points are in row coordinates: the text's origin plus a place in its first line.
    // cursorToX(0) is the left edge of "h" and cursorToX(5) the right edge of "o", so the range is
    // 0 to 5. The added 1 puts the press just inside the first letter.
    const QPointF from = layout->text->origin + QPointF(line.cursorToX(0) + 1, line.height() / 2);
    const QPointF to = layout->text->origin + QPointF(line.cursorToX(5), line.height() / 2);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->toViewport(row, from));
    // A move is caused by no button, hence NoButton first; the held left button goes in the next
    // argument, which is what tells a drag from a plain hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(view->toViewport(row, to)),
                     view->viewport()->mapToGlobal(QPointF(view->toViewport(row, to))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->toViewport(row, to));
    const QString key = QString::number(message->timetoken);
    EXPECT_EQ(chat->selectedTexts.get(key), QStringLiteral("hello"));
    EXPECT_EQ(chat->textSelections.get(key), std::make_pair(0, 5));
}

} // namespace

namespace {

using namespace newer_rows_test;

// The forward line is built from the friend's name at layout time, so a new remark has to cause a
// new layout. The first check fixes the starting point: with no remark the row shows the nickname
// "Bo".
TEST_F(NewerRowsTest, ARemarkChangeRenamesTheRows) {
    addFriend(friendOf(5, QStringLiteral("bo-uuid"), QStringLiteral("Bo")));
    const ChatMessagePtr forwarded =
        add(Json{{"mType", "text"}, {"text", "fwd"}, {"isEdit", 2}, {"replyType", "bo-uuid~Bobby"}});
    show();
    EXPECT_EQ(layoutOf(forwarded)->forward->text, QStringLiteral("Forwarded from: Bo"));
    // The friend is replaced by a record with the same uuid and a remark before the event is
    // fired, so that rows laid out in answer to the event find the new name. The event itself is
    // given no details here, and the wait allows for a layout that comes later.
    app::ContactManageSevice::instance().friends.clear();
    addFriend(friendOf(5, QStringLiteral("bo-uuid"), QStringLiteral("Bo"), QStringLiteral("Boss")));
    app::ChangeRemarkEvent event;
    app::IMEventBus::instance().fire(std::move(event));
    EXPECT_TRUE(waitUntil(
        [&] { return layoutOf(forwarded)->forward->text == QStringLiteral("Forwarded from: Boss"); }));
}

} // namespace
