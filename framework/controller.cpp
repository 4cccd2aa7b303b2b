/*
 * Runs each controller hook at most once: onReady is dropped if the controller closes or dies
 * before the frame ends, and guards already read closed when onClose runs.
 */
#include "framework/controller.h"

#include "framework/frame.h"

#include <QPointer>

namespace framework {

Controller::Controller() = default;

Controller::~Controller() { *m_open = false; }

void Controller::start()
{
    if (m_initialized || isClosed()) {
        return;
    }
    m_initialized = true;
    onInit();
    QPointer<Controller> self(this);
    afterFrame([self, guard = guard()] {
        if (self && guard) {
            self->onReady();
        }
    });
}

void Controller::close()
{
    if (isClosed()) {
        return;
    }
    *m_open = false;
    onClose();
    emit closed();
}

} // namespace framework
