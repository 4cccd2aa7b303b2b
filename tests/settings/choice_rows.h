#pragma once

#include "app/settings/settings_choice_view.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"

#include <QTest>

#include <QStringList>

namespace settings_tests {

// The titles of a choice view's rows, top to bottom.
inline QStringList rowTitles(const app::SettingsChoiceView& view)
{
    QStringList titles;
    for (app::CommonSingleChooseItem* row : view.rows()) {
        titles << row->title();
    }
    return titles;
}

// The positions of the checked rows.
inline QList<int> checkedRows(const app::SettingsChoiceView& view)
{
    QList<int> checked;
    const QList<app::CommonSingleChooseItem*> rows = view.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i)->isChosen()) {
            checked << static_cast<int>(i);
        }
    }
    return checked;
}

// Clicks the tap area of a single-choice row (a throttled button, or the newer rows' tap area).
inline void clickRow(QWidget* row)
{
    QWidget* area = row->findChild<app::ThrottleButton*>();
    if (!area) {
        area = row->findChild<app::TapArea*>();
    }
    ASSERT_NE(area, nullptr);
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height() / 2));
}

} // namespace settings_tests
