// The newer conversation page: the header and "more", the blank-area tap, back, the drop target, the day
// capsules; the pinned banner and the pinned-messages page; the dialogs of the show-events and the routes.
#include "newer_chat_page_fixture.h"

#include "app/chat_screen/chat_dialog_mixin.h"
#include "app/chat_screen/chat_new_view.h"
#include "app/chat_screen/group_pc_manager_view.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/chat_screen/pc_friend_info_right_view.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_show_events.h"
#include "app/conversation/chat_top_pins.h"
#include "app/conversation/transpond_controller.h"
#include "app/message_views/zavezozor_chat_dialog_mixin.h"
#include "app/message_views/zavezozor_chat_pin_list.h"
#include "app/message_views/zavezozor_chat_top_message.h"
#include "app/message_views/zavezozor_select_at_user_view.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/receive_file_dialog.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/navigator.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace newer_chat_page_test;

// The kind and the time token are written last, so they replace fields of the same name in extra.
// Taking extra by value lets the caller's temporary object be moved instead of copied.
Json pinJson(const char* kind, qint64 timeToken, Json extra = Json::object()) {
    Json pin = std::move(extra);
    pin["m_type"] = kind;
    pin["time_token"] = timeToken;
    return pin;
}

TEST_F(NewerChatPageTest, TheHeaderTurnsOrangeWhileOfflineAndTheSmallCapsuleMovesDown) {
    makePage();
    EXPECT_EQ(page->headerColor(), QColor::fromRgba(app::ZavezozorChatView::kOnlineColor));
    EXPECT_EQ(page->header()->height(), app::ZavezozorChatView::kHeaderHeight);
    // The scroll state alone shows the small capsule, at 20 from the top while the page is online
    // and has no pins.
    chat->listScrollState.setValue(1);
    EXPECT_TRUE(page->smallCapsule()->isVisible());
    EXPECT_EQ(page->smallCapsule()->y(), 20);
    feed.setConnected(false);
    // Read from the header's palette and not from headerColor(), so the colour must have reached
    // the widget that paints it.
    EXPECT_EQ(page->header()->palette().color(QPalette::Window),
              QColor::fromRgba(app::ZavezozorChatView::kOfflineColor));
    // Going offline moves the capsule down by 56, from 20 to 76.
    EXPECT_EQ(page->smallCapsule()->y(), 20 + 56);
    // The scroll state is still 1, so this flag has to win over it.
    chat->isScrollingToNewest.setValue(true);
    EXPECT_FALSE(page->smallCapsule()->isVisible()) << "not while the list goes to the newest after a send";
}

TEST_F(NewerChatPageTest, BothCapsulesSitBelowThePinnedBannerWhenThereArePins) {
    makePage();
    // The two capsules have separate triggers: the wide day band needs the label and
    // pcScrollState, the small capsule needs listScrollState. All of them are set before the pins
    // arrive, so the test sees both capsules move.
    chat->topDateLabel.setValue(QStringLiteral("Today"));
    chat->pcScrollState.setValue(1);
    chat->listScrollState.setValue(1);
    EXPECT_TRUE(page->dayBand()->isVisible());
    EXPECT_EQ(page->dayBand()->y(), 0);
    EXPECT_EQ(page->dayCapsule()->size(), QSize(120, 28));
    EXPECT_EQ(page->dayCapsule()->text(), QStringLiteral("Today"));
    EXPECT_FALSE(page->banner()->isVisible()) << "no pins, no banner";
    // The banner appears as soon as the value is set. It pushes the band from 0 to 60, while the
    // small capsule goes to 74, a place of its own and not its usual 20 plus 60.
    chat->topMessages.setValue(
        Json{{"total", 1}, {"list", Json::array({pinJson("text", 1, {{"text", "hi"}})})}});
    EXPECT_TRUE(page->banner()->isVisible());
    EXPECT_EQ(page->dayBand()->y(), 60);
    EXPECT_EQ(page->smallCapsule()->y(), 74);
    // The label is still set, so the band's visibility follows the scroll state.
    chat->pcScrollState.setValue(0);
    EXPECT_FALSE(page->dayBand()->isVisible());
}

