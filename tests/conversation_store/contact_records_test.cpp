#include "app/service/records/contact_records.h"
#include "app/service/records/service_records.h"
#include "platform/pinyin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& item : map.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

std::vector<std::string> columnsOf(const app::TableFields& fields) {
    std::vector<std::string> names;
    for (const app::TableField& field : fields) {
        names.push_back(field.name);
    }
    return names;
}

TEST(ContactRecordForms, ColumnsAndRowKeys) {
    const std::vector<std::string> friendColumns{"userId",
                                                 "random_uid",
                                                 "id",
                                                 "userUUid",
                                                 "nickName",
                                                 "randomNo",
                                                 "avatar",
                                                 "sex",
                                                 "desc",
                                                 "selfChannelName",
                                                 "chatChannelName",
                                                 "friendRemark",
                                                 "isBlackState",
                                                 "isBlackStatedBy",
                                                 "is_friend",
                                                 "latestTimeToken",
                                                 "create_time_long",
                                                 "isCancelAccount",
                                                 "type",
                                                 "status",
                                                 "timed_msg_long",
                                                 "createTime",
                                                 "open_wallet",
                                                 "official_verify"};
    EXPECT_EQ(columnsOf(app::FriendList::tableFields()), friendColumns);
    EXPECT_EQ(app::FriendList::tableFields().front().type, "INT PRIMARY KEY");
    const std::vector<std::string> friendRow{"userId",
                                             "random_uid",
                                             "id",
                                             "userUUid",
                                             "nickName",
                                             "randomNo",
                                             "avatar",
                                             "sex",
                                             "desc",
                                             "selfChannelName",
                                             "chatChannelName",
                                             "friendRemark",
                                             "isBlackState",
                                             "isBlackStatedBy",
                                             "is_friend",
                                             "latestTimeToken",
                                             "create_time_long",
                                             "createTime",
                                             "isCancelAccount",
                                             "type",
                                             "status",
                                             "timed_msg_long",
                                             "open_wallet",
                                             "official_verify"};
    EXPECT_EQ(keysOf(app::FriendList::fromJson(Json{{"userId", 1}}).toJson()), friendRow);

    const std::vector<std::string> groupColumns{"id",
                                                "chatGroupName",
                                                "description",
                                                "groupType",
                                                "groupPwd",
                                                "groupPwdOn",
                                                "isAllowInvite",
                                                "groupAvatar",
                                                "memberCount",
                                                "status",
                                                "creatorId",
                                                "groupChannelName",
                                                "createTime",
                                                "updateTime",
                                                "latestTimeToken",
                                                "updateTimeLong",
                                                "current_member_join_time",
                                                "current_member_type",
                                                "is_voice",
                                                "list",
                                                "timed_msg_long",
                                                "is_timed_manager",
                                                "is_timed_member"};
    EXPECT_EQ(columnsOf(app::GroupModel::tableFields()), groupColumns);
    // Every key of the row has its column.
    std::vector<std::string> rowKeys = keysOf(app::GroupModel::fromJson(Json{{"id", 1}}).toDatabaseJson());
    std::vector<std::string> sortedColumns = groupColumns;
    std::sort(rowKeys.begin(), rowKeys.end());
    std::sort(sortedColumns.begin(), sortedColumns.end());
    EXPECT_EQ(rowKeys, sortedColumns);
}

TEST(ContactRecordForms, CreateTimeForms) {
    struct Case {
        Json value;
        std::optional<std::string> written; // none: the current time is written
        bool isNull = false;
    };
    const std::vector<Case> cases{
        {"2024-01-02 03:04:05.000", "2024-01-02 03:04:05.000"},
        {"2024-01-02 03:04:05", "2024-01-02 03:04:05.000"},
        {"2024-01-02 03:04:05.123456", "2024-01-02 03:04:05.123456"},
        {"2024-01-02 03:04:05.120000", "2024-01-02 03:04:05.120"},
        {"2024-01-02T03:04:05Z", "2024-01-02 03:04:05.000Z"},
        {"2024-01-02 03:04:05.5+02:00", "2024-01-02 01:04:05.500Z"},
        {"not a time", std::nullopt, true},
        {nullptr, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.value.dump());
        Json map{{"userId", 1}};
        if (!item.value.is_null()) {
            map["createTime"] = item.value;
        }
        const Json row = app::FriendList::fromJson(map).toJson();
        if (item.isNull) {
            EXPECT_TRUE(row["createTime"].is_null());
        } else if (item.written) {
            EXPECT_EQ(row["createTime"], *item.written);
            // The row reads back the same.
            EXPECT_EQ(app::FriendList::fromJson(row).toJson()["createTime"], *item.written);
        } else {
            ASSERT_TRUE(row["createTime"].is_string());
            const auto parsed =
                app::RecordDateTime::parse(QString::fromStdString(row["createTime"].get<std::string>()));
            ASSERT_TRUE(parsed);
            EXPECT_LE(std::abs(parsed->time.secsTo(QDateTime::currentDateTime())), 60);
        }
    }
}

