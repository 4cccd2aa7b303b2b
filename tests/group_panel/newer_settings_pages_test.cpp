// The newer layout's group settings pages against the API and real-time fakes: the header, the member section
// and the "more" page by the user's role, the rename and description pages and what their saved texts change,
// and the avatar's upload from a picture or the camera with its failures.
#include "group_panel_fixture.h"

#include "app/groups/br_group_chat_manager_view.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/groups/group_chat_managers_controller.h"
#include "app/groups/group_profile_edits.h"
#include "app/groups/group_profile_pages.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/file_upload_api.h"
#include "app/core/translation_service.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "tests/files/multipart.h"

#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVariantAnimation>

namespace {

using namespace group_panel_test;
using app::BrGroupChatManagerView;
using app::BrGroupSettingView;
using app::GroupChatManagerController;
using app::GroupEditResults;
using app::GroupModifyDescriptionController;
using app::GroupModifyNameController;

const QString kSettingsUsagePath = QStringLiteral("manage/config/app/operate/log");
// A channel other than kGroupChannel, so a test can tell whether a notice went to the group's own
// channel or to the conversation that happens to be open.
const QString kElsewhereChannel = QStringLiteral("chgroup-elsewhere");

// Shared ground for the settings pages. A test answers the record, calls openSettings() to load
// the controller and then openPage() to build the view over it. The views take the controller by
// reference, while the registry owns it, so a view has to be deleted before its controller is
// removed.
class SettingsPagesTest : public GroupPanelTest {
protected:
    void SetUp() override {
        GroupPanelTest::SetUp();
        // Registered under the class's tag, and TearDown has to pass the same tag to take it out
        // again.
        framework::Registry::instance().put<app::RemoteDataSource>(
            std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; }),
            QString::fromLatin1(app::RemoteDataSource::kTag), true);
        // Answered up front because the pages report usage on their own, also in tests that never
        // look at the codes.
        server.on(kSettingsUsagePath, ApiAnswer::success());
    }

    // The views go first because they refer to the controllers removed below. Deleting a null
    // pointer does nothing, so a test that has already deleted its view must also null the member,
    // or it would be deleted twice here.
    void TearDown() override {
        delete page;
        delete more;
        // The registry outlives a single test, so each controller is removed whichever of them the
        // test opened. One left behind would still be there when the next test puts its own.
        framework::Registry::instance().remove<app::GroupChatManagersController>({}, true);
        framework::Registry::instance().remove<GroupChatManagerController>({}, true);
        framework::Registry::instance().remove<GroupModifyNameController>({}, true);
        framework::Registry::instance().remove<GroupModifyDescriptionController>({}, true);
        framework::Registry::instance().remove<app::RemoteDataSource>(QString::fromLatin1(app::RemoteDataSource::kTag),
                                                                      true);
        GroupPanelTest::TearDown();
    }

    // The group's record with the user's role, its description and its channel.
    void answerRecord(qint64 ownType, qint64 creator = 7, const char* description = "Our notes",
                      const QString& channel = kGroupChannel) {
        // Has to be in place before openSettings(), which waits for this record. Role and creator
        // are set separately and nothing ties them together: 7 is the signed-in user's id, so a
        // caller that wants an ordinary member passes role 2 and, where ownership matters, another
        // creator such as 99.
        server.on(kGroupInfoPath, ApiAnswer::success(Json{{"id", 42},
                                                          {"chatGroupName", "Team"},
                                                          {"groupAvatar", "https://cdn.example/team.png"},
                                                          {"description", description},
                                                          {"groupChannelName", channel.toStdString()},
                                                          {"creatorId", creator},
                                                          {"memberCount", 3},
                                                          {"is_voice", 1},
                                                          {"current_member_type", ownType}}));
    }

    // Loads the controller for group 42 the way the route would, with the id as text, and returns
    // once the record and members are in. The registry keeps ownership, so the pointer is good
    // until the controller is removed.
    GroupChatManagerController* openSettings() {
        auto made = std::make_unique<GroupChatManagerController>();
        made->routeArgument = [] { return QStringLiteral("42"); };
        // No page is really opened. The request is kept together with its closing callback, and a
        // test plays the user's return by calling that callback itself.
        made->openRoute = [this](const QString& name, const QVariant& arguments, const QMap<QString, QString>&,
                                 std::function<void()> closed) { opened.push_back({name, arguments, closed}); };
        auto& settings = framework::Registry::instance().put(std::move(made));
        // The record and the member list arrive separately, so both are waited for. The member
        // answer must hold at least one member, or this wait runs out.
        EXPECT_TRUE(waitUntil([&] { return settings.groupModel && settings.pagingData.items.size() > 0; }));
        drain();
        return &settings;
    }

    // The size is fixed so that the scroll range in the scrolling test doesn't depend on the
    // platform's default window size. The page is kept in the fixture for TearDown to delete.
    BrGroupChatManagerView* openPage(GroupChatManagerController* settings) {
        page = new BrGroupChatManagerView(*settings, window.get());
        page->setGeometry(0, 0, 420, 700);
        page->show();
        drain();
        return page;
    }

    // Gives the reported codes in the order the requests came. A body without the field adds an
    // empty string, so an unexpected request still shows up in the comparison.
    QStringList usageCodes() const {
        QStringList codes;
        for (const Json& body : bodiesTo(kSettingsUsagePath)) {
            codes << QString::fromStdString(body.value("current_spstring", std::string()));
        }
        return codes;
    }

    // Null when no dialog or sheet is up, which the tests use to check that a tap showed nothing.
    QWidget* topOverlay() const { return app::OverlayHost::current()->topContent(); }

    // One captured call of openRoute: the page asked for, what it was given, and the callback that
    // stands for its closing.
    struct Opened {
        QString name;
        QVariant arguments;
        std::function<void()> closed;
    };
    std::vector<Opened> opened;
    BrGroupChatManagerView* page = nullptr;
    BrGroupSettingView* more = nullptr;
};

