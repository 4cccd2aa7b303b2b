// The desktop administrators dialog and its operation dialog against the API and real-time fakes: the grid
// by role, the candidates of each mode, picking, the counts, confirming and the deferred reset.
#include "group_panel_fixture.h"

#include "app/groups/common_managers_item.h"
#include "app/groups/pc_group_chat_managers_view.h"
#include "app/ui_kit/throttle_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace group_panel_test;
using app::Members;
using app::PCGroupChatManagersController;
using app::PCGroupManagersOperationView;
using app::PCManagersWidget;

// The paths the two confirmations send to. The tests install answers on them and read the request
// bodies back from them.
constexpr const char* kAddManagerPath = "manage/group/add/manager";
constexpr const char* kRemoveManagerPath = "manage/group/remove/manager";

// Each test starts with one administrator and may install another answer before it opens the
// controllers. The signed-in user is 7 and the group 42, as the expected request bodies show.
class PCManagersTest : public GroupPanelTest {
protected:
    void SetUp() override {
        // The base set-up runs first because it prepares the server; the answers registered after
        // it are the ones these tests count on.
        GroupPanelTest::SetUp();
        answerByQuery(1);
        server.on(QString::fromLatin1(kAddManagerPath), ApiAnswer::success());
        server.on(QString::fromLatin1(kRemoveManagerPath), ApiAnswer::success());
    }

    // The member pages by query type: 3 the administrators (the first of them), otherwise everyone: the owner,
    // the administrators, "Abc", "aBc", "Zed" and a closed account.
    void answerByQuery(int administrators) {
        // The handler runs on later requests, after this method has returned, so the count is
        // captured by value. The answer is built anew for each request from its query type.
        server.on(kMemberListPath, [administrators](const fakes::ApiRequest& request) {
            const Json body = request.json();
            Json all = Json::array();
            all.push_back(member(0, Json{{"nickName", "Owner"}}));
            for (int i = 1; i <= administrators; ++i) {
                all.push_back(member(i, Json{{"nickName", "Boss " + std::to_string(i)}, {"memberType", 3}}));
            }
            // The ordinary members follow the last administrator without a gap. With one
            // administrator base is 2, so "Abc" is 102, "aBc" 103, "Zed" 104 and the closed
            // account 105; with two, each moves up by one.
            const int base = administrators + 1;
            all.push_back(member(base, Json{{"nickName", "Abc"}, {"memberType", 2}}));
            all.push_back(member(base + 1, Json{{"nickName", "aBc"}, {"memberType", 2}}));
            all.push_back(member(base + 2, Json{{"nickName", "Zed"}, {"memberType", 2}}));
            all.push_back(member(base + 3, Json{{"nickName", "Gone"}, {"memberType", 2}, {"isCancelAccount", 1}}));
            Json list = Json::array();
            for (const Json& one : all) {
                // A request without a query type reads as 0 and gets everyone. For type 3 only
                // records of member type 3 pass, which leaves the owner out too.
                if (body.value("query_type", 0) != 3 || one.value("memberType", 0) == 3) {
                    list.push_back(one);
                }
            }
            // The total is that of the filtered list, so a single page holds everything and no
            // second page is needed.
            return ApiAnswer::success(Json{{"pageNum", 0}, {"pageSize", 50}, {"total", list.size()}, {"list", list}});
        });
    }

    // Opens the panel's controller first, then puts the administrators' controller in the
    // registry, which owns it; the returned pointer is borrowed and ends with its removal. Answers
    // must be installed before this call, because the first load happens inside it.
    PCGroupChatManagersController* openManagers() {
        openController();
        auto& made = framework::Registry::instance().put(std::make_unique<PCGroupChatManagersController>());
        // A member request may also come from the panel's controller, so the refresh counter is
        // what shows that this one has loaded. EXPECT is used because a fatal assertion cannot
        // stand in a method that returns a value.
        EXPECT_TRUE(waitUntil([&] { return made.refreshCounter.value() > 0 && !server.requestsTo(kMemberListPath).isEmpty(); }));
        drain();
        return &made;
    }

