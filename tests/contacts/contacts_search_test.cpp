#include "contacts_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace {

using namespace contacts_tests;
using app::MessageBodyPtr;

MessageBodyPtr conversation(const QString& channel, const QString& nick, const QString& groupName = {}) {
    auto made = std::make_shared<app::MessageBody>(qint64(0), channel);
    made->nickName = nick;
    if (!groupName.isEmpty()) {
        made->remarkName = groupName;
    }
    return made;
}

app::ServiceModel service(const QString& name) {
    app::ServiceModel made;
    made.id = 1;
    made.serviceName = name;
    made.serviceUuid = QStringLiteral("svc-") + name;
    made.channelName = QStringLiteral("chsvc_") + name;
    made.serviceAvatar = QStringLiteral("https://img.example/") + name + QStringLiteral(".png");
    return made;
}

class ContactsSearchTest : public ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        storeFriends({contact(1, QStringLiteral("Anna")),
                      contact(2, QStringLiteral("Bob"), QStringLiteral("Annex")),
                      contact(3, QStringLiteral("Joanne"), QStringLiteral("Jo")),
                      contact(4, QStringLiteral("Ann Lee"), QStringLiteral("Annie"))});
        contactsPage().loadData();
        app::MessageManagementService::instance().messageBodyList = {
            conversation(QStringLiteral("chgp_team"), QStringLiteral("Alice、Bob"), QStringLiteral("Team")),
            conversation(QStringLiteral("chgp_quiet"), QStringLiteral("Teal crew")),
            conversation(QStringLiteral("chpeer0001"), QStringLiteral("Team mate")),
        };
        store().services = {service(QStringLiteral("Help")), service(QStringLiteral("Weather"))};
        search = &framework::Registry::instance().put(std::make_unique<app::ContactsSearchController>());
    }

    QStringList resultNames() const {
        QStringList names;
        for (const MessageBodyPtr& hit : search->resultList.value()) {
            names << (hit->isContainRemarkName() ? *hit->remarkName : hit->nickName.value_or(QString()));
        }
        return names;
    }
    void type(const QString& text) {
        search->textController.setValue(text);
        timers.advance(int(app::ContactsSearchController::kSearchDelay.count()));
    }

    app::ContactsSearchController* search = nullptr;
};

TEST_F(ContactsSearchTest, NamesMatchWithTheirCaseFoldedServiceAccountsExactly) {
    const struct {
        const char* query;
        QStringList results;
        int friends, groups, services;
    } cases[] = {
        // In display order; Ann Lee matches by remark and by nickname and is listed once.
        {"ann", {"Anna", "Annex", "Annie", "Jo"}, 4, 0, 0},
        {"Ann", {"Anna", "Annex", "Annie", "Jo"}, 4, 0, 0},
        {"TEA", {"Team", "Teal crew"}, 0, 2, 0},
        {"alice", {"Team"}, 0, 1, 0}, // by the display name; the one-to-one "Team mate" never counts
        {"H", {"Help"}, 0, 0, 1},
        {"He", {"Help"}, 0, 0, 1},
        {"help", {}, 0, 0, 0},
        {"b", {"Annex", "Team"}, 1, 1, 0}, // Bob, by nickname under his remark; the group by "Alice、Bob"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        type(QString::fromUtf8(c.query));
        EXPECT_EQ(resultNames(), c.results);
        EXPECT_EQ(search->friendCount.value(), c.friends);
        EXPECT_EQ(search->groupCount.value(), c.groups);
        EXPECT_EQ(search->serviceCount.value(), c.services);
    }
}

