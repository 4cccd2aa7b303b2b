/*
 * Covers choosing a dialling area, from the country table through the controller and its list to
 * the places that use the choice. The server sends bare dial codes such as "55"; the controller
 * looks each one up in the table as "+55" and publishes the matches in shownList, which the view
 * turns into rows. Most list tests build the view directly in the fixture's window, and the last
 * two reach it through its route and through the deletion page's dialog. A server answer must be
 * registered before the list is shown, since starting the controller sends the request.
 */
#include "tests/account_upkeep/upkeep_fixture.h"

#include "app/account/area_select_controller.h"
#include "app/account/area_select_view.h"
#include "app/account/country_table.h"
#include "app/account/sign_out_page.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

using namespace upkeep_tests;

const QString kAreas = QStringLiteral("usercenter/user/config/register/area/list");

// Builds an accepted reply's data with ids counting up from 1: {"55", "1"} becomes ids 1 and 2.
// Every entry has the same countryCode "xx", so a match with the table can only come from the
// area.
Json areaList(std::initializer_list<const char*> areas)
{
    Json list = Json::array();
    int id = 1;
    for (const char* area : areas) {
        list.push_back(Json{{"id", id++}, {"area", area}, {"countryCode", "xx"}, {"status", 1}});
    }
    return Json{{"list", list}};
}

// Turns entries into labels like "BR +55", so that one list comparison checks region, dial code
// and order together.
QStringList dialCodes(const QList<app::CountryCode>& entries)
{
    QStringList codes;
    for (const app::CountryCode& entry : entries) {
        codes << entry.code + QLatin1Char(' ') + entry.dialCode;
    }
    return codes;
}

// Several regions share a dial code, so the order of the table decides which one is found. The
// pointer leads into the table itself and stays usable because countryTable() returns the same
// list on each call. Null means that no entry has this code.
const app::CountryCode* firstWithDial(const QString& dial)
{
    for (const app::CountryCode& entry : app::countryTable()) {
        if (entry.dialCode == dial) {
            return &entry;
        }
    }
    return nullptr;
}

// Owns neither object directly: the controller is a child of the view, and the view is a child of
// the window. The QPointers turn null when those are deleted, also between the rows of a table
// test.
class AreaSelectTest : public UpkeepFixture {
protected:
    // The list on its own in the window, with a controller that is started like a page's.
    app::AreaSelectView* showList(std::optional<QString> current = std::nullopt)
    {
        // The view takes the controller by reference, so the controller is made first, without a
        // parent, and is given to the view afterwards.
        controller = new app::AreaController;
        // Set before the view exists, so rows are built with the current area already known.
        controller->setCurrentArea(std::move(current));
        view = new app::AreaSelectView(*controller, [this](const app::CountryCode& entry) { chosen << entry; },
                                       window.get());
        controller->setParent(view);
        view->resize(453, 440);
        view->show();
        // Comes last, so the view is in place before the reply can change the list.
        controller->start();
        return view;
    }

    // Waits for an accepted reply. The flag stays false after a failure, so a test of failures has
    // to wait for something else.
    bool loaded() { return testing_support::waitUntil([&] { return controller->loaded.value(); }); }

    QPointer<app::AreaController> controller;
    QPointer<app::AreaSelectView> view;
    QList<app::CountryCode> chosen;
};

// Guards the table's order as well as its contents. Canada also dials +1, yet a lookup by code
// must give US, so the main region has to stand before the others that share its code.
TEST(CountryTable, EveryEntryIsCompleteAndACodesFirstEntryIsItsMainRegion)
{
    const QList<app::CountryCode>& table = app::countryTable();
    ASSERT_GT(table.size(), 200);
    EXPECT_EQ(&table, &app::countryTable()) << "read once per process";
    for (const app::CountryCode& entry : table) {
        SCOPED_TRACE(entry.code.toStdString());
        EXPECT_FALSE(entry.name.isEmpty());
        EXPECT_EQ(entry.code.size(), 2);
        EXPECT_TRUE(entry.dialCode.startsWith(QLatin1Char('+')));
    }
    // Stops the test on a missing entry before the next line reads through the pointer.
    ASSERT_NE(firstWithDial(QStringLiteral("+1")), nullptr);
    EXPECT_EQ(firstWithDial(QStringLiteral("+1"))->code, QStringLiteral("US"));
    ASSERT_NE(firstWithDial(QStringLiteral("+55")), nullptr);
    EXPECT_EQ(firstWithDial(QStringLiteral("+55"))->code, QStringLiteral("BR"));
    EXPECT_EQ(firstWithDial(QStringLiteral("+55"))->name, QStringLiteral("Brasil")) << "the country's own name";
    struct Named {
        const char* dial;
        const char* name;
    };
    // Names in the language most of each country's people read, not the first one of the locale data.
    const Named named[] = {{"+1", "United States"}, {"+44", "United Kingdom"}, {"+351", "Portugal"},
                           {"+31", "Nederland"}, {"+84", "Việt Nam"}};
    for (const Named& n : named) {
        // The names need UTF-8 because of letters such as those in "Việt Nam"; the dial codes are
        // plain ASCII.
        EXPECT_EQ(firstWithDial(QString::fromLatin1(n.dial))->name, QString::fromUtf8(n.name)) << n.dial;
    }
    EXPECT_TRUE(QFileInfo::exists(firstWithDial(QStringLiteral("+55"))->flagPath));
}

