/*
 * Checks how a remark is edited and saved: from the desktop panel, from the mobile remark page and
 * from the separate mark page. A save that the server accepts has to reach the contact list, the
 * conversation, a remark event and an "edit_mark" notice on the own channel, while a refused one
 * must leave them as they were. Part of this happens after the save call returns, so the tests use
 * drain or waitUntil before they read the stores and the channel. The mark page sends nothing
 * itself in its test; it hands its text over through its finished signal.
 */
#include "details_fixture.h"

#include "app/contacts/pc_contacts_details_view.h"
#include "app/contacts/remark_controllers.h"
#include "app/contacts/remark_pages.h"
#include "app/core/console_log.h"
#include "app/messaging/im_common_util.h"
#include "app/messaging/message_body.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace details_test;

class RemarkTest : public DetailsTest {
protected:
    void SetUp() override {
        DetailsTest::SetUp();
        api.on(kFriendInfoPath, ApiAnswer::success());
        // Collects the log lines for the failure test. The sink captures this, so TearDown has to
        // replace it before the fixture is gone.
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
    }
    void TearDown() override {
        app::ConsoleLog::setSink({});
        DetailsTest::TearDown();
    }

    // The "edit_mark" notices published on the own channel so far.
    std::vector<Json> editMarks() const {
        std::vector<Json> found;
        for (const Json& map : plainPublished(kOwnChannel)) {
            // The empty default lets notices without a text pass by unmatched.
            if (map.value("text", "") == "edit_mark") {
                found.push_back(map);
            }
        }
        return found;
    }

    QStringList console;
};

TEST_F(RemarkTest, TheDesktopSaveAppliesTheRemarkEverywhere) {
    storeBob();
    const bool saved = run(app::IMCommonUtil::instance().pcChangeRemark(bob(1), QStringLiteral("Bobby")));
    drain();
    EXPECT_TRUE(saved);
    EXPECT_EQ(bodiesTo(kUpdatePath).back(),
              (Json{{"friend_user_id", 12}, {"userId", 1001}, {"friendRemark", "Bobby"}}));
    // The whole list is compared, so a second toast would fail as well.
    EXPECT_EQ(toasts, QStringList{tr("save_success")});
    EXPECT_EQ(contacts().friendByUserId(12)->friendRemark, QStringLiteral("Bobby"));
    EXPECT_EQ(store->conversationOf(kBobChannel)->remarkName, QStringLiteral("Bobby"));
    ASSERT_TRUE(waitUntil([&] { return editMarks().size() == 1; }));
    // Here friendUserId is Bob's uuid, whereas the request above names him by the number 12.
    EXPECT_EQ(editMarks().back(), (Json{{"mType", "extension"},
                                        {"text", "edit_mark"},
                                        {"value", "Bobby"},
                                        {"friendUserId", "bob-uuid"}}));
    ASSERT_EQ(remarkEvents.size(), 1u);
    // The desktop save puts the friend into the event. The mobile page sends its event without
    // one.
    ASSERT_TRUE(remarkEvents.back().friend_.has_value());
    EXPECT_EQ(remarkEvents.back().friend_->userUUid, QStringLiteral("bob-uuid"));

    // An empty remark clears the conversation's remark name.
    EXPECT_TRUE(run(app::IMCommonUtil::instance().pcChangeRemark(bob(1), QString())));
    drain();
    EXPECT_EQ(bodiesTo(kUpdatePath).back()["friendRemark"], "");
    // The server gets an empty string, but the conversation drops the remark name entirely, and
    // the contact's name falls back to "Bob".
    EXPECT_EQ(store->conversationOf(kBobChannel)->remarkName, std::nullopt);
    EXPECT_EQ(contacts().friendByUserId(12)->name(), QStringLiteral("Bob"));
}