TEST_F(SettingsPagesTest, TheHeaderAndMemberSectionShowTheManagersControlsByRole) {
    struct Case {
        qint64 role;
        bool manager;
    };
    // Roles 1 and 3 get the manager's controls and role 2 doesn't. The trace names the role, since
    // a failure inside the loop would otherwise not say which round it came from.
    for (const Case& c : {Case{1, true}, Case{3, true}, Case{2, false}}) {
        SCOPED_TRACE(c.role);
        answerRecord(c.role);
        GroupChatManagerController* settings = openSettings();
        openPage(settings);
        app::BrGroupChatHeaderWidget* header = page->header();
        // Entry 1 is the one that falls away for an ordinary member; the others keep their order.
        EXPECT_EQ(header->itemTypes(), c.manager ? (QList<int>{0, 1, 2, 3, 4}) : (QList<int>{0, 2, 3, 4}));
        EXPECT_EQ(header->avatarBadge() != nullptr, c.manager);
        EXPECT_EQ(header->editIcon() != nullptr, c.manager);
        // Visibility is asked relative to the page, so the answer reflects the button's own state
        // and not whether the window around it is shown.
        EXPECT_EQ(page->members()->addButton()->isVisibleTo(page), c.manager);
        EXPECT_EQ(page->members()->removeButton()->isVisibleTo(page), c.manager);
        EXPECT_EQ(header->nameLabel()->text(), QStringLiteral("Team"));
        EXPECT_EQ(header->descriptionLabel()->text(), QStringLiteral("Our notes"));
        EXPECT_EQ(header->avatarAddress(), QStringLiteral("https://cdn.example/team.png"));
        // View first, then controller. Removing the controller makes openSettings() load the next
        // round's record into a fresh one instead of keeping this role.
        delete page;
        page = nullptr;
        framework::Registry::instance().remove<GroupChatManagerController>({}, true);
        drain();
    }
}

