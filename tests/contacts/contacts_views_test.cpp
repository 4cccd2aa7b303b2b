#include "contacts_fixture.h"
#include "app/core/translation_service.h"

#include "app/contacts/contacts_new_view.h"
#include "app/core/config.h"
#include "app/ui_kit/dialogs.h"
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
    EXPECT_EQ(page->section(3)->rowTexts(), (QStringList{title(app::text("my_friends")), "[A]", "Amy", "Anna",
                                                         "[B]", "bob", "[#]", "9lives"}));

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
    EXPECT_EQ(page->results()->rowTexts(),
              (QStringList{title(app::text("My") + app::text("service_number")), "Help"}));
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

} // namespace