    PCGroupManagersOperationView* operationView() const {
        // Gives null when nothing is on top or when the top content is another kind of widget, so
        // tests also use it to see that the dialog has closed.
        return qobject_cast<PCGroupManagersOperationView*>(app::OverlayHost::current()->topContent());
    }

    // Enters a mode by its tile and waits for its list.
    PCGroupManagersOperationView* enter(PCGroupChatManagersController* managers, int index) {
        // The counter keeps rising over a controller's life, so the wait compares with its value
        // before the tile; a fixed number would already be met on a second entry.
        const int before = managers->refreshCounter.value();
        // The index counts the administrators first, then add, then remove. With one
        // administrator, 1 enters add mode and 2 enters remove mode. The callback is the function
        // that opens the dialog.
        managers->managersOperation(index, &PCManagersWidget::showGroupManagersOperationView);
        EXPECT_TRUE(waitUntil([&] { return managers->refreshCounter.value() >= before + 1; }));
        drain();
        return operationView();
    }

    static QStringList names(const QList<app::CommonManagersItem*>& rows) {
        QStringList found;
        for (const app::CommonManagersItem* row : rows) {
            // A missing name becomes an empty string, so the list keeps one entry per row and
            // positions still match.
            found << row->member().nickName.value_or(QString());
        }
        return found;
    }

    // The panel's own member loads: pages of 200.
    qsizetype panelMemberLoads() const {
        qsizetype count = 0;
        for (const fakes::ApiRequest& request : server.requestsTo(kMemberListPath)) {
            count += request.json().value("pageSize", 0) == 200 ? 1 : 0;
        }
        return count;
    }

    qsizetype queryLoads(int queryType) const {
        qsizetype count = 0;
        for (const fakes::ApiRequest& request : server.requestsTo(kMemberListPath)) {
            // A request without a query type reads as -1 here, so it is not counted as a load of
            // type 0.
            count += request.json().value("query_type", -1) == queryType ? 1 : 0;
        }
        return count;
    }

    static bool toastShows(const QString& message) {
        QWidget* toast = app::OverlayHost::current()->visibleToast();
        // No toast on screen is an ordinary "no", not a failure of the test.
        if (!toast) {
            return false;
        }
        for (const QLabel* label : toast->findChildren<QLabel*>()) {
            if (label->text() == message) {
                return true;
            }
        }
        return false;
    }

    void type(PCGroupManagersOperationView* view, const QString& key) {
        // Replaces the whole key instead of appending to it, then lets the search finish before a
        // caller reads the rows.
        view->searchView()->field()->setText(key);
        drain();
    }
};

TEST_F(PCManagersTest, TheCreatorsGridHasTheAddAndRemoveTilesAndOthersSeeOnlyTheAdministrators) {
    struct Case {
        int administrators;
        qint64 creator;
        int tiles;
    };
    // Creator 7 is the user. Then one administrator gives 1 + add + remove = 3 tiles, and none
    // gives the add tile alone, as there is nobody to remove. For creator 9 the tiles are just the
    // administrators: 2 and 0.
    for (const Case& c : {Case{1, 7, 3}, Case{0, 7, 1}, Case{2, 9, 2}, Case{0, 9, 0}}) {
        answerGroup(1, c.creator);
        answerByQuery(c.administrators);
        PCGroupChatManagersController* managers = openManagers();
        auto grid = std::make_unique<PCManagersWidget>();
        EXPECT_EQ(grid->tiles().size(), c.tiles) << c.administrators << " administrators, creator " << c.creator;
        EXPECT_EQ(managers->administrators.size(), c.administrators);
        // The grid goes before the controllers it shows, and both controllers go before the next
        // case, so that each case loads its own answers afresh.
        grid.reset();
        framework::Registry::instance().remove<PCGroupChatManagersController>({}, true);
        framework::Registry::instance().remove<GroupPCManagerController>({}, true);
    }
}

