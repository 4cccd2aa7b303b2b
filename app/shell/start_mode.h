#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace app {

// How this start of the program runs, chosen from its arguments.
struct StartMode {
    enum class Kind {
        Main,      // the full app
        TitleBar,  // draws one web-view window's title bar
        SubWindow, // a secondary window's page
    };

    Kind kind = Kind::Main;
    qint64 webViewId = 0;
    int topOffset = 0;
    qint64 windowId = 0;
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    // Why a secondary-window start cannot go on; the window then shows nothing.
    QString error;

    QString language() const;
    QString country() const;
    QString pageType() const;
};

StartMode chooseStartMode(const QStringList& arguments);

} // namespace app