// The label is cut at the comma and loses the bracket characters, but keeps the text between them:
// "[Bolivia], Plurinational State of" becomes "Bolivia" and "Saint [Helena]" becomes "Saint
// Helena".
TEST(CountryTable, RowLabelsLoseBracketsAndWhatFollowsAComma)
{
    struct Case {
        const char* name;
        const char* label;
    };
    const Case cases[] = {
        {"Brasil", "Brasil"},
        {"Korea, Republic of", "Korea"},
        {"[Bolivia], Plurinational State of", "Bolivia"},
        {"Saint [Helena]", "Saint Helena"},
    };
    for (const Case& c : cases) {
        app::CountryCode entry;
        entry.name = QString::fromUtf8(c.name);
        EXPECT_EQ(app::AreaController::rowLabel(entry), QString::fromUtf8(c.label)) << c.name;
    }
}

TEST_F(AreaSelectTest, TheServersAreasListTheirTableEntriesInServerOrderAndSkipUnknownOnes)
{
    // 999 belongs to no table entry and is dropped without failing the rest. 1 yields a single
    // row, although more than one region uses that code.
    server.on(kAreas, ApiAnswer::success(areaList({"55", "999", "1"})));
    showList();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(dialCodes(controller->shownList.value()), (QStringList{"BR +55", "US +1"}));
    ASSERT_EQ(view->rows().size(), 2);
    EXPECT_FALSE(view->noDataLabel()->isVisible());
    const QList<fakes::ApiRequest> asked = server.requestsTo(kAreas);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().json(), Json::object()) << "an empty JSON object";
}