TEST_F(PCManagersTest, ThePanelsAdministratorsRowOpensTheDialogWithItsGrid) {
    openPanel();
    QTest::mouseClick(panel->managersRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<app::PCGroupChatManagersView*>(app::OverlayHost::current()->topContent()) != nullptr;
    }));
    auto* dialog = qobject_cast<app::PCGroupChatManagersView*>(app::OverlayHost::current()->topContent());
    auto* grid = dialog->findChild<PCManagersWidget*>();
    ASSERT_NE(grid, nullptr);
    // The dialog can be on top before its list has arrived, so the tile count is waited for and
    // not read at once.
    ASSERT_TRUE(waitUntil([&] { return grid->tiles().size() == 3; })) << "one administrator, add and remove";
    QTest::mouseClick(grid->tiles().at(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return operationView() != nullptr; })) << "the add tile opens the operation dialog";
}

TEST_F(PCManagersTest, AnAdministratorsOwnTileDoesNothingAndTheOthersEnterTheirModes) {
    PCGroupChatManagersController* managers = openManagers();
    int opened = 0;
    // A counting callback stands in for opening the dialog, so the test sees whether the index was
    // accepted without any widget.
    managers->managersOperation(0, [&opened] { ++opened; });
    EXPECT_EQ(opened, 0) << "the administrator's own tile";
    EXPECT_FALSE(managers->operationFlag);
    // With one administrator the valid indices end at 2, the remove tile; 3 must change nothing.
    managers->managersOperation(3, [&opened] { ++opened; });
    EXPECT_EQ(opened, 0) << "beyond the remove tile";

    server.clearRequests();
    managers->managersOperation(2, [&opened] { ++opened; });
    EXPECT_EQ(opened, 1);
    // The remove tile sets mode 1 and asks for query type 3, the administrators only, since nobody
    // else can be removed from the role.
    EXPECT_EQ(managers->mode.value(), 1);
    EXPECT_TRUE(managers->operationFlag);
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kMemberListPath).isEmpty(); }));
    EXPECT_EQ(server.requestsTo(kMemberListPath).front().json().value("query_type", -1), 3);
}

TEST_F(PCManagersTest, AddModeTicksAndLocksOwnersAndAdministratorsAndLeavesClosedAccountsOut) {
    PCGroupChatManagersController* managers = openManagers();
    PCGroupManagersOperationView* view = enter(managers, 1);
    ASSERT_NE(view, nullptr);
    // Adding picks from everyone, hence query type 0; the last request is the one this mode made.
    EXPECT_EQ(server.requestsTo(kMemberListPath).back().json().value("query_type", -1), 0);
    const QList<app::CommonManagersItem*> rows = view->rows();
    EXPECT_EQ(names(rows), (QStringList{"Owner", "Boss 1", "Abc", "aBc", "Zed"})) << "no closed account";
    EXPECT_TRUE(rows.at(0)->showsTicked());
    EXPECT_TRUE(rows.at(1)->showsTicked());
    EXPECT_FALSE(rows.at(2)->showsTicked());

    // The tick box itself is clicked, so the lock is tested where a pick would normally be made.
    QTest::mouseClick(rows.at(0)->tickBox(), Qt::LeftButton);
    drain();
    EXPECT_TRUE(managers->pickedList.isEmpty()) << "the owner takes no tap";

    // The same lock in the results; the case of the key does not matter.
    type(view, QStringLiteral("O"));
    // "O" is found in "Owner" and, in the other case, in "Boss 1"; "Abc", "aBc" and "Zed" have no
    // such letter.
    EXPECT_EQ(names(view->rows()), (QStringList{"Owner", "Boss 1"}));
    EXPECT_TRUE(view->rows().at(0)->showsTicked());
    QTest::mouseClick(view->rows().at(1)->tickBox(), Qt::LeftButton);
    drain();
    EXPECT_TRUE(managers->pickedList.isEmpty());
}

TEST_F(PCManagersTest, TheFoldedSearchFindsAbcAndaBcForEveryCaseOfTheKey) {
    PCGroupChatManagersController* managers = openManagers();
    PCGroupManagersOperationView* view = enter(managers, 1);
    // Both names differ only in case, so each spelling of the key must find both, in list order.
    for (const char* key : {"ab", "AB", "Ab", "aB"}) {
        type(view, QString::fromLatin1(key));
        EXPECT_EQ(names(view->rows()), (QStringList{"Abc", "aBc"})) << key;
        EXPECT_TRUE(managers->searchResults.at(0).isNickNameMatched);
    }
    type(view, QStringLiteral("xyz"));
    EXPECT_TRUE(view->rows().isEmpty());
}

