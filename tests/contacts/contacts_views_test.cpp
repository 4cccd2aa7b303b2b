#include "contacts_fixture.h"
#include "app/core/translation_service.h"

#include "app/contacts/contacts_new_view.h"
#include "app/core/config.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/expansion_tile.h"
#include "app/ui_kit/main_destination.h"
#include "framework/translations.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace contacts_tests;
using testing_support::waitUntil;

QString title(const QString& text) {
    return QLatin1Char('[') + text + QLatin1Char(']');
}

class ContactsViewsTest : public ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        storeFriends({contact(1, QStringLiteral("bob")), contact(2, QStringLiteral("Anna")),
                      contact(3, QStringLiteral("9lives")),
                      contact(4, QStringLiteral("zed"), QStringLiteral("Amy"))});
        app::ServiceModel help;
        help.id = 7;
        help.serviceName = QStringLiteral("Help");
        help.serviceUuid = QStringLiteral("svc-help");
        store().services = {help};
        server.on(kApplyList,
                  ApiAnswer::success(Json{
                      {"total", 2},
                      {"list",
                       Json::array({{{"id", 1}, {"userId", 50}, {"nickName", "Pat"}, {"desc", "hi"}},
                                    {{"id", 2}, {"userId", 51}, {"nickName", "Quinn"}, {"desc", "yo"}}})}}));
        server.on(kApplyCount, ApiAnswer::success(Json{{"count", 2}}));
        app::ContactsNewController& page = contactsPage();
        testing_support::await(page.loopNewFriends());
        page.loadData();
        pane = new app::PcMainContactPage(&window);
        pane->resize(1000, 700);
        pane->show();
    }

    app::PcMainContactPage* pane = nullptr;
};

TEST_F(ContactsViewsTest, TheSectionsListRequestsServicesAndFriendsUnderTheirLetters) {
    app::ContactsNewView* page = pane->contactsPage();
    EXPECT_EQ(page->section(0)->rowTexts(), QStringList{title(app::text("new_friend"))}) << "folded at first";
    contactsPage().changeExpand(app::ContactsNewController::requests, true);
    EXPECT_EQ(page->section(0)->rowTexts(), (QStringList{title(app::text("new_friend")), "Pat", "Quinn"}));
    contactsPage().changeExpand(app::ContactsNewController::services, true);
    EXPECT_EQ(page->section(2)->rowTexts(), (QStringList{title(app::text("service_number")), "Help"}));
    EXPECT_EQ(page->section(3)->rowTexts(), (QStringList{"[A]", "Amy", "Anna", "[B]", "bob", "[#]", "9lives"}));

    const struct {
        int count;
        const char* shown;
    } badges[] = {{1, "1"}, {99, "99"}, {100, "..."}};
    for (const auto& c : badges) {
        EXPECT_EQ(app::BuildContactsWidget::badgeText(c.count), QString::fromLatin1(c.shown));
    }
}

