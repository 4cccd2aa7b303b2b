// The small rows, the status line, the text, mention and link bodies and the notice card of the newer page.
#include "app/core/translation_service.h"
#include "newer_rows_fixture.h"

#include "app/chat_screen/chat_text_selection.h"
#include "app/chat_screen/newer_fonts.h"
#include "app/conversation/chat_show_events.h"
#include "app/ui_kit/time_labels.h"
#include "framework/navigator.h"

namespace {

using namespace newer_rows_test;
using newer::RowKind;
using Body = newer::ChatBodyItem::Body;

// ---- Small rows and the status line ----

TEST_F(NewerRowsTest, TheDayPillReadsTodayOrTheDateWithoutLeadingZeros) {
    // The expected dates come from app::nowTimeToken() through the same token-to-local conversion
    // the app offers, not from the system date directly, so the test keeps to the app's own clock
    // and time zone.
    const QDate today = app::timeTokenToLocal(app::nowTimeToken()).date();
    struct Case {
        qint64 token;
        QString shown;
    };
    const QDate yesterday = today.addDays(-1);
    // The cases sit on both sides of midnight. 00:00 and 23:00 today both read as today, while
    // 23:59 yesterday, one minute before the boundary, must already show its date. The last row
    // fixes the format: 5 March 2024 gives 5/3/2024, day first and without padding.
    const Case cases[] = {
        {tokenAt(today, QTime(0, 0)), app::text("today")},
        {tokenAt(today, QTime(23, 0)), app::text("today")},
        {tokenAt(yesterday, QTime(23, 59)),
         QStringLiteral("%1/%2/%3").arg(yesterday.day()).arg(yesterday.month()).arg(yesterday.year())},
        {tokenAt(QDate(2024, 3, 5), QTime(8, 0)), QStringLiteral("5/3/2024")},
    };
    // The map is an empty object, so the row kind can only come from the isTimeMessage option and
    // the pill text from the time token.
    for (const Case& c : cases) {
        app::ChatMessage::Options options;
        options.isTimeMessage = true;
        const auto separator = std::make_shared<ChatMessage>(c.token, std::make_shared<Json>(Json::object()),
                                                             QString(), QString(), 0, options);
        const newer::RowLayout layout = newer::layoutRow(separator.get(), 400, view->context());
        EXPECT_EQ(layout.kind, RowKind::daySeparator);
        EXPECT_EQ(layout.pillText, c.shown) << c.shown.toStdString();
    }
    // The unread line has a token too, here 5, but its pill must hold the translated label and not
    // a date made from that token.
    app::ChatMessage::Options unread;
    unread.isUnReadLine = true;
    const auto line = std::make_shared<ChatMessage>(5, std::make_shared<Json>(Json::object()), QString(),
                                                    QString(), 0, unread);
    EXPECT_EQ(newer::layoutRow(line.get(), 400, view->context()).pillText, app::text("unread_message"));
}

TEST_F(NewerRowsTest, TheStatusLineShowsTimeEditsAndReadMarks) {
    struct Case {
        const char* name;
        bool own;
        SendType state;
        bool read;
        int isEdit;
        const char* readAsset;
        bool edited;
    };
    // The read mark is expected only for the user's own messages that were sent: sending, failed
    // and the others' messages have an empty asset. The edited label depends on isEdit being
    // exactly 1. A value of 2, the forwarded cases, leaves the label out but does not change the
    // read mark.
    const Case cases[] = {
        {"own sending", true, SendType::sending, false, 0, "", false},
        {"own sent unread", true, SendType::sendSuccess, false, 0, "zavezozor_chat_unread", false},
        {"own sent read", true, SendType::sendSuccess, true, 0, "zavezozor_chat_read", false},
        {"own failed", true, SendType::sendFailed, false, 0, "", false},
        {"own edited", true, SendType::sendSuccess, true, 1, "zavezozor_chat_read", true},
        {"other edited", false, SendType::sendSuccess, false, 1, "", true},
        {"own forwarded", true, SendType::sendSuccess, false, 2, "zavezozor_chat_unread", false},
        {"other forwarded", false, SendType::sendSuccess, false, 2, "", false},
    };
    std::vector<ChatMessagePtr> messages;
    for (const Case& c : cases) {
        // Each map carries descriptionText, whatever its isEdit value, so a status line that took
        // the mere presence of that field for an edit would fail on the unedited rows.
        Json map{{"mType", "text"}, {"text", "hi"}, {"descriptionText", "hi!"}, {"isEdit", c.isEdit}};
        if (c.isEdit == 2) {
            map["replyType"] = "zed~Zed";
        }
        messages.push_back(add(map, c.own, c.state));
        // The read flag is set before show(), so the rows are laid out with the final value and
        // the status line needs no later refresh.
        messages.back()->isRead = c.read;
    }
    show();
    // messages was filled in the order of cases, so one index serves both. Adding a case needs no
    // other change, but the 9:07 check below applies to the first one alone.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto layout = layoutOf(messages[i]);
        ASSERT_TRUE(layout->status) << c.name;
        EXPECT_EQ(layout->status->readAsset, QString::fromLatin1(c.readAsset)) << c.name;
        EXPECT_EQ(layout->status->edited, c.edited ? app::text("already_edit") : QString()) << c.name;
        // The first message is at 9:07 in the morning.
        EXPECT_EQ(layout->status->time, i == 0 ? QStringLiteral("9:07") : layout->status->time) << c.name;
        EXPECT_GE(layout->timeRect.top(), layout->bubble.bottom()) << c.name;
        if (c.edited) {
            // Own: time, then the label; the others': the label, then the time.
            EXPECT_EQ(layout->timeRect.left() < layout->editedRect.left(), c.own) << c.name;
        }
    }
    // Without a time token the line shows the time now.
    const auto timeless = std::make_shared<ChatMessage>(0, std::make_shared<Json>(Json{{"mType", "text"}}),
                                                        QString(), QString(), 0);
    EXPECT_EQ(newer::ChatStatusView::line(*timeless).time, app::getMessageTimeHM(app::nowTimeToken()));
}