TEST_F(RemarkTest, AFailedDesktopSaveChangesNothingAndLogsTheFailureOnly) {
    storeBob();
    api.on(kUpdatePath, ApiAnswer::failure(1001, QStringLiteral("Not allowed")));
    const bool saved = run(app::IMCommonUtil::instance().pcChangeRemark(bob(1), QStringLiteral("Bobby")));
    drain();
    EXPECT_FALSE(saved);
    EXPECT_EQ(toasts, QStringList{tr("save_failure")});
    EXPECT_TRUE(editMarks().empty());
    EXPECT_TRUE(remarkEvents.empty());
    EXPECT_EQ(contacts().friendByUserId(12)->friendRemark, std::nullopt);
    // Exactly one line is logged. It has to name the code and the server's message, and must not
    // contain the session token.
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console.front().startsWith(QString::fromUtf8(app::IMCommonUtil::kRemarkFailureLine)));
    EXPECT_TRUE(console.front().contains(QStringLiteral("1001")));
    EXPECT_TRUE(console.front().contains(QStringLiteral("Not allowed")));
    EXPECT_FALSE(console.front().contains(kToken));
}

TEST_F(RemarkTest, EnterInThePanelSavesTheRemarkEvenUnchanged) {
    storeBob(Json{{"friendRemark", "Bobby"}});
    // The controller isn't used directly, but the panel needs it to have something to show.
    details(bob(1, Json{{"friendRemark", "Bobby"}}));
    drain();
    app::PcContactsDetailsView panel;
    // Unlike the mobile page, the panel doesn't compare the text with the old remark, so "Bobby"
    // is sent again. The request follows the key press later, hence the wait.
    QTest::keyClick(panel.remarkField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return api.requestsTo(kUpdatePath).size() == 1; }));
    EXPECT_EQ(bodiesTo(kUpdatePath).back()["friendRemark"], "Bobby");
}

class ChangeRemarkPageTest : public RemarkTest {
protected:
    // Makes the page's controller for Bob and hands it to the registry, which owns it; the caller
    // gets a reference that is valid until it is removed. With nullopt the friendRemark key is
    // left out, which is not the same as an empty remark.
    app::ChangeRemarkController& page(std::optional<QString> remark) {
        Json extra = Json::object();
        if (remark) {
            extra["friendRemark"] = remark->toStdString();
        }
        auto made = std::make_unique<app::ChangeRemarkController>(*repository, bob(1, extra));
        return framework::Registry::instance().put(std::move(made));
    }
    void TearDown() override {
        // The controller works on the fixture's repository, so it has to go before the base class
        // tears down. Done here, this also happens when an ASSERT ends a test early.
        framework::Registry::instance().remove<app::ChangeRemarkController>({}, true);
        RemarkTest::TearDown();
    }
};

TEST_F(ChangeRemarkPageTest, OnlyAChangedTextIsSaved) {
    storeBob(Json{{"friendRemark", "Ann"}});
    app::ChangeRemarkController& controller = page(QStringLiteral("Ann"));
    EXPECT_EQ(controller.remarkController.value(), QStringLiteral("Ann"));
    EXPECT_FALSE(controller.isChanged.value());
    controller.ok();
    // Going from "Ann" to "Bob" and back leaves nothing to save: the text is compared with the
    // original remark, and having been touched doesn't count.
    controller.remarkController.setValue(QStringLiteral("Bob"));
    controller.remarkController.setValue(QStringLiteral("Ann"));
    controller.ok();
    drain();
    EXPECT_TRUE(api.requestsTo(kUpdatePath).isEmpty());

    // The contact page shows the same record: it sees the new remark at once.
    app::ContactsDeatilsController& shown = details(bob(1, Json{{"friendRemark", "Ann"}}));
    std::optional<FriendList> closedWith;
    QObject::connect(&controller, &app::ChangeRemarkController::finished,
                     [&](const FriendList& record) { closedWith = record; });
    controller.remarkController.setValue(QStringLiteral("Bob"));
    EXPECT_TRUE(controller.isChanged.value());
    remarkEvents.clear();
    await(controller.changeMobileRemark());
    // Read before drain, so the new remark must have arrived with the save itself and not through
    // later work.
    EXPECT_EQ(shown.friendInfo->friendRemark, QStringLiteral("Bob"));
    drain();
    EXPECT_EQ(bodiesTo(kUpdatePath).back(),
              (Json{{"friend_user_id", 12}, {"userId", 1001}, {"friendRemark", "Bob"}}));
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_EQ(closedWith->friendRemark, QStringLiteral("Bob"));
    ASSERT_EQ(remarkEvents.size(), 1u);
    EXPECT_FALSE(remarkEvents.front().friend_.has_value());
    EXPECT_EQ(contacts().friendByUserId(12)->friendRemark, QStringLiteral("Bob"));
    EXPECT_EQ(store->conversationOf(kBobChannel)->remarkName, QStringLiteral("Bob"));
    ASSERT_TRUE(waitUntil([&] { return editMarks().size() == 1; }));
    EXPECT_EQ(editMarks().back()["value"], "Bob");
    EXPECT_TRUE(toasts.isEmpty()) << "no toast of its own on success";
}

