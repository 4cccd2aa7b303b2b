/*
 * Holds one replaceable scheduler for after-frame work; while none is set, a zero-delay timer tied
 * to the application object runs the work.
 */
#include "framework/frame.h"

#include <QCoreApplication>
#include <QTimer>

namespace framework {

namespace {
FrameScheduler& scheduler()
{
    static FrameScheduler instance;
    return instance;
}
} // namespace

void afterFrame(std::function<void()> work)
{
    if (scheduler()) {
        scheduler()(std::move(work));
    } else {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
    }
}

void setFrameScheduler(FrameScheduler next) { scheduler() = std::move(next); }

} // namespace framework