TEST_F(SettingsPagesTest, AnOrdinaryMemberGetsTheNoticesAndNoEditPage) {
    // Role 2 in a group created by user 99, with an empty description so that the header has to
    // fall back to its placeholder text.
    answerRecord(2, 99, "");
    GroupChatManagerController* settings = openSettings();
    openPage(settings);
    app::BrGroupChatHeaderWidget* header = page->header();
    EXPECT_EQ(header->descriptionLabel()->text(), app::text("group_no_introduce"));

    // The name: the only-owner alert.
    QTest::mouseClick(header->nameButton(), Qt::LeftButton);
    ASSERT_NE(topOverlay(), nullptr);
    EXPECT_TRUE(topOverlay()->findChildren<QLabel*>().size() > 0);
    bool alertSaysIt = false;
    for (QLabel* label : topOverlay()->findChildren<QLabel*>()) {
        // The alert may word more around the sentence or hold other labels, so one label
        // containing it is enough.
        alertSaysIt = alertSaysIt || label->text().contains(app::text("group_chat_only_owner_edit_group_name"));
    }
    EXPECT_TRUE(alertSaysIt);
    app::OverlayHost::current()->dismissAll();
    drain();

    // The avatar: the newer layout's one-button notice.
    timers.advance(400);
    QTest::mouseClick(header->avatarButton(), Qt::LeftButton);
    // The type of the dialog is checked here, not its text, because the avatar uses a different
    // dialog from the name's alert.
    EXPECT_NE(qobject_cast<app::ZavezozorAlterDialog*>(topOverlay()), nullptr);
    app::OverlayHost::current()->dismissAll();
    drain();

    // The description: nothing at all.
    timers.advance(400);
    QTest::mouseClick(header->descriptionButton(), Qt::LeftButton);
    // Pending events run before the checks, so a dialog or page that came up late would still be
    // caught.
    drain();
    EXPECT_EQ(topOverlay(), nullptr);
    EXPECT_TRUE(opened.empty());
}

TEST_F(SettingsPagesTest, TheMemberSectionsInsetFollowsTheScrollAndTheSearchTapScrollsTheHeaderAway) {
    struct Case {
        double offset;
        double inset;
    };
    // The inset stays 0 up to an offset of 228.67, then grows one for one and stops at 42. For 250
    // it is 250 - 228.67 = 21.33; at 270.67 it reaches 42, and 300 and 1000 stay there.
    for (const Case& c : {Case{0, 0}, Case{228, 0}, Case{228.67, 0}, Case{250, 21.33}, Case{270.67, 42},
                          Case{300, 42}, Case{1000, 42}}) {
        EXPECT_NEAR(app::BrGroupChatGeometry::memberListTop(c.offset), c.inset, 0.01) << c.offset;
    }

    answerRecord(1);
    // Thirty members make the page long enough to scroll. Without the extra rows the bar could not
    // reach the positions used below, which the check on its maximum guards.
    answerMembers(30);
    GroupChatManagerController* settings = openSettings();
    openPage(settings);
    QScrollBar* bar = page->scrollView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    QTest::mouseClick(page->members()->searchView(), Qt::LeftButton);
    // The bar holds whole numbers, and 229 is the first one past 228.67, so the inset ends at 229
    // - 228.67 = 0.33. The move is animated, hence the wait instead of a direct check.
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 229; })) << bar->value();
    EXPECT_NEAR(settings->memberListTop.value(), 0.33, 0.01);
    EXPECT_EQ(page->scrollAnimation()->duration(), 350);

    // Past the trigger the tap leaves the scroll where it is.
    bar->setValue(260);
    QTest::mouseClick(page->members()->searchView(), Qt::LeftButton);
    drain();
    EXPECT_EQ(bar->value(), 260);
    EXPECT_NEAR(settings->memberListTop.value(), 31.33, 0.01);
}