TEST_F(NewerRowsTest, NoticesNameFriendsByRemarkAndWriteTheNamesBack) {
    // Bo has the remark Boss and Cy has none, which covers both ways of naming: the remark
    // replaces the nickname where there is one, and otherwise the nickname stands.
    addFriend(friendOf(5, QStringLiteral("bo-uuid"), QStringLiteral("Bo"), QStringLiteral("Boss")));
    addFriend(friendOf(6, QStringLiteral("cy-uuid"), QStringLiteral("Cy")));
    struct Case {
        const char* mType;
        QString shown;
    };
    const QString actor = QStringLiteral("Boss");
    const QString person = QStringLiteral("Cy");
    const QString sp = QStringLiteral(" ");
    const Case cases[] = {
        {"join", actor + sp + app::text("invitation") + sp + person + sp + app::text("group_chat_joined")},
        {"remove", actor + sp + app::text("have") + sp + person + sp + app::text("remove")},
        {"delete", actor + sp + app::text("group_chat_exit")},
        {"addGroupManagers",
         actor + sp + app::text("have") + sp + person + sp + app::text("add_to_group_manager")},
        {"removeGroupManagers",
         actor + sp + app::text("have") + sp + person + sp + app::text("remove_from_group_manager")},
        {"groupNameModify",
         actor + sp + app::text("group_chat_to_change_group_name") + sp + QStringLiteral("Crew")},
        {"agreeAddFriendRequest",
         framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"), {actor, person})},
        {"isInBlackList", app::text("submit_black_alert_tip")},
        {"somethingElse", QString()},
    };
    // Each case gets a fresh map, since laying out a notice changes it: nickName goes in as Bo and
    // must come out as Boss. This holds even for the kinds whose text shows no name, such as
    // isInBlackList and the unlisted one, so the renaming may not be skipped when the text does
    // not need it.
    for (const Case& c : cases) {
        app::ChatMessage::Options options;
        options.isNotifyMessage = true;
        const auto notice = std::make_shared<ChatMessage>(
            7,
            std::make_shared<Json>(
                Json{{"mType", c.mType}, {"nickName", "Bo"}, {"name", "Cy"}, {"groupName", "Crew"}}),
            QString(), QString(), 0, options);
        const newer::RowLayout layout = newer::layoutRow(notice.get(), 400, view->context());
        EXPECT_EQ(layout.kind, RowKind::notice) << c.mType;
        EXPECT_EQ(layout.pillText, c.shown) << c.mType;
        EXPECT_EQ(notice->map->at("nickName").get<std::string>(), "Boss") << c.mType;
        EXPECT_EQ(notice->map->at("name").get<std::string>(), "Cy") << c.mType;
    }
    // The blocked-peer notice the messaging core adds: its text and nothing else.
    app::ChatMessage::Options options;
    options.isNotifyMessage = true;
    const auto blocked = std::make_shared<ChatMessage>(
        8,
        std::make_shared<Json>(
            Json{{"mType", "isInBlackList"}, {"nickName", app::text("you").toStdString()}, {"name", ""}}),
        QString(), QString(), 0, options);
    EXPECT_EQ(newer::ZavezozorNotifyMessage::text(*blocked), app::text("submit_black_alert_tip"));
}

// ---- Text, mention and link bodies ----

TEST_F(NewerRowsTest, MentionsStandBeforeTheirSegment) {
    // The remark Kimmy is longer than the name Kim in the message, so the case for user 77 also
    // shows that the mention's length is counted on the name shown: @Kimmy is 6 characters, not 4.
    addFriend(friendOf(77, QStringLiteral("kim-uuid"), QStringLiteral("Kim"), QStringLiteral("Kimmy")));
    // Builds one entry of userList. Its index and userId are JSON strings, not numbers, and
    // several entries are joined by a tilde, so userList as a whole is not a JSON document.
    const auto entry = [&](const char* index, const char* userId, const char* name) {
        return std::string(R"({"index":")") + index + R"(","userId":")" + userId + R"(","name":")" + name +
               "\"}";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string userList;
        QString shown;
        std::vector<std::pair<int, int>> mentions;
    };
    // The text is cut at each ~` mark, and an entry with index n stands before segment n, counted
    // from 0. "one ~`two~`" gives "one ", "two" and an empty segment; index 1 puts @Lee before
    // "two", at position 4 with length 4. Two entries with the same index keep their order: in
    // "a~`b" @Lee starts at 1 and @Max at 5. Empty or unparsable entries are passed over without
    // disturbing the later ones.
    const Case cases[] = {
        {"middle of three segments", "one ~`two~`", entry("1", "9", "Lee"), "one @Leetwo", {{4, 4}}},
        {"at the start", "hello", entry("0", "9", "Lee"), "@Leehello", {{0, 4}}},
        {"at the end", "hi ~`", entry("1", "9", "Lee"), "hi @Lee", {{3, 4}}},
        {"two adjacent",
         "a~`b",
         entry("1", "9", "Lee") + "~" + entry("1", "8", "Max"),
         "a@Lee@Maxb",
         {{1, 4}, {5, 4}}},
        {"a friend by remark", "x~`", entry("1", "77", "Kim"), "x@Kimmy", {{1, 6}}},
        {"empty and broken entries", "x~`y~`", "~{broken~" + entry("2", "9", "Lee"), "xy@Lee", {{2, 4}}},
        {"no mention", "plain", "", "plain", {}},
    };
    for (const Case& c : cases) {
        const auto message = std::make_shared<ChatMessage>(
            1, std::make_shared<Json>(Json{{"mType", "@"}, {"text", c.text}, {"userList", c.userList}}),
            QString(), QString(), 0);
        const newer::ZavezozorTextUserBody::Pieces pieces = newer::ZavezozorTextUserBody::pieces(*message);
        EXPECT_EQ(pieces.text, c.shown) << c.name;
        // The sizes must agree before the loop indexes both lists, so this check ends the test
        // instead of letting it read past the shorter one.
        ASSERT_EQ(pieces.mentions.size(), c.mentions.size()) << c.name;
        for (std::size_t i = 0; i < c.mentions.size(); ++i) {
            EXPECT_EQ(pieces.mentions[i].start, c.mentions[i].first) << c.name;
            EXPECT_EQ(pieces.mentions[i].length, c.mentions[i].second) << c.name;
        }
    }
}

TEST_F(NewerRowsTest, LinksFollowEachBodysPattern) {
    struct Case {
        const char* mType;
        const char* text;
        std::vector<QString> links;
    };
    // The message type chooses the pattern. The bare host example.com/x is no link in a text but
    // is one in a mention body, which also takes an IP address with a port. The link body accepts
    // docs.example, whose last part has seven characters, one more than the text body allows.
    const Case cases[] = {
        {"text", "see example.com/x", {}},
        {"text", "see www.example.com/x now", {QStringLiteral("www.example.com/x")}},
        {"text", "go https://a.example.com/p?q=1", {QStringLiteral("https://a.example.com/p?q=1")}},
        // The text view's pattern ends its host with a part of at most six characters.
        {"text", "go https://a.example/p", {}},
        {"@", "see example.com/x", {QStringLiteral("example.com/x")}},
        {"@", "ip 10.0.0.1:8080/a", {QStringLiteral("10.0.0.1:8080/a")}},
        {"link", "read https://docs.example/guide", {QStringLiteral("https://docs.example/guide")}},
    };
    for (const Case& c : cases) {
        const ChatMessagePtr message = add(Json{{"mType", c.mType}, {"text", c.text}});
        show();
        const auto layout = layoutOf(message);
        std::vector<QString> found;
        for (const app::LinkSpan& link : layout->text->links) {
            found.push_back(link.target);
            // At this stage the target is exactly the characters under the span, with no scheme
            // added. The span must therefore be counted on the text shown, or the highlighted part
            // and the opened address would drift apart.
            EXPECT_EQ(layout->text->text.mid(link.start, link.length), link.target) << c.text;
        }
        EXPECT_EQ(found, c.links) << c.mType << " " << c.text;
    }
    // The patterns are checked once, when made.
    EXPECT_TRUE(newer::ChatTextUtil::buildTextWithLinks(QStringLiteral("WWW.EXAMPLE.COM")).links.size() == 1);
}

TEST_F(NewerRowsTest, LinkTapsOpenWebAddressesOnly) {
    const ChatMessagePtr www = add(Json{{"mType", "text"}, {"text", "www.example.com"}});
    show();
    const auto layout = layoutOf(www);
    // The link covers the whole text, so the centre of the text's bounds is certain to lie on it.
    // Without the one link expected here the click below would prove nothing.
    ASSERT_EQ(layout->text->links.size(), 1u);
    click(www, layout->text->bounds().center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.example.com")});
    // These go to openLink directly, since the body patterns might not turn them into links at
    // all. httpfoo:bar starts with the letters http without having the http scheme, so comparing
    // the first four letters is not enough to accept an address.
    for (const char* refused : {"httpfoo:bar", "file:///etc/passwd", "javascript:alert(1)"}) {
        newer::RowActions::openLink(QString::fromLatin1(refused));
    }
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(NewerRowsTest, ServiceCommandsEditsAndSizesOfTheTextBody) {
    struct Case {
        Json map;
        QString shown;
    };
    // The three slash commands are replaced by fixed texts. The two edit cases differ only in
    // isEdit: 1 shows descriptionText, while 2, the forwarded state of the status line test, keeps
    // the original text although a description is present.
    const Case cases[] = {
        {Json{{"mType", "text"}, {"text", "/bind_tribe"}}, QStringLiteral("查询联盟")},
        {Json{{"mType", "text"}, {"text", "/bind_club"}}, QStringLiteral("查询俱乐部")},
        {Json{{"mType", "text"}, {"text", "/init_follow"}}, QStringLiteral("hello")},
        {Json{{"mType", "text"}, {"text", "old"}, {"isEdit", 1}, {"descriptionText", "new"}},
         QStringLiteral("new")},
        {Json{{"mType", "text"}, {"text", "old"}, {"isEdit", 2}, {"descriptionText", "new"}},
         QStringLiteral("old")},
    };
    for (const Case& c : cases) {
        const auto message =
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(c.map), QString(), QString(), 0);
        EXPECT_EQ(newer::ChatTextBody::text(*message), c.shown) << c.map.dump();
    }
    // Emoji alone enlarge the text; an emoji among words or Chinese punctuation does not.
    EXPECT_EQ(newer::textPixelSize(QStringLiteral("plain")), 15);
    // The punctuation mark lies outside ASCII, as emoji do, so the size cannot be chosen by asking
    // whether a text has non-ASCII characters.
    EXPECT_EQ(newer::textPixelSize(QStringLiteral("好、")), 15);
    EXPECT_EQ(newer::textPixelSize(QStringLiteral("ok 😀")), 15);
    EXPECT_EQ(newer::textPixelSize(QStringLiteral("😀")), 17);
    // The 400 letters have no blank to break at, so the width limit is kept only if the layout may
    // also break inside a word.
    const ChatMessagePtr longText = add(Json{{"mType", "text"}, {"text", std::string(400, 'w')}});
    const ChatMessagePtr shortText = add(Json{{"mType", "text"}, {"text", "k"}});
    show();
    // One pixel of slack allows for rounding of the laid-out width. The single letter on the next
    // line checks the other end: the bubble may not shrink below its minimum although the text is
    // far narrower.
    EXPECT_LE(layoutOf(longText)->text->bounds().width(), newer::ChatTextBody::kMaxWidth + 1);
    EXPECT_GE(layoutOf(shortText)->bubble.width(), newer::ChatTextBody::kMinWidth);
}

// A typed line break starts a new line in the bubble, which grows by that line and shows it.
TEST_F(NewerRowsTest, ATypedLineBreakStartsANewLineInTheBubble) {
    const ChatMessagePtr broken = add(Json{{"mType", "text"}, {"text", "line one\nline two"}}, true);
    const ChatMessagePtr joined = add(Json{{"mType", "text"}, {"text", "line one"}}, true);
    show();
    const auto row = layoutOf(broken);
    // Stops the test before the layout is dereferenced below if the row or its text was not made.
    ASSERT_TRUE(row && row->text);
    const QTextLayout& text = *row->text->layout;
    ASSERT_EQ(text.lineCount(), 2);
    // The line's positions are indexes into the text shown. "line one" takes 0 to 7 and the break
    // is character 8, so the second line starts at 9, and neither line may swallow or repeat a
    // character at the break.
    EXPECT_EQ(row->text->text.mid(text.lineAt(1).textStart(), text.lineAt(1).textLength()),
              QStringLiteral("line two"));
    // The two messages differ only by the second line, so the difference of their bubble heights
    // is what that line added. One pixel is allowed for rounding.
    EXPECT_GE(row->bubble.height() - layoutOf(joined)->bubble.height(), text.lineAt(1).height() - 1);

    const int index = view->rowOf(broken->timetoken);
    // rowRect() is relative to the viewport, so adding its top to the current scroll value brings
    // the row to the upper edge, and the 10 taken off leaves a small gap above it. The scroll bar
    // clamps the value to its range, so the row may also come to stand lower.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() +
                                        static_cast<int>(view->rowRect(index).top()) - 10);
    QCoreApplication::processEvents();
    const QImage shot = view->viewport()->grab().toImage();
    // The line's rectangle is relative to the text layout. Adding the text's origin makes it
    // relative to the row, and toViewport() then turns it into the coordinates in which the
    // picture was taken.
    const QRectF box = text.lineAt(1).naturalTextRect().translated(row->text->origin);
    const QPoint topLeft = view->toViewport(index, box.topLeft());
    // The reference colour is taken 3 pixels left of the line, at half its height, where the
    // bubble has padding and no letters. Any pixel in the line's box that differs from it counts
    // as ink. The scan uses viewport coordinates as image pixels, which agree at a device pixel
    // ratio of 1.
    const QColor fill = shot.pixelColor(topLeft + QPoint(-3, static_cast<int>(box.height() / 2)));
    int ink = 0;
    for (int y = 0; y < static_cast<int>(box.height()); ++y) {
        for (int x = 0; x < static_cast<int>(box.width()); ++x) {
            ink += shot.pixelColor(topLeft + QPoint(x, y)) != fill ? 1 : 0;
        }
    }
    // Glyph edges and fonts differ between platforms, so the test asks only for clearly more than
    // a few stray pixels and not for an exact picture.
    EXPECT_GT(ink, 20) << "the second line is drawn";
}

TEST_F(NewerRowsTest, APrimaryPressRevealsAHiddenBurningText) {
    // A burning message keeps its real type in replyType, and each of the three text-like types
    // must be hidden and revealed in the same way. The user's own message is the counterpart: it
    // is readable from the start.
    for (const char* inner : {"text", "@", "link"}) {
        const ChatMessagePtr hidden =
            add(Json{{"mType", "burning"}, {"replyType", inner}, {"text", "secret words"}});
        const ChatMessagePtr own =
            add(Json{{"mType", "burning"}, {"replyType", inner}, {"text", "mine"}}, true);
        show();
        ASSERT_TRUE(layoutOf(hidden)->hiddenBurning) << inner;
        EXPECT_EQ(layoutOf(hidden)->text->text, QStringLiteral("点击查看")) << inner;
        EXPECT_FALSE(layoutOf(own)->hiddenBurning) << inner;
        click(hidden, layoutOf(hidden)->bubble.center());
        // Runs the pending work that follows the click before the result is read. The checks then
        // fetch the layout anew each time, because the reveal changes the row: the placeholder
        // gives way to the text and the countdown mark appears.
        drain();
        EXPECT_TRUE(hidden->isBurningOpen.value()) << inner;
        EXPECT_FALSE(layoutOf(hidden)->hiddenBurning) << inner;
        EXPECT_EQ(layoutOf(hidden)->text->text, QStringLiteral("secret words")) << inner;
        EXPECT_TRUE(layoutOf(hidden)->marks.countDown.has_value()) << inner;
    }
    // An ordinary text changes nothing.
    const ChatMessagePtr plain = add(Json{{"mType", "text"}, {"text", "open"}});
    show();
    click(plain, layoutOf(plain)->bubble.center());
    EXPECT_FALSE(plain->isBurningOpen.value());
}

TEST_F(NewerRowsTest, TheMenuOpensOnARightClickOrALongPressButNotInMultiSelect) {
    int menus = 0;
    // The controller is a single shared instance, so its count may already have been raised
    // elsewhere. The test keeps the starting value and compares the difference at the end.
    int hidden = newer::ChatTextSelectionController::instance().hideRequests();
    // The handler writes to menus by reference. The subscription is declared after the counter and
    // is therefore destroyed before it, so no handler outlives the variable it counts in.
    app::IMEventSubscription subscription = app::IMEventBus::instance().on<app::ShowChatMenuDialogEvent>(
        [&](const app::ShowChatMenuDialogEvent&) { ++menus; });
    const ChatMessagePtr text = add(Json{{"mType", "text"}, {"text", "menu please"}});
    const ChatMessagePtr mention = add(
        Json{{"mType", "@"}, {"text", "hey~`"}, {"userList", R"({"index":"1","userId":"9","name":"Lee"})"}});
    const ChatMessagePtr reply = add(Json{{"mType", "reply"}, {"text", "quoted"}});
    show();
    click(text, layoutOf(text)->bubble.center(), Qt::RightButton);
    click(mention, layoutOf(mention)->bubble.center(), Qt::RightButton);
    EXPECT_TRUE(waitUntil([&] { return menus == 2; }));
    // A reply opens exactly one menu, whether on its quote or its own text.
    click(reply, layoutOf(reply)->bubble.center(), Qt::RightButton);
    EXPECT_TRUE(waitUntil([&] { return menus == 3; }));
    // waitUntil() returns as soon as the third menu is there and would miss a fourth that follows
    // it. Spinning a little longer gives a duplicate the time to arrive before the exact count is
    // checked.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(menus, 3);
    // A long press opens it too.
    const int row = view->rowOf(text->timetoken);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {},
                      view->toViewport(row, layoutOf(text)->bubble.center()));
    // The timers are moved on by the full long-press time while the button is still down.
    // Releasing before that would make this an ordinary click.
    timers.advance(newer::RowsView::kLongPressMs);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {},
                        view->toViewport(row, layoutOf(text)->bubble.center()));
    EXPECT_TRUE(waitUntil([&] { return menus == 4; }));
    chat->isMultiSelect.setValue(true);
    // Lets the change to multi-select take effect before the click. The wait after the click is a
    // fixed one, as there is no event to wait for when nothing should happen.
    QCoreApplication::processEvents();
    click(text, layoutOf(text)->bubble.center(), Qt::RightButton);
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(menus, 4);
    newer::ChatTextSelectionController::globalHideTextSelectionToolbar();
    EXPECT_EQ(newer::ChatTextSelectionController::instance().hideRequests(), hidden + 1);
}

