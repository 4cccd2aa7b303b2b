/*
 * Checks which cells the tools panel offers, how they look and lie, and what a tap on each kind
 * reaches. The panel derives its items from the conversation, the user's switches and burn mode,
 * and builds one cell per item, so tests compare the item list with the widgets. A change of burn
 * mode replaces the cells: pending deletions are flushed and cells looked up again before they are
 * used. Taps end in the fixture's counters, in a recorded route or in a maintenance alert. The
 * manual clock has to move 300 ms before the same cell acts again.
 */
#include "bottom_panels_fixture.h"

#include "app/message_views/new_input_more_view.h"
#include "app/ui_kit/kit_buttons.h"

#include <QMap>
#include <QString>

namespace {

using namespace bottom_panels_test;
using app::NewInputMoreView;

// Reads the configured items, while cellNamesOf() reads the widgets built from them; comparing
// both with one list finds a missing, extra or misplaced cell.
QStringList iconsOf(const NewInputMoreView& view) {
    QStringList icons;
    for (const app::NewInputMoreItemConfig& item : view.items()) {
        icons << item.icon;
    }
    return icons;
}

QStringList cellNamesOf(const NewInputMoreView& view) {
    QStringList names;
    for (const app::CommonAssetsImageText* cell : view.cells()) {
        names << cell->objectName();
    }
    return names;
}

// Order matters here, since the lists are compared element by element with what the panel shows.
const QStringList kNormalAll = {"ic_gallery_", "ic_video",    "ic_contact", "ic_document",
                                "ic_collect",  "ic_transfer", "img_clip"};
const QStringList kBurnAll = {"ic_camera", "chat_more_icon_burn_pic", "chat_more_icon_burn_file", "ic_video"};

class ToolsPanelTest : public BottomPanelsTest {
protected:
    // The fixture's window becomes the parent, but the tests keep the result in a unique_ptr, so
    // each panel goes before the window does.
    NewInputMoreView* tools(const MessageBodyPtr& conversation) {
        return place(new NewInputMoreView(conversation, *chat, {}));
    }
    // Returns the view unchanged and hands the match out through cell, which is null when no cell
    // has that icon. The pointer is good only until the grid is rebuilt, so a change of burn mode
    // calls for a new lookup.
    NewInputMoreView* cellNamed(NewInputMoreView* view, const QString& icon,
                                app::CommonAssetsImageText** cell) {
        *cell = nullptr;
        for (app::CommonAssetsImageText* each : view->cells()) {
            if (each->objectName() == icon) {
                *cell = each;
            }
        }
        return view;
    }
};

TEST_F(ToolsPanelTest, TheItemsFollowTheConversationAndTheSwitches) {
    struct Case {
        const char* name;
        // Alters a freshly made record, so no mark from one case is left for the next.
        std::function<void(MessageBody&)> kind;
        QString openVideo;
        QString openWallet;
        qint64 userType;
        QStringList normal;
        QStringList burn;
    };
    const auto friendChat = [](MessageBody&) {};
    // ic_collect and ic_transfer come and go together: they need a friend's one-to-one chat, an
    // open wallet and user type 2. A peer who is not a friend also loses ic_contact. Of these
    // settings only the video switch changes the burn list, by removing ic_video. The case with a
    // service channel shows that the channel name is enough, even when isServiceNumber is not set.
    const std::vector<Case> cases = {
        {"a friend, every switch on", friendChat, "2", "2", 2, kNormalAll, kBurnAll},
        {"a group",
         [](MessageBody& c) { c.isGroup = true; },
         "2",
         "2",
         2,
         {"ic_gallery_", "ic_video", "ic_contact", "ic_document", "img_clip"},
         kBurnAll},
        {"a service account",
         [](MessageBody& c) { c.isServiceNumber = true; },
         "2",
         "2",
         2,
         {"ic_gallery_", "ic_video", "ic_contact", "ic_document", "img_clip"},
         kBurnAll},
        {"a service account's channel, its record without the flag",
         [](MessageBody& c) { c.sendChannel = QStringLiteral("chsndev301"); },
         "2",
         "2",
         2,
         {"ic_gallery_", "ic_video", "ic_contact", "ic_document", "img_clip"},
         kBurnAll},
        {"a peer marked not a friend",
         [](MessageBody& c) { c.isNotFriend = true; },
         "2",
         "2",
         2,
         {"ic_gallery_", "ic_video", "ic_document", "img_clip"},
         kBurnAll},
        {"videos not allowed",
         friendChat,
         "1",
         "2",
         2,
         {"ic_gallery_", "ic_contact", "ic_document", "ic_collect", "ic_transfer", "img_clip"},
         {"ic_camera", "chat_more_icon_burn_pic", "chat_more_icon_burn_file"}},
        {"the wallet closed",
         friendChat,
         "2",
         "1",
         2,
         {"ic_gallery_", "ic_video", "ic_contact", "ic_document", "img_clip"},
         kBurnAll},
        {"another account type",
         friendChat,
         "2",
         "2",
         1,
         {"ic_gallery_", "ic_video", "ic_contact", "ic_document", "img_clip"},
         kBurnAll},
    };
    for (const Case& c : cases) {
        // The controller stays open on the fixture's peer, so the expected items can only come
        // from the conversation passed to the panel.
        MessageBodyPtr conversation = MessageBody::create(0, QStringLiteral("chcase0001"));
        c.kind(*conversation);
        app::UserData& user = app::UserData::instance();
        user.setOpenVideo(c.openVideo);
        user.setOpenWallet(c.openWallet);
        user.setUserType(c.userType);
        // The switches and burn mode are in place before the panel is built, so its first set of
        // items already reflects them.
        chat->isBurning.setValue(false);
        std::unique_ptr<NewInputMoreView> view(tools(conversation));
        EXPECT_EQ(iconsOf(*view), c.normal) << c.name;
        EXPECT_EQ(cellNamesOf(*view), c.normal) << c.name << ": one cell per item, in order";

        chat->isBurning.setValue(true);
        // The replaced cells stay children of the panel until their deferred deletion is
        // delivered. Without this step the child count below could include both grids, 7 + 4 = 11
        // instead of 4 in the first case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(iconsOf(*view), c.burn) << c.name << " in burn mode";
        EXPECT_EQ(cellNamesOf(*view), c.burn) << c.name << " in burn mode";
        EXPECT_EQ(view->findChildren<app::CommonAssetsImageText*>().size(), c.burn.size())
            << c.name << ": the normal grid is gone";

        chat->isBurning.setValue(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Leaving burn mode has to bring back the same cells in the same order, not just the same
        // number.
        EXPECT_EQ(cellNamesOf(*view), c.normal) << c.name << ": restored";
    }
}

TEST_F(ToolsPanelTest, CellsCarryTheirColoursCaptionsAndKinds) {
    std::unique_ptr<NewInputMoreView> view(tools(peer));
    // Stops here on a wrong count, because the loop below indexes the items directly.
    ASSERT_EQ(view->items().size(), 7u);
    // Covers the first six items in panel order; the seventh, the screen capture, has neither kind
    // nor colour and is checked after the loop.
    const std::vector<std::pair<QRgb, const char*>> normal = {
        {0xFF03AA64, "chat_picture"}, {0xFFFF7F23, "chat_video"}, {0xFFBA00BE, "business_card"},
        {0xFF06ADB8, "file"},         {0xFF03AA64, "receive"},    {0xFFF9003C, "transfer"}};
    for (std::size_t i = 0; i < normal.size(); ++i) {
        const app::NewInputMoreItemConfig& item = view->items()[i];
        EXPECT_EQ(item.kind, QStringLiteral("png")) << i;
        // A fatal check, since the next line reads the optional's value.
        ASSERT_TRUE(item.color) << i;
        EXPECT_EQ(item.color->rgba(), normal[i].first) << i;
        EXPECT_EQ(item.caption, framework::translate(QString::fromLatin1(normal[i].second))) << i;
        // Comparing two translations would also pass if both were empty, so the caption's content
        // is checked separately.
        EXPECT_FALSE(item.caption.isEmpty()) << i;
    }
    const app::NewInputMoreItemConfig& clip = view->items().back();
    EXPECT_FALSE(clip.kind) << "the screen capture is a picture cell";
    EXPECT_FALSE(clip.color);
    EXPECT_TRUE(view->cells().back()->drawsContent());

    chat->isBurning.setValue(true);
    // An empty entry means the item must carry no colour at all, as for the two burn icons in the
    // middle.
    const std::vector<std::optional<QRgb>> burn = {0xFF6715FF, std::nullopt, std::nullopt, 0xFFFF7F23};
    ASSERT_EQ(view->items().size(), burn.size());
    for (std::size_t i = 0; i < burn.size(); ++i) {
        const app::NewInputMoreItemConfig& item = view->items()[i];
        EXPECT_EQ(item.kind, QStringLiteral("png")) << i;
        EXPECT_EQ(item.color.has_value(), burn[i].has_value()) << i;
        if (burn[i]) {
            EXPECT_EQ(item.color->rgba(), *burn[i]) << i;
        }
    }
    EXPECT_EQ(view->items()[0].caption, framework::translate(QStringLiteral("chat_photo")));
}

TEST_F(ToolsPanelTest, FourColumnsOfCellsAtMostAQuarterOfTheWidthLessTwenty) {
    std::unique_ptr<NewInputMoreView> view(tools(peer));
    // The limit is rounded down: 1066 gives 1046 / 4 = 261, 420 gives 100 and 300 gives 70. The
    // narrow widths show that cells shrink and do not wrap into a third row.
    for (const int width : {1066, 420, 300}) {
        view->resize(width, app::kBottomPanelHeight);
        // Lets the layout apply the new size before positions are read.
        QCoreApplication::processEvents();
        const int widest = (width - 20) / 4;
        // Collects distinct vertical positions, so its size is the number of rows: seven cells
        // make four and three, hence 2.
        QList<int> rows;
        for (app::CommonAssetsImageText* cell : view->cells()) {
            EXPECT_LE(cell->width(), widest) << width;
            if (!rows.contains(cell->y())) {
                rows << cell->y();
            }
        }
        EXPECT_EQ(rows.size(), 2) << width << ": seven cells in rows of four";
        EXPECT_EQ(view->cells()[4]->x(), view->cells()[0]->x())
            << width << ": the fifth starts the second row";
        EXPECT_LT(view->cells()[0]->x(), view->cells()[1]->x()) << width;
    }
}

TEST_F(ToolsPanelTest, TapsReachTheConversationsActionsOncePerThrottle) {
    std::unique_ptr<NewInputMoreView> view(tools(peer));
    struct Case {
        const char* icon;
        // A pointer to member lets the table name the counter that each icon is expected to raise.
        int ReachedServices::*counter;
    };
    const std::vector<Case> cases = {
        {"ic_gallery_", &ReachedServices::images},  {"ic_video", &ReachedServices::images},
        {"ic_contact", &ReachedServices::contacts}, {"ic_document", &ReachedServices::files},
        {"img_clip", &ReachedServices::captures},
    };
    for (const Case& c : cases) {
        app::CommonAssetsImageText* cell = nullptr;
        cellNamed(view.get(), QString::fromLatin1(c.icon), &cell);
        ASSERT_NE(cell, nullptr) << c.icon;
        // Counters are compared with their earlier value because two icons share one: the gallery
        // takes images from 0 to 2 and the video cell from 2 to 4.
        const int before = reached.*c.counter;
        click(cell);
        click(cell);
        drain();
        EXPECT_EQ(reached.*c.counter, before + 1) << c.icon << ": the second tap within 300 ms is dropped";
        // The manual clock stands still between the two taps above, so this advance is what ends
        // the throttle.
        timers.advance(300);
        click(cell);
        drain();
        EXPECT_EQ(reached.*c.counter, before + 2) << c.icon << ": after 300 ms it acts again";
        timers.advance(300);
    }

    chat->isBurning.setValue(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The camera cell exists only in the burn grid, so it is looked up after the switch.
    app::CommonAssetsImageText* camera = nullptr;
    cellNamed(view.get(), QStringLiteral("ic_camera"), &camera);
    click(camera);
    drain();
    EXPECT_EQ(reached.photos, 1);
    const int images = reached.images;
    const int files = reached.files;
    app::CommonAssetsImageText* burnPicture = nullptr;
    cellNamed(view.get(), QStringLiteral("chat_more_icon_burn_pic"), &burnPicture);
    // The picture and file cells are tapped without moving the clock, and both have to act: the
    // throttle belongs to the single cell, not to the panel.
    click(burnPicture);
    app::CommonAssetsImageText* burnFile = nullptr;
    cellNamed(view.get(), QStringLiteral("chat_more_icon_burn_file"), &burnFile);
    click(burnFile);
    drain();
    EXPECT_EQ(reached.images, images + 1);
    EXPECT_EQ(reached.files, files + 1);
    // Pickers, camera and capture work in place; none of these taps may push a page.
    EXPECT_TRUE(routesSeen.pushed.empty());
}

TEST_F(ToolsPanelTest, MoneyTapsAskTheServiceFirstWhileItWasLastSeenUnderMaintenance) {
    struct Case {
        const char* name;
        qint64 serverStatus;
        // Only a clear "no maintenance" answer opens the page, and only a clear "under
        // maintenance" answer brings the alert. A refusal, a failed request or an answer without
        // the state does neither.
        std::optional<ApiAnswer> answer; // none: no request expected
        bool opens;
        bool alert;
    };
    const std::vector<Case> cases = {
        {"under maintenance", 1,
         ApiAnswer::success(
             Json{{"maintenance_status", 1}, {"start_time", 1700000000}, {"end_time", 1700003600}}),
         false, true},
        {"maintenance over", 1, ApiAnswer::success(Json{{"maintenance_status", 0}}), true, false},
        {"a refused answer", 1, ApiAnswer::failure(500, QStringLiteral("bad")), false, false},
        {"an answer without a state", 1, ApiAnswer::success(Json::object()), false, false},
        {"a failed request", 1, ApiAnswer::http(502), false, false},
        {"no maintenance seen", 0, std::nullopt, true, false},
    };
    std::unique_ptr<NewInputMoreView> view(tools(peer));
    for (const Case& c : cases) {
        // Both money cells share one page and differ in its type argument: 2 for ic_collect and 1
        // for ic_transfer.
        for (const auto& [icon, type] : {std::pair{"ic_collect", 2}, std::pair{"ic_transfer", 1}}) {
            const std::string name = std::string(c.name) + ", " + icon;
            // Status, answer, requests and routes are set afresh for each tap, so the counts below
            // belong to this tap alone.
            app::UserData::instance().setServerStatus(c.serverStatus);
            server.on(kMaintenancePath,
                      c.answer.value_or(ApiAnswer::success(Json{{"maintenance_status", 0}})));
            server.clearRequests();
            routesSeen.pushed.clear();
            app::CommonAssetsImageText* cell = nullptr;
            cellNamed(view.get(), QString::fromLatin1(icon), &cell);
            ASSERT_NE(cell, nullptr) << name;
            click(cell);
            if (c.answer) {
                ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kMaintenancePath).size() == 1; }))
                    << name;
            } else {
                // Nothing has been drained since the click, so the route must have been pushed
                // while the click was handled.
                EXPECT_EQ(routesSeen.pushed.size(), 1u) << name << ": opened at once";
            }
            drain();
            // On a loaded machine the answer can be handled after the drain: wait for what it should bring.
            const auto alertShown = [&] {
                // Looks at the overlay host anew at each call, so the same check serves for
                // waiting and for the final comparison; no content or another type counts as no
                // alert.
                return qobject_cast<app::ServiceStopAlert*>(host->topContent()) != nullptr;
            };
            if (c.alert) {
                // The result is not used here, because the comparisons below report a failure with
                // the case's name.
                waitUntil(alertShown);
            }
            if (c.opens) {
                waitUntil([&] { return !routesSeen.pushed.empty(); });
            }
            EXPECT_EQ(server.requestsTo(kMaintenancePath).size(), c.answer ? 1 : 0) << name;
            // Fatal, because the first recorded route is read next.
            ASSERT_EQ(routesSeen.pushed.size(), c.opens ? 1u : 0u) << name;
            if (c.opens) {
                const framework::Route& route = routesSeen.pushed.front();
                EXPECT_EQ(route.name, QStringLiteral("/transfer_money")) << name;
                const QVariantMap arguments = route.arguments.toMap();
                EXPECT_EQ(arguments.value(QStringLiteral("type")).toInt(), type) << name;
                EXPECT_EQ(arguments.value(QStringLiteral("msgBody")).value<MessageBodyPtr>(), peer) << name;
                // Leaves the opened page, so the next tap starts from the same place.
                navigator->maybeBack();
            }
            EXPECT_EQ(alertShown(), c.alert) << name;
            // Removes the alert, which would otherwise still be on top when the next case looks
            // for one.
            while (host->overlayCount() > 0) {
                host->dismiss();
            }
            // Each icon is tapped again in the next case, so its throttle has to run out first.
            timers.advance(300);
        }
    }
}