TEST_F(ContactsViewsTest, ThePaneShowsThePanelsItsFlagsSelect) {
    app::PcMainContactController& flags = app::pcMainContactController();
    EXPECT_EQ(pane->leftShown(), QStringLiteral("contactsNewView"));
    EXPECT_EQ(pane->rightShown(), QStringLiteral("PcRightDefaultView"));
    const struct {
        const char* name;
        std::function<void()> operation;
        const char* left;
        const char* right;
    } cases[] = {
        {"a friend", [&] { contactsPage().changeCurrentUserInfo(contact(2, QStringLiteral("Anna"))); },
         "contactsNewView", "pcContactsDetailsView"},
        {"a request", [&] { contactsPage().goAudit(contact(50, QStringLiteral("Pat"))); }, "contactsNewView",
         "PcVerifyFriendView"},
        {"the add-friend search", [&] { flags.showLeftAddFriend(); }, "AddChannelView", "PcRightDefaultView"},
        {"a stranger found", [&] { flags.showAddFriendPage(contact(60, QStringLiteral("New"))); },
         "AddChannelView", "PcAddChannelRightView"},
        {"back to the contacts", [&] { app::resetContactsPane(); }, "contactsNewView", "PcRightDefaultView"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.operation();
        EXPECT_EQ(pane->leftShown(), QString::fromLatin1(c.left));
        EXPECT_EQ(pane->rightShown(), QString::fromLatin1(c.right));
    }
}

TEST_F(ContactsViewsTest, SearchModeShowsTheResultsInSectionsUntilCancelled) {
    app::ContactsNewView* page = pane->contactsPage();
    QTest::mouseClick(page->head()->field(), Qt::LeftButton);
    ASSERT_TRUE(contactsPage().isSearching.value());
    EXPECT_TRUE(page->results()->isVisibleTo(page));
    EXPECT_FALSE(page->addFriendButton()->isVisibleTo(page));
    EXPECT_TRUE(page->head()->cancelButton()->isVisibleTo(page));

    QTest::keyClicks(page->head()->field(), QStringLiteral("h"));
    timers.advance(int(app::ContactsSearchController::kSearchDelay.count()));
    // "h" finds nobody by name and the service account only with its capital.
    EXPECT_EQ(page->results()->rowTexts(), QStringList{});
    page->head()->field()->setText(QStringLiteral("H"));
    timers.advance(int(app::ContactsSearchController::kSearchDelay.count()));
    EXPECT_EQ(page->results()->rowTexts(), (QStringList{title(app::text("my_service_accounts")), "Help"}));
    page->head()->field()->setText(QStringLiteral("a"));
    timers.advance(int(app::ContactsSearchController::kSearchDelay.count()));
    EXPECT_EQ(page->results()->rowTexts(), (QStringList{title(app::text("my_friends")), "Amy", "Anna"}));

    timers.advance(400);
    QTest::mouseClick(page->head()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(contactsPage().isSearching.value());
    EXPECT_TRUE(page->head()->field()->text().isEmpty());
    EXPECT_TRUE(page->sectionsArea()->isVisibleTo(page));
    EXPECT_EQ(page->results()->rowTexts(), QStringList{});
}

TEST_F(ContactsViewsTest, TheBackgroundEndsTheSearchAndTheAddFriendButtonKnowsTheLimit) {
    app::ContactsNewView* page = pane->contactsPage();
    auto& search = framework::find<app::ContactsSearchController>();
    contactsPage().isSearching.setValue(true);
    search.textController.setValue(QStringLiteral("a"));
    search.searchNow();
    ASSERT_FALSE(search.resultList.isEmpty());
    page->tapBackground();
    EXPECT_FALSE(contactsPage().isSearching.value());
    EXPECT_TRUE(search.resultList.isEmpty());
    EXPECT_EQ(search.textController.value(), QStringLiteral("a")) << "only the results are emptied";

    store().friendCount = app::AppConfig::maxFriends();
    page->tapAddFriend();
    EXPECT_FALSE(app::pcMainContactController().showAddFriendList.value());
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == app::text("max_number_friends")) {
                return true;
            }
        }
        return false;
    }));
    app::OverlayHost::current()->dismissAll();
    store().friendCount = 3;
    page->tapAddFriend();
    EXPECT_TRUE(app::pcMainContactController().showAddFriendList.value());
    EXPECT_EQ(pane->leftShown(), QStringLiteral("AddChannelView"));
}

// The widgets a rebuild dropped are gone.
void dropOldWidgets() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ContactsViewsTest, TheRedPointShowsNothingTheCountOrThreeDots) {
    app::ContactsNewView* page = pane->contactsPage();
    const struct {
        int count;
        const char* shown;
        int side;
    } cases[] = {{0, "", 1}, {1, "1", 22}, {99, "99", 22}, {100, "...", 22}};
    for (const auto& c : cases) {
        QList<app::FriendList> requests;
        for (int i = 0; i < c.count; ++i) {
            requests << contact(500 + i, QStringLiteral("R%1").arg(i));
        }
        contactsPage().newFriendsList.assign(requests);
        dropOldWidgets();
        auto* point = page->section(0)->findChild<QWidget*>(QStringLiteral("redPoint"));
        ASSERT_NE(point, nullptr) << c.count;
        EXPECT_EQ(point->size(), QSize(c.side, c.side)) << c.count;
        auto* shown = qobject_cast<QLabel*>(point);
        EXPECT_EQ(shown ? shown->text() : QString(), QString::fromLatin1(c.shown)) << c.count;
    }
}

