/*
 * Drives the contact detail page through its named route, then checks how the text argument of a
 * development start becomes route arguments. The fixture makes a navigator with two registered
 * routes the process-wide instance and opens "/start", so the detail page always has a page
 * beneath it to go back to. The first test opens the route twice, first with no controller
 * registered and then with one already shared, and judges the result by that controller, the
 * requests the API fake kept and the current page. The second works on plain functions and needs
 * no fixture.
 */
#include "details_fixture.h"

#include "app/contacts/br_contacts_detail_pages.h"
#include "app/shell/development_opener.h"
#include "app/ui_kit/open_arguments.h"
#include "framework/navigator.h"
#include "tests/support/registered_routes.h"

namespace {

using namespace details_test;

class DetailsRouteTest : public DetailsTest {
protected:
    void SetUp() override {
        DetailsTest::SetUp();
        // Opening the detail route sends a request to this path, so its answer is in place before
        // the test navigates.
        api.on(kFriendInfoPath, ApiAnswer::success());
        navigator = std::make_unique<framework::Navigator>(
            testing_support::registeredRoutes({"/start", "/contacts-deatils"}));
        framework::Navigator::setInstance(navigator.get());
        navigator->open(QStringLiteral("/start"));
    }
    void TearDown() override {
        // The global pointer is cleared before the navigator is destroyed, so instance() never
        // hands out a dead object.
        framework::Navigator::setInstance(nullptr);
        navigator.reset();
        DetailsTest::TearDown();
    }
    std::unique_ptr<framework::Navigator> navigator;
};

TEST_F(DetailsRouteTest, TheRouteHandsItsRecordToANewInstanceAndToTheOneThePaneMade) {
    // No instance yet: the route's own instance takes the record and the parameters.
    navigator->open(QStringLiteral("/contacts-deatils"), QVariant::fromValue(bob(0)),
                    {{QStringLiteral("chat_type"), QStringLiteral("group")}});
    auto* own = framework::Registry::instance().tryFind<app::ContactsDeatilsController>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->friendInfo->isFriend, 0);
    EXPECT_EQ(own->routeParameters.value(QStringLiteral("chat_type")), QStringLiteral("group"));
    navigator->back();
    drain();

    // The pane made the instance with another contact: the route replaces it and fetches the new one.
    app::ContactsDeatilsController& shared = details(bob(1, Json{{"userUUid", "someone-else"}}));
    drain();
    // The count and the flag are read after the drain, so the checks below measure what the second
    // open adds.
    const qsizetype fetches = api.requestsTo(kFriendInfoPath).size();
    const bool flag = shared.refreshFlag.value();
    navigator->open(QStringLiteral("/contacts-deatils"), QVariant::fromValue(bob(0)),
                    {{QStringLiteral("from_page"), QStringLiteral("verify_agree")}});
    // Addresses are compared because the pane holds a reference to this instance; a second
    // controller would leave the pane showing the old contact.
    EXPECT_EQ(&framework::find<app::ContactsDeatilsController>(), &shared);
    EXPECT_EQ(shared.friendInfo->userUUid, QStringLiteral("bob-uuid"));
    EXPECT_TRUE(shared.agreedByVerify.value());
    EXPECT_NE(shared.refreshFlag.value(), flag);
    // The fetch is asynchronous. Without this wait, back() on the next line could still return the
    // body sent for "someone-else".
    ASSERT_TRUE(waitUntil([&] { return api.requestsTo(kFriendInfoPath).size() > fetches; }));
    EXPECT_EQ(bodiesTo(kFriendInfoPath).back()["uuid"], "bob-uuid");
    auto* page = qobject_cast<app::BrContactsDetailView*>(navigator->current()->widget.data());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->addButton(), nullptr);
}

TEST(OpenArguments, DevelopmentRunsOpenTheContactPagesWithARecordAndOtherRoutesWithParameters) {
    EXPECT_EQ(app::developmentOpenArgument({QStringLiteral("Murvel"), QStringLiteral("--open"),
                                            QStringLiteral("/edit-mark"), QStringLiteral("--open-argument"),
                                            QStringLiteral("{\"pre_mark\":\"VIP\"}")}),
              QStringLiteral("{\"pre_mark\":\"VIP\"}"));
    // The flag is the last item here, so no value follows it and the result is empty.
    EXPECT_TRUE(app::developmentOpenArgument({QStringLiteral("--open-argument")}).isEmpty());

    const app::OpenArguments mark =
        app::openArgumentsOf(QStringLiteral("/edit-mark"), QStringLiteral("{\"pre_mark\":\"VIP\"}"));
    EXPECT_EQ(mark.parameters, (QMap<QString, QString>{{QStringLiteral("pre_mark"), QStringLiteral("VIP")}}));
    EXPECT_FALSE(mark.arguments.isValid());

    const app::OpenArguments contact = app::openArgumentsOf(
        QStringLiteral("/contacts-deatils"),
        QStringLiteral("{\"userId\": 10004, \"nickName\": \"Katherine\", \"is_friend\": 0}"));
    // The type is checked first because QVariant::value returns a default record on a mismatch,
    // which would hide the real cause.
    ASSERT_EQ(contact.arguments.metaType(), QMetaType::fromType<FriendList>());
    EXPECT_EQ(contact.arguments.value<FriendList>().nickName, QStringLiteral("Katherine"));

    const app::OpenArguments complaint = app::openArgumentsOf(
        QStringLiteral("/user-account-complaint"),
        QStringLiteral("{\"record\": {\"userId\": 10004}, \"parameters\": {\"chat_type\": \"group\"}}"));
    // An object with "record" and "parameters" fills both halves, unlike the flat objects above,
    // which fill one.
    EXPECT_EQ(complaint.arguments.value<FriendList>().userId, 10004);
    EXPECT_EQ(complaint.parameters.value(QStringLiteral("chat_type")), QStringLiteral("group"));
    // Not JSON: nothing at all.
    EXPECT_FALSE(app::openArgumentsOf(QStringLiteral("/contacts-deatils"), QStringLiteral("{oops"))
                     .arguments.isValid());
}

} // namespace
