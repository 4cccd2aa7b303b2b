/*
 * Checks tap buttons, menu entries and the common buttons against a clock that is moved by hand,
 * so intervals are exact and no test waits in real time. The fixture supplies the window, the
 * timers and the `click`, `hover` and `advance` helpers, and each test builds its widgets in that
 * window. The throttle tests watch when an action runs and whether `isThrottled` still knows the
 * button. The later tests read back colours and sizes for combinations of options.
 */
#include "ui_kit_fixture.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/menu_items.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/throttle_button.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <vector>

using namespace app;
using ui_kit_test::UiKitTest;

namespace {

// Records the hand-driven time of every action.
struct Recorder {
    ManualUiTimers* timers = nullptr;
    qint64 start = 0;
    std::vector<qint64> times;
    void operator()() { times.push_back(timers->nowMs() - start); }
};

// A parent that counts the releases that reach it.
class ReleaseCounter : public QWidget {
public:
    int releases = 0;

protected:
    // Accepting press and release ends their way up the widget tree here, so neither travels on to
    // the window.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        ++releases;
        event->accept();
    }
};

class ThrottleButtonTest : public UiKitTest {
protected:
    ThrottleButton* makeButton(std::function<void()> onTap, HitBehavior behavior = HitBehavior::Translucent,
                               bool dimOnPress = false, QWidget* parent = nullptr)
    {
        auto* label = new QLabel(QStringLiteral("tap"));
        // The button belongs to the given parent, or to the fixture's window when there is none,
        // so a test need not delete it unless it wants it gone earlier.
        auto* button = new ThrottleButton(std::move(onTap), label, parent ? parent : window.get(), kThrottleInterval,
                                          behavior, dimOnPress);
        button->setGeometry(10, 10, 120, 40);
        button->show();
        return button;
    }

    // Clicks at the given offsets (ms from the first) and answers the offsets at which the button acted.
    std::vector<qint64> clickAt(const std::vector<int>& offsets)
    {
        // The clock is not reset between cases, so times are taken relative to the moment this run
        // starts.
        Recorder recorder{&timers, timers.nowMs(), {}};
        // The recorder is captured by reference. Passing it directly would store a copy in the
        // button, and the recorded times would be lost with it.
        auto* button = makeButton([&recorder] { recorder(); });
        int now = 0;
        for (int offset : offsets) {
            // Offsets count from the first click while the clock moves by steps, so 0, 250, 310
            // advances by 0, 250 and 60. They have to be in ascending order.
            advance(offset - now);
            now = offset;
            click(button);
        }
        // Ends the button's interval, so the next case starts fresh, and drops the action before
        // the recorder it refers to goes out of scope.
        delete button;
        return recorder.times;
    }
};

struct ThrottleCase {
    const char* name;
    std::vector<int> clicks;
    std::vector<qint64> acted;
};

