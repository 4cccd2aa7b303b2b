// The program's arguments as a development run reads them ("--open <route>", "--open-argument <json>"),
// the argument made into the route's parameters, and the route opened by its name with its "?"
// parameters. A route that opens must give its page back every parameter exactly as it was given.
#include "tests/fuzz/fuzz_support.h"

#include "app/ui_kit/open_arguments.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QWidget>

namespace {

QList<framework::RoutePage> routeTable() {
    QList<framework::RoutePage> pages;
    for (const char* name : {"/", "/pcmain", "/scanlogin", "/chat", "/chat/detail", "/wallet/bill"}) {
        framework::RoutePage page;
        page.name = QString::fromLatin1(name);
        page.page = [] { return new QWidget; };
        page.transition = framework::Transition::None;
        pages.append(page);
    }
    return pages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    const QStringList arguments = QString::fromUtf8(fuzz_support::bytesOf(data, size)).split(QLatin1Char('\n'));
    QString route = app::developmentOpenRoute(arguments);
    if (route.isEmpty()) {
        route = arguments.value(0);
    }
    const app::OpenArguments opened = app::openArgumentsOf(route, app::developmentOpenArgument(arguments));

    framework::Navigator navigator(routeTable());
    navigator.open(QStringLiteral("/pcmain"));
    if (!navigator.tryOpen(route, opened.arguments, opened.parameters) || navigator.depth() != 2) {
        return 0;
    }
    const QMap<QString, QString> given = opened.parameters;
    const QMap<QString, QString> received = navigator.parameters();
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        if (!received.contains(it.key()) || received.value(it.key()) != it.value()) {
            fuzz_support::fail(QStringLiteral("the parameter \"%1\" did not come back as given").arg(it.key()));
        }
    }
    if (!route.contains(QLatin1Char('?')) && received != given) {
        fuzz_support::fail(QStringLiteral("a route without a query came back with other parameters"));
    }
    return 0;
}
