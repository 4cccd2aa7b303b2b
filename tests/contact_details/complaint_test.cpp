/*
 * Checks how reasons for a complaint are collected, what the report contains and what stops it
 * from being sent. Most tests work on the controller alone, and the last one ticks boxes and
 * enters text through the page. A controller comes from complaint(), which replaces the one
 * registered before, so the cases of a table start without ticks. The outcome is read from the
 * toasts, the submitted signal and the bodies that reached the API fake.
 */
#include "details_fixture.h"

#include "app/contacts/account_complaint_controller.h"
#include "app/contacts/account_complaint_page.h"
#include "app/ui_kit/settings_rows.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace details_test;

class ComplaintTest : public DetailsTest {
protected:
    // The controller works on the fixture's repository, so it goes before the base class tears
    // down.
    void TearDown() override {
        framework::Registry::instance().remove<app::AccountComplaintController>({}, true);
        DetailsTest::TearDown();
    }
    // Without a reported user the controller is still made, which lets a test reach the refusal on
    // submitting. A further call removes the earlier controller, so do not use an older reference
    // after it.
    app::AccountComplaintController& complaint(std::optional<FriendList> reported,
                                               QMap<QString, QString> parameters = {}) {
        framework::Registry::instance().remove<app::AccountComplaintController>({}, true);
        auto made = std::make_unique<app::AccountComplaintController>(*repository, std::move(reported),
                                                                      std::move(parameters));
        return framework::Registry::instance().put(std::move(made));
    }
};

TEST_F(ComplaintTest, TicksKeepTheirOrderOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> ticks;
        QList<int> selected;
    };
    // The selection follows the order of ticking, not the numbers: 3 then 1 gives {3, 1}. A
    // repeated tick adds nothing, and an untick removes the reason so that a later tick puts it at
    // the end.
    const std::vector<Case> cases = {
        {"three then one", {{3, true}, {1, true}}, {3, 1}},
        {"ticked again after an untick", {{3, true}, {3, false}, {3, true}}, {3}},
        {"a repeated tick", {{2, true}, {2, true}}, {2}},
        {"an untick of nothing", {{4, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::AccountComplaintController& controller = complaint(bob(1));
        for (const auto& [reason, ticked] : c.ticks) {
            controller.onItemChecked(reason, ticked);
        }
        EXPECT_EQ(controller.selected, c.selected);
    }
}

TEST_F(ComplaintTest, TheReportCarriesTheGroupOnlyWhenReachedFromOne) {
    struct Case {
        const char* name;
        QMap<QString, QString> parameters;
        qint64 chatType;
        std::string channel;
    };
    // The text "group" becomes chat type 2 and takes the channel along. The text "1" and a missing
    // parameter both give type 1 with an empty channel.
    const std::vector<Case> cases = {
        {"from a group",
         {{QStringLiteral("chat_type"), QStringLiteral("group")},
          {QStringLiteral("group_chat_channel"), QStringLiteral("chgp0042")}},
         2,
         "chgp0042"},
        {"from elsewhere", {{QStringLiteral("chat_type"), QStringLiteral("1")}}, 1, ""},
        {"without parameters", {}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::AccountComplaintController& controller = complaint(bob(1), c.parameters);
        // At least one reason is needed, or the submit stops before the request.
        controller.onItemChecked(6, true);
        bool closed = false;
        QObject::connect(&controller, &app::AccountComplaintController::submitted, [&] { closed = true; });
        await(controller.submitAccountComplaint());
        // Requests pile up over the cases of the loop, so the last body is the current one.
        const Json sent = bodiesTo(kComplaintPath).back();
        EXPECT_EQ(sent, (Json{{"user_id", 1001},
                              {"plain_user_id", 12},
                              {"chat_type", c.chatType},
                              {"channel_name", c.channel},
                              {"plain_type", {6}},
                              {"description", ""}}));
        EXPECT_TRUE(closed);
        EXPECT_EQ(toasts.last(), tr("submit_success"));
    }
}

TEST_F(ComplaintTest, NothingIsSentWithoutAReasonOrAUser) {
    app::AccountComplaintController& controller = complaint(bob(1));
    await(controller.submitAccountComplaint());
    EXPECT_EQ(toasts.last(), tr("complaint_reasons_tip"));
    app::AccountComplaintController& nobody = complaint(std::nullopt);
    // With a reason ticked, the missing user is the one thing left to stop the report.
    nobody.onItemChecked(1, true);
    await(nobody.submitAccountComplaint());
    EXPECT_EQ(toasts.last(), tr("no_matching_user"));
    EXPECT_TRUE(api.requestsTo(kComplaintPath).isEmpty());

    // A refused report keeps the page with its ticks.
    api.on(kComplaintPath, ApiAnswer::failure(1001, QStringLiteral("Try later")));
    app::AccountComplaintController& refused = complaint(bob(1));
    refused.onItemChecked(2, true);
    bool closed = false;
    QObject::connect(&refused, &app::AccountComplaintController::submitted, [&] { closed = true; });
    await(refused.submitAccountComplaint());
    // No submitted signal was sent, and that signal is what the flag stands for.
    EXPECT_FALSE(closed);
    EXPECT_EQ(refused.selected, QList<int>{2});
    EXPECT_EQ(refused.errorMessage().value(), QStringLiteral("Try later"));
}

TEST_F(ComplaintTest, ThePageTicksInOrderAndStopsTheTextAtFiveHundredCharacters) {
    app::AccountComplaintController& controller = complaint(bob(1));
    // The view works on the controller by reference. As a local it is gone at the end of the test,
    // before TearDown removes the controller.
    app::AccountComplaintView view(controller);
    ASSERT_EQ(view.reasonRows().size(), 6);
    // Reasons count from 1 and rows from 0, so the rows at 4 and 0 tick reasons 5 and 1, in that
    // order.
    QTest::mouseClick(view.reasonRows().at(4)->checkBox(), Qt::LeftButton);
    QTest::mouseClick(view.reasonRows().at(0)->checkBox(), Qt::LeftButton);
    EXPECT_EQ(controller.selected, (QList<int>{5, 1}));
    // One character over the limit. The text must be cut both in the field and in the controller's
    // description, which is what the report is made from.
    view.descriptionField()->setPlainText(QStringLiteral("a").repeated(501));
    EXPECT_EQ(view.descriptionField()->toPlainText().size(), 500);
    EXPECT_EQ(controller.description.value().size(), 500);
}

} // namespace
