#include "settings_fixture.h"

#include "app/messaging/message_sync.h"
#include "app/settings/notifi_list.h"
#include "app/settings/notifi_setting.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/settings_rows.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

namespace settings_tests {
namespace {

using app::NotifiListController;
using app::NotifiListView;
using app::NotifiSettingController;
using app::NotifiSettingView;

const QString kPushListRoute = QStringLiteral("manage/config/chat/push/config/list");
const QString kPushSaveRoute = QStringLiteral("manage/config/chat/push/config/save");
const QString kGroupsRoute = QStringLiteral("expand/message/group/msg/list");
const QString kProcessRoute = QStringLiteral("expand/message/process");

Json pushList(std::initializer_list<std::pair<int, int>> kindsAndValues) {
    Json list = Json::array();
    for (const auto& [kind, value] : kindsAndValues) {
        list.push_back(Json{{"config_type", kind}, {"config_value", value}, {"create_time", "2024-05-01T09:30:00"}});
    }
    return Json{{"list", list}};
}

void clickSwitch(app::CommonSettingsItem* row) {
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->switchButton(), nullptr);
    QTest::mouseClick(row->switchButton(), Qt::LeftButton);
}

class NotificationSettingTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        signIn();
        granted = true;
        asked = 0;
        opened = 0;
        app::NotificationPermission permission;
        permission.askGranted = [this](std::function<void(bool)> answer) {
            ++asked;
            QTimer::singleShot(0, [answer, now = granted] { answer(now); });
        };
        permission.openSettings = [this] { ++opened; };
        NotifiSettingController::setDefaultPermission(std::move(permission));
        server.on(kPushListRoute, ApiAnswer::success(pushList({})));
    }
    void TearDown() override {
        NotifiSettingController::setDefaultPermission({});
        SettingsFixture::TearDown();
    }

    NotifiSettingController& made() {
        return framework::Registry::instance().put<NotifiSettingController>(std::make_unique<NotifiSettingController>());
    }
    static bool stored(const char* key, bool fallback) {
        return app::PreferencesStore::instance().getBool(QString::fromLatin1(key), fallback);
    }
    static app::CommonSettingsItem* row(QWidget* page, const char* key) {
        return page->findChild<app::CommonSettingsItem*>(QString::fromLatin1(key));
    }

    bool granted = true;
    int asked = 0;
    int opened = 0;
};

TEST_F(NotificationSettingTest, EmptyPreferencesGiveTheDefaultsAndTheServerListDecidesDisplayDetails) {
    struct Case {
        const char* name;
        Json reply;
        std::optional<bool> storedBefore;
        bool displayDetail;
    };
    const Case cases[] = {
        {"empty preferences, no list", Json::object(), std::nullopt, false},
        {"several of kind 1: the last wins", pushList({{1, 1}, {3, 2}, {1, 2}, {1, 1}}), false, true},
        {"several of kind 1, the last off", pushList({{1, 1}, {1, 2}}), true, false},
        {"none of kind 1 keeps the stored value", pushList({{3, 2}, {2, 2}}), true, true},
    };
    for (const Case& c : cases) {
        app::PreferencesStore::instance().clear();
        signIn();
        if (c.storedBefore) {
            app::UserData::instance().setNotificationDisplayDetail(*c.storedBefore);
        }
        server.on(kPushListRoute, ApiAnswer::success(c.reply));
        const int before = static_cast<int>(bodiesTo(kPushListRoute).size());
        NotifiSettingController& settings = made();
        // Read at once from the preferences, before any answer.
        EXPECT_TRUE(settings.receiveSound) << c.name;
        EXPECT_TRUE(settings.sendSound) << c.name;
        EXPECT_FALSE(settings.vibration) << c.name;
        EXPECT_EQ(settings.displayDetail, c.storedBefore.value_or(false)) << c.name;
        ASSERT_TRUE(testing_support::waitUntil([&] {
            return static_cast<int>(bodiesTo(kPushListRoute).size()) > before && asked > 0;
        })) << c.name;
        testing_support::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(settings.displayDetail, c.displayDetail) << c.name;
        EXPECT_EQ(stored(app::prefs::kNotificationDisplayDetail, false), c.displayDetail) << c.name;
        EXPECT_TRUE(settings.notificationEnabled) << c.name;
        EXPECT_EQ(bodiesTo(kPushListRoute).back().json(), (Json{{"pageNum", 1}, {"pangeSize", 10}})) << c.name;
        framework::Registry::instance().remove<NotifiSettingController>();
        testing_support::spin();
    }
}