TEST_F(NewerChatPageTest, MoreInMultiSelectOnlyEndsItThenOpensAndClosesTheFriendPanel) {
    makePage();
    // In this mode the first tap is used up by leaving it, so the info panel must stay closed
    // until a later tap.
    chat->isMultiSelect.setValue(true);
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    EXPECT_FALSE(chat->isMultiSelect.value());
    EXPECT_FALSE(chat->isInfoPanelVisible.value());
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    EXPECT_FALSE(chat->isInfoPanelVisible.value()) << "a second tap within 300 ms is ignored";
    // The throttle runs on the test's timers, so a tap counts again only after they have been
    // moved on by 300 ms.
    timers.advance(300);
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    EXPECT_TRUE(chat->isInfoPanelVisible.value());
    timers.advance(300);
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    EXPECT_FALSE(chat->isInfoPanelVisible.value());
    // Four clicks, one of them throttled, give three reports. They travel through the API fake and
    // arrive later, so the test waits for the count before it compares the codes.
    EXPECT_TRUE(waitUntil([&] { return usageCodes().size() == 3; })) << "the ignored tap posts nothing";
    EXPECT_EQ(usageCodes(), QStringList(3, QStringLiteral("aba***001")));
}

TEST_F(NewerChatPageTest, MoreOnAGroupSlidesTheGroupPanelInWithAControllerOfTheGroup) {
    // The group has to be the open conversation before the page is built and the button clicked,
    // since the same button opens the friend panel for a single person.
    openGroup();
    makePage();
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    EXPECT_TRUE(page->groupPanel()->isShown());
    EXPECT_EQ(page->groupPanel()->groupId(), QStringLiteral("42"));
    // The panel makes its own controller when it slides in, over the repository that SetUp()
    // registered, and binds it to the id of the open group.
    ASSERT_NE(page->groupPanel()->controller(), nullptr);
    EXPECT_EQ(page->groupPanel()->controller()->groupId, QStringLiteral("42"));
    timers.advance(300);
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    EXPECT_FALSE(page->groupPanel()->isShown());
}

TEST_F(NewerChatPageTest, ABlankTapWithThePickerOpenClosesOnlyThePicker) {
    openGroup();
    members(2);
    addTexts(2);
    makePage();
    // Both are open, so the tap has two things it could close, and the picker must take it alone.
    chat->isInfoPanelVisible.setValue(true);
    chat->isAtListVisible.setValue(true);
    ASSERT_NE(body()->atView(), nullptr);
    // The point lies on the message area itself, so the click reaches its blank-tap handling.
    QTest::mouseClick(body()->messageArea(), Qt::LeftButton, {}, QPoint(10, 200));
    EXPECT_FALSE(chat->isAtListVisible.value());
    EXPECT_EQ(body()->atView(), nullptr) << "removed without a slide";
    EXPECT_TRUE(chat->isInfoPanelVisible.value()) << "the panel stays";

    // Without the picker: the panel closes and the panel slot hides; a second tap within 300 ms is ignored.
    timers.advance(300);
    chat->panelController.setValue(app::PanelType::emoji);
    // With the picker gone, the same tap closes the info panel and also resets the panel slot to
    // none.
    QTest::mouseClick(body()->messageArea(), Qt::LeftButton, {}, QPoint(10, 200));
    EXPECT_FALSE(chat->isInfoPanelVisible.value());
    EXPECT_EQ(chat->panelController.value(), app::PanelType::none);
    // The panel is opened again without moving the timers, so the next tap falls within 300 ms of
    // the last one and must leave it open.
    chat->isInfoPanelVisible.setValue(true);
    QTest::mouseClick(body()->messageArea(), Qt::LeftButton, {}, QPoint(10, 200));
    EXPECT_TRUE(chat->isInfoPanelVisible.value());
    // Three taps were made and the last was throttled, so two reports are expected. The tap that
    // closed only the picker is reported as well.
    EXPECT_TRUE(waitUntil([&] { return usageCodes().size() == 2; }));
    EXPECT_EQ(usageCodes(), QStringList(2, QStringLiteral("aba***004")));
}

