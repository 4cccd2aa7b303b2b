#pragma once

#include "app/conversation/friend_chat_info_controllers.h"
#include "app/conversation/time_limited_message_controller.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "framework/registry.h"
#include "tests/open_chat/open_chat_fixture.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace chat_settings_test {

using namespace open_chat_test;

inline const QString kFriendInfoPath = QStringLiteral("manage/friend/friend_info/uuid");
inline const QString kFriendUpdatePath = QStringLiteral("manage/friend/update/friend_info");
inline const QString kGroupInfoPath = QStringLiteral("manage/group/info_detail");
inline const QString kGroupUpdatePath = QStringLiteral("manage/group/update_group");
inline const QString kAddBlackPath = QStringLiteral("manage/friend/add/black_list");
inline const QString kRemoveBlackPath = QStringLiteral("manage/friend/del/black_list");

// The contact store as these pages reach it: friends by channel and user id, groups by id.
struct SettingsContacts final : app::ContactStoreLink {
    std::map<QString, app::FriendList> friends; // by chat channel
    std::map<qint64, app::GroupModel> groups;
    std::vector<app::FriendList> updated;
    std::optional<app::FriendList> getfriendByUuid(const QString& uuid) const override {
        for (const auto& [channel, contact] : friends) {
            if (contact.userUUid == uuid) {
                return contact;
            }
        }
        return std::nullopt;
    }
    std::optional<app::GroupModel> groupByChannel(const QString& channel) const override {
        for (const auto& [id, group] : groups) {
            if (group.groupChannelName == channel) {
                return group;
            }
        }
        return std::nullopt;
    }
    void updateModelLastTime(const MessageBodyPtr&) override {}
    std::optional<app::FriendList> findFriendByChannel(const QString& channel) const override {
        const auto found = friends.find(channel);
        return found == friends.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<app::FriendList> friendByUserId(qint64 userId) const override {
        for (const auto& [channel, contact] : friends) {
            if (contact.userId == userId) {
                return contact;
            }
        }
        return std::nullopt;
    }
    std::optional<app::GroupModel> groupById(qint64 groupId) const override {
        const auto found = groups.find(groupId);
        return found == groups.end() ? std::nullopt : std::optional(found->second);
    }
    void updateFriend(const app::FriendList& contact) override {
        updated.push_back(contact);
        if (contact.chatChannelName) {
            friends[*contact.chatChannelName] = contact;
        }
    }
};

struct RecordingPushChannels final : app::PushChannelsLink {
    QStringList added;
    QStringList removed;
    QCoro::Task<> addPushChannels(QStringList channels) override {
        added << channels;
        co_return;
    }
    QCoro::Task<> removePushChannels(QStringList channels) override {
        removed << channels;
        co_return;
    }
};

// The friend "Bob" (user 12) of the one-to-one conversation and the group 42 the user owns, over the real
// send path and the API fake. The conversation open in the chat area is the group's, so a notice that
// lands on the friend's channel was sent there on purpose.
class ChatSettingsTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        app::MessagingParts parts = app::messagingParts();
        parts.contacts = &settingsContacts;
        app::installMessagingParts(std::move(parts));
        app::installPushChannels(&push);
        // The panes and the card make their controllers over the registered repository.
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(
                *client, [this] { return app::HttpSession{[this] { return token; }, [this] { return userId; }}; }),
            QString::fromLatin1(app::Repository::kTag));
        bob.userId = 12;
        bob.userUUid = QStringLiteral("peer-uuid");
        bob.nickName = QStringLiteral("Bob");
        bob.chatChannelName = kPeerChannel;
        bob.randomNo = QStringLiteral("im20481");
        bob.isFriend = 1;
        settingsContacts.friends[kPeerChannel] = bob;
        app::GroupModel stored;
        stored.id = 42;
        stored.groupChannelName = kGroupChannel;
        settingsContacts.groups[42] = stored;
        controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
        framework::Registry::instance().put(std::move(controller));
        openChat = &framework::Registry::instance().find<ChatNewController>();
        drain();
        // The openings' own loads (the friend's and the group's details, members, pins) end before a test
        // counts requests or looks at the top overlay: on a loaded machine they come late and land in it.
        ASSERT_TRUE(openingAnswered());
    }

    void TearDown() override {
        framework::Registry::instance().remove<ChatNewController>({}, true);
        drain();
        framework::Registry::instance().remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        app::installPushChannels(nullptr);
        OpenChatTest::TearDown();
    }

    // The friend record as the server answers it.
    Json bobRecord(std::optional<qint64> timed = std::nullopt, qint64 voice = 1) const {
        Json record{{"userId", 12},
                    {"userUUid", "peer-uuid"},
                    {"nickName", "Bob"},
                    {"chatChannelName", kPeerChannel.toStdString()},
                    {"randomNo", "im20481"},
                    {"is_friend", 1},
                    {"is_voice", voice}};
        if (timed) {
            record["timed_msg_long"] = *timed;
        }
        return record;
    }

    // Waits until a page's fetches at its opening (one at the start, one a frame later) were answered.
    void openingFetched(const QString& path, qsizetype before) {
        ASSERT_TRUE(waitUntil([&] { return server.requestsTo(path).size() >= before + 2; }));
        drain();
    }

    // A published map without the stamps the real-time client adds to every message.
    static Json unstamped(Json map) {
        map.erase("sendTimeToken");
        map.erase("messageId");
        return map;
    }

    std::vector<Json> bodiesTo(const QString& path) const {
        std::vector<Json> bodies;
        for (const fakes::ApiRequest& request : server.requestsTo(path)) {
            bodies.push_back(request.json());
        }
        return bodies;
    }

    SettingsContacts settingsContacts;
    RecordingPushChannels push;
    app::FriendList bob;
    ChatNewController* openChat = nullptr;
};

} // namespace chat_settings_test
