/*
 * Clicks the block switch on a contact's settings page and follows the outcome through the
 * controller's flag, the switch, the friend record, the requests and the published notices.
 * Blocking moves the switch first, asks in a pop-up and sends the request after the confirmation;
 * unblocking sends it straight away. The controller's flag and the record's flag change at
 * different moments, so the tests choose with care which of them they wait for. Where something
 * must not happen, they drain pending work before they look.
 */
#include "details_fixture.h"

#include "app/contacts/br_contacts_detail_pages.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/settings_rows.h"

#include <QTest>

namespace {

using namespace details_test;

const QString kAddBlackPath = QStringLiteral("manage/friend/add/black_list");
const QString kRemoveBlackPath = QStringLiteral("manage/friend/del/black_list");

// The contact settings page of a friend in a shown window whose overlays carry the confirmation, against
// the API fake and the real-time fake.
class BlockSwitchTest : public DetailsTest {
protected:
    void SetUp() override {
        DetailsTest::SetUp();
        // Tapping the row reports a usage code, so the data source that carries it has to be
        // registered.
        reportUsageCodes();
        // popUp() reads the current overlay host without a null check, and this call installs that
        // host.
        showOverlayWindow(QSize(420, 760));
    }

    // The page of Bob as the server answers him (blocked or not), once his record has arrived.
    app::ContactsDetailSettingView* open(Json extra = Json::object()) {
        // The same extra fields go into the server's answer and into the starting record, so
        // fetching the record does not change what the test asked for.
        api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1, extra)));
        controller = &details(bob(1, extra));
        // The controller is registered before the page is made, since the page gets no controller
        // passed in. The window is the page's parent and deletes it, unless a test deletes the
        // page earlier.
        auto* page = new app::ContactsDetailSettingView(overlayWindow.get());
        page->resize(overlayWindow->size());
        page->show();
        // The record as its showing fetches it sets the blocked flag.
        await(controller->fetchRecord());
        drain();
        return page;
    }
    app::UiSwitch* blockSwitch(app::ContactsDetailSettingView* page) const {
        // Null when the page has no block row, so a test can assert the switch exists before
        // clicking it.
        return page->blacklistRow() ? page->blacklistRow()->switchButton() : nullptr;
    }
    app::MyPopUpBox* popUp() const {
        // The cast gives null for an empty host and also for an overlay of another type. A null
        // here therefore does not prove that nothing is open; ask topContent() for that.
        return qobject_cast<app::MyPopUpBox*>(app::OverlayHost::current()->topContent());
    }
    static Json notice(const char* word) {
        // The tests compare whole messages, so a notice with a field more or less than these three
        // does not match.
        return Json{{"mType", "extension"}, {"text", word}, {"uuid", kOwnUuid.toStdString()}};
    }

    // Set by open() and kept in the registry; a further open() points it at the new controller.
    app::ContactsDeatilsController* controller = nullptr;
};

TEST_F(BlockSwitchTest, AConfirmedBlockTellsTheContactsOwnChannelOnce) {
    api.on(kAddBlackPath, ApiAnswer::success());
    app::ContactsDetailSettingView* page = open();
    ASSERT_NE(blockSwitch(page), nullptr);
    EXPECT_EQ(page->blacklistRow()->height(), app::ContactsDetailSettingView::kBlockRowHeight);
    EXPECT_FALSE(blockSwitch(page)->value());

    QTest::mouseClick(blockSwitch(page), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    // The switch moves before anything is asked.
    EXPECT_TRUE(controller->isBlacklisted.value());
    EXPECT_TRUE(blockSwitch(page)->value());
    EXPECT_TRUE(api.requestsTo(kAddBlackPath).isEmpty());

    QTest::mouseClick(popUp()->okButton(), Qt::LeftButton);
    // The controller's flag has been true since the click, so only the record's flag tells that
    // the block has gone through.
    ASSERT_TRUE(waitUntil([&] { return controller->friendInfo->isBlackState; }));
    // Comparing the whole list also checks that exactly one request was sent.
    EXPECT_EQ(bodiesTo(kAddBlackPath), (std::vector<Json>{{{"user_id", 1001}, {"black_user_id", 12}, {"description", ""}}}));
    EXPECT_TRUE(controller->isBlacklisted.value());
    EXPECT_TRUE(blockSwitch(page)->value());
    EXPECT_TRUE(toasts.contains(tr("submit_black_success")));
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kBobOwnChannel, "addToBlacklist").empty(); }));
    // Gives a second notice time to arrive, so that the comparison below really checks for a
    // single one.
    drain();
    EXPECT_EQ(publishedWord(kBobOwnChannel, "addToBlacklist"), std::vector<Json>{notice("addToBlacklist")});
    // The notice belongs on Bob's own channel; the channel of the shared conversation must stay
    // silent.
    EXPECT_TRUE(publishedWord(kBobChannel, "addToBlacklist").empty());
    EXPECT_EQ(popUp(), nullptr);
}

