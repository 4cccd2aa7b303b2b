#include "app/account/sign_in_steps.h"

#include "app/core/file_utils.h"

#include <QSet>

namespace app {

namespace {

SignInSteps& installed()
{
    static SignInSteps steps;
    return steps;
}

QSet<QString>& reported()
{
    static QSet<QString> names;
    return names;
}

void reportMissing(const char* name)
{
    const QString text = QString::fromLatin1(name);
    if (!reported().contains(text)) {
        reported().insert(text);
        FileUtils::writeToLogFile(QStringLiteral("sign-in step without a service, skipped: ") + text);
    }
}

} // namespace

const SignInSteps& signInSteps() { return installed(); }

void installSignInSteps(SignInSteps steps)
{
    installed() = std::move(steps);
    reported().clear();
}

void runSignInStep(const std::function<void()>& step, const char* name)
{
    if (step) {
        step();
    } else {
        reportMissing(name);
    }
}

QCoro::Task<> awaitSignInStep(std::function<QCoro::Task<>()> step, const char* name)
{
    if (step) {
        co_await step();
    } else {
        reportMissing(name);
    }
}

} // namespace app
