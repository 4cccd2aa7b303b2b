#include "app/shell/development_opener.h"

#include "app/core/console_log.h"
#include "app/ui_kit/open_arguments.h"
#include "framework/navigator.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace app {

namespace {
QString valueAfter(const QStringList& arguments, const QString& option)
{
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size()) {
        return {};
    }
    return arguments.at(at + 1);
}
} // namespace

QString developmentOpenRoute(const QStringList& arguments)
{
    return valueAfter(arguments, QStringLiteral("--open"));
}

QString developmentOpenArgument(const QStringList& arguments)
{
    return valueAfter(arguments, QStringLiteral("--open-argument"));
}

void openRouteOnStartPage(const QString& route, const QString& argument)
{
    if (route.isEmpty() || !ConsoleLog::isDevelopmentBuild()) {
        return;
    }
    // Looks for the start page on the event loop's turns until it shows, for at most a minute.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(100);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, route, argument, tries] {
        framework::Navigator* navigator = framework::Navigator::instance();
        const QString current = navigator ? navigator->currentName() : QString();
        const bool onStartPage = current == QLatin1String("/scanlogin") || current == QLatin1String("/pcmain");
        if (!onStartPage) {
            if (++*tries > 600) {
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (!navigator->findPage(route)) {
            LogUtil::e(QStringLiteral("--open: no such route: ") + route);
            return;
        }
        LogUtil::d(QStringLiteral("--open: ") + route);
        // The QR login gives way to the route; the signed-in main page stays beneath it, since its start loads
        // the user's conversations and contacts.
        if (argument.isEmpty() && current == QLatin1String("/scanlogin")) {
            navigator->replace(route);
            return;
        }
        const OpenArguments opened = openArgumentsOf(route, argument);
        navigator->tryOpen(route, opened.arguments, opened.parameters);
    });
    poll->start();
}

} // namespace app