TEST_F(PCManagersTest, PickingCountsEmptiesTheSearchAndTheCancelMarkUnpicks) {
    PCGroupChatManagersController* managers = openManagers();
    PCGroupManagersOperationView* view = enter(managers, 1);
    EXPECT_EQ(view->countText()->text(), app::text("no_group_manager_picked"));
    type(view, QStringLiteral("zed"));
    ASSERT_EQ(view->rows().size(), 1);
    QTest::mouseClick(view->rows().at(0)->tickBox(), Qt::LeftButton);
    drain();
    // "Zed" is at index 4, hence id 104.
    EXPECT_EQ(managers->pickedIds.value(), (QList<qint64>{104}));
    EXPECT_TRUE(view->searchView()->field()->text().isEmpty()) << "the search is emptied";
    // The result list is emptied along with the field; a leftover result would keep the dialog on
    // the old search.
    EXPECT_TRUE(managers->searchResults.isEmpty());
    EXPECT_EQ(view->countText()->text(), app::text("selected") + " 1 " + app::text("group_managers_count_tip"));
    ASSERT_EQ(view->pickedTiles().size(), 1);
    QTest::mouseClick(view->pickedTiles().at(0)->cancelMark(), Qt::LeftButton);
    drain();
    EXPECT_TRUE(managers->pickedIds.isEmpty());
    // The status is asked by uuid while the picks are held by number, so both views of the same
    // member have to agree after the unpick.
    EXPECT_FALSE(managers->getCheckStatus(QStringLiteral("member-4")));
}

TEST_F(PCManagersTest, AddingSucceedsInItsOrderAndTheResetComesLaterWithThePanelsReload) {
    PCGroupChatManagersController* managers = openManagers();
    PCGroupManagersOperationView* view = enter(managers, 1);
    // Rows 2 and 4 are "Abc" and "Zed". The rows are fetched again for the second click, so no row
    // pointer is kept across a pick.
    QTest::mouseClick(view->rows().at(2)->tickBox(), Qt::LeftButton);
    drain();
    QTest::mouseClick(view->rows().at(4)->tickBox(), Qt::LeftButton);
    drain();
    // Both counts are taken just before confirming, so the later checks see only the loads this
    // operation causes.
    const qsizetype panelLoads = panelMemberLoads();
    const qsizetype administratorLoads = queryLoads(3);
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(popUp(), nullptr) << "adding never asks";
    ASSERT_TRUE(waitUntil([&] { return !notices(kGroupChannel, "addGroupManagers").empty(); }));
    EXPECT_EQ(bodiesTo(QString::fromLatin1(kAddManagerPath)).front(),
              (Json{{"userId", 7}, {"groupId", 42}, {"userIdArray", {102, 104}}}));
    const std::vector<Json> sent = notices(kGroupChannel, "addGroupManagers");
    ASSERT_EQ(sent.size(), 1);
    // The comparison is by position, so a new, missing or moved key in the notice fails here.
    EXPECT_EQ(keysOf(sent.front()), (std::vector<std::string>{"mType", "text", "groupId", "uuid", "device",
                                                              "nickName", "nikeNames", "avatars", "userIds"}));
    // The notice carries ids and names as comma-joined strings in the same order, whereas the API
    // request above carries the ids as an array of numbers.
    EXPECT_EQ(sent.front().value("userIds", std::string()), "102,104");
    EXPECT_EQ(sent.front().value("nikeNames", std::string()), "Abc,Zed");
    EXPECT_TRUE(toastShows(app::text("add_tip")));
    EXPECT_TRUE(managers->isResetPending());
    // Success has been announced while the picks are still held. The dialog closes and the panel
    // reloads before the test waits for the picks and the flag to clear.
    EXPECT_FALSE(managers->pickedIds.isEmpty()) << "the reset waits";
    ASSERT_TRUE(waitUntil([&] { return operationView() == nullptr; })) << "the dialog closed";
    ASSERT_TRUE(waitUntil([&] { return panelMemberLoads() > panelLoads; })) << "the panel reloads its members";
    ASSERT_TRUE(waitUntil([&] { return managers->pickedIds.isEmpty() && !managers->operationFlag; }));
    // Exactly one more load of type 3: neither a missed reload nor a double one passes.
    EXPECT_EQ(queryLoads(3), administratorLoads + 1) << "the administrators reloaded";
}

