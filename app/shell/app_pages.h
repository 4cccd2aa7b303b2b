#pragma once

#include "framework/navigator.h"

#include <QList>

#include <functional>
#include <memory>

namespace app {

// The app's route table: every page by its route name, with its binding and how it animates in.
// A page's own subsystem hands in its factory and binding by route name (before the table is first read,
// from a static registration); a route whose page is not there yet shows a placeholder with its name.
class AppPages {
public:
    static constexpr int transitionDuration = 400; // ms, the slide routes' default

    struct PageSource {
        std::function<QWidget*()> page;
        std::shared_ptr<framework::Binding> binding;
    };
    static bool registerPage(const QString& name, PageSource source);
    static QWidget* placeholderPage(const QString& name);

    static const QList<framework::RoutePage>& routes();      // the main list
    static const QList<framework::RoutePage>& callRoutes();  // the call-room list
    static const QList<framework::RoutePage>& walletRoutes(); // the wallet list
    // All of them: main list, call-room list, wallet list.
    static const QList<framework::RoutePage>& allRouters();
};

} // namespace app
