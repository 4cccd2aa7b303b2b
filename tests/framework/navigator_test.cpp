/*
 * Exercises the navigator: opening routes by name, the duplicate check, parameters, replacing and
 * popping, observers, awaited results and the slide between pages. The fixture opens "/splash"
 * first, so depth starts at 1 and each test builds on that stack. A recorder attached as observer
 * turns changes into lines of text. Awaited routes run as coroutines, so that test spins the event
 * loop until an answer arrives. The transition tests at the end do without the fixture.
 */
#include "framework/navigator.h"
#include "framework/page_transition.h"
#include "framework/task.h"
#include "tests/support/test_support.h"

#include <QLabel>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using framework::Navigator;
using framework::Route;
using framework::RoutePage;

namespace {

class Recorder : public framework::NavigatorObserver {
public:
    void didPush(const Route& route, const Route* previous) override { log("push", route, previous); }
    void didPop(const Route& route, const Route* previous) override { log("pop", route, previous); }
    void didRemove(const Route& route, const Route* previous) override { log("remove", route, previous); }
    void didReplace(const Route& route, const Route* old) override { log("replace", route, old); }

    QStringList events;

private:
    // Writes one line per change, such as "push /chat-new /splash", with "-" where there is no
    // other route. The last name is the previous route for push, pop and remove, but the replaced
    // one for replace.
    void log(const char* kind, const Route& route, const Route* other)
    {
        events.append(QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), route.name, other ? other->name : "-"));
    }
};

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QList<RoutePage> routes;
        for (const char* name : {"/splash", "/chat-new", "/chat-new-two", "/passwordLockInput", "/pcmain", "/x"}) {
            // Each page is a label that shows its route name, so a test can read which page is on
            // screen. The lambda copies the pointer, which points to a string literal and so
            // outlives the loop.
            routes.append({QString::fromLatin1(name), [name] { return new QLabel(QString::fromLatin1(name)); }});
        }
        navigator = std::make_unique<Navigator>(routes);
        // Attached before the first open, so events already holds the push of "/splash" when a
        // test starts.
        navigator->addObserver(&recorder);
        navigator->open(QStringLiteral("/splash"));
    }
    void TearDown() override
    {
        // The recorder is declared after the navigator and would be destroyed first. Resetting the
        // navigator here ends it while its observer still exists.
        navigator.reset();
        framework::Registry::instance().clear();
        testing_support::spin();
    }

    std::unique_ptr<Navigator> navigator;
    Recorder recorder;
};

// The check compares the requested name, without its parameters, with the full name of the top
// route, query included.
TEST_F(NavigatorTest, DuplicateOpenIsComparedWithTheFullNameBeforeParametersAreAppended)
{
    const QMap<QString, QString> id{{QStringLiteral("id"), QStringLiteral("7")}};
    navigator->open(QStringLiteral("/chat-new"));
    navigator->open(QStringLiteral("/chat-new"));
    EXPECT_EQ(navigator->depth(), 2);
    // The bare name equals the top's full name, whatever parameters come with it.
    navigator->open(QStringLiteral("/chat-new"), {}, id);
    EXPECT_EQ(navigator->depth(), 2);

    // "/x" brings the depth to 3 and hides the bare "/chat-new", so the next open pushes a fourth
    // route.
    navigator->open(QStringLiteral("/x"));
    navigator->open(QStringLiteral("/chat-new"), {}, id);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/chat-new?id=7"));
    EXPECT_EQ(navigator->parameters().value(QStringLiteral("id")), QStringLiteral("7"));
    // A route opened with parameters never equals a bare name, so both of these push.
    navigator->open(QStringLiteral("/chat-new"), {}, id);
    // The requested "/chat-new" differs from the top's "/chat-new?id=7", so the same call pushes
    // again.
    EXPECT_EQ(navigator->depth(), 5);
    navigator->open(QStringLiteral("/chat-new"));
    EXPECT_EQ(navigator->depth(), 6);
}

