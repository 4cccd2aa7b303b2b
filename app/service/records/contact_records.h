#pragma once

#include "app/service/records/record_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

// The contact, group and member records as the API returns them and the contact tables store them. The
// maps they read and write keep the server's keys; the names and letters derived for display belong to
// the contact lists.

// One contact: a friend, a temporary contact or a search hit.
struct FriendList {
    using Json = records::Json;

    bool indexHeader = false;
    std::optional<bool> isSelected;
    bool isGroupMember = false;
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<qint64> randomUid; // "random_uid"
    std::optional<QString> userUUid;
    std::optional<QString> nickName;
    std::optional<QString> avatar;
    std::optional<qint64> sex;
    QString desc; // absent reads as empty text
    std::optional<QString> selfChannelName;
    std::optional<QString> chatChannelName;
    std::optional<QString> randomNo;
    std::optional<QString> friendRemark;
    std::optional<qint64> latestTimeToken;
    bool isBlackState = false;
    bool isBlackStatedBy = false;
    qint64 isFriend = 0;                  // "is_friend"
    std::optional<qint64> createTimeLong; // "create_time_long"
    std::optional<QString> createTime;    // as the server or the row wrote it
    std::optional<qint64> timedMsgLong;   // "timed_msg_long"
    bool isFriendRemarkMatched = false;
    bool isNickNameMatched = false;
    std::optional<qint64> openWallet;     // "open_wallet"
    std::optional<qint64> officialVerify; // "official_verify"
    bool isCancelAccount = false;
    std::optional<qint64> type;
    std::optional<qint64> status;
    std::optional<qint64> isVoice; // "is_voice"; 2: notifications off

    // Never rejects a contact: a value of the wrong kind is reported on the console and the fields read
    // before it are kept.
    [[nodiscard]] static FriendList fromJson(const Json& map);
    // The row of "friend_contacts" (24 keys; "is_voice" is not kept there).
    [[nodiscard]] Json toJson() const;
};

// One group member.
struct Members {
    using Json = records::Json;

    bool indexHeader = false;
    std::optional<bool> isSelected;
    std::optional<QString> id; // a text, unlike a contact's id
    std::optional<qint64> groupId;
    std::optional<qint64> userId;
    std::optional<qint64> randomUid; // "random_uid"
    std::optional<QString> userUUid;
    std::optional<QString> avatar;
    std::optional<qint64> sex;
    std::optional<QString> selfChannelName;
    std::optional<qint64> memberType; // 1 owner, 2 member, 3 administrator
    std::optional<qint64> isForbidChat;
    std::optional<qint64> isAllowInvite;
    std::optional<QString> createTime;
    std::optional<QString> updateTime;
    std::optional<qint64> status;
    std::optional<QString> nickName;
    std::optional<QString> friendRemark; // an empty remark reads as none
    std::optional<QString> randomNo;
    bool isCancelAccount = false;
    bool isFriendRemarkMatched = false;
    bool isNickNameMatched = false;

    [[nodiscard]] static Members fromJson(const Json& map);
    [[nodiscard]] Json toJson() const;
};

// One group with its members.
struct GroupModel {
    using Json = records::Json;

    std::optional<qint64> id;
    std::optional<QString> chatGroupName; // an empty name reads as none
    std::optional<QString> description;
    std::optional<qint64> groupType;
    std::optional<QString> groupPwd;
    std::optional<qint64> groupPwdOn;
    std::optional<qint64> isAllowInvite;
    std::optional<QString> groupAvatar; // an empty address reads as none
    std::optional<qint64> memberCount;
    std::optional<qint64> status;
    std::optional<qint64> creatorId;
    std::optional<QString> groupChannelName;
    std::optional<qint64> latestTimeToken;
    std::optional<QString> createTime;
    std::optional<QString> updateTime;
    std::optional<qint64> updateTimeLong;
    std::optional<qint64> currentMemberJoinTime; // "current_member_join_time"
    std::optional<std::vector<Members>> list;
    std::optional<qint64> currentMemberType; // "current_member_type"
    std::optional<qint64> isVoice;           // "is_voice"
    std::optional<qint64> timedMsgLong;      // "timed_msg_long"
    std::optional<qint64> isTimedManager;    // "is_timed_manager"
    std::optional<qint64> isTimedMember;     // "is_timed_member"

    // Reads a server map or a "group_contacts" row (whose "list" is the members' JSON text).
    [[nodiscard]] static GroupModel fromJson(const Json& map);
    [[nodiscard]] Json toJson() const;
    // The "group_contacts" row: "list" as JSON text ("null" without members), the join password not kept.
    [[nodiscard]] Json toDatabaseJson() const;
};

struct FriendsModel : records::Page<FriendList> {
    [[nodiscard]] static FriendsModel fromJson(const Json& map);
};

struct TempFriendsModel : records::Page<FriendList> {
    [[nodiscard]] static TempFriendsModel fromJson(const Json& map);
};

// A page of groups; a group whose channel already came earlier in the page is skipped.
struct GroupsModel : records::Page<GroupModel> {
    [[nodiscard]] static GroupsModel fromJson(const Json& map);
};

struct GroupMembersModel : records::Page<Members> {
    [[nodiscard]] static GroupMembersModel fromJson(const Json& map);
};

// The number of pending friend requests.
struct FriendsApplyModel {
    std::optional<qint64> count;

    [[nodiscard]] static FriendsApplyModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// One conversation the server keeps pinned to the top of the list.
struct TopMessageModel {
    std::optional<QString> chatChannelName; // "chat_channel_name"

    [[nodiscard]] static TopMessageModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

struct TopMessageListModel {
    std::optional<std::vector<TopMessageModel>> list;

    [[nodiscard]] static TopMessageListModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// The combined search over friends, groups and service accounts. The service accounts stay the map the
// server sent (the service-account records read it).
struct FriendsAndGroupModel {
    std::optional<FriendsModel> friendList;
    std::optional<GroupsModel> groupList;
    records::Json serviceList;

    [[nodiscard]] static FriendsAndGroupModel fromJson(const records::Json& map);
};

} // namespace app
