/*
 * Holds the one process-wide session source, built on first use with readers of the stored user
 * data and replaceable as a whole.
 */
#include "app/service/http/http_session.h"

#include "app/service/user_data.h"

namespace app {

namespace {
HttpSession& current()
{
    static HttpSession session{[] { return UserData::instance().token(); },
                               [] { return UserData::instance().userId(); }};
    return session;
}
} // namespace

const HttpSession& httpSession() { return current(); }

void setHttpSession(HttpSession session)
{
    // Empty functions become ones returning an empty string, so callers can invoke both unchecked.
    if (!session.token) {
        session.token = [] { return QString(); };
    }
    if (!session.userId) {
        session.userId = [] { return QString(); };
    }
    current() = std::move(session);
}

} // namespace app
