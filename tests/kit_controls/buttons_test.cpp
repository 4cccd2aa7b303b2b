#include "kit_fixture.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/ui_text.h"

#include <QMouseEvent>

#include <functional>
#include <memory>

using namespace app;

namespace {

// A parent that counts the clicks that reach it through its children.
class ClickCatcher : public QWidget {
public:
    using QWidget::QWidget;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        ++releases;
        event->accept();
    }
};

class ButtonTwinsTest : public kit_tests::UiKitTest {};

TEST_F(ButtonTwinsTest, EachButtonTakesOrRefusesTapsAsItsCopySays)
{
    struct Case {
        const char* name;
        std::function<QWidget*(std::function<void()>)> make;
        int taps;        // how often the handler runs for two clicks 400 ms apart
        bool reachesParent;
    };
    const Case cases[] = {
        {"older CommonButton enabled", [](auto tap) { return new CommonButton(tap, "ok", 100); }, 2, false},
        {"older CommonButton disabled ignores taps",
         [](auto tap) {
             CommonButtonOptions options;
             options.enabled = false;
             return new CommonButton(tap, "ok", 100, options);
         },
         0, true},
        {"newer CommonButton takes no taps",
         [](auto) { return new newer::CommonButton("ok", 100, 40, uiFont(12)); }, 0, true},
        {"older MyButton disabled still taps",
         [](auto tap) {
             MyButtonOptions options;
             options.enabled = false;
             return new MyButton(tap, "ok", options);
         },
         2, false},
        {"newer MyButton disabled still taps",
         [](auto tap) {
             newer::MyButtonOptions options;
             options.enabled = false;
             return new newer::MyButton(tap, "ok", options);
         },
         2, false},
        {"OkButton muted still taps", [](auto tap) { return new OkButton(tap, true); }, 2, false},
        {"CommonAssetsImageText of an unknown kind is an empty tappable area",
         [](auto tap) { return new CommonAssetsImageText(tap, "x", Qt::red, "label", 60, "gif"); }, 2, true},
        {"older CommonDeleteWidget", [](auto tap) { return new CommonDeleteWidget(tap); }, 2, true},
        {"newer CommonDeleteWidget", [](auto tap) { return new newer::CommonDeleteWidget(tap); }, 2, true},
        {"ImIconTextButton stops the click",
         [](auto tap) { return new ImIconTextButton("x", QSizeF(10, 10), "label", uiFont(10), 30, tap); }, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = new ClickCatcher(window.get());
        parent->setGeometry(0, 0, 400, 200);
        int taps = 0;
        QWidget* button = c.make([&taps] { ++taps; });
        button->setParent(parent);
        button->move(10, 10);
        button->resize(button->sizeHint().expandedTo(QSize(40, 30)).boundedTo(QSize(200, 100)));
        parent->show();
        button->show();
        click(button);
        advance(400);
        click(button);
        EXPECT_EQ(taps, c.taps);
        EXPECT_EQ(parent->releases > 0, c.reachesParent);
        delete parent;
    }
}

TEST_F(ButtonTwinsTest, DisabledAndMutedLooks)
{
    CommonButtonOptions off;
    off.enabled = false;
    EXPECT_EQ(CommonButton({}, "a", 10, off).backgroundColor(), QColor(0xFFDDDDDF));

    newer::MyButtonOptions newerOff;
    newerOff.enabled = false;
    const newer::MyButton disabled({}, "a", newerOff);
    EXPECT_EQ(disabled.backgroundColor().rgb(), QColor(0xFFDCDCDC).rgb());
    EXPECT_NEAR(disabled.backgroundColor().alphaF(), 0.3, 0.01);
    EXPECT_EQ(disabled.labelFont().weight(), 700);
    EXPECT_EQ(newer::MyButton({}, "a").backgroundColor(), QColor(0xFF6715FF));
    MyButtonOptions olderOff;
    olderOff.enabled = false;
    EXPECT_EQ(MyButton({}, "a", olderOff).backgroundColor(), QColor(0xFFAAAAAA));

    EXPECT_EQ(OkButton({}, false).fillColor(), QColor::fromRgba(0x14747480)) << "no handler: the disabled fill";
    EXPECT_EQ(OkButton([] {}, false).fillColor(), QColor(0xFF6715FF));
    EXPECT_EQ(OkButton([] {}, true).labelColor(), QColor(0xFF6715FF));
    EXPECT_FALSE(CommonAssetsImageText([] {}, "x", Qt::red, "l", 60, "gif").drawsContent());
    EXPECT_TRUE(CommonAssetsImageText([] {}, "x", Qt::red, "l", 60, "png").drawsContent());
}

TEST_F(ButtonTwinsTest, ThrottledDeleteButtonActsOncePerInterval)
{
    int taps = 0;
    auto* button = new newer::CommonDeleteWidget([&taps] { ++taps; }, window.get());
    button->show();
    sendClick(button);
    sendClick(button);
    advance(299);
    sendClick(button);
    EXPECT_EQ(taps, 1);
    advance(1);
    sendClick(button);
    EXPECT_EQ(taps, 2);
}

} // namespace