TEST_F(NotificationSettingTest, ARefusedOrFailedSaveTurnsDisplayDetailsBack) {
    struct Case {
        const char* name;
        ApiAnswer answer;
        bool kept;
    };
    const Case cases[] = {
        {"accepted", ApiAnswer::success(), true},
        {"refused", ApiAnswer::failure(1, QStringLiteral("not now")), false},
        {"no answer", ApiAnswer::drop(), false},
    };
    auto* page = openPage<NotifiSettingView>(QStringLiteral("/notification_setting"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !bodiesTo(kPushListRoute).isEmpty(); }));
    testing_support::spin(std::chrono::milliseconds(50));
    for (const Case& c : cases) {
        app::UserData::instance().setNotificationDisplayDetail(false);
        page->controller()->displayDetail = false;
        emit page->controller()->updated();
        server.on(kPushSaveRoute, c.answer);
        const int before = static_cast<int>(bodiesTo(kPushSaveRoute).size());
        clickSwitch(row(page, "Notifications_display_details"));
        // Switched, stored and drawn at once.
        EXPECT_TRUE(page->controller()->displayDetail) << c.name;
        EXPECT_TRUE(stored(app::prefs::kNotificationDisplayDetail, false)) << c.name;
        EXPECT_TRUE(row(page, "Notifications_display_details")->switchButton()->value()) << c.name;
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return static_cast<int>(bodiesTo(kPushSaveRoute).size()) > before; }))
            << c.name;
        EXPECT_EQ(bodiesTo(kPushSaveRoute).back().json(), (Json{{"config_type", 1}, {"config_value", 1}})) << c.name;
        testing_support::waitUntil([&] { return page->controller()->displayDetail != true; },
                                   std::chrono::milliseconds(c.kept ? 300 : 5000));
        EXPECT_EQ(page->controller()->displayDetail, c.kept) << c.name;
        EXPECT_EQ(stored(app::prefs::kNotificationDisplayDetail, false), c.kept) << c.name;
        EXPECT_EQ(row(page, "Notifications_display_details")->switchButton()->value(), c.kept) << c.name;
        timers.advance(3000);
        testing_support::spin();
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
    }
}

TEST_F(NotificationSettingTest, ThePermissionRowAsksBeforeTheSystemSettingsAndFollowsTheForeground) {
    auto* page = openPage<NotifiSettingView>(QStringLiteral("/notification_setting"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->controller()->notificationEnabled; }));
    app::CommonSettingsItem* permission = row(page, "notification_title");
    EXPECT_TRUE(permission->switchButton()->value());
    EXPECT_EQ(permission->height(), 36);

    // Off asks first; cancel changes nothing.
    clickSwitch(permission);
    auto* popUp = window->findChild<app::MyPopUpBox*>();
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(shownTexts().contains(framework::translate(QStringLiteral("off_notifications_tip"))));
    EXPECT_TRUE(permission->switchButton()->value()) << "the row shows the permission, not the tap";
    ASSERT_NE(popUp->cancelButton(), nullptr);
    QTest::mouseClick(popUp->cancelButton(), Qt::LeftButton);
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(page->controller()->notificationEnabled);
    EXPECT_TRUE(permission->switchButton()->value());
    EXPECT_TRUE(testing_support::waitUntil([&] { return !window->findChild<app::MyPopUpBox*>(); }));

    // Confirming opens the system settings; the row still shows what was read.
    clickSwitch(permission);
    popUp = window->findChild<app::MyPopUpBox*>();
    ASSERT_NE(popUp, nullptr);
    QTest::mouseClick(popUp->okButton(), Qt::LeftButton);
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(permission->switchButton()->value());

    // Back in the foreground the permission is read again.
    granted = false;
    const int before = asked;
    app::AppState::instance().updateAppLifecycleState(app::AppLifecycleState::paused);
    EXPECT_EQ(asked, before);
    app::AppState::instance().updateAppLifecycleState(app::AppLifecycleState::resumed);
    EXPECT_EQ(asked, before + 1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !permission->switchButton()->value(); }));

    // On opens the settings without asking.
    clickSwitch(permission);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(window->findChild<app::MyPopUpBox*>(), nullptr);
}