TEST_F(NewerRowsTest, AMentionTapOpensTheMembersDetailsOnceTheListArrives) {
    QList<framework::RoutePage> routes;
    // The route opens an empty widget, because only the push matters here: the observer added
    // below records each pushed route with its arguments and parameters.
    routes.append({QStringLiteral("/contacts-deatils"), [] { return new QWidget; }, nullptr});
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    PushedRouteRecorder recording;
    navigator.addObserver(&recording);
    openGroup();
    // The mention knows only the id 88 and the name Nia. The uuid nia-uuid occurs in this answer
    // alone, so finding it in the route's argument proves that the details came from the member
    // list.
    const Json members =
        Json{{"pageNum", 1},
             {"pageSize", 50},
             {"total", 1},
             {"list", Json::array({Json{{"userId", 88}, {"userUUid", "nia-uuid"}, {"nickName", "Nia"}}})}};
    server.on(QStringLiteral("manage/group/member_list"), fakes::ApiAnswer::success(members));
    const ChatMessagePtr message = add(
        Json{{"mType", "@"}, {"text", "hi ~`"}, {"userList", R"({"index":"1","userId":"88","name":"Nia"})"}},
        false, SendType::sendSuccess, group);
    show(group);
    const auto layout = layoutOf(message);
    ASSERT_EQ(layout->mentions.size(), 1u);
    // The text shown is "hi @Nia", with the mention on characters 3 to 6. Cursor position 5 is the
    // left edge of the i, well inside it, and 6 pixels down lies within the first line. The area
    // check that follows confirms the point before it is clicked.
    const QPointF at = layout->text->origin + QPointF(layout->text->layout->lineAt(0).cursorToX(5), 6);
    ASSERT_EQ(layout->areaAt(at), newer::RowArea::mention);
    click(message, at);
    // The tap looks for the member again at intervals of kMemberCheckMs while the list is being
    // fetched. Each round first lets the pending answer arrive and then moves the timers on by one
    // interval, and the loop ends as soon as a route is pushed.
    for (int check = 0; check < newer::RowActions::kMemberChecks && recording.pushed.empty(); ++check) {
        drain();
        timers.advance(newer::RowActions::kMemberCheckMs);
    }
    ASSERT_EQ(recording.pushed.size(), 1u);
    const framework::Route& route = recording.pushed.front();
    EXPECT_TRUE(route.name.startsWith(QStringLiteral("/contacts-deatils"))) << route.name.toStdString();
    EXPECT_EQ(route.arguments.value<app::FriendList>().userUUid, QStringLiteral("nia-uuid"));
    EXPECT_EQ(route.parameters.value(QStringLiteral("chat_type")), QStringLiteral("group"));
    EXPECT_EQ(route.parameters.value(QStringLiteral("group_chat_channel")), kGroupChannel);
    // The navigator is a local object while the instance pointer outlives the test, so the pointer
    // is cleared before the navigator is destroyed.
    framework::Navigator::setInstance(nullptr);
}

