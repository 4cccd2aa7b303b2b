#pragma once

#include <QApplication>

namespace runner {

// The program's application object: an error escaping any event handler goes to the engine's last-chance
// handler and the event loop goes on.
class HostApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace runner