// Without any desktop settings program on the search path the system switch says where the setting lives.
TEST_F(NotificationSettingTest, WithoutADesktopSettingsProgramTheSystemSettingsSayWhereTheSettingLives) {
    NotifiSettingController::setDefaultPermission({});
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    NotifiSettingController::permission().openSettings();
    qputenv("PATH", path);
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("notification_settings_unavailable"))));
}

TEST_F(NotificationSettingTest, TheLocalSwitchesAreStoredAndBackAtTheirDefaultsAfterASignOut) {
    auto* page = openPage<NotifiSettingView>(QStringLiteral("/notification_setting"));
    ASSERT_NE(page, nullptr);
    clickSwitch(row(page, "notification_sound"));
    clickSwitch(row(page, "Send_beep"));
    clickSwitch(row(page, "notification_vibration"));
    EXPECT_FALSE(stored(app::prefs::kFloatingSound, true));
    EXPECT_FALSE(stored(app::prefs::kSendSound, true));
    EXPECT_TRUE(stored(app::prefs::kFloatingShock, false));
    EXPECT_FALSE(row(page, "notification_sound")->switchButton()->value());
    EXPECT_TRUE(row(page, "notification_vibration")->switchButton()->value());

    app::UserData::instance().removeLoginData();
    signIn(QStringLiteral("43"));
    framework::Registry::instance().remove<NotifiSettingController>();
    testing_support::spin();
    NotifiSettingController& again = made();
    EXPECT_TRUE(again.receiveSound);
    EXPECT_TRUE(again.sendSound);
    EXPECT_FALSE(again.vibration);
    EXPECT_FALSE(again.displayDetail);
}

// ---- the notification centre ----

Json message(qint64 id, int kind, Json content = Json::object()) {
    return Json{{"id", id},
                {"message_templte", kind},
                {"create_time", "2024-05-01T09:30:00Z"},
                {"message_content", std::move(content)}};
}

Json group(int kind, const char* title, Json messages) {
    return Json{{"message_templte", kind}, {"group_title", title}, {"messageg_info", std::move(messages)}};
}

class NotificationCentreTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        signIn();
        // Two known groups of 2 and 0 messages with one of a kind the client does not know between them.
        groups = Json{{"list", Json::array({group(1, "Top-ups",
                                                  Json::array({message(11, 1, Json{{"user_random_id", "860214"},
                                                                                   {"content_a", "A"}}),
                                                               message(12, 1)})),
                                            group(42, "Unknown", Json::array({message(91, 42)})),
                                            group(3, "Joins", Json::array())})}};
        server.on(kGroupsRoute, [this](const fakes::ApiRequest&) { return ApiAnswer::success(groups); });
    }

    NotifiListController& loaded() {
        auto& list = framework::Registry::instance().put<NotifiListController>(std::make_unique<NotifiListController>());
        EXPECT_TRUE(testing_support::waitUntil([&] { return !list.groups().empty(); }));
        return list;
    }

    int listRequests() const { return static_cast<int>(bodiesTo(kGroupsRoute).size()); }

    Json groups;
};

