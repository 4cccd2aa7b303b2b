/*
 * Prepares the app's shared state for tests of the contact pages and offers helpers to feed and
 * observe them. SetUp fills the user data, the repository, the conversations and the event
 * subscription on top of the base fixture's store and client; TearDown takes them away while what
 * they rely on still exists. Bob's record comes from one JSON map, used as a server answer, as a
 * parsed record or as a stored friend. The reading helpers return what has arrived so far, so a
 * test waits or calls drain() before using them.
 */
#pragma once

#include "app/contacts/contacts_details_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/core/translation_service.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/messaging_events.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tests/conversation_store/store_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace details_test {

using namespace store_test;
using app::FriendList;

inline const QString kFriendInfoPath = QStringLiteral("manage/friend/friend_info/uuid");
inline const QString kApplyPath = QStringLiteral("manage/friend/apply");
inline const QString kRemovePath = QStringLiteral("manage/friend/remove");
inline const QString kUpdatePath = QStringLiteral("manage/friend/update/friend_info");
inline const QString kFollowPath = QStringLiteral("seracc/service/follow");
inline const QString kLookUpPath = QStringLiteral("manage/friend/friend_info/randomid");
inline const QString kUsagePath = QStringLiteral("manage/config/app/operate/log");
inline const QString kComplaintPath = QStringLiteral("manage/chatfile/app/complaint");

// Bob has two channels: the first belongs to the conversation with him, the second is his own.
// Notices must reach the right one, so the tests check them separately.
inline const QString kBobChannel = QStringLiteral("chbob0012");
inline const QString kBobOwnChannel = QStringLiteral("chselfbob12");
inline const QString kServiceChannel = QStringLiteral("chsnnews0001");

