#pragma once

#include "app/ui_kit/page_sources.h"
#include "framework/navigator.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <initializer_list>

namespace testing_support {

// Routes under the given names with the app's own pages and bindings (a blank page where none is registered),
// each without a transition, so a test sees the page it opens at once. For tests that link the app code.
inline QList<framework::RoutePage> registeredRoutes(std::initializer_list<const char*> names) {
    QList<framework::RoutePage> routes;
    for (const char* name : names) {
        const app::PageSources::PageSource source = app::PageSources::find(QString::fromLatin1(name));
        framework::RoutePage page;
        page.name = QString::fromLatin1(name);
        page.page = source.page ? source.page : [] { return new QWidget; };
        page.binding = source.binding;
        page.transition = framework::Transition::None;
        routes.append(page);
    }
    return routes;
}

} // namespace testing_support