TEST_F(NotificationCentreTest, KnownGroupsAreFlattenedIntoHeaderAndMessageRows) {
    NotifiListController& list = loaded();
    ASSERT_EQ(list.groups().size(), 2u);
    EXPECT_EQ(list.groups()[0].groupIndex, 0);
    EXPECT_EQ(list.groups()[0].headerIndex, 0);
    EXPECT_EQ(list.groups()[1].groupIndex, 1);
    EXPECT_EQ(list.groups()[1].headerIndex, 3);
    EXPECT_EQ(list.groups()[1].messageType, app::NotificationMessageType::joinCLubApplication);
    EXPECT_EQ(list.itemCount(), 4);
    EXPECT_TRUE(bodiesTo(kGroupsRoute).front().json().contains("lang"));

    struct Row {
        int index;
        std::optional<int> header;
        std::optional<qint64> message;
    };
    const Row rows[] = {{-1, std::nullopt, std::nullopt}, {0, 0, std::nullopt}, {1, std::nullopt, 11},
                        {2, std::nullopt, 12},            {3, 1, std::nullopt}, {4, std::nullopt, std::nullopt}};
    for (const Row& r : rows) {
        EXPECT_EQ(list.getGroupHeaderIndex(r.index), r.header) << r.index;
        const std::optional<app::NotifiListMessageModel> found = list.getModelByIndex(r.index);
        EXPECT_EQ(found ? found->id : std::nullopt, r.message) << r.index;
    }
    const app::NotifiListMessageModel first = *list.getModelByIndex(1);
    EXPECT_EQ(first.idString(), QStringLiteral("ID:860214"));
    EXPECT_EQ(first.applicationTypeString(), QStringLiteral("A"));
    EXPECT_EQ(first.timeString(),
              QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(list.getModelByIndex(2)->timeString().isEmpty(), false);
    // The records write themselves back with the same keys.
    const Json back = first.toJson();
    EXPECT_EQ(back.value("message_templte", 0), 1);
    EXPECT_EQ(back["message_content"].value("user_random_id", std::string()), "860214");

    // The page: a header with a badge for the group with messages, none for the empty one.
    auto* page = openPage<NotifiListView>(QStringLiteral("/notification_list"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->row(3) != nullptr; }));
    EXPECT_NE(page->row(0)->findChild<QWidget*>(QStringLiteral("notifiGroupBadge")), nullptr);
    EXPECT_EQ(page->row(3)->findChild<QWidget*>(QStringLiteral("notifiGroupBadge")), nullptr);
    EXPECT_EQ(page->row(1)->findChildren<app::ThrottleButton*>().size(), 2);
    EXPECT_TRUE(page->indexBar()->isVisible());
    EXPECT_EQ(page->indexBar()->height(), qRound(2 * app::NotifiIndexBar::kSlot));
}

TEST_F(NotificationCentreTest, AReplyWithoutAListShowsNoIndexBar) {
    groups = Json::object();
    auto* page = openPage<NotifiListView>(QStringLiteral("/notification_list"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return listRequests() == 1; }));
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(page->controller()->itemCount(), 0);
    EXPECT_FALSE(page->indexBar()->isVisible());
    EXPECT_FALSE(page->indicator()->isVisible());
}

