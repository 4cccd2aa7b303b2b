#include "platform/shared_gl_context.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>

// Qt Gui's setter of the global shared context. It is exported but has no public header: the public
// QOpenGLContext::globalShareContext() reads what it sets. Qt makes a context of its own only while none
// is set, so setting one that is not made yet keeps the driver unloaded until a web view needs it.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace platform {

namespace {
QOpenGLContext* deferred = nullptr;
} // namespace

void deferSharedGlContext() {
    if (deferred || QCoreApplication::instance() || QOpenGLContext::globalShareContext()) {
        return; // too late, or a context is there already
    }
    // Kept for the whole run, as Qt keeps its own: contexts made from it live until the process ends.
    deferred = new QOpenGLContext;
    qt_gl_set_global_share_context(deferred);
}

bool createSharedGlContext() {
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (context && context == deferred && !context->isValid()) {
        context->setScreen(QGuiApplication::primaryScreen());
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->create();
    }
    return context && context->isValid();
}

} // namespace platform