TEST_F(SettingsPagesTest, TheSearchKeyIsHighlightedOnlyWhereItStandsInThatCase) {
    answerRecord(1);
    GroupChatManagerController* settings = openSettings();
    openPage(settings);
    // Counts how often the highlight colour occurs in the markup of each visible name, so 0 means
    // the name is plain and 1 that one stretch is coloured. Hidden labels are left out, or they
    // would add entries of their own.
    const auto highlighted = [&] {
        QList<int> counts;
        for (app::LightText* name : page->members()->findChildren<app::LightText*>(QStringLiteral("groupMemberName"))) {
            if (name->isVisibleTo(page)) {
                counts << int(name->text().count(QStringLiteral("6715ff"), Qt::CaseInsensitive));
            }
        }
        return counts;
    };
    // The key is set on the controller directly. The names carry a capital M, so the lower-case
    // key must colour none of the three, while the next one colours each of them once.
    settings->searchKey.setValue(QStringLiteral("member"));
    drain();
    EXPECT_EQ(highlighted(), (QList<int>{0, 0, 0}));
    settings->searchKey.setValue(QStringLiteral("Member"));
    drain();
    EXPECT_EQ(highlighted(), (QList<int>{1, 1, 1}));
    // The roles under the names.
    QStringList roles;
    for (QLabel* role : page->members()->findChildren<QLabel*>(QStringLiteral("groupMemberRole"))) {
        if (role->isVisibleTo(page)) {
            roles << role->text();
        }
    }
    // Three members but two roles: the ordinary member shows no role label, and hidden ones were
    // skipped above.
    EXPECT_EQ(roles, (QStringList{app::text("group_owner"), app::text("group_manage")}));
}