// Expected texts go through the same translation as the app's, so a test names the key and not the
// wording.
inline QString tr(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

// The contact pages over the real stores: the conversation and contact stores with the per-user database
// on a temporary file, the API fake and the real-time fake over HTTPS on loopback. The contact pages reach
// the stores through a ContactConversations over this test's store.
class DetailsTest : public StoreTest {
protected:
    void SetUp() override {
        // Goes first, because the client and the store used below come from the base class.
        StoreTest::SetUp();
        app::TranslationService::installBuiltInTables();
        // A fixed locale keeps the translated texts independent of the machine's settings.
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        // One instance serves the whole process, so the values are set again for each test.
        app::UserData& shared = app::UserData::instance();
        shared.setUuid(kOwnUuid);
        shared.setUserId(kOwnUserId);
        shared.setUserChannel(kOwnChannel);
        shared.setNickName(QStringLiteral("Me"));
        // Takes the parts already installed and changes just the user id, so the others stay as
        // they were.
        app::MessagingParts parts = app::messagingParts();
        parts.ownUserId = [] { return kOwnUserId; };
        app::installMessagingParts(std::move(parts));
        // Registered under the repository's tag; TearDown has to pass the same tag to remove it.
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(
                *client,
                [] {
                    return app::HttpSession{[] { return kToken; }, [] { return kOwnUserId; }};
                }),
            QString::fromLatin1(app::Repository::kTag));
        conversations = std::make_unique<app::ContactConversations>(*store);
        // Hands over a plain pointer while the fixture keeps ownership, so TearDown installs null
        // before the object goes.
        app::ContactConversations::install(conversations.get());
        startRealtime();
        // The handler captures this fixture, so the subscription must not outlive it. Contact
        // events are kept by type alone and remark changes as whole events; other events match
        // neither cast and are dropped.
        events = app::IMEventBus::instance().on<app::IMEvent>([this](const app::IMEvent& event) {
            if (const auto* contacts = dynamic_cast<const app::ContactsEvent*>(&event)) {
                contactsEvents.push_back(contacts->type);
            }
            if (const auto* remark = dynamic_cast<const app::ChangeRemarkEvent*>(&event)) {
                remarkEvents.push_back(*remark);
            }
        });
    }

    void TearDown() override {
        // Tests that never called showOverlayWindow() have no window. Where there is one, the
        // overlays are dismissed while their host still exists.
        if (overlayWindow) {
            if (app::OverlayHost* host = app::OverlayHost::current()) {
                host->dismissAll();
            }
            overlayWindow.reset();
        }
        // Cancelled before draining, so events from the remaining work are no longer recorded.
        events.cancel();
        drain();
        framework::Registry& registry = framework::Registry::instance();
        // These removals run for each test, also when it registered none of these types. A test
        // that registers a further controller has to remove it itself before calling this.
        registry.remove<app::RemoteDataSource>(QString::fromLatin1(app::RemoteDataSource::kTag), true);
        registry.remove<app::ContactsDeatilsController>({}, true);
        registry.remove<app::PcMainContactController>({}, true);
        // What opening a chat made.
        registry.remove<app::PcMainChatController>({}, true);
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::ChatInputController>({}, true);
        registry.remove<app::ChatUsefulExpressionsController>({}, true);
        registry.remove<app::MemberListSelectController>({}, true);
        registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
        // Lets work set off by the removals finish while the conversations and the store are still
        // in place.
        drain();
        app::ContactConversations::install(nullptr);
        StoreTest::TearDown();
    }

    // Lets the work started without waiting reach the database, the fakes and the event bus.
    void drain() {
        // One piece of work can start the next, such as an answer that leads to a published
        // notice, so a single round may be too few. Four rounds are a fixed number and no
        // guarantee; use waitUntil for a particular result.
        for (int round = 0; round < 4; ++round) {
            settle();
            QCoreApplication::processEvents();
        }
    }

    // Bob, user 12, as the server sends his record.
    static Json bobMap(qint64 isFriend = 1, Json extra = Json::object()) {
        Json map{{"userId", 12},
                 {"userUUid", "bob-uuid"},
                 {"nickName", "Bob"},
                 {"avatar", ""},
                 {"randomNo", "im20481"},
                 {"selfChannelName", kBobOwnChannel.toStdString()},
                 {"chatChannelName", kBobChannel.toStdString()},
                 {"is_friend", isFriend}};
        // Fields in extra win over the defaults and new ones are added. A null value overwrites
        // the field but keeps its key: {"chatChannelName", nullptr} sends a null channel name.
        map.update(extra);
        return map;
    }
    static FriendList bob(qint64 isFriend = 1, Json extra = Json::object()) {
        return FriendList::fromJson(bobMap(isFriend, std::move(extra)));
    }
    // Bob as a stored friend, with his conversation.
    void storeBob(Json extra = Json::object()) {
        // A failed ASSERT leaves this helper but not the calling test, which runs on with the
        // failure recorded.
        ASSERT_TRUE(run(contacts().addFriend(bob(1, std::move(extra)))));
    }

    // A controller of the test's repository, registered where the views and the pane look for it.
    app::ContactsDeatilsController& details(std::optional<FriendList> record = std::nullopt,
                                            QMap<QString, QString> parameters = {}) {
        // The registry takes ownership, so the returned reference holds until the controller is
        // removed there, at the latest in TearDown.
        auto made = std::make_unique<app::ContactsDeatilsController>(*repository, std::move(record),
                                                                     std::move(parameters));
        return framework::Registry::instance().put(std::move(made));
    }

    std::vector<Json> bodiesTo(const QString& path) const {
        std::vector<Json> bodies;
        for (const ApiRequest& request : api.requestsTo(path)) {
            bodies.push_back(request.json());
        }
        return bodies;
    }

    // The maps published on a channel without the stamps the real-time client adds.
    std::vector<Json> plainPublished(const QString& channel) const {
        // Works on a copy, so the stamps stay in what the fake has recorded.
        std::vector<Json> maps = publishedOn(channel);
        for (Json& map : maps) {
            // The stamps are added on sending, so a test could not write down an equal message
            // with them in it.
            map.erase("sendTimeToken");
            map.erase("messageId");
        }
        return maps;
    }

    // The control messages published on a channel whose "text" is the given word.
    std::vector<Json> publishedWord(const QString& channel, const char* word) const {
        std::vector<Json> maps;
        for (const Json& map : plainPublished(channel)) {
            // A message without a "text" counts as an empty word and is passed over. The
            // comparison is exact and respects case.
            if (map.value("text", std::string()) == word) {
                maps.push_back(map);
            }
        }
        return maps;
    }

    // Usage codes go to the API fake (removed again in TearDown); usageCodes lists those reported.
    void reportUsageCodes() {
        api.on(kUsagePath, ApiAnswer::success());
        // The pointer is converted to the interface type so that the entry is registered as
        // RemoteDataSource, the type TearDown removes, and not as its implementation.
        framework::Registry::instance().put(
            std::unique_ptr<app::RemoteDataSource>(
                std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; })),
            QString::fromLatin1(app::RemoteDataSource::kTag));
    }
    QStringList usageCodes() const {
        QStringList codes;
        for (const Json& body : bodiesTo(kUsagePath)) {
            // A body without the field adds an empty entry, so the list is as long as the number
            // of reports.
            codes << QString::fromStdString(body.value("current_spstring", std::string()));
        }
        return codes;
    }

    // A shown window of the given size whose overlay host carries the dialogs and pop-ups.
    void showOverlayWindow(QSize size) {
        // The window is stored before anything can fail, so TearDown cleans it up even when it is
        // not exposed in time.
        overlayWindow = std::make_unique<QWidget>();
        overlayWindow->resize(size);
        app::OverlayHost::install(overlayWindow.get());
        overlayWindow->show();
        QApplication::setActiveWindow(overlayWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlayWindow.get()));
    }

    std::unique_ptr<QWidget> overlayWindow;
    std::unique_ptr<app::ContactConversations> conversations;
    app::IMEventSubscription events;
    // Both lists keep the order of arrival and start with the subscription in SetUp, so they also
    // hold events from a test's preparation, such as storing a friend.
    std::vector<app::ContactsEventType> contactsEvents;
    std::vector<app::ChangeRemarkEvent> remarkEvents;
};

} // namespace details_test
