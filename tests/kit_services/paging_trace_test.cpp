/*
 * Covers three separate parts: paging a list from a server, the keys of reorderable rows, and the
 * console trace of route changes. Paging runs on a small in-memory source that records each
 * requested offset, so a test can compare the requests with the items, the hasMore flag and the
 * refresher's state. The trace tests attach an observer to a real navigator and collect what the
 * throttled console prints. That console holds lines back, so a test must flush it or wait before
 * it reads them.
 */
#include "app/core/console_log.h"
#include "app/groups/paging_list_data.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/reorderable_list.h"
#include "app/ui_kit/route_trace.h"
#include "framework/navigator.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using app::PagingDataWrapper;
using app::PagingListData;
using app::RefreshLoadControl;

// A member list that pages through a server of `total` items; a fetch fails while `failing` is set.
class MemberPages final : public app::PagingDataHasRefresherMixin<QString, PagingListData<QString>> {
public:
    PagingListData<QString> data;
    int total = 45;
    int pageSize = 20;
    bool failing = false;
    QList<int> offsets;

    PagingListData<QString>& pagingListData() override { return data; }
    // Returns nullopt for a failure, which differs from a successful page without items. The loop
    // stops at total, so with 45 items and a page size of 20, offset 40 yields five items, m40 to
    // m44.
    QCoro::Task<std::optional<PagingDataWrapper<QString>>> fetch(int offset) override
    {
        // Recorded before the failure check, so failed requests are listed too.
        offsets.append(offset);
        if (failing) {
            co_return std::nullopt;
        }
        PagingDataWrapper<QString> page;
        page.pageSize = pageSize;
        page.total = total;
        for (int i = offset; i < std::min(total, offset + pageSize); ++i) {
            page.items.append(QStringLiteral("m%1").arg(i));
        }
        co_return page;
    }
};

TEST(Paging, PagesFollowTheServersTotal)
{
    MemberPages pages;
    testing_support::await(pages.refreshData());
    EXPECT_EQ(pages.data.items.size(), 20);
    EXPECT_TRUE(pages.data.hasMore.value());
    EXPECT_EQ(pages.refresher().refreshState(), RefreshLoadControl::Refresh::completed);
    testing_support::await(pages.loadMoreData());
    // 40 of 45 items are loaded, so one more page remains. The third page brings the count to 45,
    // and hasMore turns false.
    EXPECT_TRUE(pages.data.hasMore.value());
    EXPECT_EQ(pages.refresher().loadState(), RefreshLoadControl::Load::completed);
    testing_support::await(pages.loadMoreData());
    EXPECT_EQ(pages.offsets, (QList<int>{0, 20, 40}));
    EXPECT_EQ(pages.data.items.size(), 45);
    EXPECT_EQ(pages.data.items.at(44), QStringLiteral("m44"));
    EXPECT_FALSE(pages.data.hasMore.value());
    EXPECT_EQ(pages.refresher().loadState(), RefreshLoadControl::Load::noMore);

    // A refresh starts over from the first page.
    testing_support::await(pages.refreshData());
    // The offset returns to 0 and the 20 new items replace the 45 old ones instead of being added
    // to them.
    EXPECT_EQ(pages.offsets.last(), 0);
    EXPECT_EQ(pages.data.items.size(), 20);
    EXPECT_EQ(pages.data.pageCount, 1);
}

TEST(Paging, NothingOnTheServerMeansNoMorePages)
{
    MemberPages pages;
    // The fetch succeeds with an empty page, so hasMore has to come from the total, 0, and not
    // from a failure.
    pages.total = 0;
    testing_support::await(pages.refreshData());
    EXPECT_TRUE(pages.data.items.isEmpty());
    EXPECT_FALSE(pages.data.hasMore.value());
}