TEST_F(NewerChatPageTest, TheDropHintNamesTheConversationAndADropReachesTheSending) {
    makePage();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes");
    // Closing writes out the buffered text, so the file is complete on disk before its path is
    // offered to the page.
    file.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the page, which needs no real drag session. The enter event
    // comes first, as in a real drag: it is what shows the hint that the drop then hides.
    QCoreApplication::sendEvent(page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(page->dropHint()->isVisible());
    EXPECT_EQ(page->dropText()->text(),
              QStringLiteral("Drop the files here to send them to ") + chat->messageBody->messageBodyName());
    QDropEvent drop(QPointF(100, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    EXPECT_FALSE(page->dropHint()->isVisible());
    // The drop turns the file URL back into a local path and leaves it in pendingFiles; nothing is
    // sent by the drop itself.
    EXPECT_EQ(chat->pendingFiles.value(), QList<QString>{path});
}

TEST_F(NewerChatPageTest, ADropOnAPageWithoutAConversationDoesNothing) {
    // Cleared before the page is built, so the page starts with no conversation at all.
    chat->messageBody = nullptr;
    makePage();
    QMimeData mime;
    // The path need not exist, because the page has to refuse the drag before it looks at the
    // file.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/any.txt"))});
    QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent although the enter event was refused, so the drop handler has to check for
    // a conversation by itself and not rely on the earlier refusal.
    QDropEvent drop(QPointF(100, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    EXPECT_EQ(chat->dragState.value(), 0);
    EXPECT_TRUE(chat->pendingFiles.value().isEmpty());
}

// ---- Pins ----

TEST(ZavezozorPinTexts, EachKindHasItsTextAndPicture) {
    // This test runs without the fixture, so it has to load the texts and choose the language
    // itself; the table below expects English.
    app::TranslationService::installBuiltInTables();
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    using Kind = app::ZavezozorPinPicture::Kind;
    struct Case {
        Json pin;
        QString text;
        Kind picture;
    };
    // An empty text in this table stands for the update tip, which is looked up in the loop. A
    // mention with text but no user list falls back to it. With a list, the marker in the text is
    // replaced by the name, an @ and a space: hello ~`world becomes hello @Zed world. A reply
    // takes its text and picture from reply_type, and a type it does not know gives the
    // unsupported text.
    const std::vector<Case> cases = {
        {{{"m_type", "text"}, {"text", "hi"}}, "hi", Kind::none},
        {{{"m_type", "image"}, {"file_path", "https://cdn/p.png"}}, "[Picture]", Kind::thumbnail},
        {{{"m_type", "file"}}, "[File]", Kind::fileBox},
        {{{"m_type", "file"}, {"file_name", "a.pdf"}}, "a.pdf", Kind::fileBox},
        {{{"m_type", "voice"}}, "[Voice]", Kind::voiceBox},
        {{{"m_type", "video"}}, "[Video]", Kind::videoBox},
        {{{"m_type", "card"}, {"f_name", "Ann"}}, "Card holder Ann", Kind::card},
        {{{"m_type", "@"}, {"text", "a"}}, "", Kind::none},
        {{{"m_type", "@"},
          {"text", "hello ~`world"},
          {"userList", R"({"index":"1","userId":"77","name":"Zed"})"}},
         "hello @Zed world",
         Kind::none},
        {{{"m_type", "reply"}, {"reply_type", "voice"}}, "[Voice]", Kind::voiceBox},
        {{{"m_type", "reply"}, {"reply_type", "file"}}, "[File]", Kind::replyFile},
        {{{"m_type", "reply"}, {"reply_type", "video"}}, "[Video]", Kind::replyVideo},
        {{{"m_type", "reply"}, {"reply_type", "transfer"}}, "[Unsupported message]", Kind::none},
    };
    for (const Case& c : cases) {
        const app::TopMessage pin = app::TopMessage::fromJson(c.pin);
        const QString expected =
            c.text.isEmpty() ? framework::translate(QStringLiteral("update_version_tip")) : c.text;
        EXPECT_EQ(app::zavezozorPinText(pin), expected) << c.pin.dump();
        EXPECT_EQ(app::zavezozorPinPicture(pin).kind, c.picture) << c.pin.dump();
    }
    // A mention with no text at all gets the general text label, not the update tip that a mention
    // with text but no user list gets.
    EXPECT_EQ(app::zavezozorPinText(app::TopMessage::fromJson({{"m_type", "@"}})),
              framework::translate(QStringLiteral("text_message")));
}

TEST_F(NewerChatPageTest, ThreePinsAreSteppedThroughInOrderAndBackToTheFirst) {
    // Real messages are added first so that the pins carry time tokens which exist in the open
    // conversation.
    const ChatMessagePtr first = add(Json{{"mType", "text"}, {"text", "one"}});
    const ChatMessagePtr second = add(Json{{"mType", "text"}, {"text", "two"}});
    const ChatMessagePtr third = add(Json{{"mType", "text"}, {"text", "three"}});
    makePage();
    // The stepping starts from this index, which lives in the conversation's controller and not in
    // the banner, so the test sets it and does not rely on what it was.
    chat->currentTopIndex = 0;
    chat->topMessages.setValue(
        Json{{"total", 3},
             {"list", Json::array({pinJson("text", first->timetoken, {{"text", "one"}}),
                                   pinJson("text", second->timetoken, {{"text", "two"}}),
                                   pinJson("text", third->timetoken, {{"text", "three"}})})}});
    app::ZavezozorTopMessageWidget* banner = page->banner();
    EXPECT_EQ(banner->titleText(), QStringLiteral("Pinned messages#3"));
    EXPECT_EQ(banner->shownText(), QStringLiteral("one"));
    QStringList shown;
    for (int tap = 0; tap < 3; ++tap) {
        // Each tap moves on to the next pin: from one to two, then three, and the third tap wraps
        // round to one.
        QTest::mouseClick(banner->bannerButton(), Qt::LeftButton, {}, QPoint(40, 30));
        drain();
        // Well past the 300 ms throttle, so the next tap is a new one; without it the later taps
        // would be dropped and the text would stay the same.
        timers.advance(1100);
        shown << banner->shownText();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("one")}));
}

TEST_F(NewerChatPageTest, ThePinnedPageTitleFollowsTheTotal) {
    // The pinned page works on the controller in the registry, so this one is put there and filled
    // before the page is built.
    auto& pins =
        framework::Registry::instance().put(std::make_unique<app::ChatTopPinMessageController>(*repository));
    pins.chatController = chat;
    // Lets the controller's own first load finish, so that its reply cannot replace the message
    // and the count set below.
    drain();
    const ChatMessagePtr pinned = add(Json{{"mType", "text"}, {"text", "pinned"}});
    pins.chatMessages.assign({pinned});
    // More than the one message that is loaded, so the title has to come from the total and not
    // from the number of rows.
    pins.pinCount.setValue(3);
    auto* pinPage = new app::ZavezozorChatTopPinMessagesView(&window);
    EXPECT_EQ(pinPage->titleText(), QStringLiteral("Pinned messages(3)"));
    EXPECT_EQ(pinPage->rowCount(), 1);
    // One removal changes both: the total goes from 3 to 2 and the loaded rows from 1 to 0. The
    // page follows without being rebuilt.
    pins.onChatMessagePinRemoved(*pinned);
    EXPECT_EQ(pinPage->titleText(), QStringLiteral("Pinned messages(2)"));
    EXPECT_EQ(pinPage->rowCount(), 0);
    // The page goes before its controller, which it still uses while it exists.
    delete pinPage;
    framework::Registry::instance().remove<app::ChatTopPinMessageController>({}, true);
}

// ---- Dialogs and routes ----

TEST_F(NewerChatPageTest, EachShowEventOpensItsDialogAndNothingOnceThePageIsGone) {
    makePage();
    // The count is exact, so an event added to or dropped from the page's dialogs needs a change
    // here too.
    EXPECT_EQ(page->dialogs()->subscriptionCount(), 8u);
    app::ShowReceiveFileDialogEvent receive;
    receive.fileName = QStringLiteral("a.pdf");
    app::IMEventBus::instance().fire(receive);
    QCoreApplication::processEvents();
    ASSERT_NE(window.findChild<app::ReceiveFileDialog*>(), nullptr);
    EXPECT_EQ(host->overlayCount(), 1);
    // Each part starts from an empty host, because the counts below include whatever is still
    // open.
    host->dismissAll();
    QCoreApplication::processEvents();

    app::ShowSnackBarEvent snack;
    snack.text = QStringLiteral("hello");
    app::IMEventBus::instance().fire(snack);
    QCoreApplication::processEvents();
    // The sum of both counts is checked, so the test holds whichever of the two layers the message
    // is shown in.
    EXPECT_EQ(host->overlayCount() + host->dialogCount(), 1);
    host->dismissAll();
    QCoreApplication::processEvents();

    // Deleting the page has to end its subscriptions; the bus lives on, and a handler left behind
    // would run on a deleted page. The pointer is cleared because TearDown() deletes the page
    // again.
    delete page;
    page = nullptr;
    app::IMEventBus::instance().fire(snack);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->overlayCount() + host->dialogCount(), 0);
}

TEST_F(NewerChatPageTest, ClosingTheForwardDialogByAClickOutsideCleansUpAsItsButtonsDo) {
    makePage();
    const ChatMessagePtr message = add(Json{{"mType", "text"}, {"text", "fwd"}});
    app::ShowPcTranspondViewEvent forward;
    forward.messages = {message};
    app::IMEventBus::instance().fire(forward);
    QCoreApplication::processEvents();
    // The forward dialog uses a shared search controller that stays registered after it closes, so
    // it has to be reset, while the dialog's own PcForwardController is removed.
    auto* search = framework::Registry::instance().tryFind<app::ContactsSearchController>();
    ASSERT_NE(search, nullptr) << "found or registered";
    // Kept for the comparison at the end, which expects a different node once the dialog has
    // closed.
    const auto firstNode = search->focusNode.value();
    ASSERT_NE(window.findChild<app::PcTransPondView*>(), nullptr);
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::PcForwardController>());
    // Gives the clean-up something to clear; with an empty field the later check would prove
    // nothing.
    search->textController.setValue(QStringLiteral("abc"));
    // Closes the dialog through the host, without using any of its buttons, so the clean-up has to
    // hang on the closing itself.
    host->dismiss();
    QCoreApplication::processEvents();
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::PcForwardController>());
    EXPECT_TRUE(search->textController.value().isEmpty());
    EXPECT_NE(search->focusNode.value(), firstNode) << "a fresh focus node";
}