// Each tap on a folding header leaves the section as that tap asked, however often it is repeated.
TEST_F(ContactsViewsTest, TheFoldingSectionsFollowEveryTap) {
    app::ContactsNewView* page = pane->contactsPage();
    const struct {
        int index;
        const framework::Rx<bool>& flag;
    } sections[] = {{app::ContactsNewController::requests, contactsPage().expandNewFriends},
                    {app::ContactsNewController::groups, contactsPage().expandGroups},
                    {app::ContactsNewController::services, contactsPage().expandServices}};
    for (const auto& section : sections) {
        for (int tap = 1; tap <= 5; ++tap) {
            auto* tile = page->section(section.index)->findChild<app::MExpansionTile*>();
            ASSERT_NE(tile, nullptr);
            QTest::mouseClick(tile->header(), Qt::LeftButton);
            timers.advance(400);
            dropOldWidgets();
            const bool open = tap % 2 == 1;
            EXPECT_EQ(section.flag.value(), open) << section.index << " tap " << tap;
            auto* made = page->section(section.index)->findChild<app::MExpansionTile*>();
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->isExpanded(), open) << section.index << " tap " << tap;
        }
    }
    contactsPage().changeExpand(app::ContactsNewController::services, true);
    dropOldWidgets();
    EXPECT_EQ(page->section(2)->rowTexts(), (QStringList{title(app::text("service_number")), "Help"}));
}

// A friend's row and a request's row are never highlighted together; a friend's tap marks him a friend and
// shows his detail.
TEST_F(ContactsViewsTest, TheFriendAndRequestHighlightsExcludeEachOther) {
    app::ContactsNewView* page = pane->contactsPage();
    contactsPage().changeExpand(app::ContactsNewController::requests, true);
    dropOldWidgets();
    const auto highlighted = [&](int section) {
        QStringList names;
        for (QWidget* row : page->section(section)->findChildren<QWidget*>(QStringLiteral("contactRow"))) {
            if (row->styleSheet().isEmpty()) {
                continue;
            }
            for (QLabel* label : row->findChildren<QLabel*>()) {
                if (QStringList{"Pat", "Quinn", "Amy", "Anna", "bob", "9lives"}.contains(label->text())) {
                    names << label->text();
                }
            }
        }
        return names;
    };
    const auto rowNamed = [&](int section, const QString& name) -> QWidget* {
        for (QWidget* row : page->section(section)->findChildren<QWidget*>(QStringLiteral("contactRow"))) {
            for (QLabel* label : row->findChildren<QLabel*>()) {
                if (label->text() == name) {
                    return row;
                }
            }
        }
        return nullptr;
    };
    QWidget* pat = rowNamed(0, QStringLiteral("Pat"));
    ASSERT_NE(pat, nullptr);
    QTest::mouseClick(pat, Qt::LeftButton);
    dropOldWidgets();
    EXPECT_EQ(highlighted(0), QStringList{"Pat"});
    EXPECT_TRUE(highlighted(3).isEmpty());
    EXPECT_EQ(pane->rightShown(), QStringLiteral("PcVerifyFriendView"));

    timers.advance(400);
    QWidget* anna = rowNamed(3, QStringLiteral("Anna"));
    ASSERT_NE(anna, nullptr);
    QTest::mouseClick(anna, Qt::LeftButton);
    dropOldWidgets();
    EXPECT_EQ(highlighted(3), QStringList{"Anna"});
    EXPECT_TRUE(highlighted(0).isEmpty());
    EXPECT_EQ(contactsPage().selectedContact.value().isFriend, 1);
    EXPECT_EQ(pane->rightShown(), QStringLiteral("pcContactsDetailsView"));
}

TEST_F(ContactsViewsTest, AGroupWithoutAConversationChangesNothing) {
    int destinations = 0;
    app::installMainDestinationSwitch([&](app::MainDestination) { ++destinations; });
    int opened = 0;
    auto subscription = app::IMEventBus::instance().on<app::ChatListEvent>(
        [&](const app::ChatListEvent& event) { opened += event.type == app::ChatListEventType::goChatView; });
    app::GroupModel stranger;
    stranger.id = 77;
    stranger.chatGroupName = QStringLiteral("Nowhere");
    stranger.groupChannelName = QStringLiteral("chgp000077");
    testing_support::await(contactsPage().gotoGroupChat(stranger));
    app::GroupModel unnamed;
    testing_support::await(contactsPage().gotoGroupChat(unnamed));
    testing_support::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(destinations, 0);
    app::installMainDestinationSwitch({});
}

} // namespace