TEST_F(BlockSwitchTest, CancellingOrClosingTheConfirmationTurnsTheSwitchOff) {
    app::ContactsDetailSettingView* page = open();
    QTest::mouseClick(blockSwitch(page), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    QTest::mouseClick(popUp()->cancelButton(), Qt::LeftButton);
    // Cancelling is checked without a wait: the flag goes off within the click itself, while the
    // pop-up may take longer to close.
    EXPECT_FALSE(controller->isBlacklisted.value());
    EXPECT_FALSE(blockSwitch(page)->value());
    ASSERT_TRUE(waitUntil([&] { return popUp() == nullptr; }));

    // A tap outside closes it; the switch goes off on the next turn of the event loop.
    QTest::mouseClick(blockSwitch(page), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    // dismiss() takes the place of the tap outside. The flag is read before and after
    // processEvents() to pin down that the switch goes off later and not inside the call.
    app::OverlayHost::current()->dismiss();
    EXPECT_TRUE(controller->isBlacklisted.value());
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isBlacklisted.value());
    EXPECT_FALSE(blockSwitch(page)->value());

    // Without this a late request or notice could slip past the checks for their absence.
    drain();
    EXPECT_TRUE(api.requestsTo(kAddBlackPath).isEmpty());
    EXPECT_TRUE(publishedWord(kBobOwnChannel, "addToBlacklist").empty());
    EXPECT_FALSE(controller->friendInfo->isBlackState);
}

TEST_F(BlockSwitchTest, ARefusedBlockTurnsTheSwitchOffAndABlockWithoutConversationTellsNobody) {
    api.on(kAddBlackPath, ApiAnswer::failure(1001, QStringLiteral("Cannot block")));
    app::ContactsDetailSettingView* page = open();
    QTest::mouseClick(blockSwitch(page), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    QTest::mouseClick(popUp()->okButton(), Qt::LeftButton);
    // The click had already set the flag to true, so seeing it false means the refusal has been
    // handled.
    ASSERT_TRUE(waitUntil([&] { return !controller->isBlacklisted.value(); }));
    EXPECT_EQ(controller->errorMessage().value(), QStringLiteral("Cannot block"));
    EXPECT_FALSE(blockSwitch(page)->value());
    EXPECT_FALSE(controller->friendInfo->isBlackState);
    // The loading overlay went with the failure.
    EXPECT_EQ(app::OverlayHost::current()->topContent(), nullptr);

    // A record without a conversation channel: the success toast and nothing else.
    delete page;
    api.on(kAddBlackPath, ApiAnswer::success());
    // The page is deleted before the controller it shows, and the controller is removed before
    // open() registers the next one.
    framework::Registry::instance().remove<app::ContactsDeatilsController>({}, true);
    // The null replaces the channel name that bobMap() fills in by default, which leaves the
    // record without a conversation.
    page = open(Json{{"chatChannelName", nullptr}});
    ASSERT_FALSE(controller->friendInfo->chatChannelName.has_value());
    QTest::mouseClick(blockSwitch(page), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    QTest::mouseClick(popUp()->okButton(), Qt::LeftButton);
    // The refused attempt gave no success toast, so this one can only come from the second
    // attempt. Waiting for the record's flag would time out, because it stays off without a
    // conversation.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(tr("submit_black_success")); }));
    drain();
    EXPECT_TRUE(controller->isBlacklisted.value());
    EXPECT_FALSE(controller->friendInfo->isBlackState);
    EXPECT_TRUE(publishedWord(kBobOwnChannel, "addToBlacklist").empty());
}

TEST_F(BlockSwitchTest, UnblockingAsksNothingAndARefusalShowsTheBlockAgain) {
    app::ContactsDetailSettingView* page = open(Json{{"isBlackState", 1}});
    ASSERT_TRUE(controller->isBlacklisted.value());
    EXPECT_TRUE(blockSwitch(page)->value());

    api.on(kRemoveBlackPath, ApiAnswer::failure(1001, QStringLiteral("Try again")));
    QTest::mouseClick(blockSwitch(page), Qt::LeftButton);
    EXPECT_EQ(popUp(), nullptr);
    // The flag was true before the click, so waiting for it alone could end before the request was
    // sent. The request is awaited first for that reason.
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kRemoveBlackPath).isEmpty(); }));
    // The server still blocks the contact, and so does the switch.
    ASSERT_TRUE(waitUntil([&] { return controller->isBlacklisted.value(); }));
    EXPECT_TRUE(blockSwitch(page)->value());
    EXPECT_TRUE(controller->friendInfo->isBlackState);
    EXPECT_EQ(controller->errorMessage().value(), QStringLiteral("Try again"));

    api.on(kRemoveBlackPath, ApiAnswer::success());
    QTest::mouseClick(blockSwitch(page), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !controller->friendInfo->isBlackState; }));
    // The refused request is still in the list, so the last body is the one that belongs to this
    // attempt.
    EXPECT_EQ(bodiesTo(kRemoveBlackPath).back(), (Json{{"user_id", 1001}, {"black_user_id", 12}, {"description", ""}}));
    EXPECT_FALSE(controller->isBlacklisted.value());
    EXPECT_FALSE(blockSwitch(page)->value());
    EXPECT_TRUE(toasts.contains(tr("submit_black_removed")));
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kBobOwnChannel, "removeFromBlacklist").empty(); }));
    EXPECT_EQ(publishedWord(kBobOwnChannel, "removeFromBlacklist"), std::vector<Json>{notice("removeFromBlacklist")});
}

TEST_F(BlockSwitchTest, ATapBesideTheSwitchOnlyReportsItsUsageCode) {
    app::ContactsDetailSettingView* page = open();
    // The point at x 40, halfway down the row, hits the row itself and not its switch.
    QTest::mouseClick(page->blacklistRow(), Qt::LeftButton, {}, QPoint(40, page->blacklistRow()->height() / 2));
    // The reported code proves that the row handled the click; only then do the checks for no
    // pop-up and no request mean anything.
    ASSERT_TRUE(waitUntil([&] { return usageCodes().contains(QStringLiteral("aaz***004")); }));
    drain();
    EXPECT_EQ(popUp(), nullptr);
    EXPECT_FALSE(controller->isBlacklisted.value());
    EXPECT_TRUE(api.requestsTo(kAddBlackPath).isEmpty());
    EXPECT_TRUE(api.requestsTo(kRemoveBlackPath).isEmpty());
}

} // namespace
