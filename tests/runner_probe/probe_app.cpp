// Stand-in app code for the runner's end-to-end test: records its arguments and whether the window was
// hidden before the first frame, then ends the program.
#include "engine/engine.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>

extern "C" Q_DECL_EXPORT void MurvelAppMain(engine::Engine* engine)
{
    QFile out(qEnvironmentVariable("MURVEL_PROBE_OUTPUT"));
    if (out.open(QIODevice::WriteOnly)) {
        for (const QString& argument : engine->project().entrypointArguments) {
            out.write(argument.toUtf8().toHex() + '\n');
        }
        out.write(engine->view()->window()->isVisible() ? "visible\n" : "hidden\n");
    }
    engine->setRootWidget(new QLabel(QStringLiteral("probe")));
    engine->runAfterNextFrame([engine] {
        QTimer::singleShot(0, [engine] {
            QFile shown(qEnvironmentVariable("MURVEL_PROBE_OUTPUT"));
            if (shown.open(QIODevice::Append)) {
                shown.write(engine->view()->window()->isVisible() ? "shown\n" : "not shown\n");
            }
            QCoreApplication::quit();
        });
    });
}