TEST_F(NewerRowsTest, AMentionTapDoesNothingWhenTheMemberListStaysEmpty) {
    QList<framework::RoutePage> routes;
    routes.append({QStringLiteral("/contacts-deatils"), [] { return new QWidget; }, nullptr});
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    PushedRouteRecorder recording;
    navigator.addObserver(&recording);
    openGroup();
    // The request is held without an answer, which keeps the member list empty during all the
    // checks.
    server.on(QStringLiteral("manage/group/member_list"), fakes::ApiAnswer::hold());
    const ChatMessagePtr message = add(
        Json{{"mType", "@"}, {"text", "hi ~`"}, {"userList", R"({"index":"1","userId":"88","name":"Nia"})"}},
        false, SendType::sendSuccess, group);
    show(group);
    const auto layout = layoutOf(message);
    click(message, layout->text->origin + QPointF(layout->text->layout->lineAt(0).cursorToX(5), 6));
    // Runs one round more than the number of checks, so the last one has also passed before the
    // test states that nothing was pushed.
    for (int check = 0; check <= newer::RowActions::kMemberChecks; ++check) {
        drain();
        timers.advance(newer::RowActions::kMemberCheckMs);
    }
    drain();
    EXPECT_TRUE(recording.pushed.empty());
    // A friend is found at once, without the member list.
    addFriend(friendOf(88, QStringLiteral("nia-uuid"), QStringLiteral("Nia"), QStringLiteral("Nia R.")));
    // The message was laid out before its user became a friend. Dropping the kept layouts and
    // laying out again makes the row take up the remark, so the click point must come from the new
    // layout.
    view->delegate()->clear();
    view->relayout();
    const auto again = layoutOf(message);
    click(message, again->text->origin + QPointF(again->text->layout->lineAt(0).cursorToX(5), 6));
    // Only pending work is run here and no timer is moved on, so a lookup that waited for a member
    // check would push nothing. The count of exactly 1 also shows that the first tap left no late
    // push behind.
    drain();
    ASSERT_EQ(recording.pushed.size(), 1u);
    EXPECT_EQ(recording.pushed.front().arguments.value<app::FriendList>().friendRemark,
              QStringLiteral("Nia R."));
    framework::Navigator::setInstance(nullptr);
}

