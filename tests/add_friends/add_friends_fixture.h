/*
 * Sets up the add-friend tests on top of the contact details fixture: request paths, a dialog
 * strategy that records snack bars, and helpers that put a controller into the registry. The
 * registry owns those controllers and outlives a single test, so the tear-down has to take them
 * out again. The dialog strategy writes into a list of the fixture and therefore has to be gone
 * before the fixture is.
 */
#pragma once

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/audit_friend_controller.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/new_friends_list_controller.h"
#include "app/contacts/zavezozor_add_channel_controller.h"
#include "app/core/common_dialog.h"
#include "app/groups/contact_group_chat_list_controller.h"
#include "app/groups/contact_group_chat_search_list_controller.h"
#include "tests/contact_details/details_fixture.h"

#include <QStringList>

namespace add_friends_test {

using namespace details_test;

inline const QString kAuditPath = QStringLiteral("manage/friend/audit");
inline const QString kApplyListPath = QStringLiteral("manage/friend/apply_list");
inline const QString kApplyCountPath = QStringLiteral("manage/friend/apply_count");
inline const QString kReadMarkPath = QStringLiteral("manage/friend/change/read/status");

// The snack bars shown; the other dialogs show nothing.
class RecordingDialogs final : public app::CommonDialogStrategy {
public:
    explicit RecordingDialogs(QStringList& snackBars)
        : m_snackBars(snackBars) {}
    void showToastError(const QString&) override {}
    void showSuccessToast(const QString&) override {}
    // Plain and error snack bars land in one list, so a test sees their texts and order but not
    // which kind was shown.
    void showImSnackBar(const QString& text) override { m_snackBars << text; }
    void showErrorImSnackBar(const QString& text) override { m_snackBars << text; }
    void showAlertDialog(std::function<void()>, const QString&, const QString&) override {}
    void showLoadingDialog(const QString&) override {}
    void showStopServiceAlertDialog(std::function<void()>, const QString&) override {}
    void showNewVersionDialog(const nlohmann::ordered_json&) override {}
    void showForwardingChatMsg(const nlohmann::ordered_json&) override {}
    void showSaveFile(const nlohmann::ordered_json&) override {}
    void clearHistoryMessage(const QString&) override {}

private:
    // Borrowed from the fixture, which resets the strategy in its tear-down so that this reference
    // does not dangle.
    QStringList& m_snackBars;
};

// The add-friend and review controllers over the contact pages' real stores and fakes.
class AddFriendsTest : public DetailsTest {
protected:
    void SetUp() override {
        DetailsTest::SetUp();
        app::CommonDialog::instance().setStrategy(std::make_unique<RecordingDialogs>(snackBars));
    }
    // The controllers hold the base fixture's repository, so they go before the base is torn down.
    // The list is the same for each test, although a test registers only some of these types; a
    // new controller type used by a test has to be added here, or it leaks into the next one.
    void TearDown() override {
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::AddChannelController>({}, true);
        registry.remove<app::AuditFriendController>({}, true);
        registry.remove<app::PCAddFriendSearchFocusController>({}, true);
        registry.remove<app::NewFriendsListController>({}, true);
        registry.remove<app::NewFriendsSearchListController>({}, true);
        registry.remove<app::ZavezozorAddChannelController>({}, true);
        registry.remove<app::ContactGroupChatSearchListController>({}, true);
        registry.remove<app::ContactGroupChatListController>({}, true);
        registry.remove<app::ContactsNewController>({}, true);
        app::CommonDialog::instance().setStrategy(nullptr);
        DetailsTest::TearDown();
    }

    // The registry keeps the controller, and the reference is good until the tear-down. Pass a
    // record to start from a found contact without the search bar, nothing to start with the
    // search.
    app::AddChannelController& addChannel(std::optional<FriendList> found = std::nullopt) {
        return framework::Registry::instance().put(
            std::make_unique<app::AddChannelController>(*repository, std::move(found)));
    }
    // Without a request the controller acts as the review pane's own, which closes that pane after
    // a decision.
    app::AuditFriendController& audit(std::optional<FriendList> request = std::nullopt) {
        return framework::Registry::instance().put(
            std::make_unique<app::AuditFriendController>(*repository, std::move(request)));
    }

    QStringList snackBars;
};

} // namespace add_friends_test