TEST(NotificationIconText, BracedIconKeysBecomeIconsAndUnknownOnesAreDropped) {
    struct Case {
        QString text;
        std::vector<std::pair<QString, QString>> pieces; // text, icon
    };
    const Case cases[] = {
        {QStringLiteral("A{icon_1}B{icon_9}C"),
         {{"A", ""}, {"", "icon_time"}, {"B", ""}, {"C", ""}}},
        {QStringLiteral("{{icon_0}}6 seats{icon_2}"), {{"", "icon_lock"}, {"6 seats", ""}, {"", "icon_people2"}}},
        {QStringLiteral("plain"), {{"plain", ""}}},
        {QStringLiteral("x icon_1 y"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, QString>> got;
        for (const app::IconTextPiece& piece : app::iconTextPieces(c.text)) {
            got.emplace_back(piece.text, piece.icon);
        }
        EXPECT_EQ(got, c.pieces) << c.text.toStdString();
    }
}

TEST_F(NotificationCentreTest, ADecisionReloadsWhateverTheStatusAndAFailedOneKeepsTheList) {
    struct Case {
        const char* name;
        ApiAnswer answer;
        const char* snack;
        bool reloads;
    };
    const Case cases[] = {
        {"accepted", ApiAnswer::success(), "operation_success", true},
        {"refused by the server", ApiAnswer::failure(7, QStringLiteral("already handled")), "operation_failure", true},
        {"no answer", ApiAnswer::drop(), "operation_failure", false},
    };
    NotifiListController& list = loaded();
    for (const Case& c : cases) {
        server.on(kProcessRoute, c.answer);
        const int before = listRequests();
        const int processed = static_cast<int>(bodiesTo(kProcessRoute).size());
        framework::startTask(list.requestMessageProcess(2, 3), QStringLiteral("decision"));
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return static_cast<int>(bodiesTo(kProcessRoute).size()) > processed; }))
            << c.name;
        EXPECT_EQ(bodiesTo(kProcessRoute).back().json(), (Json{{"message_id", 12}, {"process", 3}})) << c.name;
        EXPECT_TRUE(showsText(framework::translate(QString::fromLatin1(c.snack)))) << c.name;
        if (c.reloads) {
            EXPECT_TRUE(testing_support::waitUntil([&] { return listRequests() == before + 1; })) << c.name;
            EXPECT_TRUE(testing_support::waitUntil([&] { return list.groups().size() == 2; })) << c.name;
        } else {
            testing_support::spin(std::chrono::milliseconds(100));
            EXPECT_EQ(listRequests(), before) << c.name;
        }
        EXPECT_EQ(list.groups().size(), 2u) << c.name << ": one load never shows a group twice";
        EXPECT_EQ(list.itemCount(), 4) << c.name;
        EXPECT_FALSE(loadingShown(QString())) << c.name;
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
    }
    // Refusing sends process 4 for the message of that row; a header row sends nothing.
    server.on(kProcessRoute, ApiAnswer::success());
    const int processed = static_cast<int>(bodiesTo(kProcessRoute).size());
    testing_support::await(list.requestMessageProcess(0, 4));
    EXPECT_EQ(static_cast<int>(bodiesTo(kProcessRoute).size()), processed);
    framework::startTask(list.requestMessageProcess(1, 4), QStringLiteral("refuse"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return static_cast<int>(bodiesTo(kProcessRoute).size()) > processed; }));
    EXPECT_EQ(bodiesTo(kProcessRoute).back().json(), (Json{{"message_id", 11}, {"process", 4}}));
}

