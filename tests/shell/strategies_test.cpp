#include "app/core/common_dialog.h"
#include "app/shell/im_common_strategies.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "tests/support/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace app;

namespace {

class InstalledStrategies : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        host = OverlayHost::install(&window);
        installCommonStrategies();
    }
    void TearDown() override
    {
        host->dismissAll();
        CommonDialog::instance().setStrategy(nullptr);
        CommonFuncation::instance().setStrategy(nullptr);
        testing_support::spin();
    }

    template <typename T> T* shown() const
    {
        const auto all = window.findChildren<T*>();
        for (T* widget : all) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    QWidget window;
    OverlayHost* host = nullptr;
};

TEST_F(InstalledStrategies, AlertDialogShowsOneButtonThatRunsTheConfirmation)
{
    EXPECT_TRUE(CommonFuncation::instance().getAppState());
    int confirmed = 0;
    CommonDialog::instance().showAlertDialog([&] { ++confirmed; }, QStringLiteral("OK"), QStringLiteral("<b>x</b>"));
    testing_support::spin();
    auto* box = shown<CustomAlertBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button2(), nullptr) << "no second button text, so one button";
    QTest::mouseClick(box->button1(), Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
}

TEST_F(InstalledStrategies, LoadingBoxSurvivesClicksOutsideIt)
{
    CommonDialog::instance().showLoadingDialog(QStringLiteral("loading"));
    testing_support::spin();
    auto* box = shown<LoadingBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSize(136, 132));
    QWidget* layer = box->parentWidget();
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
    testing_support::spin();
    EXPECT_EQ(shown<LoadingBox>(), box);
    host->dismissAll();
    testing_support::spin();
    EXPECT_EQ(shown<LoadingBox>(), nullptr);
}

TEST_F(InstalledStrategies, ActionsOfPagesNotBuiltYetAreHandedInLater)
{
    QString cleared;
    ImCommonDialogStrategy::messageActions().clearHistory = [&](const QString& channel) { cleared = channel; };
    CommonDialog::instance().clearHistoryMessage(QStringLiteral("ch42"));
    ImCommonDialogStrategy::messageActions() = {};
    EXPECT_EQ(cleared, QStringLiteral("ch42"));
    EXPECT_NO_THROW(CommonDialog::instance().showSaveFile(nlohmann::ordered_json::object()));
}

} // namespace
