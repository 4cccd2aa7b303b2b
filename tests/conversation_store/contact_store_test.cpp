#include "tests/conversation_store/store_fixture.h"

namespace store_test {
namespace {

const QString kFriendList = QStringLiteral("manage/friend/list");
const QString kGroupList = QStringLiteral("manage/group/group_list");
const QString kServiceList = QStringLiteral("seracc/service/list");

Json friends(int count, qint64 firstId) {
    Json list = Json::array();
    for (int index = 0; index < count; ++index) {
        const qint64 id = firstId + index;
        list.push_back(friendMap(id, QStringLiteral("chf%1").arg(id)));
    }
    return list;
}

class ContactStore : public StoreTest {
protected:
    // Friend-list replies by request: the count request (page size 1) and the pages of 200.
    void answerFriends(std::function<Json(qint64 pageNum)> pageFor) {
        api.on(kFriendList, [pageFor](const ApiRequest& request) {
            const Json body = request.json();
            if (body.value("pageSize", 0) == 1) {
                return ApiAnswer::success(
                    Json{{"pageNum", 0}, {"pageSize", 1}, {"total", 3}, {"list", Json::array()}});
            }
            return ApiAnswer::success(pageFor(body.value("pageNum", qint64(-1))));
        });
    }
    QList<ApiRequest> friendPages() const {
        QList<ApiRequest> pages;
        for (const ApiRequest& request : api.requestsTo(kFriendList)) {
            if (request.json().value("pageSize", 0) == 200) {
                pages.append(request);
            }
        }
        return pages;
    }
};

TEST_F(ContactStore, TheTablesAreReadBeforeTheServerIsAsked) {
    for (qint64 id = 1; id <= 12; ++id) {
        Json row = app::FriendList::fromJson(friendMap(id, QStringLiteral("chf%1").arg(id))).toJson();
        row["latestTimeToken"] = id;
        ASSERT_TRUE(await(database->insertData(QStringLiteral("friend_contacts"), row)));
    }
    ASSERT_TRUE(await(database->insertData(
        QStringLiteral("group_contacts"),
        app::GroupModel::fromJson(groupMap(5, QStringLiteral("chgp5"))).toDatabaseJson())));
    // A group row that does not decode keeps neither the other groups nor the friends away.
    ASSERT_TRUE(await(database->insertData(
        QStringLiteral("group_contacts"),
        Json{{"id", 6}, {"chatGroupName", "bad"}, {"groupChannelName", "chgp6"}, {"memberCount", "many"}})));
    bool askedBeforeLocal = false;
    answerFriends([&](qint64) {
        askedBeforeLocal = contacts().friends.length() < 12;
        return page(Json::array());
    });
    api.clearRequests();
    await(contacts().getAllContacts());
    EXPECT_EQ(contacts().friends.length(), 12);
    EXPECT_EQ(contacts().groups.length(), 1);
    EXPECT_EQ(store->messageBodyList.size(), 13u);
    EXPECT_TRUE(friendPages().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !friendPages().isEmpty(); }));
    EXPECT_FALSE(askedBeforeLocal);
    EXPECT_EQ(contacts().friendCount, 3);
}

// The main page opened after a password sign-in takes the sign-in's load over: the same conversations, none
// built again. A main page opened later, or after a reset, loads anew.
TEST_F(ContactStore, TheMainPageTakesTheSignInsLoadOverOnce) {
    for (qint64 id = 1; id <= 3; ++id) {
        ASSERT_TRUE(await(database->insertData(
            QStringLiteral("friend_contacts"),
            app::FriendList::fromJson(friendMap(id, QStringLiteral("chf%1").arg(id))).toJson())));
    }
    answerFriends([](qint64) { return page(Json::array()); });
    const auto loaded = [this] { return waitUntil([this] { return store->messageBodyList.size() == 3; }); };
    struct Case {
        const char* name;
        bool signIn;
        bool resetBetween;
        bool takenOver;
    };
    const Case cases[] = {
        {"after a sign-in", true, false, true},
        {"a second main page", false, false, false},
        {"a reset between", true, true, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.signIn) {
            store->reset();
            await(store->loadForSignIn());
        }
        ASSERT_TRUE(loaded());
        const std::vector<app::MessageBodyPtr> before = store->messageBodyList;
        if (item.resetBetween) {
            store->reset();
        }
        await(store->loadForMainPage());
        ASSERT_TRUE(loaded());
        for (const app::MessageBodyPtr& conversation : before) {
            EXPECT_EQ(store->conversationOf(conversation->sendChannel) == conversation, item.takenOver)
                << conversation->sendChannel.toStdString();
        }
    }
}