TEST_F(NavigatorTest, NamesAreMatchedWholeAndQueriesBecomeParameters)
{
    // "/chat-new" is a prefix of this name and must not be picked in its place.
    navigator->open(QStringLiteral("/chat-new-two"));
    EXPECT_EQ(navigator->current()->page->name, QStringLiteral("/chat-new-two"));

    navigator->open(QStringLiteral("/passwordLockInput?tag=x"));
    EXPECT_EQ(navigator->parameters().value(QStringLiteral("tag")), QStringLiteral("x"));
    // The top's full name ends in "?tag=x", so the bare name counts as new and pushes a route
    // without parameters.
    navigator->open(QStringLiteral("/passwordLockInput"));
    EXPECT_FALSE(navigator->parameters().contains(QStringLiteral("tag")));

    navigator->open(QStringLiteral("/pcmain/"), QVariant(5));
    EXPECT_EQ(navigator->current()->page->name, QStringLiteral("/pcmain")) << "one trailing slash is tolerated";
    EXPECT_EQ(navigator->arguments().toInt(), 5);
}

// Parameters become part of the route name, so keys and values with characters that have a meaning
// in a query must survive the round trip. "100%25 sure" catches a second decoding, which would
// turn it into "100% sure".
TEST_F(NavigatorTest, ParametersComeBackAsTheyWereGiven)
{
    const QMap<QString, QString> given{{QStringLiteral("remark"), QStringLiteral("100%25 sure")},
                                       {QStringLiteral("a&b=c"), QStringLiteral("x=1&y=2#z+w")},
                                       {QStringLiteral("name"), QStringLiteral("Grâce ?%")}};
    navigator->open(QStringLiteral("/chat-new"), {}, given);
    EXPECT_EQ(navigator->parameters(), given);
}

// Neither a mere prefix nor a different letter case counts as a match.
TEST_F(NavigatorTest, UnknownNameFailsAndLeavesTheStackAsItWas)
{
    const QStringList before = navigator->stackNames();
    EXPECT_THROW(navigator->open(QStringLiteral("/chat")), framework::RouteError);
    EXPECT_THROW(navigator->open(QStringLiteral("/CHAT-NEW")), framework::RouteError);
    EXPECT_EQ(navigator->stackNames(), before);
}

// The caller gets the exception of the page function itself, and the route that was open stays on
// top. "/ok" also shows that a route without a page function can be opened.
TEST_F(NavigatorTest, FailingPageLeavesTheStackAsItWas)
{
    QList<RoutePage> routes{{QStringLiteral("/ok"), nullptr},
                            {QStringLiteral("/broken"), []() -> QWidget* { throw std::runtime_error("no controller"); }}};
    Navigator local(routes);
    local.open(QStringLiteral("/ok"));
    EXPECT_THROW(local.open(QStringLiteral("/broken")), std::runtime_error);
    EXPECT_EQ(local.stackNames(), QStringList{"/ok"});
}