TEST_F(ChangeRemarkPageTest, WithoutARemarkEvenTheEmptyTextCountsAsChanged) {
    app::ChangeRemarkController& controller = page(std::nullopt);
    EXPECT_FALSE(controller.isChanged.value());
    // Typing a letter and deleting it ends with an empty text. That differs from a remark that was
    // never set, so the page counts as changed, although it didn't when it opened.
    controller.remarkController.setValue(QStringLiteral("x"));
    controller.remarkController.setValue(QString());
    EXPECT_TRUE(controller.isChanged.value());
}

TEST_F(ChangeRemarkPageTest, AFailedSaveKeepsThePageTheRecordAndTheStores) {
    storeBob(Json{{"friendRemark", "Ann"}});
    app::ChangeRemarkController& controller = page(QStringLiteral("Ann"));
    bool closed = false;
    QObject::connect(&controller, &app::ChangeRemarkController::finished,
                     [&](const FriendList&) { closed = true; });
    api.on(kUpdatePath, ApiAnswer::failure(1001, QStringLiteral("Try later")));
    controller.remarkController.setValue(QStringLiteral("Bob"));
    await(controller.changeMobileRemark());
    drain();
    EXPECT_FALSE(closed);
    // The record takes the new remark once the server has accepted it, so after a refusal it still
    // says "Ann" and finished is never sent.
    EXPECT_EQ(controller.friendInfo->friendRemark, QStringLiteral("Ann"));
    EXPECT_EQ(contacts().friendByUserId(12)->friendRemark, QStringLiteral("Ann"));
    EXPECT_TRUE(remarkEvents.empty());
    EXPECT_TRUE(editMarks().empty());
    EXPECT_EQ(controller.errorMessage().value(), QStringLiteral("Try later"));
}

TEST_F(RemarkTest, TheMarkPageStartsWithItsParameterAndKeepsTwentyCharacters) {
    auto made = std::make_unique<app::EditMarkController>(
        *repository, QMap<QString, QString>{{QStringLiteral("pre_mark"), QStringLiteral("VIP")}});
    app::EditMarkController& controller = framework::Registry::instance().put(std::move(made));
    EXPECT_EQ(controller.markController.value(), QStringLiteral("VIP"));
    EXPECT_TRUE(controller.canSave.value());
    EXPECT_TRUE(controller.hasText.value());
    QStringList handed;
    QObject::connect(&controller, &app::EditMarkController::finished,
                     [&](const QString& mark) { handed << mark; });
    {
        // The view works on the controller by reference. The inner block ends it before the
        // registry removes the controller below.
        app::EditMarkView view(controller);
        // An e with a combining accent is two UTF-16 units but one visible character. Of the 21
        // entered, or 42 units, 20 remain, or 40 units; a limit of 20 units would have kept 10.
        view.field()->setText(QStringLiteral("e\u0301").repeated(21));
        EXPECT_EQ(view.field()->text(), QStringLiteral("e\u0301").repeated(20));
        EXPECT_EQ(controller.markController.value(), QStringLiteral("e\u0301").repeated(20));
        QTest::mouseClick(view.clearButton(), Qt::LeftButton);
        EXPECT_TRUE(controller.markController.value().isEmpty());
        EXPECT_FALSE(controller.canSave.value());
        // Faint but still tappable: the tap does nothing with an empty field.
        QTest::mouseClick(view.okButton(), Qt::LeftButton);
        EXPECT_TRUE(handed.isEmpty());
        view.field()->setText(QStringLiteral("Gold"));
        QTest::mouseClick(view.okButton(), Qt::LeftButton);
        // The list holds "Gold" alone, so the tap on the empty field added no entry.
        EXPECT_EQ(handed, QStringList{QStringLiteral("Gold")});
    }
    framework::Registry::instance().remove<app::EditMarkController>({}, true);
}

} // namespace