// ---- The notice card ----

struct NoticeCase {
    const char* name;
    Json map;
    QString text;
    newer::NotificationBody::Control control = newer::NotificationBody::Control::none;
};

TEST_F(NewerRowsTest, NoticeCardsByKind) {
    using newer::NotificationBody::Control;
    const QString sp = QStringLiteral(" ");
    // Makes a notice sent by Zed. Keys in extra replace the defaults, so passing the uuid own-uuid
    // turns the same notice into one of the user's own.
    const auto n = [](const char* kind, Json extra = Json::object()) {
        Json map{{"mType", "notification"}, {"text", kind}, {"uuid", "zed-uuid"}, {"nickName", "Zed"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            map[it.key()] = it.value();
        }
        return map;
    };
    // The brackets differ by kind and must stay so. A join shows one name bare and several as
    // [Ann, Bob], a creation brackets even a single name, and the manager notices keep the comma
    // without a blank, as [Ann,Bob]. An empty name list leaves two blanks in a row. For the user's
    // own notices most call texts say "you", while leaving the group keeps the nickname Mia.
    const std::vector<NoticeCase> cases = {
        {"join one", n("joinMembers", {{"nikeNames", "Ann"}}),
         "Zed" + sp + app::text("invitation") + " Ann " + app::text("group_chat_joined")},
        {"join two", n("joinMembers", {{"nikeNames", "Ann,Bob"}}),
         "Zed" + sp + app::text("invitation") + " [Ann, Bob] " + app::text("group_chat_joined")},
        {"create one", n("createMembers", {{"nikeNames", "Ann"}}),
         "Zed" + sp + app::text("invitation") + " [Ann] " + app::text("group_chat_joined")},
        {"remove", n("removeMembers", {{"nikeNames", "Ann,Bob"}}),
         "Zed " + app::text("have") + " [Ann, Bob] " + app::text("remove")},
        {"remove nobody", n("removeMembers"), "Zed " + app::text("have") + "  " + app::text("remove")},
        {"rename", n("groupNameModify", {{"groupName", "Crew"}}),
         "Zed " + app::text("group_chat_to_change_group_name") + " Crew"},
        {"add admins", n("addGroupManagers", {{"nikeNames", "Ann,Bob"}}),
         "Zed " + app::text("have") + " [Ann,Bob] " + app::text("add_to_group_manager")},
        {"remove admins", n("removeGroupManagers", {{"nikeNames", "Ann"}}),
         "Zed " + app::text("have") + " [Ann] " + app::text("remove_from_group_manager")},
        {"own exit", n("initiativeDeleteGroup", {{"uuid", "own-uuid"}, {"nickName", "Mia"}}),
         "Mia " + app::text("group_chat_exit")},
        {"own agree", n("agreeApply", {{"uuid", "own-uuid"}, {"groupName", "Zed"}}),
         framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"),
                                  {app::text("you"), QStringLiteral("Zed")})},
        {"other agree", n("agreeApply"),
         framework::translateArgs(QStringLiteral("agree_first_chat_msg_notify2"),
                                  {QStringLiteral("Zed"), app::text("you")})},
        {"own call", n("voiceInvite", {{"uuid", "own-uuid"}}),
         app::text("you") + sp + app::text("start_chat")},
        {"cancel", n("cancelInvite"), "Zed " + app::text("cancel_chat")},
        {"missed", n("callTimeOut"), "Zed " + app::text("missed")},
        {"reject", n("reject"), "Zed " + app::text("rejected_chat")},
        {"own busy", n("busyMessage", {{"uuid", "own-uuid"}}),
         app::text("you") + sp + app::text("chat_busy")},
        {"other busy", n("busyMessage"), "Zed " + app::text("chat_busying")},
        {"close", n("close"), app::text("chat_end")},
        {"group call", n("groupInvite"), "Zed " + app::text("start_group_chat")},
        {"no nickname", Json{{"mType", "notification"}, {"text", "cancelInvite"}},
         sp + app::text("cancel_chat")},
        {"unlisted", n("somethingNew"), QString()},
    };
    for (const NoticeCase& c : cases) {
        const auto message =
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(c.map), QString(), QString(), 0);
        const newer::RowLayout layout = newer::layoutRow(message.get(), 420, view->context());
        EXPECT_EQ(layout.kind, RowKind::bareCard) << c.name;
        ASSERT_TRUE(layout.notice) << c.name;
        EXPECT_EQ(layout.notice->text, c.text) << c.name;
        // An unlisted kind still gets its card and a strip, but no laid-out text, so code that
        // draws the card has to expect noticeText to be missing.
        EXPECT_EQ(static_cast<bool>(layout.noticeText), !c.text.isEmpty()) << c.name;
        EXPECT_FALSE(layout.noticeStrip.isEmpty()) << c.name;
    }
    // The map is empty and the kind is passed separately, so this is a known kind with its data
    // absent. It yields the unknown-message text, unlike an unlisted kind, which yields an empty
    // one.
    const auto other =
        std::make_shared<ChatMessage>(1, std::make_shared<Json>(Json::object()), QString(), QString(), 0);
    EXPECT_EQ(newer::NotificationBody::getDisplayContent(*other, QStringLiteral("joinMembers"), kOwnUuid),
              app::text("unknown_msg"));
}