TEST_F(ContactStore, AFullFriendPageAsksForTheNextAsTheServerCountsPages) {
    answerFriends([](qint64 pageNum) {
        // The reply's own numbers decide the next request: 1 + 200 - 1.
        return pageNum == 0 ? page(friends(200, 1), 1, 200) : page(Json::array(), pageNum, 200);
    });
    contacts().requestContacts(0);
    ASSERT_TRUE(waitUntil([&] { return contacts().loaded.friendLoaded; }, std::chrono::seconds(20)));
    const QList<ApiRequest> pages = friendPages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].json()["pageNum"], 0);
    EXPECT_EQ(pages[1].json()["pageNum"], 200);
    EXPECT_EQ(contacts().syncTime(contacts().updateFriendContactTime()), nowMs / 1000);
    EXPECT_FALSE(overlayUp);
    ASSERT_TRUE(waitUntil([&] { return contacts().friends.length() == 200; }, std::chrono::seconds(20)));
    // Only the first group page carries the sync time.
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kGroupList).isEmpty(); }));
    EXPECT_TRUE(api.requestsTo(kGroupList).first().json().contains("change_time"));
}

TEST_F(ContactStore, TheOverlayCoversAFriendListAWeekOld) {
    struct Case {
        const char* name;
        std::optional<qint64> ageSeconds;
        bool shown;
    };
    const Case cases[] = {{"never loaded", std::nullopt, true},
                          {"exactly a week", 604800, true},
                          {"a second short of a week", 604799, false}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.ageSeconds) {
            documents.put(contacts().updateFriendContactTime(),
                          QString::number(nowMs / 1000 - *item.ageSeconds).toStdString());
        }
        overlayShown = 0;
        contacts().showContactsLoading(contacts().syncTime(contacts().updateFriendContactTime()));
        EXPECT_EQ(overlayShown, item.shown ? 1 : 0);
    }
}

TEST_F(ContactStore, AFriendReplyWithoutAListStillTakesTheOverlayAway) {
    answerFriends([](qint64) { return Json{{"pageNum", 1}, {"pageSize", 200}}; });
    overlayUp = true;
    contacts().requestContacts(0);
    ASSERT_TRUE(waitUntil([&] { return !overlayUp; }));
    EXPECT_FALSE(contacts().loaded.friendLoaded);
    EXPECT_EQ(friendPages().size(), 1);
}

TEST_F(ContactStore, AContactNoLongerLiveIsRemovedWithItsConversation) {
    startRealtime();
    const QString friendChannel = QStringLiteral("chf7");
    const QString groupChannel = QStringLiteral("chgp9");
    ASSERT_TRUE(run(contacts().addFriend(app::FriendList::fromJson(friendMap(7, friendChannel)))));
    ASSERT_TRUE(run(contacts().addGroup(app::GroupModel::fromJson(groupMap(9, groupChannel)))));
    ASSERT_TRUE(store->conversationOf(friendChannel));
    ASSERT_TRUE(await(database->isTableExists(friendChannel)));
    ASSERT_TRUE(pub->subscribedChannels().contains(friendChannel));

    answerFriends([&](qint64) { return page(Json::array({friendMap(7, friendChannel, 2)})); });
    api.on(kGroupList, ApiAnswer::success(page(Json::array({groupMap(9, groupChannel, 2)}))));
    contacts().requestContacts(0);
    ASSERT_TRUE(waitUntil(
        [&] { return !store->conversationOf(friendChannel) && !store->conversationOf(groupChannel); }));
    settle();
    EXPECT_FALSE(contacts().friends.containsKey(7));
    EXPECT_FALSE(contacts().groups.containsKey(9));
    EXPECT_FALSE(pub->subscribedChannels().contains(friendChannel));
    EXPECT_FALSE(pub->subscribedChannels().contains(groupChannel));
    EXPECT_FALSE(await(database->isTableExists(friendChannel)));
    EXPECT_FALSE(await(database->isTableExists(groupChannel)));
    EXPECT_TRUE(await(database->getLimitDataList(QStringLiteral("friend_contacts"), 0)).empty());
}

TEST_F(ContactStore, ServiceNumbersLoadedTwiceKeepOneEntryEach) {
    api.on(kServiceList, ApiAnswer::success(page(Json::array(
                             {Json{{"id", 1}, {"service_name", "News"}, {"chatChannelName", "chsn1"}},
                              Json{{"id", 2}, {"service_name", "Help"}, {"chatChannelName", "chsn2"}}}))));
    await(contacts().getServiceContacts());
    await(contacts().getServiceContacts());
    ASSERT_TRUE(waitUntil([&] { return store->messageBodyList.size() == 2; }));
    settle();
    ASSERT_EQ(contacts().services.size(), 2u);
    EXPECT_EQ(contacts().services[0].isFriend, 1);
    EXPECT_TRUE(contacts().loaded.serviceLoaded);
    EXPECT_EQ(store->messageBodyList.size(), 2u);
    EXPECT_TRUE(store->conversationOf(QStringLiteral("chsn1"))->isServiceNumber);
}