TEST_F(NewerChatPageTest, OneBackClosesAnOpenDialogThenThePage) {
    QWidget stackHolder;
    QList<framework::RoutePage> routes{
        {QStringLiteral("/first"), [] { return new QLabel(QStringLiteral("first")); }},
        {QStringLiteral("/chat"), [this] {
             // Stored in the fixture's member so that the test can call goBack() on the very page
             // the navigator shows.
             page = new app::ZavezozorChatView();
             return page;
         }}};
    framework::Navigator navigator(routes);
    // The page goes back through the shared navigator, so the local one has to be installed before
    // any route opens.
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/first"));
    navigator.open(QStringLiteral("/chat"));
    host->showOverlay(new QLabel(QStringLiteral("dialog")));
    // The first call is spent on the open overlay and leaves the route alone; only the second one,
    // with nothing open, leaves the page.
    page->goBack();
    EXPECT_EQ(host->overlayCount(), 0);
    EXPECT_EQ(navigator.currentName(), QStringLiteral("/chat"));
    page->goBack();
    EXPECT_EQ(navigator.currentName(), QStringLiteral("/first"));
    // The page belonged to the navigator's route, so TearDown() must not delete it as well. The
    // shared pointer is cleared next because the navigator is a local object.
    page = nullptr;
    framework::Navigator::setInstance(nullptr);
}