TEST_F(NewerRowsTest, CallDurationsAreFormattedAndLoggedWhenLaidOut) {
    struct Case {
        Json length;
        const char* shown;
        const char* logged;
    };
    // The hours appear only from 3600 seconds on: 3599 is 59:59 and 3600 is 01:00:00. 3723 is 1
    // hour, 2 minutes and 3 seconds. The hours are padded to two digits but not cut to them, so
    // 360000 gives 100:00:00.
    const Case cases[] = {
        {59, "00:59", "59"},        {245, "04:05", "245"},      {3599, "59:59", "3599"},
        {3600, "01:00:00", "3600"}, {3723, "01:02:03", "3723"}, {360000, "100:00:00", "360000"},
        {nullptr, "00:00", "null"},
    };
    for (const Case& c : cases) {
        Json map{{"mType", "notification"}, {"text", "leaveRoom"}};
        // The null case stands for a message without the field: the key is left out of the map,
        // and the duration is shown as 00:00 and logged as null.
        if (!c.length.is_null()) {
            map["timeLength"] = c.length;
        }
        const auto message =
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(map), QString(), QString(), 0);
        EXPECT_EQ(newer::NotificationBody::formatDuration(*message), QString::fromLatin1(c.shown)) << c.shown;
        // Formatting writes the log line itself, so it is read directly after the call, before
        // another duration can add its own.
        EXPECT_EQ(appLog.last(), QStringLiteral("手机端收到语音通话时长：") + QString::fromLatin1(c.logged));
    }
    // Laid out once, logged once; painting again reads the kept layout.
    const ChatMessagePtr call =
        add(Json{{"mType", "notification"}, {"text", "leaveRoom"}, {"timeLength", 61}});
    show();
    // The filter matches part of a line, so the 61 seconds used here must not be the beginning of
    // a duration logged above, or those lines would be counted too.
    const auto lines = [&] { return appLog.filter(QStringLiteral("手机端收到语音通话时长：61")).size(); };
    const qsizetype afterLayout = lines();
    EXPECT_GE(afterLayout, 1);
    // repaint() paints at once, unlike update(), which may merge several requests. Both paints
    // have therefore happened when the lines are counted again.
    view->viewport()->repaint();
    view->viewport()->repaint();
    EXPECT_EQ(lines(), afterLayout);
    EXPECT_EQ(layoutOf(call)->notice->text, app::text("chat_duration") + QStringLiteral(" 01:01"));
}

