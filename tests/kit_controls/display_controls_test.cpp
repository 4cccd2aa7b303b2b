#include "app/ui_kit/display_controls.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(UnreadCountView, HiddenAtZeroOrLessAndThreeDotsFromOneHundred)
{
    struct Case {
        int count;
        QString shown;
    };
    for (const Case& c : {Case{-2, {}}, Case{0, {}}, Case{1, "1"}, Case{99, "99"}, Case{100, "..."}, Case{5000, "..."}}) {
        for (bool autoWidth : {false, true}) {
            QWidget holder;
            auto* row = new QVBoxLayout(&holder);
            auto* badge = new app::UnreadCountView(QColor(0xFFDE0808), c.count, autoWidth);
            row->addWidget(badge);
            holder.show();
            EXPECT_EQ(badge->text(), c.shown) << c.count;
            EXPECT_EQ(badge->isVisible(), !c.shown.isEmpty()) << c.count;
            if (c.shown.isEmpty()) {
                EXPECT_EQ(badge->sizeHint(), QSize(0, 0)) << "takes no space";
                continue;
            }
            EXPECT_EQ(badge->height(), 18);
            if (!autoWidth) {
                EXPECT_EQ(badge->width(), 18) << c.count;
            } else {
                EXPECT_GE(badge->width(), 18);
            }
        }
    }
    app::UnreadCountView wide(QColor(0xFFF9003C), 88, true);
    EXPECT_EQ(wide.textFont().pixelSize(), 7) << "10 design units, rounded";
}

QImage drawn(QWidget& widget)
{
    widget.resize(40, 40);
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only what the widget paints itself, not the window background under it.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(MContainer, SquareCornersAtRadiusZeroAndTheDefaultGrey)
{
    app::MContainer square(nullptr, {});
    const QImage plain = drawn(square);
    EXPECT_EQ(square.fillColor(), QColor(0xFFF5F5F5));
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(0xFFF5F5F5)) << "the corner is filled";

    app::MContainer::Options options;
    options.radius = 12;
    options.color = QColor(0xFF336699);
    app::MContainer rounded(nullptr, options);
    const QImage round = drawn(rounded);
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0) << "the corner is cut";
    EXPECT_EQ(round.pixelColor(20, 20), QColor(0xFF336699));
}

TEST(CustomCheckBox, TheDesktopCopyIgnoresTapsAndTheLibraryCopyReportsThem)
{
    QWidget holder;
    auto* row = new QVBoxLayout(&holder);
    auto* desktop = new app::desktop::CustomCheckBox(true);
    int taps = 0;
    auto* library = new app::library::CustomCheckBox([&taps] { ++taps; }, false);
    row->addWidget(desktop);
    row->addWidget(library);
    holder.show();
    EXPECT_TRUE(desktop->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the row around it takes the tap";
    EXPECT_EQ(desktop->asset(), QStringLiteral("ic_selected_box"));
    QTest::mouseClick(library, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(library->checked()) << "its look waits for the page to draw it again";
    EXPECT_EQ(library->asset(), QStringLiteral("ic_unselected_box"));
    EXPECT_EQ(library->width(), 13);
}

} // namespace
