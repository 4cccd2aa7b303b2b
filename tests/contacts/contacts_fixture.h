#pragma once

#include "tests/http/http_fixture.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/messaging/message_management_service.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"

#include <QStringList>

namespace contacts_tests {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

inline const QString kApplyList = QStringLiteral("manage/friend/apply_list");
inline const QString kApplyCount = QStringLiteral("manage/friend/apply_count");

inline app::FriendList contact(qint64 userId, const QString& nick, const QString& remark = {}) {
    app::FriendList made;
    made.userId = userId;
    made.id = userId;
    made.nickName = nick;
    if (!remark.isNull()) {
        made.friendRemark = remark;
    }
    made.userUUid = QStringLiteral("uuid-%1").arg(userId);
    made.chatChannelName = QStringLiteral("chpeer%1").arg(userId, 4, 10, QLatin1Char('0'));
    made.avatar = QStringLiteral("https://img.example/%1.png").arg(userId);
    made.randomUid = 1000 + userId;
    return made;
}

// The real client and repository against the fake API (the response cache in a SQLite file), the contact
// store of the process filled by the tests, the preferences in a temporary file, the toasts, console lines
// and log lines collected, and the UI timers moved by hand.
class ContactsFixture : public http_tests::HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::PreferencesStore::instance().clear();
        app::UserData::instance().setUserId(userId);
        framework::Registry::instance().clear();
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(
                *client,
                [this] {
                    return app::HttpSession{[this] { return token; }, [this] { return userId; }};
                }),
            QString::fromLatin1(app::RepositoryImpl::kTag), true);
        window.resize(800, 600);
        app::OverlayHost::install(&window);
        window.show();
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
        app::FileUtils::setStore({[this](const QString& text) { logLines << text; }, [] {}});
        store().friends.clear();
        store().services.clear();
        store().friendCount = 0;
        app::MessageManagementService::instance().messageBodyList.clear();
        // What the page asks when it becomes ready, until a test answers otherwise.
        server.on(kApplyList, ApiAnswer::success(Json{{"total", 0}, {"list", Json::array()}}));
        server.on(kApplyCount, ApiAnswer::success(Json{{"count", 0}}));
    }

    void TearDown() override {
        testing_support::spin();
        framework::Registry::instance().clear();
        testing_support::spin();
        store().friends.clear();
        store().services.clear();
        store().friendCount = 0;
        app::MessageManagementService::instance().messageBodyList.clear();
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
        app::ConsoleLog::setSink({});
        app::FileUtils::setStore({});
        app::PreferencesStore::instance().unload();
        HttpFixture::TearDown();
    }

    static app::ContactManageSevice& store() { return app::MessageManagementService::instance().contacts(); }

    // The contacts page's controller, registered as the main page registers it (its ready step not run).
    app::ContactsNewController& contactsPage() {
        framework::Registry& registry = framework::Registry::instance();
        if (auto* found = registry.tryFind<app::ContactsNewController>()) {
            return *found;
        }
        app::ContactsNewController& page = registry.put(std::make_unique<app::ContactsNewController>());
        // Its ready step reloads the requests and their count: let that end before the test begins.
        EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kApplyCount).isEmpty(); }));
        testing_support::spin(std::chrono::milliseconds(50));
        server.clearRequests();
        return page;
    }

    void storeFriends(const QList<app::FriendList>& friends) {
        for (const app::FriendList& each : friends) {
            store().friends.add(*each.userId, each);
        }
    }

    static QStringList namesOf(const QList<app::FriendList>& friends) {
        QStringList names;
        for (const app::FriendList& each : friends) {
            names << each.name();
        }
        return names;
    }

    // The toasts on screen now.
    QStringList toasts() const {
        QStringList texts;
        for (app::TextToastView* view : window.findChildren<app::TextToastView*>()) {
            texts << view->text();
        }
        return texts;
    }

    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    QWidget window;
    QStringList console;
    QStringList logLines;
};

} // namespace contacts_tests