TEST_F(ThrottleButtonTest, FirstClickActsAndClicksWithinTheIntervalAreDropped)
{
    // The interval is 300 ms from the last click that acted: 299 is dropped and 300 acts. In the
    // fourth case the click at 320 comes only 30 ms after a dropped one, yet it acts because the
    // last action was at 0.
    const std::vector<ThrottleCase> cases = {
        {"double click 100 ms apart", {0, 100}, {0}},
        {"0, 250 and 310 ms", {0, 250, 310}, {0, 310}},
        {"the interval ends at 300 ms", {0, 299, 300}, {0, 300}},
        {"dropped clicks do not extend it", {0, 100, 200, 290, 320}, {0, 320}},
        {"slow clicks all act", {0, 400, 800}, {0, 400, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clickAt(c.clicks), c.acted) << c.name;
    }
}

TEST_F(ThrottleButtonTest, TwoButtonsDoNotBlockEachOther)
{
    int first = 0;
    int second = 0;
    auto* a = makeButton([&] { ++first; });
    auto* b = makeButton([&] { ++second; });
    b->move(10, 100);
    click(a);
    // Ten milliseconds is well inside the first button's interval, so the second click acts only
    // if each button keeps its own.
    advance(10);
    click(b);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ThrottleButtonTest, ButtonWithoutActionShowsHandCursorAndIgnoresClicks)
{
    auto* button = makeButton({});
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    click(button);
    // A click with nothing to run must not start an interval either.
    EXPECT_FALSE(isThrottled(button));
    EXPECT_NE(button->child(), nullptr);
}

TEST_F(ThrottleButtonTest, ClickOnTheChildCountsForTheButton)
{
    int taps = 0;
    auto* button = makeButton([&] { ++taps; });
    click(button->child());
    EXPECT_EQ(taps, 1);
}

TEST_F(ThrottleButtonTest, PressReleasedOutsideIsNoClick)
{
    int taps = 0;
    auto* button = makeButton([&] { ++taps; });
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    // The release lands 50 pixels beyond the right edge, at x = 170 for the 120 wide button.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() + 50, 5));
    EXPECT_EQ(taps, 0);
}

TEST_F(ThrottleButtonTest, OpacityFollowsDimOnPress)
{
    struct Case {
        bool dim;
        qreal whilePressed;
    };
    for (const Case c : {Case{false, 1.0}, Case{true, 0.4}}) {
        auto* button = makeButton([] {}, HitBehavior::Translucent, c.dim);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        EXPECT_DOUBLE_EQ(button->childOpacity(), c.whilePressed) << c.dim;
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        // The dimming outlasts the release by 50 ms: at 49 ms the pressed opacity still holds, and
        // one more millisecond restores it to 1.0.
        advance(49);
        EXPECT_DOUBLE_EQ(button->childOpacity(), c.whilePressed) << c.dim;
        advance(1);
        EXPECT_DOUBLE_EQ(button->childOpacity(), 1.0) << c.dim;
        delete button;
        advance(300);
    }
}

TEST_F(ThrottleButtonTest, DestroyedButtonForgetsItsIntervalAtOnce)
{
    auto* button = makeButton([] {});
    // Kept only as a key for `isThrottled`. After the delete the address is compared but not
    // dereferenced.
    const void* identity = button;
    click(button);
    EXPECT_TRUE(isThrottled(identity));
    delete button;
    EXPECT_FALSE(isThrottled(identity));
}

TEST_F(ThrottleButtonTest, ActionMayDeleteItsOwnButton)
{
    // A `QPointer` turns null when its object dies, which is how the test sees the deletion. The
    // raw address has to be saved before the click, since `data()` gives null afterwards.
    QPointer<ThrottleButton> button;
    int taps = 0;
    button = makeButton([&] {
        ++taps;
        delete button.data();
    });
    const void* identity = button.data();
    click(button);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(button.isNull());
    EXPECT_FALSE(isThrottled(identity));
}

TEST_F(ThrottleButtonTest, TranslucentLetsTheEnclosingViewSeeTheClickOpaqueStopsIt)
{
    struct Case {
        HitBehavior behavior;
        int parentReleases;
    };
    // The button's own action runs in both cases. The behaviour decides only whether the enclosing
    // widget also receives the release.
    for (const Case c : {Case{HitBehavior::Translucent, 1}, Case{HitBehavior::Opaque, 0}}) {
        auto* parent = new ReleaseCounter;
        parent->setParent(window.get());
        parent->setGeometry(0, 0, 300, 200);
        parent->show();
        int taps = 0;
        auto* button = makeButton([&] { ++taps; }, c.behavior, false, parent);
        click(button);
        EXPECT_EQ(taps, 1);
        EXPECT_EQ(parent->releases, c.parentReleases);
        // Takes the button with it, as its child.
        delete parent;
    }
}

TEST_F(ThrottleButtonTest, ZeroDurationActsOnEveryClick)
{
    int taps = 0;
    auto* button = new ThrottleButton([&] { ++taps; }, new QLabel(QStringLiteral("x")), window.get(),
                                      std::chrono::milliseconds(0));
    button->setGeometry(0, 0, 50, 20);
    button->show();
    // The clock does not move between the two clicks, so even the shortest interval would drop the
    // second.
    click(button);
    click(button);
    EXPECT_EQ(taps, 2);
}

TEST_F(ThrottleButtonTest, ExceptionFromAnActionIsContained)
{
    auto* button = makeButton([] { throw std::runtime_error("broken action"); });
    // Qt does not support exceptions that leave an event handler, so the button has to catch
    // whatever its action throws.
    EXPECT_NO_THROW(click(button));
}

TEST_F(ThrottleButtonTest, MenuEntriesAreThrottledOpaqueButtons)
{
    int taps = 0;
    auto* entry = new PCMenuItem(QStringLiteral("Reply"), QStringLiteral("Quote"), [&] { ++taps; }, window.get());
    entry->adjustSize();
    entry->show();
    auto* transmit = new PCTransmitMenuItem(new QLabel(QStringLiteral("o")), QStringLiteral("showSender"),
                                            [&] { ++taps; }, window.get());
    transmit->setGeometry(0, 100, 120, 30);
    transmit->show();
    // The casts compile only because both entry types derive from `ThrottleButton`, which is where
    // their throttling comes from.
    for (ThrottleButton* button : {static_cast<ThrottleButton*>(entry), static_cast<ThrottleButton*>(transmit)}) {
        EXPECT_EQ(button->behavior(), HitBehavior::Opaque);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }
    click(entry);
    advance(100);
    click(entry);
    EXPECT_EQ(taps, 1);
    // Acts at the very moment the first entry is still blocked, so the two entries are throttled
    // separately although they share the counter.
    click(transmit);
    EXPECT_EQ(taps, 2);
}

TEST_F(ThrottleButtonTest, TransmitEntryTintsWhileHovered)
{
    auto* transmit = new PCTransmitMenuItem(nullptr, QStringLiteral("hideSender"), [] {}, window.get());
    transmit->setGeometry(0, 0, 120, 30);
    transmit->show();
    // Sets a known state first, so the result does not depend on where the pointer happens to be.
    // The tint expected below has alpha 20 out of 255.
    hover(transmit, false);
    EXPECT_EQ(transmit->backgroundColor(), QColor(Qt::transparent));
    hover(transmit, true);
    EXPECT_TRUE(transmit->isHovered());
    EXPECT_EQ(transmit->backgroundColor(), QColor(0x67, 0x15, 0xFF, 20));
    hover(transmit, false);
    EXPECT_EQ(transmit->backgroundColor(), QColor(Qt::transparent));
}

class CommonButtonTest : public UiKitTest {};

TEST_F(CommonButtonTest, DisabledButtonShowsDisabledStyleAndIgnoresClicks)
{
    struct Case {
        const char* name;
        std::optional<bool> enabled;
        std::optional<QColor> disabledColor;
        int taps;
        QColor background;
    };
    // An unset `enabled` counts as enabled. A custom disabled colour replaces the default grey but
    // does not bring the clicks back.
    const std::vector<Case> cases = {
        {"enabled by default", std::nullopt, std::nullopt, 1, CommonButton::primaryColor()},
        {"disabled", false, std::nullopt, 0, QColor(0xDD, 0xDD, 0xDF)},
        {"disabled with its own colour", false, QColor(Qt::gray), 0, QColor(Qt::gray)},
    };
    for (const auto& c : cases) {
        int taps = 0;
        CommonButtonOptions options;
        options.enabled = c.enabled;
        options.disabledColor = c.disabledColor;
        // Lives on the stack although it has a parent: it is destroyed at the end of each round
        // and detaches itself from the window, so it is not deleted twice.
        CommonButton button([&] { ++taps; }, QStringLiteral("add"), 120, options, window.get());
        button.show();
        click(&button);
        EXPECT_EQ(taps, c.taps) << c.name;
        EXPECT_EQ(button.backgroundColor(), c.background) << c.name;
        EXPECT_EQ(button.height(), 48) << c.name;
    }
}

TEST_F(CommonButtonTest, DisabledLabelIsItsColourAtSixtyPercent)
{
    CommonButtonOptions options;
    options.enabled = false;
    options.textColor = QColor(Qt::black);
    CommonButton button({}, QStringLiteral("add"), 120, options, window.get());
    // `QColor` stores alpha as an integer, so 0.6 does not come back exactly. Sending the expected
    // value through `QColor` rounds both sides alike.
    EXPECT_EQ(button.labelColor().alphaF(), QColor::fromRgbF(0, 0, 0, 0.6).alphaF());
}

TEST_F(CommonButtonTest, HoverColours)
{
    struct Case {
        const char* name;
        std::optional<QColor> hoverColor;
        std::optional<QColor> hoverTextColor;
        QColor highlight;
        QColor label;
    };
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    // Giving only a hover text colour also changes the default highlight, from F1EDFD to F0EDF5.
    // An explicit hover colour wins over both, and the label stays white unless a hover text
    // colour is set.
    const std::vector<Case> cases = {
        {"default", std::nullopt, std::nullopt, QColor(0xF1, 0xED, 0xFD), Qt::white},
        {"hover text colour given", std::nullopt, blue, QColor(0xF0, 0xED, 0xF5), blue},
        {"both given", red, blue, red, blue},
    };
    for (const auto& c : cases) {
        CommonButtonOptions options;
        options.hoverColor = c.hoverColor;
        options.hoverTextColor = c.hoverTextColor;
        CommonButton button({}, QStringLiteral("add"), 120, options, window.get());
        button.show();
        hover(&button, false);
        EXPECT_FALSE(button.highlightColor().has_value()) << c.name;
        EXPECT_EQ(button.labelColor(), QColor(Qt::white)) << c.name;
        hover(&button, true);
        // Has to be a fatal check, because the next line dereferences the optional.
        ASSERT_TRUE(button.highlightColor().has_value()) << c.name;
        EXPECT_EQ(*button.highlightColor(), c.highlight) << c.name;
        EXPECT_EQ(button.labelColor(), c.label) << c.name;
    }
}

// Here `enabled` affects only the colour: false gives the AAAAAA grey unless an explicit
// background is set, and clicks count either way. Two clicks with no time between them give two
// taps, so this button is not throttled.
TEST_F(CommonButtonTest, MyButtonActsWhateverItsEnabledFlag)
{
    struct Case {
        bool enabled;
        std::optional<QColor> background;
        QColor drawn;
    };
    const std::vector<Case> cases = {
        {true, std::nullopt, QColor(0x67, 0x15, 0xFF)},
        {false, std::nullopt, QColor(0xAA, 0xAA, 0xAA)},
        {false, QColor(Qt::green), QColor(Qt::green)},
    };
    for (const auto& c : cases) {
        int taps = 0;
        MyButtonOptions options;
        options.enabled = c.enabled;
        options.backgroundColor = c.background;
        MyButton button([&] { ++taps; }, QStringLiteral("ok"), options, window.get());
        button.show();
        EXPECT_EQ(button.size(), QSize(116, 49));
        click(&button);
        click(&button);
        EXPECT_EQ(taps, 2) << c.enabled;
        EXPECT_EQ(button.backgroundColor(), c.drawn) << c.enabled;
    }
}

} // namespace
