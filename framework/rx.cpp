/*
 * Signals changes until closed; a watcher connected after close() hears nothing, since m_closed
 * stays set.
 */
#include "framework/rx.h"

namespace framework {

void RxNotifier::close()
{
    m_closed = true;
    disconnect(this, &RxNotifier::changed, nullptr, nullptr);
}

void RxNotifier::notify()
{
    if (!m_closed) {
        emit changed();
    }
}

} // namespace framework