TEST_F(PCManagersTest, RemovingAsksFirstAndItsConfirmClosesTheQuestion) {
    PCGroupChatManagersController* managers = openManagers();
    PCGroupManagersOperationView* view = enter(managers, 2);
    ASSERT_EQ(names(view->rows()), (QStringList{"Boss 1"}));
    EXPECT_FALSE(view->rows().at(0)->showsTicked()) << "nobody is locked when removing";
    // Confirming with an empty pick must not even ask.
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(popUp(), nullptr) << "nothing picked does nothing";
    QTest::mouseClick(view->rows().at(0)->tickBox(), Qt::LeftButton);
    drain();
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    drain();
    app::MyPopUpBox* question = popUp();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(server.requestsTo(QString::fromLatin1(kRemoveManagerPath)).isEmpty());
    QTest::mouseClick(question->okButton(), Qt::LeftButton);
    drain();
    // Only the pointers are compared, so the closed question is not touched; no box, or a
    // different one, passes.
    EXPECT_NE(popUp(), question) << "the confirm closes the question first";
    ASSERT_TRUE(waitUntil([&] { return !notices(kGroupChannel, "removeGroupManagers").empty(); }));
    EXPECT_EQ(bodiesTo(QString::fromLatin1(kRemoveManagerPath)).front(),
              (Json{{"userId", 7}, {"groupId", 42}, {"userIdArray", {101}}}));
}

TEST_F(PCManagersTest, AFailedOperationKeepsTheDialogWithItsPicksAndPublishesNothing) {
    // Registered after the set-up's success answer, so this refusal is what the confirm receives.
    server.on(QString::fromLatin1(kAddManagerPath), ApiAnswer::failure(500, QStringLiteral("refused")));
    PCGroupChatManagersController* managers = openManagers();
    PCGroupManagersOperationView* view = enter(managers, 1);
    QTest::mouseClick(view->rows().at(2)->tickBox(), Qt::LeftButton);
    drain();
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(QString::fromLatin1(kAddManagerPath)).isEmpty(); }));
    // The request is recorded before its answer is handled; the drain lets the failure reach the
    // controller before the state is checked.
    drain();
    EXPECT_TRUE(notices(kGroupChannel, "addGroupManagers").empty());
    EXPECT_EQ(managers->pickedIds.size(), 1);
    EXPECT_FALSE(managers->isResetPending());
}

TEST_F(PCManagersTest, CancellingAndReopeningWithinTheDelayKeepsTheNewPicks) {
    PCGroupChatManagersController* managers = openManagers();
    PCGroupManagersOperationView* view = enter(managers, 1);
    QTest::mouseClick(view->rows().at(2)->tickBox(), Qt::LeftButton);
    drain();
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    // Cancelling closes the dialog but only schedules the reset, so the old picks still exist for
    // a moment.
    EXPECT_TRUE(managers->isResetPending());
    ASSERT_TRUE(waitUntil([&] { return operationView() == nullptr; }));

    view = enter(managers, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(managers->isResetPending()) << "the tile cancels the pending reset";
    // Copied before the click, so the later check does not depend on the row still existing.
    const QString uuid = view->rows().at(3)->member().userUUid.value_or(QString());
    QTest::mouseClick(view->rows().at(3)->tickBox(), Qt::LeftButton);
    drain();
    // Waits in real time to 100 ms past the delay; a reset that was still scheduled would have
    // fired by now and removed the new pick.
    QTest::qWait(PCGroupChatManagersController::kResetDelayMs + 100);
    EXPECT_TRUE(managers->getCheckStatus(uuid)) << "the new pick stays";
    EXPECT_TRUE(managers->operationFlag);
}

} // namespace
