#include "engine/engine.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "platform/shared_gl_context.h"
#include "runner/arguments.h"
#include "runner/host_application.h"
#include "runner/host_window.h"

#include <QIcon>

#include <cstdio>

int main(int argc, char** argv)
{
    // Messages, logs and caches are the user's alone: set before Qt or SQLite create any file.
    platform::keepNewFilesPrivate();
    platform::setUpConsole();
    platform::initializeCom();

    // The app code receives the arguments unchanged; Qt is given none of them to interpret.
    const QStringList arguments = runner::commandLineArguments(argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // Sounds, voice notes and video thumbnails decode through Qt Multimedia's FFmpeg backend, which Debian
    // ships with it; its GStreamer backend needs plug-ins most systems lack. A user's own choice stays.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    // The web-view windows of the app code need GL contexts shared from the start; the shared one is made
    // when the first web view opens, so a start that shows none loads no OpenGL driver.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::deferSharedGlContext();
    runner::HostApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Murvel"));
    QApplication::setApplicationVersion(QStringLiteral(MURVEL_VERSION_TEXT));
    // The installed desktop entry (murvel.desktop), which the desktop matches the windows and notifications to,
    // and its icon for the windows; a build that is not installed has none and shows the desktop's default.
    QGuiApplication::setDesktopFileName(QStringLiteral("murvel"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("murvel")));
    // Folders that older versions left open to all are narrowed; the name above selects them.
    platform::restrictAppFoldersToOwner();

    engine::Project project = engine::Project::forProgramFolder(QCoreApplication::applicationDirPath());
    project.entrypointArguments = arguments;

    int exitCode = 0;
    {
        runner::HostWindow window(project);
        if (!window.Create(QStringLiteral("tovu"), {10, 10}, {1900, 900})) {
            std::fprintf(stderr, "Murvel cannot start: %s\n", qPrintable(window.error()));
            exitCode = 1;
        } else {
            window.SetQuitWhenDestroyed(true);
            // The app code ends a start that cannot run with an exit code of its own.
            exitCode = application.exec();
        }
    }
    platform::uninitializeCom();
    return exitCode;
}