TEST_F(NewerRowsTest, TimeLimitedNotices) {
    using newer::NotificationBody::Control;
    struct Case {
        const char* name;
        // A missing extraInfo and an empty one are separate cases, and std::optional keeps them
        // apart: without a value the key is not written at all.
        std::optional<std::string> extra;
        bool group;
        bool mayChange;
        std::optional<QString> tip; // none: nothing shown
        bool link;
    };
    const auto opened = [](const QString& label) {
        return framework::translateArgs(QStringLiteral("chat_time_limited_message_opened_tip"),
                                        {QStringLiteral("Zed"), label});
    };
    const QString week = framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("7")});
    // The label uses the largest fitting unit only from several days on: 604800 seconds are 7 days
    // and 7776000 are 90, but 86400 reads as 24 hours. A time of 0 and a missing time both give an
    // empty label, yet only the missing one keeps the link. In a group the link also needs the
    // right to change the limit. Input that is blank, not JSON or not an object shows nothing.
    const Case cases[] = {
        {"closed", R"({"time":-1})", false, false,
         framework::translateArgs(QStringLiteral("chat_time_limited_message_closed_tip"),
                                  {QStringLiteral("Zed"), QString()}),
         false},
        {"zero", R"({"time":0})", false, false, opened(QString()), false},
        {"no time", R"({"other":1})", false, false, opened(QString()), true},
        {"week one-to-one", R"({"time":604800})", false, false, opened(week), true},
        {"week in a group", R"({"time":604800})", true, false, opened(week), false},
        {"week in a group with the right", R"({"time":604800})", true, true, opened(week), true},
        {"a day", R"({"time":86400})", false, false,
         opened(framework::translateArgs(QStringLiteral("hours_later"), {QStringLiteral("24")})), true},
        {"ninety days", R"({"time":7776000})", false, false,
         opened(framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("90")})), true},
        {"three minutes", R"({"time":180})", false, false, opened(QStringLiteral("3分钟")), true},
        {"braces", "{}", false, false, std::nullopt, false},
        {"braces with blanks", " {} ", false, false, std::nullopt, false},
        {"empty", "", false, false, std::nullopt, false},
        {"absent", std::nullopt, false, false, std::nullopt, false},
        {"not an object", "[1,2]", false, false, std::nullopt, false},
        {"not JSON", "time=5", false, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Json map{
            {"mType", "notification"}, {"text", "MsgTimeLimited"}, {"uuid", "zed-uuid"}, {"nickName", "Zed"}};
        if (c.extra) {
            map["extraInfo"] = *c.extra;
        }
        const auto message =
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(map), QString(), QString(), 0);
        // The context is built by hand instead of taken from the view, because each case sets its
        // own group flag and its own right to change the limit.
        newer::RowContext context;
        context.hasConversation = true;
        context.isGroup = c.group;
        context.mayChangeTimeLimit = c.mayChange;
        context.ownUuid = kOwnUuid;
        context.stamp();
        const newer::RowLayout layout = newer::layoutRow(message.get(), 420, context);
        ASSERT_TRUE(layout.notice) << c.name;
        // Without a tip the notice object still exists, with an empty text, no icon and an empty
        // control rectangle. The missing tip must not be read as a missing notice.
        EXPECT_EQ(layout.notice->text, c.tip.value_or(QString())) << c.name;
        EXPECT_EQ(layout.notice->limitedIcon, c.tip.has_value()) << c.name;
        EXPECT_EQ(layout.notice->control == Control::timeLimitedLink, c.link) << c.name;
        EXPECT_EQ(!layout.noticeControl.isEmpty(), c.link) << c.name;
        if (c.link) {
            EXPECT_EQ(layout.notice->controlText, app::text("click_to_change")) << c.name;
            EXPECT_EQ(layout.noticeIcon.size(), QSizeF(24, 24)) << c.name;
        }
    }
}