TEST_F(ContactsSearchTest, OneSearchRunsAfterTheTextSettlesAndAnEmptyTextEmptiesOnlyTheMessageHits) {
    type(QStringLiteral("jo"));
    ASSERT_EQ(resultNames(), QStringList{"Jo"});
    search->messageResults.append(app::SearchChatMessage{});

    // A letter typed and deleted before the delay ends: one search, with the empty text.
    search->textController.setValue(QStringLiteral("jox"));
    timers.advance(500);
    search->textController.setValue(QStringLiteral("jo"));
    timers.advance(799);
    EXPECT_TRUE(search->isSearchPending());
    EXPECT_EQ(search->messageResults.size(), 1);
    search->textController.setValue(QString());
    timers.advance(799);
    EXPECT_EQ(search->messageResults.size(), 1) << "the wait restarted";
    timers.advance(1);
    EXPECT_FALSE(search->isSearchPending());
    EXPECT_TRUE(search->messageResults.isEmpty());
    EXPECT_EQ(resultNames(), QStringList{"Jo"}) << "the results stay";
    EXPECT_EQ(search->friendCount.value(), 1);
    EXPECT_TRUE(search->isEmpty.value());
    EXPECT_EQ(search->searchText.value(), QString());

    // The same text written again starts nothing.
    search->textController.setValue(QString());
    EXPECT_FALSE(search->isSearchPending());
}

TEST_F(ContactsSearchTest, CancellingEndsTheSearchAndTheFocusFollowsTheSearchMode) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    search->focusNode.value()->bind(field);
    app::ContactsNewController& page = contactsPage();

    field->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return field->hasFocus(); }));
    EXPECT_TRUE(page.isSearching.value());
    type(QStringLiteral("ann"));
    search->messageResults.append(app::SearchChatMessage{});
    ASSERT_EQ(search->friendCount.value(), 4);

    search->statusCancel();
    EXPECT_TRUE(search->resultList.isEmpty());
    EXPECT_EQ(search->friendCount.value() + search->groupCount.value() + search->serviceCount.value(), 0);
    EXPECT_TRUE(search->messageResults.isEmpty());
    EXPECT_EQ(search->textController.value(), QString());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(page.isSearching.value());

    // A new node (the forward dialog's) takes the field; the search mode stays on the first one.
    field->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return page.isSearching.value(); }));
    auto second = std::make_shared<app::FocusNode>();
    second->bind(other);
    search->focusNode.setValue(second);
    other->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return other->hasFocus(); }));
    EXPECT_FALSE(page.isSearching.value());
    page.isSearching.setValue(true);
    search->statusCancel();
    EXPECT_FALSE(other->hasFocus());
    EXPECT_TRUE(page.isSearching.value()) << "only the first node drives the search mode";
}

TEST_F(ContactsSearchTest, TheResultRecordsCarryTheFriendsAndServiceAccountsFields) {
    type(QStringLiteral("annie"));
    ASSERT_EQ(search->resultList.size(), 1);
    const MessageBodyPtr person = search->resultList.at(0);
    EXPECT_EQ(person->randomUid, 1004);
    EXPECT_EQ(person->sendChannel, QStringLiteral("chpeer0004"));
    EXPECT_EQ(person->userId, QStringLiteral("4"));
    EXPECT_EQ(person->uuid, QStringLiteral("uuid-4"));
    EXPECT_EQ(person->avatar, QStringLiteral("https://img.example/4.png"));
    EXPECT_EQ(person->remarkName, QStringLiteral("Annie"));
    EXPECT_EQ(person->nickName, QStringLiteral("Ann Lee"));
    EXPECT_FALSE(person->isGroup);

    type(QStringLiteral("Weather"));
    ASSERT_EQ(search->resultList.size(), 1);
    const MessageBodyPtr account = search->resultList.at(0);
    EXPECT_EQ(account->randomUid, 0);
    EXPECT_EQ(account->sendChannel, QStringLiteral("chsvc_Weather"));
    EXPECT_EQ(account->userId, QString());
    EXPECT_EQ(account->uuid, QStringLiteral("svc-Weather"));
    EXPECT_EQ(account->avatar, QStringLiteral("https://img.example/Weather.png"));
    EXPECT_EQ(account->nickName, QStringLiteral("Weather"));
    EXPECT_FALSE(account->remarkName.has_value());
}

} // namespace