TEST(NotificationIndexBar, TheSlotIsRoundedTowardZeroAndKeptOnTheBar) {
    struct Case {
        qreal y;
        int groups;
        int slot;
    };
    const Case cases[] = {{-40, 5, 0}, {-5, 5, 0}, {0, 5, 0}, {18.66, 5, 0}, {18.67, 5, 1},
                          {74.7, 5, 4}, {400, 5, 4}, {10, 1, 0}, {10, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(app::NotifiIndexBar::slotAt(c.y, c.groups), c.slot) << c.y << " of " << c.groups;
    }
    EXPECT_NEAR(app::NotifiIndexBar::top(772, 5), (772 - 5 * 18.67) / 2 - 22, 1e-9);
}

TEST_F(NotificationCentreTest, TheIndexBarJumpsToAGroupAndLeavesAVisibleHeaderAtTheEnd) {
    Json many = Json::array();
    for (int kind = 1; kind <= 7; ++kind) {
        Json messages = Json::array();
        // The last group is short, so that at the end of the list the header before it shows too.
        for (int n = 0; n < (kind == 7 ? 1 : 4); ++n) {
            messages.push_back(message(kind * 10 + n, kind, Json{{"user_nickname", "Grace"}, {"content_b", "B"}}));
        }
        many.push_back(group(kind, "Group", messages));
    }
    groups = Json{{"list", many}};
    auto* page = openPage<NotifiListView>(QStringLiteral("/notification_list"));
    ASSERT_NE(page, nullptr);
    NotifiListController* list = page->controller();
    ASSERT_TRUE(testing_support::waitUntil([&] { return list->groups().size() == 7u; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !list->itemPositions.value().isEmpty(); }));
    QWidget* bar = page->indexBar();
    ASSERT_TRUE(bar->isVisible());
    QScrollBar* scroll = page->list()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the list must be longer than the page";
    const auto slotCentre = [](int slot) { return QPoint(8, qRound((slot + 0.5) * app::NotifiIndexBar::kSlot)); };

    // Touch down on the third slot: the list jumps to that group's header and the indicator shows.
    QTest::mousePress(bar, Qt::LeftButton, {}, slotCentre(2));
    EXPECT_EQ(list->currentGroupIndex.value(), 2);
    EXPECT_TRUE(list->indicatorVisible.value());
    EXPECT_TRUE(page->indicator()->isVisible());
    EXPECT_EQ(page->indicator()->y(), qRound(page->indexBarTop() + 2 * app::NotifiIndexBar::kSlot - 0.67));
    EXPECT_EQ(scroll->value(), std::min(scroll->maximum(), page->row(list->groups()[2].headerIndex)->y()));

    // A drag above the bar selects the first group, below it the last; its end hides the indicator.
    QTest::mouseMove(bar, QPoint(8, -60));
    EXPECT_EQ(list->currentGroupIndex.value(), 0);
    EXPECT_EQ(scroll->value(), 0);
    QTest::mouseMove(bar, QPoint(8, 900));
    EXPECT_EQ(list->currentGroupIndex.value(), 6);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(8, 900));
    EXPECT_FALSE(list->indicatorVisible.value());

    // At the end of the list a touch on a group whose header is on screen does not scroll.
    scroll->setValue(scroll->maximum());
    testing_support::spin(std::chrono::milliseconds(20));
    const QList<int> shown = list->itemPositions.value();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_EQ(shown.last(), list->itemCount() - 1);
    int visibleGroup = -1;
    for (const app::NotifiGroupItemModel& item : list->groups()) {
        if (item.headerIndex >= shown.first() && item.groupIndex != list->currentGroupIndex.value()) {
            visibleGroup = item.groupIndex;
            break;
        }
    }
    ASSERT_GE(visibleGroup, 0);
    const int before = scroll->value();
    list->touchIndexBarPosition((visibleGroup + 0.5) * app::NotifiIndexBar::kSlot);
    EXPECT_EQ(list->currentGroupIndex.value(), visibleGroup);
    EXPECT_EQ(scroll->value(), before);
    // A header above the first visible row is still jumped to.
    list->touchIndexBarPosition(0.5 * app::NotifiIndexBar::kSlot);
    EXPECT_EQ(scroll->value(), 0);

    // A tap hides the indicator 100 ms after its release.
    QTest::mousePress(bar, Qt::LeftButton, {}, slotCentre(1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, slotCentre(1));
    EXPECT_TRUE(list->indicatorVisible.value());
    EXPECT_TRUE(testing_support::waitUntil([&] { return !list->indicatorVisible.value(); }));
}

} // namespace
} // namespace settings_tests