// The newer page opened over the desktop main page: the route's conversation shows in both, and one event
// opens one dialog, on the page on top.
TEST_F(NewerChatPageTest, OverTheDesktopChatThePageShowsTheRoutesConversationAndOneEventOpensOneDialog) {
    const app::PageSources::PageSource newer = app::PageSources::find(QStringLiteral("/chat-new"));
    // The route needs both halves: the function that makes the page and the binding that prepares
    // its controller.
    ASSERT_TRUE(newer.page && newer.binding);
    QList<framework::RoutePage> routes{{QStringLiteral("/pcmain"),
                                        [] {
                                            // A plain widget takes the place of the whole main
                                            // page; the chat area inside it is bound, so it
                                            // subscribes to the show-events like the real one.
                                            auto* main = new QWidget;
                                            (new app::ChatNewView(std::nullopt, main))->bind();
                                            return main;
                                        }},
                                       {QStringLiteral("/chat-new"), newer.page, newer.binding}};
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/pcmain"));
    ASSERT_EQ(chat->messageBody, peer);

    app::ShowSnackBarEvent snack;
    snack.text = QStringLiteral("under the main page");
    app::IMEventBus::instance().fire(snack);
    QCoreApplication::processEvents();
    // Shows that the desktop area does answer the event, without which the later count of one
    // could not tell which of the two pages stayed silent.
    EXPECT_EQ(host->overlayCount() + host->dialogCount(), 1) << "the desktop area answers while it is on top";
    host->dismissAll();
    QCoreApplication::processEvents();

    // The conversation travels as the route's argument, and opening the route puts it into the
    // existing controller, so the desktop page underneath changes from the peer to the group too.
    navigator.open(QStringLiteral("/chat-new"), QVariant::fromValue(group));
    EXPECT_EQ(chat->messageBody, group) << "the desktop's controller shows the route's conversation";
    auto* shown = qobject_cast<app::ZavezozorChatView*>(navigator.current()->widget.data());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->controller(), chat);
    // Both pages are alive now and could each open a dialog; only the one on top may.
    app::IMEventBus::instance().fire(snack);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->overlayCount() + host->dialogCount(), 1) << "one dialog, not two";
    host->dismissAll();
    QCoreApplication::processEvents();
    framework::Navigator::setInstance(nullptr);
}

} // namespace

