#include "app/ui_kit/ui_callback.h"

#include "framework/task.h"

#include <QString>

#include <exception>

namespace app {

void runUiCallback(const std::function<void()>& callback)
{
    if (!callback) {
        return;
    }
    // A copy: the callback may destroy the view that holds it.
    const std::function<void()> call = callback;
    try {
        call();
    } catch (const std::exception& error) {
        framework::reportError(QStringLiteral("Error in a view's action: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        framework::reportError(QStringLiteral("Error in a view's action"));
    }
}

} // namespace app