TEST_F(SettingsPagesTest, TheMorePageLeavesOrDissolvesWithItsTextsAndTheUsageCodes) {
    struct Case {
        qint64 creator;
        const char* button;
        const char* message;
    };
    // User 7 owns the group in the first round and is offered to dissolve it. In the second the
    // creator is 99 and the user has role 2, so the same button leaves the group instead.
    for (const Case& c : {Case{7, "delete_and_dismiss", "remove_and_dismiss"},
                          Case{99, "delete_and_exit", "remove_and_leave"}}) {
        SCOPED_TRACE(c.button);
        // Drops the requests of the round before, so the codes below are counted from zero for
        // each case.
        server.clearRequests();
        answerRecord(c.creator == 7 ? 1 : 2, c.creator);
        GroupChatManagerController* settings = openSettings();
        openPage(settings);
        more = new BrGroupSettingView(*settings, window.get());
        more->setGeometry(0, 0, 420, 700);
        more->show();
        drain();
        EXPECT_EQ(more->leaveText(), app::text(c.button));
        QTest::mouseClick(more->leaveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
        bool saysMessage = false;
        bool saysTitle = false;
        for (QLabel* label : popUp()->findChildren<QLabel*>()) {
            saysMessage = saysMessage || label->text() == app::text(c.message);
            // The dialog's title is the same text as the button that opened it, while its message
            // has a key of its own.
            saysTitle = saysTitle || label->text() == app::text(c.button);
        }
        EXPECT_TRUE(saysMessage);
        EXPECT_TRUE(saysTitle);
        app::OverlayHost::current()->dismissAll();
        timers.advance(400);
        QTest::mouseClick(more->clearRow(), Qt::LeftButton);
        // Reports go out on their own time, so the test waits for three of them. The list is
        // compared whole, which fixes their order, and it is the same for the owner and the
        // ordinary member.
        ASSERT_TRUE(waitUntil([&] { return usageCodes().size() >= 3; }));
        EXPECT_EQ(usageCodes(), (QStringList{QStringLiteral("aac***001"), QStringLiteral("afl***002"),
                                             QStringLiteral("afl***001")}));
        app::OverlayHost::current()->dismissAll();
        // Both views refer to the controller, so both are gone before it is removed, and both
        // members are nulled for TearDown.
        delete more;
        more = nullptr;
        delete page;
        page = nullptr;
        framework::Registry::instance().remove<GroupChatManagerController>({}, true);
        drain();
    }
}

// ---- Name and description ----

class EditPagesTest : public SettingsPagesTest {
protected:
    // Opens an edit controller on its own, without the settings page behind it, from a record made
    // here. A second call for the same controller type in one test needs the first one removed
    // beforehand, as the rename test does.
    template <typename Controller> Controller* openEdit(qint64 role, const char* name, const char* description) {
        app::GroupModel record;
        record.id = 42;
        record.chatGroupName = QString::fromLatin1(name);
        record.description = QString::fromLatin1(description);
        record.currentMemberType = role;
        auto made = std::make_unique<Controller>();
        // The edit pages receive the whole record and not just an id. It is captured by value
        // because the local is gone once this function returns.
        made->routeArgument = [record] { return QVariant::fromValue(record); };
        // Stands in for closing the page with a result. An entry in closes means the page closed,
        // and its text is what the settings page would receive.
        made->closeWith = [this](const QString& saved) { closes << saved; };
        Controller* opened = &framework::Registry::instance().put(std::move(made));
        drain();
        return opened;
    }
    QStringList closes;
};

TEST_F(EditPagesTest, TheNameIsSentAsTypedAndNeverEmptyAndAMemberGetsTheNotice) {
    GroupModifyNameController* name = openEdit<GroupModifyNameController>(1, "Team", "");
    auto* view = new app::ZavezozorGroupChatModifyName(*name, window.get());
    view->show();
    EXPECT_EQ(view->inputBox()->formField()->text(), QStringLiteral("Team"));
    EXPECT_TRUE(name->canSubmit.value());

    // Empty: "ok" does nothing.
    view->inputBox()->formField()->field()->clear();
    // Clearing the field has to reach the controller through the view, since nothing was set on
    // the controller itself.
    EXPECT_FALSE(name->canSubmit.value());
    EXPECT_FALSE(name->hasText.value());
    QTest::mouseClick(view->okButton(), Qt::LeftButton);
    drain();
    EXPECT_TRUE(server.requestsTo(kGroupUpdatePath).isEmpty());

    // Blanks go as they are; the page closes with them.
    QTest::keyClicks(view->inputBox()->formField()->field(), QStringLiteral("   "));
    // Called directly rather than through the button so that the test can wait for the reply.
    // Three blanks count as a name: they aren't trimmed on the way to the server or in the closing
    // result.
    testing_support::await(name->modifyName({}));
    ASSERT_EQ(bodiesTo(kGroupUpdatePath).size(), 1u);
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back(), (Json{{"userId", 7}, {"groupId", 42}, {"groupName", "   "}}));
    EXPECT_EQ(closes, QStringList{QStringLiteral("   ")});

    // A refused rename keeps the page open.
    server.on(kGroupUpdatePath, ApiAnswer::failure(1001, QStringLiteral("Try again later")));
    testing_support::await(name->modifyName({}));
    // The one entry is still that of the successful rename, so the refusal added none.
    EXPECT_EQ(closes.size(), 1);
    EXPECT_EQ(name->errorMessage().value(), QStringLiteral("Try again later"));
    delete view;
    // The view is deleted and the controller removed so that the next openEdit() can put one with
    // role 2.
    framework::Registry::instance().remove<GroupModifyNameController>({}, true);
    drain();

    // An ordinary member: the only-owner dialog, no request.
    server.clearRequests();
    GroupModifyNameController* member = openEdit<GroupModifyNameController>(2, "Team", "");
    auto* memberView = new app::ZavezozorGroupChatModifyName(*member, window.get());
    memberView->show();
    QTest::mouseClick(memberView->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return topOverlay() != nullptr; }));
    bool saysIt = false;
    for (QLabel* label : topOverlay()->findChildren<QLabel*>()) {
        saysIt = saysIt || label->text().contains(app::text("group_chat_only_owner_edit_group_name"));
    }
    EXPECT_TRUE(saysIt);
    drain();
    EXPECT_TRUE(server.requestsTo(kGroupUpdatePath).isEmpty());
    EXPECT_EQ(usageCodes().count(QStringLiteral("abn***001")), 1);
    delete memberView;
}

