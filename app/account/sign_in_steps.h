#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

// What the sign-in pages ask of the real-time client, the conversation store and the contact store. The
// shell installs each step whose service exists; a step still without one is skipped (an awaited one
// completes at once) and says so once in the application log. Tests install their own.
struct SignInSteps {
    // Empties the conversation store's list of conversations.
    std::function<void()> clearConversationList;
    // Starts the real-time client; isLogin marks a fresh sign-in.
    std::function<QCoro::Task<>(bool isLogin)> startRealtime;
    // Closes the real-time client and resets it (leaving a signed-in session for the login page).
    std::function<QCoro::Task<>()> closeAndResetRealtime;
    // Clears the conversation store's signing-out flag and resets the store.
    std::function<void()> resetMessageStore;
    // Loads every contact.
    std::function<QCoro::Task<>()> getAllContacts;
    // Loads the pinned conversations.
    std::function<QCoro::Task<>()> getTopMessageList;
    // Publishes the single-login notice on the user's own channel (its digest, never the token).
    std::function<QCoro::Task<>()> singleLoginMessage;
    // Tells the views that the current language's label was stored again.
    std::function<void()> languageLabelChanged;
    // Signs the user out through the conversation store, which returns to the QR login page.
    std::function<QCoro::Task<>()> signOut;
};

// The installed steps; empty until something installs them.
[[nodiscard]] const SignInSteps& signInSteps();
void installSignInSteps(SignInSteps steps);

// Runs a step, or, when none is installed, writes one application-log line the first time.
void runSignInStep(const std::function<void()>& step, const char* name);
QCoro::Task<> awaitSignInStep(std::function<QCoro::Task<>()> step, const char* name);

// While a sign-in page shows: the stored database of the user who signed in last is opened and its schema
// read, so that his sign-in does not wait for it (DataBaseTool::warmUp).
void warmUpLastUsersDatabase();

} // namespace app
