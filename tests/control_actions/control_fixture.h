#pragma once

#include "app/messaging/control_actions.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/message_router.h"
#include "tests/conversation_store/store_fixture.h"
#include "tools/dev_server/dev_speaker.h"

#include <QCryptographicHash>

namespace control_test {

using namespace store_test;
using app::ChatMessagePtr;
using app::MessageBodyPtr;
namespace control = app::ControlMessages;

inline const QString kStranger = QStringLiteral("mallory");
inline constexpr qint64 kFriendId = 55;
inline const QString kFriendUuid = QStringLiteral("uuid-55");
inline const QString kFriendChannel = QStringLiteral("chpeer55");
inline constexpr qint64 kGroupId = 42;
inline const QString kGroupChannel = QStringLiteral("chgp42");

struct RemarkTool final : app::MessageToolLink {
    std::vector<std::pair<QString, QString>> changed;
    void changeRemark(const QString& friendUuid, const QString& remark) override {
        changed.emplace_back(friendUuid, remark);
    }
};

// The real stores, dispatcher and control actions of a signed-in user: the API fake over HTTPS, the
// per-user database in a temporary folder and the real-time client against the fake service, where other
// accounts speak through the development server's speaker.
class ControlActionsTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        startRealtime();
        pub->deviceId = QStringLiteral("this-install");
        store->receiveMessage = [this](const ChatMessagePtr& message, const QString& channel) {
            ++received;
            framework::startTask(router.addMessageForChannel(message, channel), QStringLiteral("route"));
        };
        app::ExtensionMessageOptions controls;
        controls.repository = repository.get();
        controls.deviceId = [this] { return pub->deviceId; };
        controls.currentRoute = [this] { return route; };
        controls.storedToken = [this] { return user.token(); };
        controls.ownChannel = [] { return kOwnChannel; };
        controls.quit = [this] { ++quits; };
        dispatcher = std::make_unique<app::ExtensionMessage>(controls);
        app::ControlActionsOptions options;
        options.repository = [this]() -> const app::RepositoryImpl& { return *repository; };
        options.user = [this]() -> app::UserData& { return user; };
        options.currentRoute = [this] { return route; };
        options.back = [this] { pages.append(QStringLiteral("back")); };
        options.replacePage = [this](const QString& page) { pages.append(page); };
        options.raiseFriendRequests = [this] { ++friendRequests; };
        options.dismissOverlay = [this] { ++overlayDismissals; };
        actions = std::make_unique<app::ControlActions>(*store, options);

        app::MessagingParts parts = app::messagingParts();
        parts.controls = dispatcher.get();
        parts.actions = actions.get();
        parts.messageTool = &remarks;
        parts.ownUserId = [] { return kOwnUserId; };
        app::installMessagingParts(std::move(parts));

        addFriend();
        addGroup();
        // The subscription with the conversations' channels, held by the service.
        pub->addNewSubscribe({kOwnChannel, kFriendChannel, kGroupChannel});
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& call : realtime.subscribeCalls()) {
                if (call.channels.contains(kGroupChannel) && call.timetoken > 0) {
                    return realtime.heldSubscribes() >= 1;
                }
            }
            return false;
        }));
    }
    void TearDown() override {
        settle();
        app::installMessagingParts({});
        StoreTest::TearDown();
    }

    void addFriend() {
        ASSERT_TRUE(run(
            contacts().addFriend(app::FriendList::fromJson(friendMap(kFriendId, kFriendChannel)), false)));
    }
    void addGroup() {
        Json map = groupMap(kGroupId, kGroupChannel);
        map["list"] = Json::array({Json{
            {"userId", kFriendId}, {"userUUid", kFriendUuid.toStdString()}, {"nickName", "Friend 55"}}});
        ASSERT_TRUE(run(contacts().addGroup(app::GroupModel::fromJson(map), false)));
        ASSERT_TRUE(run(store->getOrCreateMessageBody(kGroupChannel)));
    }

    [[nodiscard]] devserver::SpeakerService service() const {
        devserver::SpeakerService speaking;
        speaking.origin = realtime.origin();
        speaking.subscribeKey = keys.subscribeKey;
        speaking.publishKey = keys.publishKey;
        speaking.cipherKeyBase64 = keys.cipherKeyBase64;
        speaking.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        return speaking;
    }

    // Publishes as a client configured with the given uuid.
    void publishAs(const QString& uuid, const QString& channel, const Json& map) {
        devserver::DevSpeaker speaker(service(), uuid);
        ASSERT_TRUE(fakes::awaitTask(speaker.publish(channel, map))) << uuid.toStdString();
    }

    // Publishes and waits until the subscription has handed the message to the receive path, and then for
    // the handlers' loop turns and the database.
    void arrive(const QString& uuid, const QString& channel, const Json& map) {
        const int before = received;
        publishAs(uuid, channel, map);
        ASSERT_TRUE(waitUntil([&] { return received > before; }));
        testing_support::spin(std::chrono::milliseconds(200));
        settle();
    }

    int logLinesWith(const QString& part) const {
        int count = 0;
        for (const QString& line : logLines) {
            count += line.contains(part) ? 1 : 0;
        }
        return count;
    }

    static QString digestOf(const QString& text) {
        return QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    app::MessageRouter router{[] {
        app::MessageRouterOptions options;
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.prefetchVoice = [](const QString&) {};
        return options;
    }()};
    std::unique_ptr<app::ExtensionMessage> dispatcher;
    std::unique_ptr<app::ControlActions> actions;
    RemarkTool remarks;
    QString route = QStringLiteral("/pcmain");
    int quits = 0;
    int friendRequests = 0;
    int overlayDismissals = 0;
    int received = 0;
};

} // namespace control_test
