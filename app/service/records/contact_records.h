#pragma once

#include "app/service/database/row_forms.h"
#include "app/service/records/record_json.h"
#include "app/service/records/service_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app {

// The contact, group and member records as the API returns them and the contact tables store them. The
// maps they read and write keep the server's keys. Contacts and members are also the entries of the
// alphabetical index lists: each answers its index letter and whether it shows the letter's header.

// A date and time as the server and the contact rows write it, to the microsecond.
struct RecordDateTime {
    QDateTime time;       // local, or UTC for a text that ended in "Z" or carried an offset
    int microseconds = 0; // below the millisecond, 0 to 999

    // "yyyy-MM-dd HH:mm:ss" with an optional fraction of up to six digits and an optional "Z" or offset
    // ("T" may stand for the blank); nothing when the text is no date-time.
    [[nodiscard]] static std::optional<RecordDateTime> parse(const QString& text);
    // "yyyy-MM-dd HH:mm:ss.zzz", three more digits when the microseconds are not 0, "Z" for UTC.
    [[nodiscard]] QString text() const;
    // The same in ISO 8601, with "T" between date and time, as the wallet's order records write it.
    [[nodiscard]] QString isoText() const;
    // The same instant in local time.
    [[nodiscard]] RecordDateTime toLocal() const;

    // A date-time key of a wallet record: nothing when missing or null; no text, or a text that is no
    // date-time, throws RecordFormatError; requiredAt throws for a missing or null key too.
    [[nodiscard]] static std::optional<RecordDateTime> at(const records::Json& map, const char* key);
    [[nodiscard]] static RecordDateTime requiredAt(const records::Json& map, const char* key);
    // isoText(), or null when absent.
    [[nodiscard]] static records::Json isoValue(const std::optional<RecordDateTime>& value);
    bool operator==(const RecordDateTime& other) const = default;
};

// The letter of the alphabetical index for a name: the upper-cased first letter of its pinyin when it is
// A to Z, else "#" (also for an empty name).
[[nodiscard]] QString indexLetterOf(const QString& name);

struct Members;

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
    // Absent in the map: the time of reading; a text that is no date-time: none.
    std::optional<RecordDateTime> createTime;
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
    // The columns of "friend_contacts".
    [[nodiscard]] static const TableFields& tableFields() { return FriendRow::tableFields(); }
    // A group member seen as a contact (calls, cards, pickers).
    [[nodiscard]] static FriendList fromMember(const Members& member);

    // The remark when set, else the nickname, else empty text.
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString showName() const { return name(); }
    // The IM number without its "im".
    [[nodiscard]] QString imCode() const;
    // The pinyin of the remark when it is not blank, else of the trimmed nickname.
    [[nodiscard]] QString userNamePinyin() const;
    // The index letter; empty for a contact without a user id, which belongs to no letter.
    [[nodiscard]] QString getSuspensionTag() const;
    [[nodiscard]] bool isShowSuspension() const { return indexHeader; }
    void setShowSuspension(bool shown) { indexHeader = shown; }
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

    // The remark when set, else the nickname, else empty text.
    [[nodiscard]] QString name() const;
    [[nodiscard]] bool isContainRemarkName() const {
        return friendRemark && !friendRemark->trimmed().isEmpty();
    }
    [[nodiscard]] QString getSuspensionTag() const;
    [[nodiscard]] bool isShowSuspension() const { return indexHeader; }
    void setShowSuspension(bool shown) { indexHeader = shown; }

    // The values copyWith changes; an absent one keeps the copied member's.
    struct Changes {
        std::optional<QString> avatar;
        std::optional<QString> friendRemark;
        std::optional<QString> nickName;
        std::optional<QString> selfChannelName;
        std::optional<qint64> userId;
        std::optional<QString> userUUid;
    };
    // A changed copy of what a member is made with: the IM number, the selection and the cancelled mark
    // are not carried over.
    [[nodiscard]] Members copyWith(const Changes& changes) const;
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
    [[nodiscard]] static const TableFields& tableFields() { return GroupRow::tableFields(); }

    // The title of a group without a name: each member's remark or nickname (empty text for neither),
    // joined by "、"; empty text without a member list.
    [[nodiscard]] QString defaultGroupName() const;
    // Each member's avatar (empty text for none); none without a member list.
    [[nodiscard]] std::optional<QStringList> avatars() const;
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

// The combined search over friends, groups and service accounts.
struct FriendsAndGroupModel {
    std::optional<FriendsModel> friendList;
    std::optional<GroupsModel> groupList;
    std::optional<ServiceNumberModel> serviceList;

    [[nodiscard]] static FriendsAndGroupModel fromJson(const records::Json& map);
};

} // namespace app