namespace {

using namespace newer_chat_page_test;

TEST_F(NewerChatPageTest, TheHistoryRouteFindsItsControllerByTheSearchTag) {
    const app::PageSources::PageSource history = app::PageSources::find(QStringLiteral("/chat-new-two"));
    ASSERT_TRUE(history.page && history.binding);
    // The route's controllers take the registry's repository.
    framework::Registry& registry = framework::Registry::instance();
    // Remembers whether this test added the repository, so that an entry registered before is
    // neither replaced here nor removed at the end.
    const bool ownRepository =
        !registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag));
    if (ownRepository) {
        app::RepositoryImpl::registerInstance(registry);
    }
    QList<framework::RoutePage> routes{{QStringLiteral("/first"), [] { return new QLabel; }},
                                       {QStringLiteral("/chat-new-two"), history.page, history.binding}};
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/first"));
    // The route gets the conversation as its argument and the group's id as a named parameter.
    navigator.open(QStringLiteral("/chat-new-two"), QVariant::fromValue(group),
                   {{QStringLiteral("groupId"), QStringLiteral("42")}});
    auto* shown = qobject_cast<app::ZavezozorChatView*>(navigator.current()->widget.data());
    ASSERT_NE(shown, nullptr);
    ChatNewController* searched = shown->controller();
    ASSERT_NE(searched, nullptr);
    // The search page has a controller under its own tag. If it shared the untagged one, opening
    // the history would change the conversation of the page below.
    EXPECT_NE(searched, chat) << "not the untagged one";
    EXPECT_EQ(searched->tag, QString::fromLatin1(ChatNewController::kSearchPageTag));
    EXPECT_TRUE(searched->isSearchPage);
    EXPECT_EQ(searched->messageBody, group);
    EXPECT_EQ(chat->messageBody, peer) << "the untagged controller keeps its conversation";
    // The route is closed and its pending work run while the navigator and the repository still
    // exist; the search controller uses that repository, so removing it earlier could leave the
    // work without it.
    navigator.back();
    QCoreApplication::processEvents();
    drain();
    framework::Navigator::setInstance(nullptr);
    if (ownRepository) {
        registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    }
}

TEST_F(NewerChatPageTest, ThePersonCardOpensAtItsPlaceWithATransparentMask) {
    QList<app::FriendList> shownFor;
    // The maker replaces the real card and records what it was asked to show. It holds a reference
    // to the local list, so it must be reset before the test ends.
    app::setPersonCardMaker([&shownFor](const app::FriendList& record) {
        shownFor << record;
        auto* card = new QLabel(QStringLiteral("card"));
        // A fixed size keeps the card's place independent of the font and the label's own size
        // hint.
        card->setFixedSize(200, 100);
        return card;
    });
    window.resize(1066, 900);
    makePage();
    app::ShowPcPersonInfoDialogueEvent event;
    event.avatar = QStringLiteral("https://cdn.example/a.png");
    event.nickName = QStringLiteral("Mia");
    event.imNumber = QStringLiteral("100200");
    // The event carries a screen position, so the point in the window is converted first; the page
    // has to turn it back to place the card.
    event.globalPosition = window.mapToGlobal(QPoint(40, 850));
    app::IMEventBus::instance().fire(event);
    QCoreApplication::processEvents();
    ASSERT_EQ(shownFor.size(), 1);
    EXPECT_EQ(shownFor.first().nickName, QStringLiteral("Mia"));
    // The number from the event arrives in the record's randomNo field.
    EXPECT_EQ(shownFor.first().randomNo, QStringLiteral("100200"));
    EXPECT_EQ(host->overlayCount(), 1);
    ASSERT_NE(host->topContent(), nullptr);
    // The left edge is 250 although the tap was at 40, so it does not follow the tap. The top
    // does: 850 - 772 = 78.
    EXPECT_EQ(host->topContent()->geometry().topLeft(), QPoint(250, 850 - 772))
        << "772 above the tap, whatever the window's height";
    app::setPersonCardMaker({});
}

} // namespace
