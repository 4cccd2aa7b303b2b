/*
 * Puts together the title bar with a dark back arrow that leaves the page, and lays it out again
 * on request.
 */
#include "app/top_up/top_up_app_bar.h"

#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/translations.h"

#include <QApplication>
#include <QLabel>
#include <QResizeEvent>

namespace app {

IMAppBar* topUpAppBar(QLabel* title, QList<QWidget*> actions, QWidget* parent)
{
    IMAppBarOptions options;
    options.title = title;
    options.actions = std::move(actions);
    auto* arrow = new BackArrowIcon(QSizeF(18.67, 18.67), QColor(0xFF1A1A1A), 22);
    auto* back = new ThrottleButton([] { navigateBack(); }, arrow, nullptr, kThrottleInterval, HitBehavior::Opaque);
    back->setObjectName(QStringLiteral("topUpBack"));
    // It shows an arrow only: named on the accessibility bus by what it does.
    back->setAccessibleName(framework::translate(QStringLiteral("back_arrow")));
    back->setFixedWidth(IMAppBar::kToolbarHeight);
    options.leading = back;
    return new IMAppBar(options, parent);
}

void refreshTopUpAppBar(IMAppBar* bar)
{
    if (!bar) {
        return;
    }
    // A resize event with an unchanged size makes the bar place its title anew. sendEvent delivers
    // it before returning, so the event can live on the stack.
    QResizeEvent same(bar->size(), bar->size());
    QApplication::sendEvent(bar, &same);
}

} // namespace app