TEST_F(EditPagesTest, TheDescriptionTakesAHundredUnitsAndRefusesMoreWithoutARequest) {
    // Opened with role 2 on purpose: the saved text further down shows that an ordinary member's
    // description goes out too.
    GroupModifyDescriptionController* description = openEdit<GroupModifyDescriptionController>(2, "Team", "Old");
    EXPECT_EQ(description->textController.value(), QStringLiteral("Old"));
    struct Case {
        QString text;
        bool sent;
    };
    // The accepted text has to stay last. Requests are cleared at the start of each round, so
    // after the loop the body read there is that of the final case, and a refused one would leave
    // nothing to read.
    const Case cases[] = {{QString(), false},
                          {QString(101, QLatin1Char('d')), false},
                          // 100 characters, 101 UTF-16 units.
                          {QString(99, QLatin1Char('d')) + QStringLiteral("😀"), false},
                          {QString(100, QLatin1Char('d')), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        server.clearRequests();
        toasts.clear();
        description->textController.setValue(c.text);
        testing_support::await(description->modifyDescription());
        EXPECT_EQ(server.requestsTo(kGroupUpdatePath).size(), c.sent ? 1 : 0);
        // For the empty text just the missing request is checked; the toast about the length is
        // expected for the two texts that are too long.
        if (!c.sent && !c.text.isEmpty()) {
            EXPECT_EQ(toasts, QStringList{app::text("update_fail") + QStringLiteral(" ") +
                                          app::text("content_too_long") + QStringLiteral("！")});
        }
    }
    // No role check for the description; the body carries "desc".
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back(),
              (Json{{"userId", 7}, {"groupId", 42}, {"desc", std::string(100, 'd')}}));
    // This list isn't cleared between rounds, so a single entry also proves that none of the
    // refused texts closed the page.
    EXPECT_EQ(closes, QStringList{QString(100, QLatin1Char('d'))});
}

TEST_F(EditPagesTest, ARenameIsAnnouncedOnTheGroupsOwnChannelAndTheOtherEditsAreNot) {
    // The group's conversation is not the open one.
    answerRecord(1, 7, "Our notes", kElsewhereChannel);
    GroupChatManagerController* settings = openSettings();
    // Taken as the starting point, because loading may already have raised the counter; the checks
    // below count from here.
    const int version = settings->groupVersion.value();

    settings->jumpToModifyName();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back().name, QStringLiteral("/group-chat-manager-name"));
    EXPECT_EQ(opened.back().arguments.value<app::GroupModel>().chatGroupName, QStringLiteral("Team"));
    // Back arrow: no result, nothing changes.
    opened.back().closed();
    drain();
    EXPECT_EQ(settings->groupModel->chatGroupName, QStringLiteral("Team"));
    EXPECT_EQ(settings->groupVersion.value(), version);

    settings->jumpToModifyName();
    // The saved text is left under the route's name before the page closes, because the controller
    // picks it up when the closing callback runs. Set afterwards, it would be missed.
    GroupEditResults::set(QStringLiteral("/group-chat-manager-name"), QStringLiteral("Renamed"));
    opened.back().closed();
    drain();
    EXPECT_EQ(settings->groupModel->chatGroupName, QStringLiteral("Renamed"));
    // A saved edit raises the version by exactly one, the way the page learns that the record has
    // changed.
    EXPECT_EQ(settings->groupVersion.value(), version + 1);
    ASSERT_TRUE(waitUntil([&] { return !notices(kElsewhereChannel, "groupNameModify").empty(); }));
    const Json notice = notices(kElsewhereChannel, "groupNameModify").front();
    // The order of the keys is part of what is compared. Here "device" stands before "uuid", while
    // the panel's own rename notice has them the other way round, so the two lists can't be
    // shared.
    std::vector<std::string> keys;
    for (auto it = notice.begin(); it != notice.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"mType", "text", "groupId", "nickName", "device", "uuid", "groupName"}));
    EXPECT_EQ(notice["groupId"], "42");
    EXPECT_EQ(notice["device"], 3);
    EXPECT_EQ(notice["groupName"], "Renamed");
    EXPECT_TRUE(notices(kGroupChannel, "groupNameModify").empty()) << "not on the open conversation";

    // The description: the record changes, nothing is published.
    settings->jumpToGroupDescription();
    ASSERT_EQ(opened.back().name, QStringLiteral("/group-chat-manager-description"));
    GroupEditResults::set(QStringLiteral("/group-chat-manager-description"), QStringLiteral("New notes"));
    opened.back().closed();
    drain();
    EXPECT_EQ(settings->groupModel->description, QStringLiteral("New notes"));
    EXPECT_EQ(settings->groupVersion.value(), version + 2);
    // The count still includes the rename's notice, so 1 means that the description added nothing.
    EXPECT_EQ(notices(kElsewhereChannel, "groupNameModify").size(), 1u);
}

