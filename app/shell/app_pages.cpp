#include "app/shell/app_pages.h"

#include <QLabel>

namespace app {

namespace {
// The first page until the splash page with its sign-in road exists.
QWidget* startPage()
{
    auto* page = new QLabel(QStringLiteral("Murvel"));
    page->setObjectName(QStringLiteral("splashPage"));
    page->setTextFormat(Qt::PlainText);
    page->setAlignment(Qt::AlignCenter);
    QFont font = page->font();
    font.setPointSize(32);
    page->setFont(font);
    return page;
}
} // namespace

const QList<framework::RoutePage>& AppPages::allRouters()
{
    static const QList<framework::RoutePage> routes = [] {
        QList<framework::RoutePage> list;
        framework::RoutePage splash;
        splash.name = QStringLiteral("/splash");
        splash.page = startPage;
        splash.transition = framework::Transition::Slide;
        splash.durationMs = transitionDuration;
        splash.dragBack = true;
        list.append(splash);
        return list;
    }();
    return routes;
}

} // namespace app
