/*
 * Sets up the world the people pickers run in: a fake API server, stored preferences for user 7,
 * translations, the app's routes and a window with overlays. Helpers build people in two shapes,
 * JSON entries as the server sends them and the model objects the logics hold. Tests script the
 * server, open a page through the navigator or the overlay host, and then read the toasts and
 * console lines collected here. Much of this lives in process-wide singletons, so SetUp() starts
 * from a cleared registry and TearDown() undoes the rest in a fixed order.
 */
#pragma once

#include "app/calls/call_invite_pickers.h"
#include "app/calls/room/invite_pages.h"
#include "app/calls/window/pc_select_member_page.h"
#include "app/core/console_log.h"
#include "app/core/translation_service.h"
#include "app/messaging/contact_manage_service.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "engine/engine.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "platform/multi_window.h"
#include "tests/http/http_fixture.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace people_test {

using Json = nlohmann::ordered_json;
using fakes::ApiAnswer;
using testing_support::waitUntil;

inline const QString kMembersPath = QStringLiteral("manage/group/member_list");
inline const QString kOwnUuid = QStringLiteral("own-uuid");
inline const QString kOwnChannel = QStringLiteral("chself0001");
inline const QString kGroupChannel = QStringLiteral("chgpdev501");

// A member entry of the server's member list.
inline Json memberEntry(qint64 id, const QString& nickName, const QString& uuid, const QString& remark = {},
                        bool cancelled = false)
{
    // Every key is written, even for empty values: a missing remark or uuid goes out as an empty
    // string, not as an absent key. Tests rely on this to send people whose uuid is empty.
    Json entry = Json::object();
    entry["userId"] = id;
    entry["userUUid"] = uuid.toStdString();
    entry["nickName"] = nickName.toStdString();
    entry["friendRemark"] = remark.toStdString();
    entry["selfChannelName"] = ("chself" + std::to_string(id));
    // The key is spelled with an underscore, unlike its neighbours, and the value is offset from
    // the id: id 8 gives 50000008.
    entry["random_uid"] = 50000000 + id;
    // A cancelled account is sent as the number 1 or 0, not as a JSON boolean.
    entry["isCancelAccount"] = cancelled ? 1 : 0;
    return entry;
}

// Builds the model directly, without JSON. The remark is assigned only when there is one, so
// otherwise it keeps the model's default and the nickname is what a search looks at.
inline app::FriendList friendEntry(qint64 id, const QString& nickName, const QString& uuid, const QString& remark = {})
{
    app::FriendList person;
    person.userId = id;
    person.userUUid = uuid;
    person.nickName = nickName;
    if (!remark.isEmpty()) {
        person.friendRemark = remark;
    }
    person.selfChannelName = QStringLiteral("chself") + QString::number(id);
    return person;
}

inline app::ChatUserModel participant(const QString& uuid)
{
    app::ChatUserModel user;
    user.uuid = uuid;
    return user;
}

// The user (id 7) against the fake API, with the app's routes on a navigator in a window with its overlays.
class PeopleFixture : public http_tests::HttpFixture {
protected:
    void SetUp() override
    {
        HttpFixture::SetUp();
        // Drops logics and services an earlier test may have left registered. This has to come
        // before the repository is put in below.
        framework::Registry::instance().clear();
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        app::PreferencesStore& prefs = app::PreferencesStore::instance();
        prefs.setString(QString::fromLatin1(app::prefs::kUserId), QStringLiteral("7"));
        prefs.setString(QString::fromLatin1(app::prefs::kUuid), kOwnUuid);
        prefs.setString(QString::fromLatin1(app::prefs::kChannel), kOwnChannel);
        engine::Project project;
        project.assetsPath = QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets"));
        assets = std::make_unique<engine::Engine>(project, nullptr);
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        // The sink holds this fixture's address, so TearDown() has to replace it before the
        // fixture is destroyed.
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
        // The session is made of functions that read the fixture's token and user id when called,
        // so a test may change either one after setup.
        auto registered = std::make_unique<app::RepositoryImpl>(*client, [this] {
            return app::HttpSession{[this] { return token; }, [this] { return userId; }};
        });
        framework::Registry::instance().put<app::RepositoryImpl>(std::move(registered),
                                                                 QString::fromLatin1(app::Repository::kTag), true);
        QList<framework::RoutePage> routes = app::AppPages::allRouters();
        // An empty page lies under whatever a test opens. TearDown() goes back to this route by
        // name, so the two spellings must agree.
        framework::RoutePage home;
        home.name = QStringLiteral("/home");
        home.page = [] { return new QWidget; };
        routes.append(home);
        navigator = std::make_unique<framework::Navigator>(routes);
        // The static instance is a plain pointer to an object this fixture owns; it is reset to
        // null before the navigator is destroyed.
        framework::Navigator::setInstance(navigator.get());
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(navigator->view());
        host = app::OverlayHost::install(window.get());
        // A toast's content may be the text view itself or a widget that contains it.
        // findChildren() does not return the object it is called on, hence the separate cast
        // first.
        QObject::connect(host, &app::OverlayHost::toastShown, host, [this](QWidget* content) {
            if (auto* text = qobject_cast<app::TextToastView*>(content)) {
                toasts << text->text();
            }
            for (auto* text : content->findChildren<app::TextToastView*>()) {
                toasts << text->text();
            }
        });
        navigator->open(QStringLiteral("/home"));
        window->show();
    }

    void TearDown() override
    {
        // Pages still open close first, so that whoever awaits them is answered while the test lives.
        navigator->backUntil([](const framework::Route& route) { return route.name == QLatin1String("/home"); });
        testing_support::spin(std::chrono::milliseconds(20));
        // Handlers that capture the fixture go first, then the navigator instance and the
        // registry. The spins let deferred deletions run while the navigator and the window still
        // exist.
        platform::MultiWindow::instance().reset();
        framework::Navigator::setInstance(nullptr);
        framework::Registry::instance().clear();
        testing_support::spin();
        navigator.reset();
        testing_support::spin();
        window.reset();
        app::ConsoleLog::setSink({});
        app::PreferencesStore::instance().unload();
        assets.reset();
        HttpFixture::TearDown();
    }

    // The member list answers these entries, sliced to the page asked for.
    void membersAre(const Json& entries)
    {
        // The entries are captured by value because the handler runs long after this call has
        // returned.
        server.on(kMembersPath, [entries](const fakes::ApiRequest& request) {
            const Json body = request.json();
            // Only the page size shapes the answer; the requested page number is not read and the
            // slice starts at the first entry. With 61 entries and a size of 50, the list holds 50
            // while total still says 61.
            const qint64 size = body.value("pageSize", 50);
            Json list = Json::array();
            for (std::size_t index = 0; index < entries.size() && qint64(index) < size; ++index) {
                list.push_back(entries[index]);
            }
            return ApiAnswer::success(
                Json{{"pageNum", 0}, {"pageSize", size}, {"total", entries.size()}, {"list", list}});
        });
    }

    std::unique_ptr<engine::Engine> assets;
    std::unique_ptr<framework::Navigator> navigator;
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
    // Texts of the toasts shown so far, in order; a test can wait on this list to learn that a
    // failure was reported.
    QStringList toasts;
    QStringList console;
};

} // namespace people_test
