/*
 * Checks how the state of a contact decides what the desktop panel, the mobile page and the
 * settings page show. A test gives details() a record, lets the first fetch settle with drain, and
 * then builds the views, which take no controller and so need it in place beforehand. The same
 * record is checked both through the controller's answers and through the widgets that follow from
 * them. The last test covers the request text, whose length limit applies to visible characters.
 */
#include "details_fixture.h"

#include "app/contacts/br_contacts_detail_pages.h"
#include "app/contacts/pc_contacts_details_view.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/settings_rows.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

using namespace details_test;
using app::ContactDetailState;

using DetailsStateTest = DetailsTest;

TEST_F(DetailsStateTest, EachKindOfContactGetsItsActionsOnEveryView) {
    // The fetch at the first showing answers nothing, so each view shows the record it was given.
    api.on(kFriendInfoPath, ApiAnswer::success());
    // The title is a translation key, and settingRows holds object names in the order shown. Both
    // are read just for contacts, since the mobile pages aren't built for the service account.
    struct Case {
        const char* name;
        std::optional<FriendList> record;
        bool service;
        ContactDetailState state;
        bool addFriend;
        bool sendMessage;
        bool deleteFriend;
        const char* title;
        QStringList settingRows;
    };
    FriendList self = bob(1);
    // The record says is_friend 1, yet the own id outweighs it: the state is self, and the delete
    // button and the blacklist row are missing.
    self.userId = kOwnUserId.toLongLong();
    const QStringList plainRows{QStringLiteral("remarkRow"), QStringLiteral("complaintRow")};
    // An is_friend of 0 offers adding, 1 offers sending and deleting, and 2 offers sending alone,
    // as does a missing record. The blacklist and delete rows belong to real friends.
    const std::vector<Case> cases = {
        {"self", self, false, ContactDetailState::self, false, true, false, "friend_details", plainRows},
        {"not a friend", bob(0), false, ContactDetailState::notFriend, true, false, false, "add_friends",
         plainRows},
        {"friend",
         bob(1),
         false,
         ContactDetailState::friend_,
         false,
         true,
         true,
         "friend_details",
         {QStringLiteral("remarkRow"), QStringLiteral("blacklistRow"), QStringLiteral("complaintRow"),
          QStringLiteral("deleteRow")}},
        {"other is_friend", bob(2), false, ContactDetailState::other, false, true, false, "friend_details",
         plainRows},
        {"no record", std::nullopt, false, ContactDetailState::noRecord, false, true, false, "friend_details",
         plainRows},
        {"service account", std::nullopt, true, ContactDetailState::service, false, true, false,
         "friend_details", plainRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ContactsDeatilsController& controller = details(c.record);
        if (c.service) {
            app::ServiceModel service;
            service.id = 5;
            // Not followed, and still the controller offers sending and not adding.
            service.isFriend = 0;
            controller.serviceInfo = service;
            controller.isService.setValue(true);
        }
        drain();
        EXPECT_EQ(app::contactDetailState(controller), c.state);
        EXPECT_EQ(controller.showAddFriend(), c.addFriend);
        EXPECT_EQ(controller.showSendMessageButton(), c.sendMessage);
        EXPECT_EQ(controller.showDeleteFriendButton(), c.deleteFriend);

        app::PcContactsDetailsView panel;
        EXPECT_EQ(panel.showsService(), c.service);
        // The desktop contact panel offers both buttons whatever the contact is.
        EXPECT_EQ(panel.deleteButton() != nullptr, !c.service);
        EXPECT_EQ(panel.sendButton() != nullptr, !c.service);
        EXPECT_EQ(panel.serviceButton() != nullptr, c.service);

        if (!c.service) {
            app::BrContactsDetailView page;
            EXPECT_EQ(page.appBar()->titleLabel()->text(), tr(c.title));
            EXPECT_EQ(page.sendButton() != nullptr, c.sendMessage);
            EXPECT_EQ(page.addButton() != nullptr, c.addFriend);
            EXPECT_EQ(page.requestField() != nullptr, c.addFriend);

            app::ContactsDetailSettingView settings;
            QStringList shown;
            for (const app::CommonSettingsItem* row : settings.rows()) {
                shown << row->objectName();
            }
            EXPECT_EQ(shown, c.settingRows);
        }
        // Takes this case's controller out, so that the next case is not shown with the old record
        // or the service switch still on.
        framework::Registry::instance().remove<app::ContactsDeatilsController>({}, true);
        drain();
    }
}

TEST_F(DetailsStateTest, TheCardsShowTheRemarkAndTheNumberWithoutItsLetters) {
    api.on(kFriendInfoPath, ApiAnswer::success());
    app::ContactsDeatilsController& controller = details(bob(1, Json{{"friendRemark", "Bobby"}}));
    drain();
    {
        // The inner block ends this panel before the remark is removed, so the checks further down
        // read newly built views.
        app::PcContactsDetailsView panel;
        ASSERT_NE(panel.card()->secondLine(), nullptr);
        EXPECT_EQ(panel.card()->secondLine()->text(), QStringLiteral("Bobby"));
        EXPECT_EQ(panel.remarkField()->text(), QStringLiteral("Bobby"));
        // The number appears as bare digits, without its letters, and can't be edited here.
        EXPECT_EQ(panel.imField()->text(), QStringLiteral("20481"));
        EXPECT_TRUE(panel.imField()->isReadOnly());
    }
    controller.friendInfo->friendRemark.reset();
    // The value of the flag doesn't matter, its change does: flipping it announces the edit just
    // made to friendInfo.
    controller.refreshFlag.setValue(!controller.refreshFlag.value());
    app::PcContactsDetailsView panel;
    EXPECT_EQ(panel.card()->secondLine(), nullptr);
    EXPECT_TRUE(panel.remarkField()->text().isEmpty());
    app::BrContactsDetailView page;
    // Without a remark the line is left out altogether, not shown empty, and the remark row goes
    // back to its general label.
    EXPECT_EQ(page.header()->nicknameLine(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(page.remarkRow()->titleLabel())->text(), tr("user_remark"));
}

TEST_F(DetailsStateTest, TheRequestTextStartsWithTheOwnNameAndStopsAtTwoHundredCharacters) {
    api.on(kFriendInfoPath, ApiAnswer::success());
    app::ContactsDeatilsController& controller = details(bob(0));
    drain();
    const QString start = tr("pre_request_add") + QStringLiteral(":Me");
    EXPECT_EQ(controller.requestText.value(), start);
    app::BrContactsDetailView page;
    ASSERT_NE(page.requestField(), nullptr);
    EXPECT_EQ(page.requestField()->toPlainText(), start);
    // Emoji made of several code points count once each.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // One family is three emoji and two joiners, which makes 5 code points or 8 UTF-16 units. The
    // 201 pasted here are 1608 units and 1600 remain. A limit on the QString length would have cut
    // the text after 25 families.
    page.requestField()->setPlainText(family.repeated(201));
    EXPECT_EQ(page.requestField()->toPlainText(), family.repeated(200));
    // The controller must hold the shortened text as well, since that is what a request sends.
    EXPECT_EQ(controller.requestText.value(), family.repeated(200));
}

} // namespace
