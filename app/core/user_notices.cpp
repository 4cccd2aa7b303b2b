/*
 * Forwards each notice to one process-wide set of handlers, which install replaces as a whole, so
 * a handler left out of the new set is empty afterwards.
 */
#include "app/core/user_notices.h"

namespace app {

namespace {
UserNotices::Handlers& handlers()
{
    static UserNotices::Handlers installed;
    return installed;
}

template <typename Function, typename... Args> void callIfSet(const Function& function, const Args&... args)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (function) {
        function(args...);
    }
}
} // namespace

void UserNotices::install(Handlers installed) { handlers() = std::move(installed); }

void UserNotices::toastTextCenter(const QString& text) { callIfSet(handlers().toastTextCenter, text); }

void UserNotices::dismiss() { callIfSet(handlers().dismiss); }

void UserNotices::backFromDialog() { callIfSet(handlers().backFromDialog); }

void UserNotices::dismissLoadingOrNewest() { callIfSet(handlers().dismissLoadingOrNewest); }

} // namespace app