TEST(ContactRecordForms, FlagsRoundTripThroughOneAndZero) {
    const Json server{{"userId", 9}, {"isBlackState", 1}, {"isBlackStatedBy", 0}, {"isCancelAccount", 1}};
    const Json row = app::FriendList::fromJson(server).toJson();
    EXPECT_EQ(row["isBlackState"], 1);
    EXPECT_EQ(row["isBlackStatedBy"], 0);
    EXPECT_EQ(row["isCancelAccount"], 1);
    const app::FriendList again = app::FriendList::fromJson(row);
    EXPECT_TRUE(again.isBlackState);
    EXPECT_FALSE(again.isBlackStatedBy);
    EXPECT_TRUE(again.isCancelAccount);
}

TEST(ContactRecordForms, GroupRowsWithAndWithoutMembers) {
    const Json none = app::GroupModel::fromJson(Json{{"id", 1}, {"groupPwd", "secret"}}).toDatabaseJson();
    EXPECT_EQ(none["list"], "null");
    EXPECT_TRUE(none["groupPwd"].is_null());
    EXPECT_FALSE(app::GroupModel::fromJson(none).list.has_value());

    const Json server{{"id", 2},
                      {"list", Json::array({Json{{"id", "7"}, {"userId", 70}, {"nickName", "Ann"}},
                                            Json{{"id", "8"}, {"userId", 80}, {"friendRemark", "Bo"}}})}};
    const app::GroupModel group = app::GroupModel::fromJson(server);
    const Json row = group.toDatabaseJson();
    ASSERT_TRUE(row["list"].is_string());
    const app::GroupModel back = app::GroupModel::fromJson(row);
    ASSERT_TRUE(back.list);
    ASSERT_EQ(back.list->size(), 2u);
    EXPECT_EQ(back.toJson()["list"], group.toJson()["list"]);
}

TEST(ContactRecordForms, AGroupPageKeepsOneGroupPerChannel) {
    const Json page{{"pageNum", 1},
                    {"list", Json::array({Json{{"id", 1}, {"groupChannelName", "chgpa"}},
                                          Json{{"id", 2}, {"groupChannelName", "chgpa"}},
                                          Json{{"id", 3}, {"groupChannelName", "chgpb"}}})}};
    const app::GroupsModel groups = app::GroupsModel::fromJson(page);
    ASSERT_TRUE(groups.list);
    ASSERT_EQ(groups.list->size(), 2u);
    EXPECT_EQ((*groups.list)[0].id, 1);
    EXPECT_EQ((*groups.list)[1].id, 3);
}