TEST_F(NavigatorTest, StackOperations)
{
    navigator->open(QStringLiteral("/chat-new"));
    // Replacing the top by its own name neither adds a second entry nor drops the first.
    navigator->replace(QStringLiteral("/chat-new"));
    EXPECT_EQ(navigator->stackNames(), (QStringList{"/splash", "/chat-new"})) << "replace by the same name";

    navigator->replace(QStringLiteral("/x"));
    EXPECT_EQ(navigator->stackNames(), (QStringList{"/splash", "/x"}));

    navigator->popAndOpen(QStringLiteral("/x"));
    EXPECT_EQ(navigator->stackNames(), (QStringList{"/splash", "/x"})) << "pop-and-open has no duplicate check";

    navigator->open(QStringLiteral("/chat-new"));
    navigator->open(QStringLiteral("/chat-new-two"));
    // Pops both chat routes and stops at "/x", which stays on the stack.
    navigator->backUntil([](const Route& route) { return Navigator::routeNamed(route, "/x"); });
    EXPECT_EQ(navigator->stackNames(), (QStringList{"/splash", "/x"}));

    navigator->open(QStringLiteral("/chat-new"));
    // Takes away "/chat-new" and "/x" but keeps the matching "/splash", then puts the new route on
    // top of it.
    navigator->openAndRemoveUntil(QStringLiteral("/pcmain"),
                                  [](const Route& route) { return Navigator::routeNamed(route, "/splash"); });
    EXPECT_EQ(navigator->stackNames(), (QStringList{"/splash", "/pcmain"}));

    navigator->clearAndOpen(QStringLiteral("/chat-new"));
    EXPECT_EQ(navigator->stackNames(), QStringList{"/chat-new"});
    // The widget on screen has to follow the stack, not just the list of names.
    EXPECT_EQ(qobject_cast<QLabel*>(navigator->view()->currentWidget())->text(), QStringLiteral("/chat-new"));
}

TEST_F(NavigatorTest, ObserversSeeEveryChangeWithTheRouteBelow)
{
    recorder.events.clear();
    navigator->open(QStringLiteral("/chat-new"));
    navigator->back();
    navigator->replace(QStringLiteral("/x"));
    EXPECT_EQ(recorder.events, (QStringList{"push /chat-new /splash", "pop /chat-new /splash", "replace /x /splash"}));
}

TEST_F(NavigatorTest, PageOutsideTheTableIsPushedWithItsBindingAndGoesWithBack)
{
    int bindings = 0;
    RoutePage page;
    page.page = [] { return new QLabel(QStringLiteral("one use")); };
    page.binding = std::make_shared<framework::BindingFn>([&bindings] { ++bindings; });
    // The same page is pushed twice, so its binding runs once per push and the depth goes from 1
    // to 3.
    navigator->openPage(page, QStringLiteral("argument"));
    navigator->openPage(page);
    EXPECT_EQ(bindings, 2) << "no duplicate rule for pages outside the table";
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_EQ(qobject_cast<QLabel*>(navigator->view()->currentWidget())->text(), QStringLiteral("one use"));

    navigator->back();
    // Going back uncovers the first copy, which has kept its own argument.
    EXPECT_EQ(navigator->arguments().toString(), QStringLiteral("argument"));
    navigator->back();
    EXPECT_EQ(navigator->stackNames(), QStringList{"/splash"});
    navigator->open(QStringLiteral("/x"));
    EXPECT_EQ(navigator->stackNames(), (QStringList{"/splash", "/x"}));
}

} // namespace

