/*
 * Keeps one helper for the whole process. Closing a window forgets its name and id before the
 * installed closer runs, so a closer that calls back with the same id returns at once.
 */
#include "app/calls/window_manager_helper.h"

#include "app/service/http/repository_impl.h"
#include "framework/registry.h"

namespace app {

WindowManagerHelper& WindowManagerHelper::instance()
{
    static WindowManagerHelper helper;
    return helper;
}

WindowManagerHelper::WindowManagerHelper()
    : m_repository(framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag)))
{
}

void WindowManagerHelper::closeWindow(qint64 windowId)
{
    if (!m_windowIds.contains(windowId)) {
        return;
    }
    m_windowNames.remove(windowId);
    m_windowIds.remove(windowId);
    if (m_closer) {
        m_closer(windowId);
    }
}

} // namespace app