// ---- Avatar ----

class GroupAvatarTest : public SettingsPagesTest {
protected:
    // The base set-up comes first, since the upload interface is built on its client. A small real
    // PNG is written to disk, with a space and a capital in its name to show that the name goes up
    // unchanged.
    void SetUp() override {
        SettingsPagesTest::SetUp();
        uploads = std::make_unique<app::ClientFileUploadApi>(*client);
        app::FileManagerOptions options;
        // The manager gets a plain pointer, so uploads has to outlive files.
        options.api = uploads.get();
        files = std::make_unique<app::FileManager>(options);
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        picture = folder.filePath(QStringLiteral("Team photo.png"));
        ASSERT_TRUE(image.save(picture));
    }
    // The base goes first because it removes the controller, which still points at files. Then
    // files is released before uploads, which it points at in turn.
    void TearDown() override {
        SettingsPagesTest::TearDown();
        files.reset();
        uploads.reset();
    }
    // Replaces the file dialog and the camera with the picture on disk. The page is left to the
    // test, so that it can set its upload answer first or afterwards.
    GroupChatManagerController* openWithAvatarSources() {
        answerRecord(1, 7, "Our notes");
        GroupChatManagerController* settings = openSettings();
        settings->fileManager = files.get();
        settings->pickImage = [this] { return std::optional<QString>(picture); };
        // A coroutine lambda reads its captures from the lambda object itself, so it must be
        // stored, as it is here, for as long as the coroutine may run.
        settings->takePicture = [this]() -> QCoro::Task<std::optional<QString>> { co_return picture; };
        return settings;
    }

    QTemporaryDir folder;
    QString picture;
    std::unique_ptr<app::ClientFileUploadApi> uploads;
    std::unique_ptr<app::FileManager> files;
};

TEST_F(GroupAvatarTest, APictureGoesUpUnderTheGroupsNameAndBecomesTheGroupsAvatar) {
    GroupChatManagerController* settings = openWithAvatarSources();
    openPage(settings);
    // Both addresses are answered, and they differ so that the checks below can tell which one is
    // used: the small picture's.
    server.on(kImageUploadPath, ApiAnswer::success(Json{{"fileUrl", "https://cdn.example/new.png"},
                                                        {"smfileUrl", "https://cdn.example/new_s.png"}}));
    toasts.clear();
    testing_support::await(settings->chooseAvatar());
    ASSERT_EQ(server.requestsTo(kImageUploadPath).size(), 1);
    const files_tests::ReceivedForm form = files_tests::parseForm(server.requestsTo(kImageUploadPath).front());
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read back to compare raw bytes. The check code is the MD5 of these same bytes in
    // lower-case hex.
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(form.field(QStringLiteral("userId")), QStringLiteral("7"));
    // This field carries the group's name, not its channel name.
    EXPECT_EQ(form.field(QStringLiteral("channelName")), QStringLiteral("Team"));
    EXPECT_EQ(form.field(QStringLiteral("fileType")), QStringLiteral("1"));
    EXPECT_EQ(form.field(QStringLiteral("upload_type")), QStringLiteral("2"));
    EXPECT_EQ(form.field(QStringLiteral("check_code")),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(form.fileName, QStringLiteral("Team photo.png"));
    EXPECT_EQ(form.file, bytes) << "not compressed";
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back(),
              (Json{{"userId", 7}, {"groupId", 42}, {"groupAvatar", "https://cdn.example/new_s.png"}}));
    EXPECT_TRUE(toasts.contains(app::text("update_success")));
    // One success has to show in several places: the update request, the stored conversation and
    // the header already on screen.
    EXPECT_EQ(group->avatar, QStringLiteral("https://cdn.example/new_s.png")) << "the group's conversation";
    EXPECT_EQ(page->header()->avatarAddress(), QStringLiteral("https://cdn.example/new_s.png"));

    // The camera's photo goes up as "temp".
    server.clearRequests();
    // The camera returns the same file as the album, so the different name below comes from the
    // way it was taken and not from the path.
    testing_support::await(settings->camera());
    ASSERT_EQ(server.requestsTo(kImageUploadPath).size(), 1);
    EXPECT_EQ(files_tests::parseForm(server.requestsTo(kImageUploadPath).front()).fileName, QStringLiteral("temp"));
}