TEST_F(ToolsPanelTest, TheSlotMakesThePanelOnlyForAnOpenConversation) {
    std::unique_ptr<QWidget> panel(app::makeToolsPanel(*chat, window.get()));
    auto* view = qobject_cast<NewInputMoreView*>(panel.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->conversation(), peer);
    EXPECT_EQ(iconsOf(*view), kNormalAll);
    // Here the height comes from the factory itself, as place() is not used in this test.
    EXPECT_EQ(panel->height(), app::kBottomPanelHeight);

    // Without a conversation the factory still returns a widget, so its caller gets a box to place
    // and not a null pointer.
    chat->openConversation(nullptr);
    std::unique_ptr<QWidget> empty(app::makeToolsPanel(*chat, window.get()));
    EXPECT_EQ(qobject_cast<NewInputMoreView*>(empty.get()), nullptr);
    EXPECT_TRUE(empty->findChildren<QWidget*>().isEmpty()) << "an empty box";
}

TEST_F(ToolsPanelTest, TheOpenArgumentsNameThePanelToShowFirst) {
    struct Case {
        const char* name;
        QMap<QString, QString> parameters;
        // The expected return value: whether the arguments named a known panel. The channel entry
        // plays no part in it, as the phrases case does without one.
        bool named;
        app::PanelType panel;
    };
    const std::vector<Case> cases = {
        {"tools", {{"channel", "chpeer0001"}, {"panel", "tools"}}, true, app::PanelType::tool},
        {"phrases", {{"panel", "phrases"}}, true, app::PanelType::commonPhrases},
        {"no panel", {{"channel", "chpeer0001"}}, false, app::PanelType::none},
        {"an unknown panel", {{"panel", "wallet"}}, false, app::PanelType::none},
    };
    for (const Case& c : cases) {
        // Reset for each case; otherwise the panel chosen by the phrases case would still be set
        // when the next case expects none.
        chat->panelController.setValue(app::PanelType::none);
        EXPECT_EQ(app::applyOpenPanel(*chat, c.parameters), c.named) << c.name;
        EXPECT_EQ(chat->panelController.value(), c.panel) << c.name;
    }
}

} // namespace
