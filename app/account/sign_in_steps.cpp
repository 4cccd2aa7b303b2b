/*
 * Holds one process-wide set of sign-in steps and runs a given step, or logs its name once if the
 * step is empty. Installing replaces the whole set. The name serves only as the log text and its
 * key, so two missing steps under one name would be reported as one.
 */
#include "app/account/sign_in_steps.h"

#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/user_data.h"
#include "framework/task.h"

#include <QSet>

namespace app {

namespace {

SignInSteps& installedSignInSteps()
{
    static SignInSteps steps;
    return steps;
}

QSet<QString>& reportedSignInSteps()
{
    static QSet<QString> names;
    return names;
}

void reportMissing(const char* name)
{
    const QString text = QString::fromLatin1(name);
    if (!reportedSignInSteps().contains(text)) {
        reportedSignInSteps().insert(text);
        FileUtils::writeToLogFile(QStringLiteral("sign-in step without a service, skipped: ") + text);
    }
}

} // namespace

const SignInSteps& signInSteps() { return installedSignInSteps(); }

void installSignInSteps(SignInSteps steps)
{
    installedSignInSteps() = std::move(steps);
    // A new set may lack other steps, so the names count as unreported again.
    reportedSignInSteps().clear();
}

void runSignInStep(const std::function<void()>& step, const char* name)
{
    if (step) {
        step();
    } else {
        reportMissing(name);
    }
}

// step is taken by value so that the coroutine keeps the function and its captures alive while it
// is suspended.
QCoro::Task<> awaitSignInStep(std::function<QCoro::Task<>()> step, const char* name)
{
    if (step) {
        co_await step();
    } else {
        reportMissing(name);
    }
}

void warmUpLastUsersDatabase()
{
    const QString channel = UserData::instance().userChannel();
    if (!channel.isEmpty()) {
        framework::startTask(DataBaseTool::instance().warmUp(channel),
                             QStringLiteral("read the stored database ahead"));
    }
}

} // namespace app