TEST(Paging, AFailedFetchKeepsTheDataAndStopsTheSpinner)
{
    MemberPages pages;
    // Loads one good page first, so the failures have 20 items they could wrongly discard.
    testing_support::await(pages.refreshData());
    pages.failing = true;
    testing_support::await(pages.refreshData());
    EXPECT_EQ(pages.data.items.size(), 20);
    EXPECT_EQ(pages.data.pageCount, 1);
    EXPECT_FALSE(pages.refresher().isSpinning());
    testing_support::await(pages.loadMoreData());
    EXPECT_EQ(pages.data.items.size(), 20);
    // hasMore survives the failure and the load state is completed, not noMore, so the same page
    // can be asked for again.
    EXPECT_TRUE(pages.data.hasMore.value());
    EXPECT_FALSE(pages.refresher().isSpinning());
    EXPECT_EQ(pages.refresher().loadState(), RefreshLoadControl::Load::completed);

    pages.releaseRefresher();
    EXPECT_FALSE(pages.hasRefresher());
}

TEST(Paging, ResetEmptiesTheList)
{
    PagingListData<int> data;
    data.items.assign({1, 2});
    data.hasMore.setValue(true);
    data.pageCount = 3;
    // The counter is connected after the values are assigned, so it counts only what reset causes.
    // One notification is the minimum, and more are accepted.
    int told = 0;
    auto connection =
        QObject::connect(data.items.notifier(), &framework::RxNotifier::changed, [&] { ++told; });
    data.reset();
    QObject::disconnect(connection);
    EXPECT_TRUE(data.items.isEmpty());
    EXPECT_FALSE(data.hasMore.value());
    EXPECT_EQ(data.pageCount, 0);
    EXPECT_GE(told, 1);
}

TEST(ReorderableKeys, EqualRowKeysOfTwoListsStayApart)
{
    const auto options = [] {
        app::CustomReorderableListOptions list;
        list.itemCount = 2;
        list.itemBuilder = [](int index) {
            return app::ReorderableRow{QStringLiteral("row%1").arg(index),
                                       new QLabel(QString::number(index))};
        };
        return list;
    };
    // Both lists come from the same options, so their row keys are equal. The child key must also
    // depend on the list, or rows of two lists in one window could be mistaken for each other.
    app::CustomReorderableListView first(options());
    app::CustomReorderableListView second(options());
    EXPECT_EQ(first.rowKey(0), second.rowKey(0));
    EXPECT_NE(first.childKey(0), second.childKey(0));
    EXPECT_EQ(first.childKey(0), first.childKey(0));
    EXPECT_NE(first.childKey(0), first.childKey(1));
    // Three entries, two of them equal, leave a set of 2. This needs the key's hash to agree with
    // its equality, since the repeated key is built anew.
    const QSet<app::ReorderableListViewChildGlobalKey> keys{first.childKey(0), second.childKey(0),
                                                            first.childKey(0)};
    EXPECT_EQ(keys.size(), 2);
}

// The trace of a navigator, read from the throttled console.
class RouteTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tracing prints only in development builds, so the tests below depend on this switch.
        app::ConsoleLog::setDevelopmentBuild(true);
        // The sink writes into this fixture's lines, so TearDown has to remove it.
        app::ThrottledDebugConsole::instance().setSink([this](const QString& line) { lines.append(line); });
        QList<framework::RoutePage> routes;
        for (const char* name : {"/x", "/y", "/z"}) {
            framework::RoutePage page;
            page.name = QString::fromLatin1(name);
            page.page = [] { return new QWidget; };
            routes.append(page);
        }
        navigator = std::make_unique<framework::Navigator>(routes, registry);
        navigator->addObserver(&app::ImRouteObserver::observer());
    }
    void TearDown() override
    {
        // The order matters: the navigator goes first, then held-back lines are flushed while the
        // sink and its list still exist, and only then is the sink removed.
        navigator.reset();
        app::ThrottledDebugConsole::instance().flush();
        app::ThrottledDebugConsole::instance().setSink({});
    }

    // Returns all lines since the start or the last clear, not just those released by this flush.
    QStringList drained()
    {
        app::ThrottledDebugConsole::instance().flush();
        return lines;
    }

    framework::Registry registry;
    std::unique_ptr<framework::Navigator> navigator;
    QStringList lines;
};

