#pragma once

#include "framework/navigator.h"

#include <QList>


namespace app {

// The app's route table: every page by its route name, with its binding and how it animates in.
// Pages come from PageSources, where their subsystems register them; a route whose page is not there yet
// shows a placeholder with its name.
class AppPages {
public:
    static constexpr int transitionDuration = 400; // ms, the slide routes' default

    static QWidget* placeholderPage(const QString& name);

    static const QList<framework::RoutePage>& routes();      // the main list
    static const QList<framework::RoutePage>& callRoutes();  // the call-room list
    static const QList<framework::RoutePage>& walletRoutes(); // the wallet list
    // All of them: main list, call-room list, wallet list.
    static const QList<framework::RoutePage>& allRouters();
};

} // namespace app