TEST_F(ContactStore, AddingAPresentFriendChangesNothingAndUpdatingWritesTheRow) {
    const app::FriendList first = app::FriendList::fromJson(friendMap(3, QStringLiteral("chf3")));
    ASSERT_TRUE(run(contacts().addFriend(first)));
    app::FriendList renamed = first;
    renamed.friendRemark = QStringLiteral("Remark");
    EXPECT_FALSE(run(contacts().addFriend(renamed)));
    await(contacts().updataOrAddFriend(renamed));
    settle();
    const app::Rows rows = await(database->getLimitDataList(QStringLiteral("friend_contacts"), 0));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["friendRemark"], "Remark");
    EXPECT_FALSE(run(contacts().removeGroupById(77)).has_value());
}

TEST_F(ContactStore, ContactsAreFoundByChannelThroughAddsUpdatesAndRemovals) {
    const auto friendOn = [this](const char* channel) {
        return contacts().friendByChannel(QString::fromUtf8(channel)).value_or(app::FriendList()).userId;
    };
    const auto groupOn = [this](const char* channel) {
        return contacts().groupByChannel(QString::fromUtf8(channel)).value_or(app::GroupModel()).id;
    };
    ASSERT_TRUE(
        run(contacts().addFriend(app::FriendList::fromJson(friendMap(1, QStringLiteral("chf1"))), false)));
    ASSERT_TRUE(
        run(contacts().addFriend(app::FriendList::fromJson(friendMap(2, QStringLiteral("chf2"))), false)));
    ASSERT_TRUE(
        run(contacts().addGroup(app::GroupModel::fromJson(groupMap(7, QStringLiteral("chgp7"))), false)));
    EXPECT_EQ(friendOn("chf1"), 1);
    EXPECT_EQ(friendOn("chf2"), 2);
    EXPECT_EQ(friendOn("chgp7"), std::nullopt);
    EXPECT_EQ(groupOn("chgp7"), 7);

    // The store's own update keeps the channel; one from outside moves a friend to another channel.
    app::FriendList renamed = app::FriendList::fromJson(friendMap(1, QStringLiteral("chf1")));
    renamed.friendRemark = QStringLiteral("Pal");
    contacts().updateFriend(renamed);
    EXPECT_EQ(contacts().friendByChannel(QStringLiteral("chf1"))->friendRemark, QStringLiteral("Pal"));
    contacts().friends.update(2, app::FriendList::fromJson(friendMap(2, QStringLiteral("chf2moved"))));
    EXPECT_EQ(friendOn("chf2"), std::nullopt);
    EXPECT_EQ(friendOn("chf2moved"), 2);
    // A friend added to the list directly is found as well.
    contacts().friends.add(3, app::FriendList::fromJson(friendMap(3, QStringLiteral("chf3"))));
    EXPECT_EQ(friendOn("chf3"), 3);

    EXPECT_TRUE(run(contacts().removeFriendByUserId(1)).has_value());
    EXPECT_EQ(friendOn("chf1"), std::nullopt);
    EXPECT_TRUE(run(contacts().removeGroupById(7)).has_value());
    EXPECT_EQ(groupOn("chgp7"), std::nullopt);
    contacts().reset();
    EXPECT_EQ(friendOn("chf3"), std::nullopt);
    ASSERT_TRUE(
        run(contacts().addFriend(app::FriendList::fromJson(friendMap(4, QStringLiteral("chf3"))), false)));
    EXPECT_EQ(friendOn("chf3"), 4);
}

TEST_F(ContactStore, AGroupReplyKeepsNoJoinPasswordInTheCache) {
    Json group = groupMap(4, QStringLiteral("chgp4"));
    group["groupPwd"] = "join-secret";
    api.on(QStringLiteral("manage/group/info_detail"), ApiAnswer::success(group));
    const app::GroupModel answer = run(repository->getGroupInfo(kOwnUserId, QStringLiteral("4")));
    EXPECT_EQ(answer.groupPwd, QStringLiteral("join-secret"));
    SQLite::Statement rows(*cacheDb, "SELECT * FROM sqlite_master WHERE type = 'table'");
    std::string everything;
    while (rows.executeStep()) {
        const std::string table = rows.getColumn("name").getString();
        SQLite::Statement content(*cacheDb, "SELECT * FROM \"" + table + "\"");
        while (content.executeStep()) {
            for (int column = 0; column < content.getColumnCount(); ++column) {
                everything += content.getColumn(column).getString();
            }
        }
    }
    EXPECT_NE(everything.find("chgp4"), std::string::npos) << "the reply is cached";
    EXPECT_EQ(everything.find("join-secret"), std::string::npos);
}

} // namespace
} // namespace store_test
