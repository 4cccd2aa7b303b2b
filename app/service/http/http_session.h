#pragma once

#include <QString>

#include <functional>

namespace app {

// What the HTTP stack reads from the signed-in session at the moment of each call: the login token (sent
// only as "Authorization") and the own user id (cache rows, request bodies). By default both come from
// the preferences; tests and secondary windows hand in their own.
struct HttpSession {
    std::function<QString()> token;
    std::function<QString()> userId;
};

// The process-wide session source.
[[nodiscard]] const HttpSession& httpSession();
void setHttpSession(HttpSession session);

} // namespace app
