/*
 * Checks the group member picker: the page it requests, the order of its list, its search, its
 * ticks, and the mentions it hands to the chat input. Usually a test fills `members`, calls
 * `picker` and compares the controller's values, while the ordering test passes its records to
 * applyPage directly. A tick is made by uuid and stays in the picker until it is taken back or
 * handed over. Picks end in the atList of the input's content controller, so the tests of picking
 * first put an "@" into its text.
 */
#include "input_helpers_fixture.h"

#include "app/conversation/chat_input_controller.h"

namespace {

using namespace input_helpers_test;
using app::FriendList;
using app::MemberListSelectController;

TEST_F(InputHelpersTest, OneMemberPageIsListedWithoutTheUser) {
    struct Case {
        const char* name;
        int groupSize;
        bool userAmongThem;
        int listed;
    };
    // The user is dropped after the page has arrived and no further page fills the gap. With 80
    // others that leaves 50 entries; with the user first in the page, 49 others remain; a group of
    // only the user gives an empty list.
    const std::vector<Case> cases = {
        {"a group larger than a page", 80, false, 50},
        {"a larger group with the user in its first page", 80, true, 49},
        {"a group of only the user", 0, true, 0},
    };
    for (const Case& c : cases) {
        members.clear();
        if (c.userAmongThem) {
            members.push_back(member(7, QStringLiteral("Me")));
        }
        for (int i = 0; i < c.groupSize; ++i) {
            members.push_back(member(100 + i, QStringLiteral("member %1").arg(i)));
        }
        server.clearRequests();
        MemberListSelectController& list = picker();
        waitUntil([&] { return list.memberList.value().size() == c.listed; });
        EXPECT_EQ(list.memberList.value().size(), c.listed) << c.name;
        ASSERT_EQ(server.requestsTo(kMembersPath).size(), 1) << c.name << ": one page, never more";
        const auto body = server.requestsTo(kMembersPath).front().json();
        // Page numbers start at 0; a missing key would read as -1 and fail.
        EXPECT_EQ(body.value("pageNum", -1), 0) << c.name;
        EXPECT_EQ(body.value("pageSize", -1), 50) << c.name;
        EXPECT_EQ(body.value("query_type", -1), 0) << c.name;
        for (const FriendList& listed : list.memberList.value()) {
            EXPECT_NE(listed.userId.value_or(0), 7) << c.name;
        }
        // The next round needs a new picker, as the request under test is the one sent when a
        // picker is created.
        framework::Registry::instance().remove<MemberListSelectController>({}, true);
    }
}

TEST_F(InputHelpersTest, TheCachedPageShowsFirstAndTheNetworkPageReplacesIt) {
    members = {member(101, QStringLiteral("Old")), member(102, QStringLiteral("Older"))};
    picker();
    // Only the controller goes. The page it read stays stored, and the next picker starts from
    // that copy.
    framework::Registry::instance().remove<MemberListSelectController>({}, true);
    // The next reading is answered from the stored copy while the server holds its answer.
    server.on(kMembersPath, fakes::ApiAnswer::hold());
    MemberListSelectController& again = picker();
    EXPECT_EQ(namesOf(again.memberList.value()), (QStringList{QStringLiteral("Old"), QStringLiteral("Older")}));
    server.releaseHeld(fakes::ApiAnswer::success(Json{{"list", Json::array({member(103, QStringLiteral("New"))})}}));
    drain();
    // The network page replaces the stored one and is not merged into it: both old names are gone.
    EXPECT_EQ(namesOf(again.memberList.value()), QStringList{QStringLiteral("New")});
}

TEST_F(InputHelpersTest, MembersAreOrderedByIndexLetterWithHashAfterZ) {
    struct Case {
        const char* nickName;
        const char* remark;
        const char* letter;
    };
    // A remark with visible text decides over the nickname, so "zed" with the remark "Amy" goes
    // under A, while a remark of three spaces leaves "carl" under C. The Chinese name is filed by
    // its Latin reading, Zhang. A digit, an underscore or an emoji at the start gives "#".
    const std::vector<Case> cases = {
        {"张伟", "", "Z"},       {"alice", "", "A"},     {"Bob", "", "B"},       {"9lives", "", "#"},
        {"_under", "", "#"},     {"😀smile", "", "#"},   {"carl", "   ", "C"},   {"zed", "Amy", "A"},
        {"Aaron", "", "A"},
    };
    MemberListSelectController list(*repository, QStringLiteral("42"));
    std::vector<app::Members> page;
    qint64 id = 200;
    for (const Case& c : cases) {
        app::Members entry;
        entry.userId = id++;
        entry.userUUid = QStringLiteral("uuid-%1").arg(*entry.userId);
        entry.nickName = QString::fromUtf8(c.nickName);
        // An empty remark stays unset, whereas the three spaces are passed on, so that the
        // handling of a blank remark is covered too.
        if (*c.remark) {
            entry.friendRemark = QString::fromUtf8(c.remark);
        }
        page.push_back(entry);
        EXPECT_EQ(FriendList::fromMember(entry).getSuspensionTag(), QString::fromLatin1(c.letter)) << c.nickName;
    }
    list.applyPage(page);
    QStringList letters;
    for (const FriendList& entry : list.memberList.value()) {
        letters << entry.getSuspensionTag();
    }
    // In plain character order "#" comes before "A", so the three entries without a letter have to
    // be moved behind Z on purpose.
    EXPECT_EQ(letters.join(QString()), QStringLiteral("AAABCZ###"));
    const QStringList names = namesOf(list.memberList.value());
    // Comparing by character code would put "Amy" before "alice", since capitals come first; the
    // order expected here ignores case.
    EXPECT_EQ(names.mid(0, 3), (QStringList{QStringLiteral("Aaron"), QStringLiteral("alice"), QStringLiteral("Amy")}))
        << "within a letter by name";
}

TEST_F(InputHelpersTest, TheSearchMatchesRemarkOrNicknameIgnoringCase) {
    members = {member(101, QStringLiteral("alan")), member(102, QStringLiteral("ALba")),
               member(103, QStringLiteral("Bob"), QStringLiteral("Sally")), member(104, QStringLiteral("Carl"))};
    MemberListSelectController& list = picker();
    // Bob is found through the remark "Sally", which contains "al". "Carl" does not match, as an r
    // stands between its a and its l.
    list.search(QStringLiteral("AL"));
    EXPECT_EQ(namesOf(list.searchResultList.value()),
              (QStringList{QStringLiteral("alan"), QStringLiteral("ALba"), QStringLiteral("Sally")}));
    list.search(QStringLiteral("sal"));
    EXPECT_EQ(namesOf(list.searchResultList.value()), QStringList{QStringLiteral("Sally")}) << "by remark";
    // An empty key empties the result; it does not match everyone.
    list.search(QString());
    EXPECT_TRUE(list.searchResultList.value().isEmpty());
    EXPECT_EQ(list.searchKey.value(), QString());
}

TEST_F(InputHelpersTest, TheTickedStripScrollsPastSevenMembers) {
    for (int i = 0; i < 9; ++i) {
        members.push_back(member(101 + i, QStringLiteral("m%1").arg(i)));
    }
    MemberListSelectController& list = picker();
    // Up to seven ticks fit without scrolling, and each further one adds 40: eight give 40, nine
    // give 80.
    const std::vector<std::pair<int, int>> ticksAndOffsets = {{1, 0}, {7, 0}, {8, 40}, {9, 80}};
    int ticked = 0;
    for (const auto& [count, offset] : ticksAndOffsets) {
        // `ticked` carries over from round to round, so only the missing members are added.
        // Ticking one again would untick it.
        while (ticked < count) {
            list.addCheckItem(QStringLiteral("uuid-%1").arg(101 + ticked));
            ++ticked;
        }
        EXPECT_EQ(list.selectedScrollOffset.value(), offset) << count << " ticked";
    }
    list.addCheckItem(QStringLiteral("uuid-101"));
    EXPECT_EQ(list.selectedList.value().size(), 8) << "a second tap unticks";
    EXPECT_FALSE(list.getCheckStatus(QStringLiteral("uuid-101")));
}

TEST_F(InputHelpersTest, AllMembersHandsTheTickedOnesAndTheAllEntryInOneCall) {
    members = {member(101, QStringLiteral("Ann")), member(102, QStringLiteral("Ben")),
               member(103, QStringLiteral("Cy"))};
    MemberListSelectController& list = picker();
    app::ChatInputController& input = chat->iController();
    input.contentController.setValue(QStringLiteral("hi @"), 4);
    input.contentController.buildTextSpan();
    // Ben is ticked before Ann, against the order of the list, to show below that the mentions
    // keep the order of ticking.
    list.addCheckItem(QStringLiteral("uuid-102"));
    list.addCheckItem(QStringLiteral("uuid-101"));
    chat->isAtListVisible.setValue(true);
    list.selectedAllMember();
    EXPECT_FALSE(chat->isAtListVisible.value());
    const std::vector<app::AtMention>& mentions = input.contentController.atList;
    ASSERT_EQ(mentions.size(), 3u);
    EXPECT_EQ(mentions[0].userId, QStringLiteral("102"));
    EXPECT_EQ(mentions[1].userId, QStringLiteral("101"));
    // The entry for everyone has the id -1 and follows the members that were ticked.
    EXPECT_EQ(mentions[2].userId, QStringLiteral("-1"));
    EXPECT_TRUE(list.selectedList.value().isEmpty());
    // The map may keep its keys after the hand-over, so the status of each is checked and not
    // whether the map is empty.
    for (const QString& uuid : list.tickMap.value().keys()) {
        EXPECT_FALSE(list.getCheckStatus(uuid)) << uuid.toStdString();
    }
}

TEST_F(InputHelpersTest, ADesktopPickLeavesTheSheetsTicksAlone) {
    members = {member(101, QStringLiteral("Ann")), member(102, QStringLiteral("Ben"))};
    MemberListSelectController& list = picker();
    list.addCheckItem(QStringLiteral("uuid-101"));
    chat->iController().contentController.setValue(QStringLiteral("@"), 1);
    chat->iController().contentController.buildTextSpan();
    // Index 1 is Ben, while the tick is on Ann. A pick that went through the shared ticks would
    // change the selection or hand over Ann as well.
    list.pcSelectedFinish(list.memberList.value().at(1));
    EXPECT_EQ(chat->iController().contentController.atList.size(), 1u);
    EXPECT_TRUE(list.getCheckStatus(QStringLiteral("uuid-101")));
    EXPECT_EQ(list.selectedList.value().size(), 1);
}

TEST_F(InputHelpersTest, AFailedMemberRequestKeepsTheHeldList) {
    members = {member(101, QStringLiteral("Ann")), member(102, QStringLiteral("Ben"))};
    MemberListSelectController& list = picker();
    // Replaces the handler only after the first page has been read, so there is a list to lose
    // when the second reading fails.
    server.on(kMembersPath, fakes::ApiAnswer::failure(500, QStringLiteral("busy")));
    list.getFriendsList();
    drain();
    EXPECT_EQ(namesOf(list.memberList.value()), (QStringList{QStringLiteral("Ann"), QStringLiteral("Ben")}));
}

} // namespace