TEST(ContactRecordNames, IndexLettersNamesAndPinyin) {
    struct Case {
        const char* name;
        Json map;
        const char* tag;
        const char* display;
    };
    const std::vector<Case> cases{
        {"nickname read z...", Json{{"userId", 1}, {"nickName", "张三"}, {"friendRemark", "  "}}, "Z", "  "},
        {"remark b...", Json{{"userId", 1}, {"nickName", "张三"}, {"friendRemark", "bob"}}, "B", "bob"},
        {"digit", Json{{"userId", 1}, {"nickName", "1st"}}, "#", "1st"},
        {"underscore", Json{{"userId", 1}, {"nickName", "_x"}}, "#", "_x"},
        {"accented letter", Json{{"userId", 1}, {"nickName", "Émile"}}, "E", "Émile"},
        {"no name", Json{{"userId", 1}}, "#", ""},
        {"no user id", Json{{"nickName", "Ann"}}, "", "Ann"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const app::FriendList contact = app::FriendList::fromJson(item.map);
        EXPECT_EQ(contact.getSuspensionTag(), QString::fromUtf8(item.tag));
        EXPECT_EQ(contact.name(), QString::fromUtf8(item.display));
    }
    EXPECT_EQ(app::FriendList::fromJson(Json{{"nickName", " 张三 "}}).userNamePinyin(),
              QStringLiteral("zhang san"));
    EXPECT_EQ(platform::toPinyin(QStringLiteral("A中b 文!")), QStringLiteral("A zhong b   wen !"));
    EXPECT_EQ(platform::toPinyin(QStringLiteral("绿")), QStringLiteral("lü"));
    EXPECT_EQ(platform::toPinyin(QString()), QString());

    EXPECT_EQ(app::Members::fromJson(Json::object()).getSuspensionTag(), QStringLiteral("#"));
    EXPECT_EQ(app::Members::fromJson(Json{{"nickName", "赵"}}).getSuspensionTag(), QStringLiteral("Z"));
    EXPECT_EQ(app::FriendList::fromJson(Json{{"randomNo", "im12345"}}).imCode(), QStringLiteral("12345"));
    EXPECT_EQ(app::FriendList::fromJson(Json::object()).imCode(), QString());
}

TEST(ContactRecordNames, GroupNamesAvatarsAndMembersAsContacts) {
    const app::GroupModel group = app::GroupModel::fromJson(
        Json{{"list", Json::array({Json{{"friendRemark", "Rem"}, {"nickName", "Nick1"}, {"avatar", "a1"}},
                                   Json{{"nickName", "Nick2"}}, Json::object()})}});
    EXPECT_EQ(group.defaultGroupName(), QStringLiteral("Rem、Nick2、"));
    EXPECT_EQ(group.avatars(), (QStringList{QStringLiteral("a1"), QString(), QString()}));
    EXPECT_FALSE(app::GroupModel::fromJson(Json::object()).avatars().has_value());
    EXPECT_EQ(app::GroupModel::fromJson(Json::object()).defaultGroupName(), QString());

    app::Members member = app::Members::fromJson(Json{{"id", "42"},
                                                      {"groupId", 5},
                                                      {"userId", 9},
                                                      {"nickName", "Ann"},
                                                      {"randomNo", "im1"},
                                                      {"isCancelAccount", 1}});
    const app::FriendList contact = app::FriendList::fromMember(member);
    EXPECT_EQ(contact.id, 42);
    EXPECT_TRUE(contact.isGroupMember);
    EXPECT_EQ(contact.isFriend, 0);
    EXPECT_EQ(contact.isSelected, false);
    EXPECT_TRUE(contact.isCancelAccount);
    EXPECT_EQ(app::FriendList::fromMember(app::Members::fromJson(Json{{"id", "x"}})).id, 0);

    app::Members::Changes changes;
    changes.nickName = QStringLiteral("Bea");
    const app::Members copy = member.copyWith(changes);
    EXPECT_EQ(copy.nickName, QStringLiteral("Bea"));
    EXPECT_EQ(copy.userId, 9);
    EXPECT_FALSE(copy.randomNo.has_value());
    EXPECT_FALSE(copy.isSelected.has_value());
    EXPECT_FALSE(copy.isCancelAccount);
}

TEST(ServiceRecords, MenusChannelsAndPages) {
    const app::ServiceModel bare = app::ServiceModel::fromJson(Json{{"id", 3}, {"chatChannelName", "chsn1"}});
    EXPECT_TRUE(bare.menuList.empty());
    EXPECT_EQ(bare.chatChannelName, QStringLiteral("chsn1"));
    const Json written = bare.toJson();
    EXPECT_EQ(written["menu_list"], Json::array());
    EXPECT_FALSE(written.contains("chatChannelName"));

    const Json menu{{"id", 1},
                    {"service_id", 3},
                    {"menu_name", "Help"},
                    {"menu_code", "h"},
                    {"menu_type", 2},
                    {"parent_id", 0},
                    {"menu_url", "u"},
                    {"status", 1},
                    {"create_time", "c"},
                    {"update_time", "u2"},
                    {"description", "d"}};
    const app::ServiceModel withMenu = app::ServiceModel::fromJson(Json{{"menu_list", Json::array({menu})}});
    ASSERT_EQ(withMenu.menuList.size(), 1u);
    EXPECT_EQ(withMenu.menuList[0].toJson(), menu);

    EXPECT_FALSE(app::ServiceNumberModel::fromJson(Json{{"pageNum", 1}}).list.has_value());
    const app::FriendsAndGroupModel search = app::FriendsAndGroupModel::fromJson(
        Json{{"service_list", Json{{"list", Json::array({Json{{"service_name", "S"}}})}}}});
    ASSERT_TRUE(search.serviceList && search.serviceList->list);
    EXPECT_EQ(search.serviceList->list->front().serviceName, QStringLiteral("S"));
}

} // namespace