TEST_F(GroupAvatarTest, AFailedUploadOrARefusedUpdateLeavesTheHeaderOnTheGroupsAvatar) {
    GroupChatManagerController* settings = openWithAvatarSources();
    openPage(settings);
    // No small picture: nothing changed on the server.
    server.on(kImageUploadPath, ApiAnswer::success(Json{{"fileUrl", "https://cdn.example/new.png"}}));
    toasts.clear();
    testing_support::await(settings->chooseAvatar());
    EXPECT_TRUE(server.requestsTo(kGroupUpdatePath).isEmpty());
    EXPECT_TRUE(toasts.contains(app::text("update_fail")));
    // An empty path means no picked picture is pending, and the header falls back to the address
    // in the group's record.
    EXPECT_TRUE(settings->avatarPath.value().isEmpty());
    EXPECT_EQ(page->header()->avatarAddress(), QStringLiteral("https://cdn.example/team.png"));

    // The upload went through, the update was refused: the request runner's toast, the group's avatar.
    server.on(kImageUploadPath, ApiAnswer::success(Json{{"smfileUrl", "https://cdn.example/new_s.png"}}));
    server.on(kGroupUpdatePath, ApiAnswer::failure(1001, QStringLiteral("Try again later")));
    testing_support::await(settings->camera());
    EXPECT_EQ(settings->errorMessage().value(), QStringLiteral("Try again later"));
    EXPECT_TRUE(settings->avatarPath.value().isEmpty());
    EXPECT_EQ(page->header()->avatarAddress(), QStringLiteral("https://cdn.example/team.png"));
    EXPECT_NE(group->avatar, QStringLiteral("https://cdn.example/new_s.png"));
}

TEST_F(GroupAvatarTest, TheAvatarsSheetOffersTheCameraAndTheAlbumToAManager) {
    GroupChatManagerController* settings = openWithAvatarSources();
    openPage(settings);
    server.on(kImageUploadPath, ApiAnswer::success(Json{{"smfileUrl", "https://cdn.example/new_s.png"}}));
    // Opens the sheet directly instead of through a tap on the avatar; the choice inside it is
    // still made with a real click.
    page->header()->modifyGroupAvatar();
    QWidget* sheet = topOverlay();
    ASSERT_NE(sheet, nullptr);
    auto* album = sheet->findChild<app::ThrottleButton*>(QStringLiteral("avatar_album"));
    ASSERT_NE(sheet->findChild<app::ThrottleButton*>(QStringLiteral("avatar_camera")), nullptr);
    ASSERT_NE(album, nullptr);
    QTest::mouseClick(album, Qt::LeftButton);
    // A click gives the test nothing to await, so it waits for the last request of the flow.
    // Reaching it means that picking and uploading were done as well.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kGroupUpdatePath).isEmpty(); }));
    drain();
    EXPECT_EQ(topOverlay(), nullptr) << "the sheet closed first";
}

} // namespace