namespace {

// Collects what an awaited route closed with.
QCoro::Task<> awaitRoute(Navigator* navigator, QString name, std::optional<std::optional<QVariant>>* into)
{
    // The name is taken by value because the coroutine can outlive the caller's temporaries. The
    // two pointers are not copied deeply, so the caller keeps both targets alive until the answer
    // is in.
    auto opened = navigator->openForResult(std::move(name));
    *into = co_await std::move(opened);
}

TEST_F(NavigatorTest, AnAwaitedRouteAnswersTheValueItClosedWithOrNothing)
{
    struct Case {
        const char* how;
        std::function<void(Navigator&)> close;
        // Nullopt means closed without a value. An empty list is a value and must not be mistaken
        // for that.
        std::optional<QVariant> expected;
    };
    const Case cases[] = {
        {"closed with a value", [](Navigator& n) { n.closeWithResult(QStringLiteral("picked")); }, QVariant(QStringLiteral("picked"))},
        {"closed with an empty list", [](Navigator& n) { n.closeWithResult(QVariantList{}); }, QVariant(QVariantList{})},
        {"back", [](Navigator& n) { n.back(); }, std::nullopt},
        {"removed from below a newer route",
         [](Navigator& n) {
             // The id is read while the route is still on top, since current() changes with the
             // next open.
             const auto id = n.current()->id;
             n.open(QStringLiteral("/pcmain"));
             n.remove(id);
         },
         std::nullopt},
        {"value handed to a route below the top",
         [](Navigator& n) {
             const auto id = n.current()->id;
             n.open(QStringLiteral("/pcmain"));
             n.closeWithResult(7, id);
         },
         QVariant(7)},
    };
    for (const Case& test : cases) {
        // Clears what the last case left, such as "/pcmain", so that "/x" is pushed onto "/splash"
        // each time.
        navigator->backUntil([](const Route& route) { return route.name == QLatin1String("/splash"); });
        // The outer optional stays empty while the route is open. The inner one is empty when the
        // route closed without a value.
        std::optional<std::optional<QVariant>> answer;
        framework::startTask(awaitRoute(navigator.get(), QStringLiteral("/x"), &answer));
        testing_support::spin();
        ASSERT_EQ(navigator->currentName(), QStringLiteral("/x")) << test.how;
        EXPECT_FALSE(answer) << test.how;
        test.close(*navigator);
        ASSERT_TRUE(testing_support::waitUntil([&answer] { return answer.has_value(); })) << test.how;
        EXPECT_EQ(*answer, test.expected) << test.how;
    }
    // An unknown route answers nothing at once.
    std::optional<std::optional<QVariant>> answer;
    framework::startTask(awaitRoute(navigator.get(), QStringLiteral("/nowhere"), &answer));
    ASSERT_TRUE(testing_support::waitUntil([&answer] { return answer.has_value(); }));
    // The outer optional is set and the inner one empty. Unlike open(), an awaited open of an
    // unknown name passes no exception on to its caller.
    EXPECT_FALSE(*answer);
}

TEST(PageTransition, SlideCurvesRunFromStartToEnd)
{
    const QEasingCurve in = framework::PageTransition::forwardCurve();
    const QEasingCurve out = framework::PageTransition::reverseCurve();
    for (const QEasingCurve& curve : {in, out}) {
        EXPECT_NEAR(curve.valueForProgress(0), 0, 1e-6);
        EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-6);
        // Starts below the curve's range, so the first sample passes. The loop then takes 21
        // samples in steps of 0.05.
        qreal last = -1;
        for (int i = 0; i <= 20; ++i) {
            const qreal value = curve.valueForProgress(i / 20.0);
            EXPECT_GE(value, last - 0.02) << i; // the forward curve dips by at most 1 % at its start
            last = value;
        }
    }
    // The in-curve is fast at first: halfway through time most of the way is covered.
    EXPECT_GT(in.valueForProgress(0.5), 0.8);
}

TEST(PageTransition, AnimatesOverAVisibleStackAndThenGoesAway)
{
    QList<RoutePage> routes{{QStringLiteral("/a"), [] { return new QLabel("a"); }},
                            {QStringLiteral("/b"), [] { return new QLabel("b"); }}};
    // Only "/b" slides; its short duration keeps the wait below brief.
    routes[1].transition = framework::Transition::Slide;
    routes[1].durationMs = 50;
    Navigator navigator(routes);
    navigator.view()->resize(300, 200);
    navigator.view()->show();
    navigator.open(QStringLiteral("/a"));
    navigator.open(QStringLiteral("/b"));
    EXPECT_EQ(navigator.currentName(), QStringLiteral("/b")) << "the stack changes at once";
    // The transition widgets under the view are counted as the sign of a running animation: one
    // right after the open, none once it has ended.
    auto overlays = [&] { return navigator.view()->findChildren<framework::PageTransition*>().size(); };
    EXPECT_EQ(overlays(), 1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return overlays() == 0; }));
    navigator.back();
    // Going back may animate too, so its transition is awaited before the navigator goes out of
    // scope.
    EXPECT_TRUE(testing_support::waitUntil([&] { return overlays() == 0; }));
    framework::Registry::instance().clear();
}

} // namespace
