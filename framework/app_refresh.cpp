/*
 * Hands out one heap-allocated instance that is never deleted, so it outlasts static destruction,
 * and skips hidden windows when it schedules repaints.
 */
#include "framework/app_refresh.h"

#include <QApplication>
#include <QWidget>

namespace framework {

AppRefresh& AppRefresh::instance()
{
    static AppRefresh* refresh = new AppRefresh;
    return *refresh;
}

void AppRefresh::forceRefresh()
{
    ++m_count;
    emit refreshRequested();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->update();
        }
    }
}

} // namespace framework