TEST_F(RouteTrace, EveryChangeIsWrittenWithNamesOnly)
{
    // The password here and the tag below are planted so the test can check at the end that
    // neither reaches the trace.
    navigator->open(QStringLiteral("/x"),
                    QVariantMap{{QStringLiteral("loginPassword"), QStringLiteral("s3cret")}});
    navigator->open(QStringLiteral("/y"), {}, {{QStringLiteral("tag"), QStringLiteral("pw-tag-9")}});
    // The stack goes /x, then /x /y, then /x /z after the replace, back to /x, and then to /x /y
    // before the removal.
    navigator->replace(QStringLiteral("/z"));
    navigator->back();
    navigator->open(QStringLiteral("/y"));
    navigator->remove(navigator->current()->id);
    // Five exact lines in order. The first push has an empty previousRoute because nothing was
    // open before it.
    const QStringList expected = {
        QStringLiteral("Analytics-pageChange- push -{toRoute: /x, previousRoute: }"),
        QStringLiteral("Analytics-pageChange- push -{toRoute: /y, previousRoute: /x}"),
        QStringLiteral("Analytics-pageChange- replace -{newRoute: /z, oldRoute: /y}"),
        QStringLiteral("Analytics-pageChange- pop -{backToRoute: /x, previousRoute: /z}"),
        QStringLiteral("Analytics-pageChange- push -{toRoute: /y, previousRoute: /x}"),
    };
    const QStringList written = drained();
    // Stops the test before the loop reads past the end of a shorter list.
    ASSERT_GE(written.size(), expected.size()) << written.join('\n').toStdString();
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written.at(i), expected.at(i));
    }
    // The removal is the sixth change and is matched only up to its previous route, whose value is
    // left open.
    EXPECT_TRUE(written.last().startsWith(
        QStringLiteral("Analytics-pageChange- remove -{route: /y, previousRoute: ")))
        << written.last().toStdString();
    const QString all = written.join('\n');
    EXPECT_FALSE(all.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(all.contains(QStringLiteral("pw-tag-9")));
}

TEST_F(RouteTrace, HooksWriteTheirNullPartsAndBurstsAreSpreadNotDropped)
{
    app::Analytics::click(QStringLiteral("PC_chat_view_navbar_more"));
    app::Analytics::screenView(QStringLiteral("MessagePcView"));
    app::Analytics::selectItem(QStringLiteral("SelectAtUserView-tempAddItem-Ann"));
    // Omitted details are written as null: one for click and screenView, two for selectItem.
    EXPECT_EQ(
        drained(),
        (QStringList{QStringLiteral("Analytics-click- PC_chat_view_navbar_more -null"),
                     QStringLiteral("Analytics-screenView- MessagePcView -null"),
                     QStringLiteral("Analytics-selectItem- SelectAtUserView-tempAddItem-Ann -null-null")}));

    // drained() does not empty the list, so the three lines above would otherwise count towards
    // the 100.
    lines.clear();
    for (int i = 0; i < 100; ++i) {
        app::Analytics::click(QString::number(i));
    }
    EXPECT_LT(lines.size(), 100) << "a burst is not printed at once";
    EXPECT_GT(app::ThrottledDebugConsole::instance().pending(), 0);
    // Waits without flushing, so the console must empty its queue by itself. The count of 100 then
    // shows nothing was lost.
    ASSERT_TRUE(
        testing_support::waitUntil([] { return app::ThrottledDebugConsole::instance().pending() == 0; }));
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.last(), QStringLiteral("Analytics-click- 99 -null"));

    lines.clear();
    app::ConsoleLog::setDevelopmentBuild(false);
    app::Analytics::click(QStringLiteral("quiet"));
    // Switched back before draining: a line that had merely been queued would now print, so an
    // empty result means it was never queued.
    app::ConsoleLog::setDevelopmentBuild(true);
    EXPECT_TRUE(drained().isEmpty()) << "production builds print nothing";
}

} // namespace
