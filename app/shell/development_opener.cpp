#include "app/shell/development_opener.h"

#include "app/core/console_log.h"
#include "framework/navigator.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace app {

QString developmentOpenRoute(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--open"));
    if (at < 0 || at + 1 >= arguments.size()) {
        return {};
    }
    return arguments.at(at + 1);
}

void openRouteOnStartPage(const QString& route)
{
    if (route.isEmpty() || !ConsoleLog::isDevelopmentBuild()) {
        return;
    }
    // Looks for the start page on the event loop's turns until it shows, for at most a minute.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(100);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, route, tries] {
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
        navigator->replace(route);
    });
    poll->start();
}

} // namespace app