TEST_F(NewerRowsTest, SavedMessageNoticesJumpByTheirToken) {
    struct Case {
        const char* name;
        Json token;
        std::optional<qint64> jump;
    };
    // An absent token and an unreadable one are different results: the first gives 0, the second
    // no value. The large numbers exceed 2 to the power of 53 and are odd, so reading them through
    // a double would change the last digit and the jump would miss its message.
    const Case cases[] = {
        {"decimal text", "17000000000000123", 17000000000000123},
        {"integer", 17000000000000456LL, 17000000000000456},
        {"absent", nullptr, 0},
        {"bad text", "soon", std::nullopt},
        {"a fraction", 1.5, std::nullopt},
    };
    for (const Case& c : cases) {
        Json map{
            {"mType", "notification"}, {"text", "keepMessage"}, {"uuid", "own-uuid"}, {"nickName", "Mia"}};
        if (!c.token.is_null()) {
            map["keepMessageToken"] = c.token;
        }
        const auto message =
            std::make_shared<ChatMessage>(1, std::make_shared<Json>(map), QString(), QString(), 0);
        const newer::RowLayout layout = newer::layoutRow(message.get(), 420, view->context());
        ASSERT_TRUE(layout.notice) << c.name;
        // The user's own name is not replaced by "you" here.
        EXPECT_EQ(layout.notice->text,
                  framework::translateArgs(QStringLiteral("chat_action_keep_tip"), {QStringLiteral("Mia")}));
        // The button is expected for every case, also for a token that cannot be read. Whoever
        // handles the click must therefore check keepToken and cannot rely on the button being
        // there.
        EXPECT_EQ(layout.notice->control, newer::NotificationBody::Control::keepButton) << c.name;
        EXPECT_EQ(layout.notice->controlText, app::text("chat_check_message")) << c.name;
        EXPECT_EQ(layout.notice->keepToken, c.jump) << c.name;
    }
    // The button jumps to the saved message, which is highlighted.
    const ChatMessagePtr saved = add(Json{{"mType", "text"}, {"text", "worth keeping"}});
    // The token is written as decimal text, the first form in the table above, and is taken from
    // the message just added, so the jump has a real row to find.
    const ChatMessagePtr notice = add(Json{{"mType", "notification"},
                                           {"text", "keepMessage"},
                                           {"nickName", "Mia"},
                                           {"keepMessageToken", std::to_string(saved->timetoken)}});
    show();
    const auto layout = layoutOf(notice);
    click(notice, layout->noticeControl.center());
    // The jump needs pending work and timers to run, so the loop gives it up to five rounds of 200
    // ms. The flag is looked at before each round, and the timers are not moved on any further
    // once the message is highlighted.
    for (int round = 0; round < 5 && !saved->isHighlight.value(); ++round) {
        drain();
        timers.advance(200);
    }
    EXPECT_TRUE(saved->isHighlight.value());
}

} // namespace
