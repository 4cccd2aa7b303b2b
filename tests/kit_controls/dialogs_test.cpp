#include "kit_fixture.h"

#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/line_dialog.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"

#include <QLabel>

using namespace app;

namespace {

class AlertDialogsTest : public kit_tests::UiKitTest {};

TEST_F(AlertDialogsTest, DesktopConfirmationShowsTheMessageOnlyWhenGivenAndClosesOnlyThroughItsCallbacks)
{
    const PCCommonAlterDialog bare(QStringLiteral("Delete?"), {}, {});
    EXPECT_EQ(bare.messageLabel(), nullptr);
    PcAlterDialogOptions withMessage;
    withMessage.msg = QStringLiteral("It is gone for good.");
    const PCCommonAlterDialog full(QStringLiteral("Delete?"), {}, {}, withMessage);
    ASSERT_NE(full.messageLabel(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(full.messageLabel())->text(), QStringLiteral("It is gone for good."));

    QStringList calls;
    const OverlayHost::Id id = showPcAlterDialog(
        QStringLiteral("Delete?"), [&calls] { calls << QStringLiteral("cancel"); },
        [&calls] { calls << QStringLiteral("sure"); });
    ASSERT_TRUE(host->isOpen(id));
    click(host->layerOf(id), QPoint(5, 5));
    EXPECT_TRUE(host->isOpen(id)) << "a press on the barrier does not close it";
    auto* dialog = qobject_cast<PCCommonAlterDialog*>(host->topContent());
    ASSERT_NE(dialog, nullptr);
    click(dialog->sureButton());
    EXPECT_EQ(calls, QStringList{QStringLiteral("sure")});
    EXPECT_TRUE(host->isOpen(id)) << "the dialog does not close itself";

    bool closed = false;
    auto waiting = [&]() -> QCoro::Task<> {
        co_await overlayClosed(id);
        closed = true;
    };
    auto task = waiting();
    EXPECT_FALSE(closed);
    host->backFromDialog();
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed) << "the result task completes when the dialog goes";
}

TEST_F(AlertDialogsTest, SheetAndFixedConfirmationCloseTheTopmostDialogFirstThenAct)
{
    QStringList calls;
    IMBottomSheetDialog::normal({{QStringLiteral("Album"), [&] {
                                      calls << QStringLiteral("album open=") +
                                                   QString::number(host->overlayCount());
                                  }}});
    auto* sheet = qobject_cast<IMBottomSheetDialog*>(host->topContent());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->rows().size(), 1);
    EXPECT_EQ(sheet->separatorCount(), 0) << "one action: no line under it";
    EXPECT_LE(sheet->height(), window->height() * 9 / 16);
    sendClick(sheet->rows().first());
    EXPECT_EQ(calls, QStringList{QStringLiteral("album open=0")});

    const OverlayHost::Id confirmation = ZavezozorCommonDialog::show([&] { calls << QStringLiteral("cancel"); },
                                [&] { calls << QStringLiteral("sure open=") + QString::number(host->overlayCount()); });
    auto* box = qobject_cast<CommonConfirmBox*>(host->topContent());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->findChild<QLabel*>(QStringLiteral("content")), nullptr);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("content"))->text(), QStringLiteral("确定删除吗?"));
    click(host->layerOf(confirmation), QPoint(5, 5));
    ASSERT_EQ(host->overlayCount(), 1) << "only its buttons close it";
    sendClick(box->confirmButton());
    sendClick(box->confirmButton());
    EXPECT_EQ(calls.last(), QStringLiteral("sure open=0"));
    EXPECT_EQ(calls.size(), 2) << "two presses within 300 ms act once";
}

TEST_F(AlertDialogsTest, ChoiceRowsCallBackAndKeepNoStateOfTheirOwn)
{
    int taps = 0;
    auto* compactRow = new compact::CommonSingleChooseItem([&taps] { ++taps; }, QStringLiteral("Line 1"), true,
                                                           Qt::white, window.get());
    compactRow->resize(300, compactRow->height());
    compactRow->show();
    EXPECT_EQ(compactRow->height(), 33);
    click(compactRow);
    click(compactRow);
    EXPECT_EQ(taps, 2) << "a plain row acts on every click";
    EXPECT_TRUE(compactRow->isSelected()) << "the page rebuilds it with a new flag";

    CommonSingleChooseItemOptions options;
    options.icon = QStringLiteral("ic_lang");
    auto* full = new CommonSingleChooseItem(false, QStringLiteral("English"), [&taps] { ++taps; }, options,
                                            window.get());
    full->setGeometry(0, 100, 400, full->height());
    full->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(full->height(), 60 + 8) << "60 high with 8 free below";
    EXPECT_NE(full->findChild<QLabel*>(QStringLiteral("rowIcon")), nullptr);
    ASSERT_NE(full->findChild<ThrottleButton*>(), nullptr);
    sendClick(full->findChild<ThrottleButton*>());
    EXPECT_EQ(taps, 3);

    auto* newer = new ZavezozorCommonSingleChooseItem([&taps] { ++taps; }, QStringLiteral("24 hours"), false, 23.33,
                                                      QMargins(13, 0, 13, 0), std::nullopt, window.get());
    newer->setGeometry(0, 200, 400, newer->sizeHint().height());
    newer->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(newer->titleColor(), ColorUtils::secondTextColor());
    EXPECT_EQ(newer->findChild<CommonDownColorButton*>()->width(), 400) << "the row spans its list";
    ASSERT_NE(newer->findChild<CommonDownColorButton*>(), nullptr);
    sendClick(newer->findChild<CommonDownColorButton*>());
    EXPECT_EQ(taps, 4);
}

} // namespace