// The filter looks for the typed text anywhere in the dial code or the name. "5" finds both +55
// and +351, "55" only the first, and "brasil" nothing because the name is written "Brasil".
TEST_F(AreaSelectTest, TheFilterMatchesDialCodeOrNameCaseSensitivelyAndClearingRestoresTheList)
{
    server.on(kAreas, ApiAnswer::success(areaList({"55", "1", "351", "44"})));
    showList();
    ASSERT_TRUE(loaded());
    auto* field = qobject_cast<QLineEdit*>(view->searchField());
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(view->clearButton()->isVisible());
    struct Case {
        const char* typed;
        QStringList shown;
    };
    const Case cases[] = {
        {"55", {"BR +55"}},
        {"5", {"BR +55", "PT +351"}},
        {"Brasil", {"BR +55"}},
        {"brasil", {}},
        {"", {"BR +55", "US +1", "PT +351", "GB +44"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typing starts from an empty field in each row. For the last row keyClicks sends nothing,
        // so it checks that clearing alone brings all four entries back.
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(dialCodes(controller->shownList.value()), c.shown);
        EXPECT_EQ(view->clearButton()->isVisible(), !QString::fromUtf8(c.typed).isEmpty());
    }
    QTest::keyClicks(field, QStringLiteral("44"));
    ASSERT_TRUE(view->clearButton()->isVisible());
    QTest::mouseClick(view->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(controller->shownList.size(), 4);
}

// The current area is given without the plus sign, as the server writes it: "1" marks the +1 row.
// Without a value no row is marked.
TEST_F(AreaSelectTest, TheCurrentAreasRowIsHighlightedAndNoneWithoutOne)
{
    struct Case {
        const char* name;
        std::optional<QString> current;
        QStringList highlighted;
    };
    const Case cases[] = {
        {"current 1", QStringLiteral("1"), {"US +1"}},
        {"current 55", QStringLiteral("55"), {"BR +55"}},
        {"no current area", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.on(kAreas, ApiAnswer::success(areaList({"55", "1"})));
        showList(c.current);
        ASSERT_TRUE(loaded());
        QStringList highlighted;
        for (QWidget* button : view->rows()) {
            // rows() returns the clickable widgets; the AreaRow inside each one knows its entry
            // and whether it is current.
            auto* row = button->findChild<app::AreaRow*>();
            ASSERT_NE(row, nullptr);
            if (row->isCurrent()) {
                highlighted << row->entry().code + QLatin1Char(' ') + row->entry().dialCode;
            }
        }
        EXPECT_EQ(highlighted, c.highlighted);
    }
}

// One badly typed field spoils the whole reply: an id or a status sent as text is handled like a
// refused request. The list is then empty because nothing was accepted, which must not look like
// an accepted list without areas.
TEST_F(AreaSelectTest, AFailedOrMalformedReplyLeavesAnEmptyListWithoutNoData)
{
    struct Case {
        const char* name;
        ApiAnswer answer;
    };
    const Case cases[] = {
        {"service failure", ApiAnswer::failure(500, QStringLiteral("busy"))},
        {"an id that is text", ApiAnswer::success(Json{{"list", Json::array({Json{{"id", "1"}, {"area", "55"}}})}})},
        {"a status that is text",
         ApiAnswer::success(Json{{"list", Json::array({Json{{"status", "on"}, {"area", "55"}}})}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.on(kAreas, c.answer);
        showList();
        // Since loaded never turns true here, the reported error marks the end of the request.
        ASSERT_TRUE(testing_support::waitUntil([&] { return !errors.isEmpty(); })) << "the failure reaches the hook";
        // Gives a late toast or label the chance to appear before the checks that there is none.
        testing_support::spin();
        EXPECT_FALSE(controller->loaded.value());
        EXPECT_TRUE(controller->shownList.isEmpty());
        EXPECT_FALSE(view->noDataLabel()->isVisible());
        EXPECT_TRUE(shownTexts().filter(QStringLiteral("busy")).isEmpty()) << "no toast";
    }
}

// Holding the answer freezes the moment in which the list is empty but not yet known to be so. The
// label may appear only after the empty array has been accepted.
TEST_F(AreaSelectTest, AnEmptyAcceptedListShowsNoDataOnlyOnceTheRequestFinished)
{
    server.on(kAreas, ApiAnswer::hold());
    showList();
    // Makes sure that the request is really waiting at the server, so the next check does not run
    // before it was sent.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_FALSE(view->noDataLabel()->isVisible());
    server.releaseHeld(ApiAnswer::success(Json{{"list", Json::array()}}));
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(view->noDataLabel()->isVisible());
    EXPECT_EQ(view->noDataLabel()->text(), framework::translate(QStringLiteral("no_data")));
}

TEST_F(AreaSelectTest, TheRouteReturnsThePickedEntryAndNothingWhenLeftOtherwise)
{
    server.on(kAreas, ApiAnswer::success(areaList({"55", "1"})));
    navigator->open(QStringLiteral("/zavezozor-login"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/zavezozor-login")));

    // The outer optional is empty while the page is still open; the inner one is empty when the
    // page was left without a choice.
    std::optional<std::optional<app::CountryCode>> result;
    // The result goes in as a parameter because a coroutine keeps its parameters in its own frame.
    // A capture would live in this temporary lambda, which is gone before the page returns.
    framework::startTask([](std::optional<std::optional<app::CountryCode>>* out) -> QCoro::Task<> {
        auto picking = app::openAreaSelect(QStringLiteral("1"));
        *out = co_await std::move(picking);
    }(&result));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/area_select")));
    auto* page = navigator->view()->currentWidget()->findChild<app::AreaSelectView*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->rows().size() == 2; }));
    EXPECT_TRUE(page->controller()->isCurrent(page->controller()->shownList.at(1))) << "the route argument";
    // Picks the row that is not current, so the result BR cannot be the argument "1" coming back.
    QTest::mouseClick(page->rows().at(0), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->code, QStringLiteral("BR"));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/zavezozor-login"));

    // Without this the wait below would end at once on the first visit's result.
    result.reset();
    framework::startTask([](std::optional<std::optional<app::CountryCode>>* out) -> QCoro::Task<> {
        auto picking = app::openAreaSelect(QString());
        *out = co_await std::move(picking);
    }(&result));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/area_select")));
    navigator->back();
    ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << "closed without a choice";
}

// Follows a choice from the dialog into the page that asked for it. The entry's dial code is
// "+351", but the page keeps its area code without the plus sign, as "351".
TEST_F(AreaSelectTest, ChoosingPlus351InTheDeletionPagesDialogSetsTheAreaCode)
{
    signIn();
    server.on(kAreas, ApiAnswer::success(areaList({"55", "351"})));
    auto* page = openPage<app::ZavezozorSignOutView>(QStringLiteral("/signOutPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->controller()->areaCode.value(), QStringLiteral("55"));
    // The click below closes the dialog and destroys the list, so a QPointer is needed to see it
    // go.
    QPointer<app::AreaSelectView> list = page->pcSelectArea();
    ASSERT_NE(list, nullptr);
    // The dialog is drawn inside the app's own window and is not a separate one.
    EXPECT_EQ(list->window(), window.get());
    ASSERT_TRUE(testing_support::waitUntil([&] { return list->rows().size() == 2; }));
    const QSize panel = list->parentWidget()->size();
    EXPECT_EQ(panel, QSize(453, 440));
    QWidget* portugal = list->rows().at(1);
    ASSERT_EQ(portugal->findChild<app::AreaRow*>()->entry().dialCode, QStringLiteral("+351"));
    QTest::mouseClick(portugal, Qt::LeftButton);
    EXPECT_EQ(page->controller()->areaCode.value(), QStringLiteral("351"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return list.isNull(); })) << "the dialog closed";
}

} // namespace
